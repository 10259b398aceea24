// pelorin-cli samples and filelist: the same export code as the window, for scripts.
#include <gtest/gtest.h>

#include <QDir>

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
    EXPECT_EQ(cli({"samples", "--to", target.path(), "7", "424242", "123"}), 1);
    EXPECT_TRUE(err.contains("424242")) << err.toStdString();
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"IMG_0001 (123).jpg", "dsc2 (7).jpg"}));
    EXPECT_EQ(test::readAll(target.file("IMG_0001 (123).jpg")), sample);
    EXPECT_EQ(test::readAll(target.file("dsc2 (7).jpg")), sample);

    // One picture still goes under its export name; a relative folder is the caller's.
    test::Sandbox one;
    ASSERT_TRUE(QDir(one.path()).mkdir("out"));
    EXPECT_EQ(cli({"samples", "--to", "out", "123"}, one.path()), 0) << err.toStdString();
    EXPECT_EQ(QDir(one.file("out")).entryList(QDir::Files), QStringList{"IMG_0001 (123).jpg"});

    EXPECT_EQ(cli({"samples", "--to", target.path(), "9"}), 1);
    EXPECT_TRUE(err.contains("junk.jpg")) << err.toStdString();
}

TEST_F(ExportCommands, SamplesRefusesBadArguments) {
    const QStringList bad[] = {
        {"samples"},
        {"samples", "--to", target.path()},
        {"samples", target.path(), "123"},
        {"samples", "--to", target.path(), "12x"},
    };
    for (const QStringList& args : bad) EXPECT_EQ(cli(args), 2) << args.join(' ').toStdString();
    EXPECT_EQ(cli({"samples", "--to", target.file("none"), "123"}), 1);
    EXPECT_TRUE(QDir(target.path()).isEmpty());
}

TEST_F(ExportCommands, FileListPrintsTheSortedLines) {
    EXPECT_EQ(cli({"filelist", "123", "7"}), 0) << err.toStdString();
    EXPECT_EQ(out, "CD Holiday(E:)\\Trips\\dsc2.jpg\nCD Holiday(E:)\\Trips\\IMG_0001.JPG\n");
    EXPECT_EQ(cli({"filelist", "5", "123"}), 1);
    EXPECT_EQ(out, "CD Holiday(E:)\\Trips\\IMG_0001.JPG\n");
    EXPECT_TRUE(err.contains("5")) << err.toStdString();
    EXPECT_EQ(cli({"filelist"}), 2);
}

}  // namespace
}  // namespace pelorin
