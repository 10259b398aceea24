// The file list's lines and file, and the text of "Copy file path".
#include <gtest/gtest.h>

#include <QDir>

#include "catalog/tables.h"
#include "common/platform/nativefs.h"
#include "common/platform/volumes.h"
#include "export/filelist.h"
#include "support/albumbuilder.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

TEST(FileListLine, NamesTheVolumeByTypeNameAndLetter) {
    struct Case {
        std::optional<ListedDrive> drive;
        const char* path;
        const char* expected;
    } const cases[] = {
        {ListedDrive{5, "Holiday", "E"}, "Trips\\2004", "CD Holiday(E:)\\Trips\\2004\\x.jpg"},
        {ListedDrive{2, "Floppy", "A"}, "Scans", "FDD Floppy(A:)\\Scans\\x.jpg"},
        {ListedDrive{3, "", "C"}, "Photos", "HDD (C:)\\Photos\\x.jpg"},
        {ListedDrive{4, "Share", "N"}, "Photos", "Net Share(N:)\\Photos\\x.jpg"},
        {ListedDrive{6, "Ram", "R"}, "Photos", "RAM Ram(R:)\\Photos\\x.jpg"},
        {ListedDrive{7, "Odd", "F"}, "Photos", " Odd(F:)\\Photos\\x.jpg"},  // no word, the blank stays
        {ListedDrive{5, "Holiday", "E"}, "", "CD Holiday(E:)\\x.jpg"},      // the volume's top folder
        {std::nullopt, "Trips\\2004", "Trips\\2004\\x.jpg"},                // no drives record
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileListLine(c.drive, QString::fromUtf8(c.path), "x.jpg"), QString::fromUtf8(c.expected))
            << c.expected;
}

// Pictures on a CD (drive 11), a disk (12) and a drive with no record (13); the same volume name
// spelled in two cases sorts by letters, not by code.
class FileListTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::AlbumBuilder album(albumDir.path());
        album.drive("11", {{"VolumeName", "holiday"}, {"DriveType", 5}, {"Letter", "E"}});
        album.drive("12", {{"VolumeName", "Archive"}, {"DriveType", 3}, {"Letter", "D"}});
        album.picture(1, "b.jpg", {{"Drive", "11"}, {"Path", "Trips"}});
        album.picture(2, "A.jpg", {{"Drive", "11"}, {"Path", "Trips"}});
        album.picture(3, "scan.tif", {{"Drive", "12"}, {"Path", "Scans\\Old"}});
        album.picture(4, "lost.jpg", {{"Drive", "13"}, {"Path", "Gone"}});
        album.picture(5, "Z.jpg", {{"Drive", "12"}, {"Path", ""}});
        ASSERT_TRUE(album.write().isEmpty());
        ASSERT_TRUE(catalog.openAlbum(albumDir.path()).isEmpty());
    }
    test::Sandbox albumDir;
    test::Sandbox home;
    Catalog catalog;
};

TEST_F(FileListTest, LinesSortedWithoutRegardToCase) {
    QList<int> missing;
    const QStringList lines = fileListLines(catalog, {1, 2, 99, 3, 4, 5}, &missing);
    // A case-sensitive order would put "HDD ..." and "Gone..." before "CD holiday...".
    EXPECT_EQ(lines,
              (QStringList{"CD holiday(E:)\\Trips\\A.jpg", "CD holiday(E:)\\Trips\\b.jpg", "Gone\\lost.jpg",
                           "HDD Archive(D:)\\Scans\\Old\\scan.tif", "HDD Archive(D:)\\Z.jpg"}));
    EXPECT_EQ(missing, QList<int>{99});
}

TEST_F(FileListTest, WritesCrLfLinesReplacingTheOldList) {
    ASSERT_TRUE(test::writeAll(home.file("temp_list.txt"), QByteArray(5000, 'o')));
    QString error;
    const QString path = writeFileList(home.path(), fileListLines(catalog, {3, 1}), &error);
    EXPECT_EQ(path, home.file("temp_list.txt")) << error.toStdString();
    EXPECT_EQ(test::readAll(path),
              "CD holiday(E:)\\Trips\\b.jpg\r\nHDD Archive(D:)\\Scans\\Old\\scan.tif\r\n");
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"temp_list.txt"});

    // No program folder to write in: the reason, and nothing written.
    EXPECT_EQ(writeFileList(home.file("temp_list.txt"), {"x"}, &error), "");
    EXPECT_TRUE(error.startsWith("cannot write ")) << error.toStdString();
}

// The letter form for volumes not mounted, the native path for one that is.
TEST_F(FileListTest, CopyPathTextJoinsThePathsWithACommaAndABlank) {
    Volumes volumes;
    EXPECT_EQ(copyPathText(catalog, volumes, {3, 99, 5}), "D:\\Scans\\Old\\scan.tif, D:\\Z.jpg");
    EXPECT_EQ(copyPathText(catalog, volumes, {4}), "Gone\\lost.jpg");
    EXPECT_EQ(copyPathText(catalog, volumes, {}), "");

    QString why;
    const std::optional<VolumeInfo> here = volumes.volumeOf(nativeFromText(home.path()), &why);
    ASSERT_TRUE(here) << why.toStdString();
    Table& pictures = catalog.pictureTable();
    pictures.setIndex(u"ByID");
    ASSERT_TRUE(pictures.findKey({Value(4)}));
    pictures.edit();
    pictures.setField(u"Drive", QString::number(here->serial));
    pictures.setField(u"Path", here->catalogPath());
    pictures.post();
    EXPECT_EQ(copyPathText(catalog, volumes, {4, 3}),
              QDir(home.path()).canonicalPath() + "/lost.jpg, D:\\Scans\\Old\\scan.tif");
}

}  // namespace
}  // namespace pelorin
