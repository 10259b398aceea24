// pelorin-cli rescan: the window's rescan of chosen pictures, for scripts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include "catalog/pictures/picturepath.h"
#include "catalog/tables.h"
#include "imaging/imageops.h"
#include "support/clirun.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

// Encodes a flat-coloured w by h image as a JPEG at quality 85, so each file gives a picture of
// known dimensions.
QByteArray picture(int w, int h) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(Qt::darkYellow);
    return encodeJpeg(img, 85);
}

TEST(RescanCommand, RemakesReachablePicturesAndNamesTheOthers) {
    test::Sandbox home;
    const QString album = test::makeMainAlbum(home.path());
    // The canonical path is used because the expected output lines are built from `photos` and
    // compared as text.
    const QString photos = QFileInfo(home.path()).canonicalFilePath() + "/photos";
    QDir().mkpath(photos);
    ASSERT_TRUE(test::writeAll(photos + "/a.jpg", picture(200, 100)));
    ASSERT_TRUE(test::writeAll(photos + "/b.jpg", picture(220, 100)));
    ASSERT_EQ(test::runCli(home.path(), {"add", photos}).code, 0);
    int a = 0, b = 0;
    {
        Catalog c;
        c.openAlbum(album);
        Table& t = c.pictureTable();
        // Each record's FileID goes to `a` or `b` by its file name. With two records, both end up
        // above zero only if add stored both pictures.
        for (t.first(); !t.eof(); t.next())
            (t.field(u"FileName").toText() == "a.jpg" ? a : b) = static_cast<int>(t.field(u"FileID").toInt());
    }
    ASSERT_TRUE(a > 0 && b > 0);
    // a.jpg is replaced by a larger picture and b.jpg is deleted. The rescan then has one file to
    // remake, one missing file and one id (999999) with no record.
    const QByteArray bigger = picture(400, 300);
    ASSERT_TRUE(test::writeAll(photos + "/a.jpg", bigger));
    ASSERT_TRUE(QFile::remove(photos + "/b.jpg"));

    test::CliResult r =
        test::runCli(home.path(), {"rescan", QString::number(a), QString::number(b), "999999"});
    // The exit code is 1 because some pictures were left out, even though one was processed.
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Rescaned " + photos + "/a.jpg\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QString("left out %1: file not found (%2/b.jpg)\n").arg(b).arg(photos)))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("left out 999999: no picture record\n"));
    EXPECT_TRUE(r.out.endsWith("1 files from 1 has been processed\n"));
    {
        Catalog c;
        c.openAlbum(album);
        ASSERT_TRUE(gotoPicture(c.pictureTable(), a));
        // The record now carries the new file's byte size and its width of 400. The record count
        // stays at 2, so rescan updates records and never adds them.
        EXPECT_EQ(c.pictureTable().field(u"RealSize").toInt(), bigger.size());
        EXPECT_EQ(c.pictureTable().field(u"RealWidth").toInt(), 400);
        EXPECT_EQ(c.pictureTable().recordCount(), 2);
    }

    // When every chosen picture is unreachable, the command fails with a message on stderr. A
    // non-numeric id, or no id at all, is a usage error with code 2.
    r = test::runCli(home.path(), {"rescan", QString::number(b)});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Sorry, but selected files do not be accessible"));
    EXPECT_EQ(test::runCli(home.path(), {"rescan", "x1"}).code, 2);
    EXPECT_EQ(test::runCli(home.path(), {"rescan"}).code, 2);
}

}  // namespace
}  // namespace pelorin
