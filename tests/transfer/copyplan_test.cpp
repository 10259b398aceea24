// The plan of "Copy files to...": rows per volume, the space text, the optical drives.
#include <gtest/gtest.h>

#include <QDir>

#include "catalog/tables.h"
#include "common/platform/volumes.h"
#include "support/albumbuilder.h"
#include "support/sandbox.h"
#include "transfer/copyplan.h"
#include "transfer/opticaldrives.h"

namespace pelorin {
namespace {

// Collects each entry's caption in plan order, so row order can be compared in one expectation.
QStringList captions(const CopyPlan& plan) {
    QStringList out;
    for (const DiscEntry& e : plan.entries) out << e.caption();
    return out;
}

// Two CDs catalogued through E and F, a hard disk C; picture 99 has no record.
class CopyPlanTest : public ::testing::Test {
protected:
    // Serials 11, 12 and 13 are catalogued through F, E and C. Picture 4 has an empty Path, so its
    // file sits at the drive root (F:\d.jpg).
    void SetUp() override {
        album.drive("11", {{"VolumeName", "Summer"}, {"DriveType", kDriveOptical}, {"Letter", "F"}});
        album.drive("12", {{"VolumeName", "Holiday"}, {"DriveType", kDriveOptical}, {"Letter", "E"}});
        album.drive("13", {{"VolumeName", "Archive"}, {"DriveType", kDriveFixed}, {"Letter", "C"}});
        album.picture(1, "a.jpg", {{"Drive", "11"}, {"Path", "Beach"}, {"RealSize", 300000}});
        album.picture(2, "b.jpg", {{"Drive", "12"}, {"Path", "Trips\\2004"}, {"RealSize", 200000}});
        album.picture(3, "c.jpg", {{"Drive", "13"}, {"Path", "Scans"}, {"RealSize", 150000}});
        album.picture(4, "d.jpg", {{"Drive", "11"}, {"Path", ""}, {"RealSize", 50000}});
    }
    test::Sandbox box;
    test::AlbumBuilder album{box.file("album")};
};

TEST_F(CopyPlanTest, OneRowPerVolumeWithItsFilesAndTheTotals) {
    CopyPlan plan = makeCopyPlan(album.catalog(), {1, 99, 2, 3, 4});
    // fileIds counts every requested ID, 99 included, giving 5. files counts only the IDs that
    // have a record.
    EXPECT_EQ(plan.fileIds, 5);
    EXPECT_EQ(plan.files, 4);  // 99 is skipped, not counted
    // 300000 + 200000 + 150000 + 50000 = 700000 bytes, and 700000 / 1024 = 683.59, truncated to
    // 683 KB.
    EXPECT_EQ(plan.spaceRequired, 700000);
    EXPECT_EQ(spaceText(plan.spaceRequired), "683 KB");
    // makeCopyPlan leaves freeSpace at 0.
    EXPECT_EQ(plan.freeSpace, 0);
    ASSERT_EQ(plan.entries.size(), 3u);
    // Before sorting, the rows here match the order of the pictures: 1 on Summer, 2 on Holiday, 3
    // on Archive, with 4 joining Summer's row.
    EXPECT_EQ(captions(plan), (QStringList{"Summer (F:)", "Holiday (E:)", "Archive (C:)"}));
    // Paths are built from the catalogued letter with backslashes.
    EXPECT_EQ(plan.entries[0].files, (QStringList{"F:\\Beach\\a.jpg", "F:\\d.jpg"}));
    EXPECT_EQ(plan.entries[1].files, QStringList{"E:\\Trips\\2004\\b.jpg"});
    EXPECT_EQ(plan.entries[0].copied, 0);
    // Sorting by caption puts Archive (C:) first and Summer (F:) last.
    sortByCaption(plan);
    EXPECT_EQ(captions(plan), (QStringList{"Archive (C:)", "Holiday (E:)", "Summer (F:)"}));
}

TEST_F(CopyPlanTest, CdRowsFollowTheChosenDriveAndDiskRowsKeepTheirLetters) {
    CopyPlan plan = makeCopyPlan(album.catalog(), {1, 2, 3, 4});
    sortByCaption(plan);
    ASSERT_TRUE(plan.hasOptical());
    // Only optical rows change. Their captions take the device name, and their files are rebuilt
    // under the mount point with forward slashes, so Trips\2004 becomes Trips/2004.
    readThroughDrive(plan, OpticalDrive{"/dev/sr0", "/media/cdrom"});
    EXPECT_EQ(captions(plan), (QStringList{"Archive (C:)", "Holiday (/dev/sr0)", "Summer (/dev/sr0)"}));
    EXPECT_EQ(plan.entries[0].files, QStringList{"C:\\Scans\\c.jpg"});
    EXPECT_EQ(plan.entries[1].files, QStringList{"/media/cdrom/Trips/2004/b.jpg"});
    EXPECT_EQ(plan.entries[2].files, (QStringList{"/media/cdrom/Beach/a.jpg", "/media/cdrom/d.jpg"}));

    // Another drive, with nothing mounted: the captions follow, the paths fall back to the letters.
    readThroughDrive(plan, OpticalDrive{"/dev/sr1", {}});
    // A second call on the same plan starts again from the catalogued letters, not from the
    // previous mount paths.
    EXPECT_EQ(captions(plan), (QStringList{"Archive (C:)", "Holiday (/dev/sr1)", "Summer (/dev/sr1)"}));
    EXPECT_EQ(plan.entries[1].files, QStringList{"E:\\Trips\\2004\\b.jpg"});
    EXPECT_EQ(plan.entries[0].files, QStringList{"C:\\Scans\\c.jpg"});
}

TEST_F(CopyPlanTest, NoCdRowNoDrive) {
    // Picture 3 is on the fixed disk and 99 has no record, so there is no optical row.
    const CopyPlan plan = makeCopyPlan(album.catalog(), {3, 99});
    EXPECT_FALSE(plan.hasOptical());
    // An empty ID list gives no rows.
    EXPECT_TRUE(makeCopyPlan(album.catalog(), {}).entries.empty());
}

TEST(SpaceText, KilobytesBelowAMegabyteElseMegabytesTruncated) {
    // Kilobytes are bytes / 1024 and megabytes are bytes / 1048576, both truncated. For example,
    // 3000000 / 1048576 = 2.86 gives 2 MB, and 5368709120 / 1048576 = 5120 MB.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0 KB"},       {1023, "0 KB"},    {700000, "683 KB"},        {1048575, "1023 KB"},
        {1048576, "1 MB"}, {3000000, "2 MB"}, {5368709120LL, "5120 MB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(spaceText(bytes), text) << bytes;
}

TEST(SpaceShortage, SaysByHowMuchAndOnlyWhenTheFreeSpaceIsKnown) {
    CopyPlan plan;
    plan.spaceRequired = 3000000;
    EXPECT_FALSE(spaceShortage(plan, "/x"));  // not known: the copy may try
    // Free space equal to the required space is not a shortage.
    plan.freeSpace = 3000000;
    EXPECT_FALSE(spaceShortage(plan, "/x"));
    plan.freeSpace = 1000000;
    // 3000000 required minus 1000000 free gives 2000000 bytes too few, and the message quotes the
    // destination.
    const std::optional<QString> text = spaceShortage(plan, "/x");
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains("'/x'")) << text->toStdString();
    EXPECT_TRUE(text->contains("2 MB (3000000 bytes)")) << text->toStdString();
    EXPECT_TRUE(text->contains("2000000 bytes too few")) << text->toStdString();
}

TEST(FreeSpace, OfAFolderAndNoneOfAMissingOne) {
    test::Sandbox box;
    EXPECT_TRUE(freeSpaceOf(box.path()).has_value());
    // A missing folder, even a nested one, and an empty path both give no value.
    EXPECT_FALSE(freeSpaceOf(box.file("missing/deeper")).has_value());
    EXPECT_FALSE(freeSpaceOf("").has_value());
}

TEST(OpticalDrives, FromSysBlockAndTheCdromTableWithTheirMountPoints) {
    test::Sandbox box;
    // Among these block entries only the sr names are taken as optical; sda and loop0 are left
    // out.
    for (const char* name : {"sr7", "sda", "loop0", "sr9"})
        ASSERT_TRUE(QDir().mkpath(box.file(QString("block/") + name)));
    // The cdrom table adds sr8, which has no block entry. sr7 appears in both sources but is
    // listed once, and the result comes out in name order.
    test::writeAll(box.file("info"),
                   "CD-ROM information, Id: cdrom.c 3.20 2003/12/17\n\ndrive name:\t\tsr8\tsr7\n"
                   "drive speed:\t\t24\t24\n");
    Volumes volumes;
    // The mount point escapes its space as \040, and the drive text shows it decoded as "cd rom".
    volumes.setMountInfoForTest(
        "1 0 0:30 / / rw - ext4 /dev/root rw\n"
        "40 1 11:7 / /media/cd\\040rom rw - iso9660 /dev/sr7 ro\n");
    const std::vector<OpticalDrive> drives =
        opticalDrives(volumes, QDir(box.file("block")).path().toUtf8(), box.file("info").toUtf8());
    QStringList texts;
    for (const OpticalDrive& d : drives) texts << d.text();
    EXPECT_EQ(texts,
              (QStringList{"/dev/sr7 (/media/cd rom)", "/dev/sr8 (not mounted)", "/dev/sr9 (not mounted)"}));

    // None on this (test) machine: an empty list, not an error.
    EXPECT_TRUE(opticalDrives(volumes, box.file("none").toUtf8(), box.file("none").toUtf8()).empty());
    // A name containing a slash is dropped from the drive name line.
    EXPECT_EQ(cdromInfoNames("drive name:\t../x\tsr0\n"), std::vector<QByteArray>{"sr0"});
}

TEST_F(CopyPlanTest, OffersTheDriveThatHoldsTheFirstCdFirst) {
    // Holiday (serial of /dev/sr8's mount) sorts before Summer: its drive is offered.
    const QByteArray mounts =
        "1 0 0:30 / / rw - ext4 /dev/root rw\n"
        "41 1 0:88 / /media/disc rw - iso9660 /dev/sr8 ro\n";
    const std::vector<MountEntry> m = parseMountInfo(mounts);
    // Computes the serial as the volume code does for the disc mounted from /dev/sr8, so this
    // Holiday drive record matches that mount.
    const QString serial = QString::number(volumeSerial("iso9660", "", m[1], false));
    album.drive(serial, {{"VolumeName", "Holiday"}, {"DriveType", kDriveOptical}, {"Letter", "G"}});
    album.picture(5, "e.jpg", {{"Drive", serial}, {"Path", "x"}});
    Volumes volumes;
    volumes.setMountInfoForTest(mounts);
    const std::vector<OpticalDrive> drives{{"/dev/sr7", {}}, {"/dev/sr8", "/media/disc"}};
    CopyPlan plan = makeCopyPlan(album.catalog(), {1, 5});
    sortByCaption(plan);
    // After sorting, the Holiday rows come before Summer, and Holiday's serial matches /dev/sr8,
    // which is index 1 in drives.
    EXPECT_EQ(preferredDrive(plan, drives, volumes), 1);
    plan = makeCopyPlan(album.catalog(), {1});  // Summer is in no drive: the first
    // When no optical row matches a mounted drive, the first drive, index 0, is offered.
    EXPECT_EQ(preferredDrive(plan, drives, volumes), 0);
    // With no drives at all, the result is -1.
    EXPECT_EQ(preferredDrive(plan, {}, volumes), -1);
}

}  // namespace
}  // namespace pelorin
