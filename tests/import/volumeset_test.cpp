/*
 * Tests how VolumeSet turns a folder and a file name into a catalog location. A lookup maps the
 * folder to a volume, and the set then finds or appends that volume's record in a drive table,
 * giving new records a letter and a name. Most tests inject fakeLookup, which answers from the
 * fixed kVolumes list, so serials, labels and drive types are known in advance. The last test uses
 * the default lookup on a sandbox folder and on a link to it. rows() reads the drive table back so
 * each test can check which records exist after placing.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/password.h"
#include "catalog/engine/table.h"
#include "catalog/tables.h"
#include "common/platform/nativefs.h"
#include "import/volumeset.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

// mountPoint is where the volume appears in the folder tree, and root is the folder of its
// filesystem that is mounted there; relative paths are cut below mountPoint.
struct FakeVolume {
    QByteArray mountPoint;
    QByteArray root;
    uint32_t serial;
    QString label;
    int driveType;
};

// Volumes by mount point; the longest mount point above a folder holds it.
VolumeSet::Lookup fakeLookup(std::vector<FakeVolume> volumes, int* calls = nullptr) {
    // The volume list is moved into the lambda, so the lookup owns its own copy; when calls is
    // given, every lookup is counted, including lookups that fail.
    return [volumes = std::move(volumes), calls](const QByteArray& folder,
                                                 QString* error) -> std::optional<VolumeInfo> {
        if (calls) ++*calls;
        const FakeVolume* best = nullptr;
        for (const FakeVolume& v : volumes) {
            // "/" holds every folder. Any other mount point needs an exact match or a following
            // '/', so "/mnt/nasx" is not below "/mnt/nas".
            const bool below =
                v.mountPoint == "/" || folder == v.mountPoint || folder.startsWith(v.mountPoint + '/');
            // The longest mount point wins: "/mnt/nas/2004" is below both "/" (size 1) and
            // "/mnt/nas" (size 8), so "/mnt/nas" is chosen.
            if (below && (!best || v.mountPoint.size() > best->mountPoint.size())) best = &v;
        }
        // Only a list without "/" can leave a folder unmatched; the empty list in the
        // failed-lookup test always comes here.
        if (!best) {
            *error = "no volume";
            return std::nullopt;
        }
        VolumeInfo info;
        info.mountPoint = best->mountPoint;
        info.root = best->root;
        // Examples: "/home/ann/pics" on "/" gives "home/ann/pics", "/mnt/nas/2004/summer" gives
        // "2004/summer", and "/media/cd" itself gives "" because mid past the end is empty.
        info.relative = best->mountPoint == "/" ? folder.mid(1) : folder.mid(best->mountPoint.size() + 1);
        info.serial = best->serial;
        info.label = best->label;
        info.driveType = best->driveType;
        info.rootFilesystem = best->mountPoint == "/";
        return info;
    };
}

// "/srv/pics" mounts the subfolder "/photos/2004" of its filesystem, as a bind mount does;
// "/mnt/pw" carries the serial used by the password-collision case.
const std::vector<FakeVolume> kVolumes = {
    {"/", "/", 1001, "", kDriveFixed},
    {"/mnt/nas", "/", 3003, "Photos", kDriveNetwork},
    {"/media/cd", "/", 2002, "", kDriveOptical},
    {"/srv/pics", "/photos/2004", 4004, "", kDriveFixed},
    {"/mnt/pw", "/", 135790001, "", kDriveFixed},
};

struct DriveRow {
    QString serial, volumeName, letter;
    int driveType;
    // The defaulted == compares all four fields, and PrintTo lets gtest print a row that differs.
    bool operator==(const DriveRow&) const = default;
};
void PrintTo(const DriveRow& r, std::ostream* os) {
    *os << r.serial.toStdString() << " " << r.volumeName.toStdString() << " " << r.letter.toStdString() << " "
        << r.driveType;
}

std::vector<DriveRow> rows(Table& drives) {
    std::vector<DriveRow> out;
    // Reads every record from first() to eof(), with DriveType narrowed to int to match the kDrive
    // constants.
    for (drives.first(); !drives.eof(); drives.next())
        out.push_back({drives.field(u"Serial").toText(), drives.field(u"VolumeName").toText(),
                       drives.field(u"Letter").toText(),
                       static_cast<int>(drives.field(u"DriveType").toInt())});
    return out;
}

// Letters follow the order of first placement: C for the root filesystem volume, D for the network
// share, E for the disc. An empty label gives a name made from the drive type and the letter
// ("Harddrive C", "CD-ROM E"), and a label is used as it stands ("Photos"); paths use backslashes.
TEST(VolumeSet, NewVolumesGetLettersCThenDThenE) {
    Table drives(driveSchema());
    VolumeSet set(drives, fakeLookup(kVolumes));
    struct Case {
        const char* folder;
        const char* drive;
        const char* path;
        const char* letter;
        const char* volumeName;
        bool isNew;
    };
    const Case cases[] = {
        {"/home/ann/pics", "1001", "home\\ann\\pics", "C", "Harddrive C", true},
        {"/mnt/nas/2004/summer", "3003", "2004\\summer", "D", "Photos", true},
        {"/media/cd", "2002", "", "E", "CD-ROM E", true},  // a file in the root of the disc
        {"/media/cd/dcim/100", "2002", "dcim\\100", "E", "CD-ROM E", false},
        {"/home/bob", "1001", "home\\bob", "C", "Harddrive C", false},
    };
    for (const Case& c : cases) {
        QString error;
        const std::optional<FileLocation> loc = set.place(c.folder, "IMG_1.JPG", &error);
        ASSERT_TRUE(loc.has_value()) << c.folder << " " << error.toStdString();
        EXPECT_EQ(loc->drive, c.drive) << c.folder;
        EXPECT_EQ(loc->path, c.path) << c.folder;
        EXPECT_EQ(loc->fileName, "IMG_1.JPG");
        EXPECT_EQ(loc->letter, c.letter) << c.folder;
        EXPECT_EQ(loc->volumeName, c.volumeName) << c.folder;
        EXPECT_EQ(loc->newVolume, c.isNew) << c.folder;
        EXPECT_TRUE(loc->volumeError.isEmpty());
    }
    const std::vector<DriveRow> want = {
        {"1001", "Harddrive C", "C", kDriveFixed},
        {"2002", "CD-ROM E", "E", kDriveOptical},
        {"3003", "Photos", "D", kDriveNetwork},
    };
    // The volumes were placed as 1001, 3003, 2002, yet the table reads back as 1001, 2002, 3003.
    EXPECT_EQ(rows(drives), want);  // in Serial order
}

TEST(VolumeSet, AKnownVolumeKeepsItsRecordAsItStands) {
    Table drives(driveSchema());
    drives.append();
    drives.setField(u"Serial", "3003");
    drives.setField(u"VolumeName", "Renamed by the user");
    drives.setField(u"Letter", "K");
    drives.setField(u"DriveType", kDriveFixed);
    drives.post();
    // The stored record for serial 3003 says fixed, "K" and a user's name, while the lookup says
    // network and "Photos"; the test expects the stored values to win and the record to stay
    // unchanged.
    VolumeSet set(drives, fakeLookup(kVolumes));
    const std::optional<FileLocation> loc = set.place("/mnt/nas/x", "a.jpg");
    ASSERT_TRUE(loc.has_value());
    EXPECT_FALSE(loc->newVolume);
    EXPECT_EQ(loc->volumeName, "Renamed by the user");
    EXPECT_EQ(loc->letter, "K");
    EXPECT_EQ(loc->driveType, kDriveFixed);
    EXPECT_EQ(rows(drives), (std::vector<DriveRow>{{"3003", "Renamed by the user", "K", kDriveFixed}}));
}

TEST(VolumeSet, LettersInUseAreSkippedAndThePasswordRecordIsNoVolume) {
    Table drives(driveSchema());
    // The password record has no letter, so it must not take part in letter picking.
    ASSERT_EQ(setNewPassword(drives, "secret", "secret"),
              SetPasswordResult::Stored);  // a record without a letter
    // The lower-case "e" still counts as E: with D, E and G in use, newLetter(false) gives F.
    for (const char* used : {"D", "e", "G"}) {
        drives.append();
        drives.setField(u"Serial", QString("9") + used);
        drives.setField(u"Letter", used);
        drives.post();
    }
    EXPECT_EQ(VolumeSet::newLetter(drives, false), "F");
    EXPECT_EQ(VolumeSet::newLetter(drives, true), "C");

    VolumeSet set(drives, fakeLookup(kVolumes));
    ASSERT_EQ(set.place("/mnt/nas", "a.jpg")->letter, "F");
    // F is now taken by the share and G was already in use, so the disc gets H.
    ASSERT_EQ(set.place("/media/cd", "a.jpg")->letter, "H");
    // a volume whose serial happens to be the password record's is moved off it
    const std::optional<FileLocation> pw = set.place("/mnt/pw", "a.jpg");
    ASSERT_TRUE(pw.has_value());
    // The expected drive is one above the lookup's serial 135790001, and the record is still a new
    // volume.
    EXPECT_EQ(pw->drive, "135790002");
    EXPECT_TRUE(pw->newVolume);

    Table full(driveSchema());
    // When all 26 letters are in use, newLetter falls back to "Z".
    for (const QChar c : QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
        full.append();
        full.setField(u"Serial", QString(c));
        full.setField(u"Letter", QString(c));
        full.post();
    }
    EXPECT_EQ(VolumeSet::newLetter(full, false), "Z");
}

TEST(VolumeSet, ABindMountsFolderIsRecordedBelowItsFilesystemsRoot) {
    Table drives(driveSchema());
    VolumeSet set(drives, fakeLookup(kVolumes));
    // The path is the filesystem root "/photos/2004" followed by the part below the mount point,
    // so the same folder reached through its own filesystem would get the same path.
    EXPECT_EQ(set.place("/srv/pics/summer", "a.jpg")->path, "photos\\2004\\summer");
    EXPECT_EQ(set.place("/srv/pics", "a.jpg")->path, "photos\\2004");
}

TEST(VolumeSet, ABackslashOnTheWayCannotBeCatalogued) {
    Table drives(driveSchema());
    VolumeSet set(drives, fakeLookup(kVolumes));
    QString error;
    // A backslash, whether in the folder or in the file name, makes place return nullopt with an
    // error text; catalog paths use the backslash as separator.
    EXPECT_FALSE(set.place("/home/a\\b", "x.jpg", &error).has_value());
    EXPECT_EQ(error, "Skipped /home/a\\b/x.jpg (a name with \"\\\" cannot be catalogued)");
    error.clear();
    EXPECT_FALSE(set.place("/home/ann", "x\\y.jpg", &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(drives.recordCount(), 0);  // nothing was recorded for them
}

TEST(VolumeSet, AFailedLookupIsReportedAndTheFileStillPlaced) {
    Table drives(driveSchema());
    int calls = 0;
    VolumeSet set(drives, fakeLookup({}, &calls));
    const std::optional<FileLocation> loc = set.place("/nowhere/pics", "a.jpg");
    ASSERT_TRUE(loc.has_value());
    // A failed lookup still yields a location: drive "0", the folder without its leading slash as
    // path, and the name "Harddrive D".
    EXPECT_EQ(loc->volumeError, "Error in GetVolumeInformation");
    EXPECT_EQ(loc->drive, "0");
    EXPECT_EQ(loc->path, "nowhere\\pics");
    EXPECT_EQ(loc->volumeName, "Harddrive D");
    // the next file of the same folder does not ask again
    set.place("/nowhere/pics", "b.jpg");
    EXPECT_EQ(calls, 1);
    set.place("/nowhere/other", "b.jpg");
    EXPECT_EQ(calls, 2);
}

TEST(VolumeSet, ARealFolderAndALinkToItShareOneVolumeRecord) {
    test::Sandbox box;
    ASSERT_TRUE(QDir(box.path()).mkpath("real/pics"));
    ASSERT_TRUE(QFile::link(box.file("real/pics"), box.file("link")));
    Table drives(driveSchema());
    // Without a lookup argument the set asks the real system.
    VolumeSet set(drives);
    QString error;
    const std::optional<FileLocation> a =
        set.place(QFile::encodeName(box.file("real/pics")), "a.jpg", &error);
    ASSERT_TRUE(a.has_value()) << error.toStdString();
    EXPECT_TRUE(a->volumeError.isEmpty());
    EXPECT_TRUE(a->newVolume);
    EXPECT_TRUE(a->path.endsWith("real\\pics")) << a->path.toStdString();
    bool ok = false;
    a->drive.toUInt(&ok);
    EXPECT_TRUE(ok) << a->drive.toStdString();

    // A fresh VolumeSet on the same table stands for a later run. The link resolves to the real
    // folder, so drive, path and letter match and the table keeps a single record.
    VolumeSet again(drives);  // a second run
    const std::optional<FileLocation> b = again.place(QFile::encodeName(box.file("link")), "a.jpg", &error);
    ASSERT_TRUE(b.has_value()) << error.toStdString();
    EXPECT_FALSE(b->newVolume);
    EXPECT_EQ(b->drive, a->drive);
    EXPECT_EQ(b->path, a->path);  // recorded where the file really lies
    EXPECT_EQ(b->letter, a->letter);
    EXPECT_EQ(drives.recordCount(), 1);

    // and the catalog's location leads back to the folder
    Volumes volumes;
    // locateFolder maps the drive serial and the catalog path back to the canonical native folder.
    EXPECT_EQ(volumes.locateFolder(a->drive.toUInt(), a->path),
              canonicalNative(QFile::encodeName(box.file("real/pics"))));
}

}  // namespace
}  // namespace pelorin
