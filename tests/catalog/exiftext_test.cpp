// The EXIF description text read back from the store: UTF-8 where it is valid, else Latin-1.
#include <gtest/gtest.h>

#include "catalog/pictures/picturepath.h"
#include "catalog/pictures/pieces.h"
#include "catalog/store/imagestore.h"
#include "catalog/tables.h"
#include "support/albumbuilder.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

TEST(ExifText, Utf8WhenValidElseEveryByteAsLatin1) {
    struct Case {
        QByteArray stored;
        QStringList expected;
    } const cases[] = {
        {"Model = Cam\r\nISO = 100\r\n", {"Model = Cam", "ISO = 100"}},
        {"Artist = Gr\xc3\xb6\xc3\x9f"
         "e\r\n",
         {QString::fromUtf8("Artist = Größe")}},
        // A Windows code page's é, and bytes that are no text at all.
        {"Artist = Caf\xe9\r\nNote = \xff\xfe\x80\x01\r\n",
         {QString::fromLatin1("Artist = Caf\xe9"), QString::fromLatin1("Note = \xff\xfe\x80\x01")}},
        // Valid UTF-8 but cut inside a character.
        {"Model = \xc3\r\n", {QString::fromLatin1("Model = \xc3")}},
    };
    test::Sandbox box;
    test::AlbumBuilder album(box.path());
    int id = 0;
    for (const Case& c : cases) {
        const long long at = album.storeBytes(c.stored);
        album.picture(++id, "x.jpg",
                      {{"EXIF_Exists", true},
                       {"EXIF_DescPosition", at},
                       {"EXIF_DescSize", static_cast<long long>(c.stored.size())}});
    }
    ImageStore store;
    ASSERT_TRUE(store.open(box.path(), ImageStore::Mode::ReadOnly));
    for (int i = 0; i < id; ++i) {
        ASSERT_TRUE(gotoPicture(album.catalog().pictureTable(), i + 1));
        QString why;
        const QStringList lines = readExifDescription(album.catalog().pictureTable(), store, &why);
        EXPECT_EQ(lines, cases[i].expected) << why.toStdString() << " case " << i;
        // Nothing is lost: the characters give back every byte.
        if (cases[i].stored.contains('\xff')) {
            EXPECT_EQ(lines.join("\r\n").toLatin1() + "\r\n", cases[i].stored);
        }
    }
}

}  // namespace
}  // namespace pelorin
