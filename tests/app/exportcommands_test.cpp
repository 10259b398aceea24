// pelorin-cli samples and filelist: the same export code as the window, for scripts.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "app/appsession.h"
#include "catalog/pictures/picturepath.h"
#include "catalog/pictures/pieces.h"
#include "catalog/store/imagestore.h"
#include "catalog/tables.h"
#include "support/albumbuilder.h"
#include "support/clirun.h"
#include "support/sandbox.h"
#include "support/scriptedprompts.h"

namespace pelorin {
namespace {

// A program folder whose Main album holds pictures 123 and 7 with one shared sample, and 9 with a
// damaged one.
class ExportCommands : public ::testing::Test {
protected:
    // Builds an album in which pictures 123 and 7 share one sample and picture 9 points at 10
    // bytes that are not a JPEG. It then reads picture 123's sample straight from the store
    // through StartPos and Size, to serve as the reference for byte comparisons.
    void SetUp() override {
        album = test::makeMainAlbum(home.path());
        test::AlbumBuilder b(album);
        b.sharedPieces(QSize(100, 75), QSize(320, 240));
        b.drive("11", {{"VolumeName", "Holiday"}, {"DriveType", 5}, {"Letter", "E"}});
        b.picture(123, "IMG_0001.JPG", {{"Drive", "11"}, {"Path", "Trips"}});
        b.picture(7, "dsc2.jpg", {{"Drive", "11"}, {"Path", "Trips"}});
        const long long junk = b.storeBytes("not a jpeg");
        b.picture(9, "junk.jpg", {{"StartPos", junk}, {"Size", 10}});
        ASSERT_TRUE(b.write().isEmpty());
        ImageStore store;
        ASSERT_TRUE(store.open(album, ImageStore::Mode::ReadOnly));
        ASSERT_TRUE(gotoPicture(b.catalog().pictureTable(), 123));
        ASSERT_TRUE(readPiece(b.catalog().pictureTable(), store, "StartPos", "Size", &sample));
    }
    // Runs pelorin-cli in `folder` (the test's own when empty); the exit code, with its output in
    // `out` and `err`.
    int cli(const QStringList& args, const QString& folder = {}) {
        // An empty folder lets runCli use its own default working folder.
        const test::CliResult r = test::runCli(home.path(), args, folder);
        out = r.out;
        err = r.err;
        return r.code;
    }

