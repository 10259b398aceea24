#include <gtest/gtest.h>

#include <QDir>

#include "catalog/pictures/picturepath.h"
#include "common/platform/nativefs.h"
#include "common/platform/volumes.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

// A picture on a mounted volume shows where it lies now; one on a disc that is not in a drive
// shows the catalog's letter form.
TEST(PicturePath, NativeWhenMountedElseTheLetterForm) {
    test::Sandbox box;
    ASSERT_TRUE(QDir().mkpath(box.file("Trips/2004")));
    Volumes volumes;
    QString why;
    const std::optional<VolumeInfo> here = volumes.volumeOf(nativeFromText(box.file("Trips/2004")), &why);
    ASSERT_TRUE(here) << why.toStdString();
    const QString drive = QString::number(here->serial);
    EXPECT_EQ(picturePathText(volumes, drive, "C", here->catalogPath(), "x.jpg"),
              QDir(box.file("Trips/2004")).canonicalPath() + "/x.jpg");

    const QString absent = QString::number(here->serial ^ 0x5a5a5a5au);
    struct Case {
        QString letter, path, expected;
    } const cases[] = {
        {"E", "Trips\\2004", "E:\\Trips\\2004\\x.jpg"},
        {"E", "", "E:\\x.jpg"},                     // the volume's top folder
        {"", "Trips\\2004", "Trips\\2004\\x.jpg"},  // no drives record
    };
    for (const Case& c : cases)
        EXPECT_EQ(picturePathText(volumes, absent, c.letter, c.path, "x.jpg"), c.expected);
    EXPECT_EQ(picturePathText(volumes, "not a serial", "E", "Trips", "x.jpg"), "E:\\Trips\\x.jpg");
}

}  // namespace
}  // namespace pelorin