    test::Sandbox home;
    test::Sandbox target;
    QString album;
    QByteArray sample;
    QString out, err;
};

TEST_F(ExportCommands, SamplesWritesEveryKnownPictureAndFailsForTheRest) {
    // The unknown FileID 424242 is named on stderr and makes the exit code 1, but the known
    // pictures are still written.
    EXPECT_EQ(cli({"samples", "--to", target.path(), "7", "424242", "123"}), 1);
    EXPECT_TRUE(err.contains("424242")) << err.toStdString();
    // Export names are the file's stem, then the FileID in parentheses, then a lowercase .jpg
    // extension.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"IMG_0001 (123).jpg", "dsc2 (7).jpg"}));
    EXPECT_EQ(test::readAll(target.file("IMG_0001 (123).jpg")), sample);
    EXPECT_EQ(test::readAll(target.file("dsc2 (7).jpg")), sample);

    // One picture still goes under its export name; a relative folder is the caller's.
    test::Sandbox one;
    ASSERT_TRUE(QDir(one.path()).mkdir("out"));
    // The relative --to "out" is resolved against the working folder the CLI was started in, here
    // one.path().
    EXPECT_EQ(cli({"samples", "--to", "out", "123"}, one.path()), 0) << err.toStdString();
    EXPECT_EQ(QDir(one.file("out")).entryList(QDir::Files), QStringList{"IMG_0001 (123).jpg"});

    // A damaged sample is reported by the picture's file name.
    EXPECT_EQ(cli({"samples", "--to", target.path(), "9"}), 1);
    EXPECT_TRUE(err.contains("junk.jpg")) << err.toStdString();
}

TEST_F(ExportCommands, SamplesRefusesBadArguments) {
    // The cases are no FileIDs and no --to, no FileIDs, a folder given without --to, and a
    // non-numeric FileID; each is a usage error with exit code 2.
    const QStringList bad[] = {
        {"samples"},
        {"samples", "--to", target.path()},
        {"samples", target.path(), "123"},
        {"samples", "--to", target.path(), "12x"},
    };
    for (const QStringList& args : bad) EXPECT_EQ(cli(args), 2) << args.join(' ').toStdString();
    // A target folder that does not exist gives exit code 1; the target folder must stay empty
    // throughout.
    EXPECT_EQ(cli({"samples", "--to", target.file("none"), "123"}), 1);
    EXPECT_TRUE(QDir(target.path()).isEmpty());
}

TEST_F(ExportCommands, FileListPrintsTheSortedLines) {
    EXPECT_EQ(cli({"filelist", "123", "7"}), 0) << err.toStdString();
    // Lines are sorted without regard to case: "dsc2" comes before "IMG_0001" even though 'I'
    // sorts before 'd' in ASCII. DriveType 5 is shown as "CD", followed by the volume name, "(E:)"
    // and the path in backslashes.
    EXPECT_EQ(out, "CD Holiday(E:)\\Trips\\dsc2.jpg\nCD Holiday(E:)\\Trips\\IMG_0001.JPG\n");
    // The unknown FileID 5 makes the exit code 1 and is named on stderr, while the known picture
    // is still printed.
    EXPECT_EQ(cli({"filelist", "5", "123"}), 1);
    EXPECT_EQ(out, "CD Holiday(E:)\\Trips\\IMG_0001.JPG\n");
    EXPECT_TRUE(err.contains("5")) << err.toStdString();
    EXPECT_EQ(cli({"filelist"}), 2);
}

// export-html: the pages printed, one a line; FileIDs or a tree node; a relative path is the
// caller's.
TEST_F(ExportCommands, ExportHtmlWritesTheGallery) {
    // The template repeats the [[01]]…[[/01]] block for each record inside [[RecordInfo]],
    // printing the FileID, the sample size and the icon size.
    ASSERT_TRUE(test::writeAll(target.file("t.tml"),
                               "<h1>[[FolderName]]</h1>[[RecordInfo]][[01]]<[[FileID]] "
                               "[[SampleWidth]]x[[SampleHeight]] [[IconSize]]>[[/01]][[/RecordInfo]]"));
    // With one picture per page, three FileIDs give three pages: index, index1 and index2. The
    // template and output paths are relative and resolved against target.path().
    EXPECT_EQ(cli({"export-html", "--template", "t.tml", "--out", "g/index.html", "--per-page", "1",
                   "--icon-size", "50", "--title", "Mine", "123", "424242", "7"},
                  target.path()),
              0)
        << err.toStdString();
    // The unknown picture keeps its place in the list: its page has no cell.
    EXPECT_EQ(out, target.file("g/index.html") + "\n" + target.file("g/index1.html") + "\n" +
                       target.file("g/index2.html") + "\n");
    EXPECT_TRUE(err.contains("424242")) << err.toStdString();
    EXPECT_EQ(test::readAll(target.file("g/index1.html")), "<h1>Mine</h1>");
    EXPECT_EQ(test::readAll(target.file("g/index2.html")), "<h1>Mine</h1><7 320x240 50>");
    EXPECT_EQ(test::readAll(target.file("g/Images/123.jpg")), sample);
    // The 320x240 sample scaled to a width of 50 gives 50x37.5, which is rounded to a height of
    // 38.
    EXPECT_EQ(QImage(target.file("g/Images/icon_123.jpg")).size(), QSize(50, 38));

    // The whole album through its root; the damaged sample is told, the rest exported.
    EXPECT_EQ(cli({"export-html", "--template", target.file("t.tml"), "--out", target.file("n/index.html"),
                   "--resize", "fixed:100x100", "--clear", "--node", "location", ""}),
              1);
    EXPECT_TRUE(err.contains("junk.jpg")) << err.toStdString();
    const QString page = QString::fromUtf8(test::readAll(target.file("n/index.html")));
    for (const char* cell : {"<123 100x75 ", "<7 100x75 ", "<9 x "})
        EXPECT_TRUE(page.contains(cell)) << cell << " in " << page.toStdString();
}

TEST_F(ExportCommands, ExportHtmlRefusesBadArguments) {
    ASSERT_TRUE(test::writeAll(target.file("t.tml"), "[[FolderName]]"));
    const QString t = target.file("t.tml");
    const QString o = target.file("g/index.html");
    // The cases are: a missing --template, a missing --out, no FileIDs, a negative page size, a
    // zero long side, an unknown resize mode, a fixed size without a height, a quality above 100,
    // an icon size of 0, a --node without its value, a --node together with FileIDs, and a
    // non-numeric FileID.
    const QStringList bad[] = {
        {"export-html", "--out", o, "123"},
        {"export-html", "--template", t, "123"},
        {"export-html", "--template", t, "--out", o},
        {"export-html", "--template", t, "--out", o, "--per-page", "-1", "123"},
        {"export-html", "--template", t, "--out", o, "--resize", "long:0", "123"},
        {"export-html", "--template", t, "--out", o, "--resize", "wide:10", "123"},
        {"export-html", "--template", t, "--out", o, "--resize", "fixed:10", "123"},
        {"export-html", "--template", t, "--out", o, "--quality", "101", "123"},
        {"export-html", "--template", t, "--out", o, "--icon-size", "0", "123"},
        {"export-html", "--template", t, "--out", o, "--node", "location"},
        {"export-html", "--template", t, "--out", o, "--node", "location", "", "123"},
        {"export-html", "--template", t, "--out", o, "12x"},
    };
    for (const QStringList& args : bad) EXPECT_EQ(cli(args), 2) << args.join(' ').toStdString();
    // A template file that does not exist is a run-time failure, named by its path, and the output
    // folder g is never created.
    EXPECT_EQ(cli({"export-html", "--template", target.file("none.tml"), "--out", o, "123"}), 1);
    EXPECT_TRUE(err.contains(target.file("none.tml"))) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target.file("g")));
}

}  // namespace
}  // namespace pelorin
