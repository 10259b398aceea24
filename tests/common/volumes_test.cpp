#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/platform/nativefs.h"
#include "common/platform/volumes.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

// A container's view: an overlay root, a disc with a label holding a blank, a bind mount of a
// folder of the data disc, a network share, a tmpfs, and a second mount on top of /mnt/stack.
const char kMountInfo[] =
    "21 1 0:46 / / rw,relatime master:1 - overlay overlay rw,lowerdir=/l,upperdir=/u,workdir=/w\n"
    "22 21 0:20 / /proc rw,nosuid,nodev,noexec,relatime - proc proc rw\n"
    "30 21 11:0 / /media/ann/HOLIDAY\\0402004 ro,nosuid,nodev,relatime shared:7 - iso9660 /dev/sr0 "
    "ro,uid=1000\n"
    "31 21 8:17 / /data rw,relatime shared:3 - ext4 /dev/sdb1 rw\n"
    "32 21 8:17 /photos/2004 /srv/pics rw,relatime shared:3 - ext4 /dev/sdb1 rw\n"
    "33 21 0:51 / /mnt/share rw,relatime - cifs //nas/photos rw,vers=3.0\n"
    "34 21 0:52 / /tmp rw,nosuid,nodev - tmpfs tmpfs rw,size=1024k\n"
    "35 21 8:33 / /mnt/stack rw - vfat /dev/sdc1 rw\n"
    "36 35 8:49 / /mnt/stack rw - exfat /dev/sdd1 rw\n"
    "37 21 0:53 / /mnt/back\\134slash\\011tab rw - tmpfs tmpfs rw\n"
    "bad line that is not one\n"
    "38 21 8:1 / relative rw - ext4 /dev/sda1 rw\n";

TEST(MountInfo, ParsesFieldsAndDecodesEscapes) {
    const std::vector<MountEntry> m = parseMountInfo(kMountInfo);
    ASSERT_EQ(m.size(), 10u);  // the two malformed lines are left out
    EXPECT_EQ(m[0].mountPoint, "/");
    EXPECT_EQ(m[0].fsType, "overlay");
    EXPECT_EQ(m[0].source, "overlay");
    EXPECT_EQ(m[0].major, 0u);
    EXPECT_EQ(m[0].minor, 46u);
    EXPECT_EQ(m[2].mountPoint, "/media/ann/HOLIDAY 2004");
    EXPECT_EQ(m[2].fsType, "iso9660");  // after optional fields "shared:7"
    EXPECT_EQ(m[2].source, "/dev/sr0");
    EXPECT_EQ(m[2].id, 30);
    EXPECT_EQ(m[2].parentId, 21);
    EXPECT_EQ(m[4].root, "/photos/2004");
    EXPECT_EQ(m[5].source, "//nas/photos");
    EXPECT_EQ(m[9].mountPoint, "/mnt/back\\slash\ttab");
    EXPECT_TRUE(parseMountInfo("").empty());
    EXPECT_TRUE(parseMountInfo("1 2 3:4 / /x rw - ext4").empty());  // no source
}

TEST(MountInfo, TheLongestMountPointAboveAPathHoldsIt) {
    const std::vector<MountEntry> m = parseMountInfo(kMountInfo);
    struct Case {
        const char* path;
        const char* mountPoint;
        int id;
    };
    const Case cases[] = {
        {"/", "/", 21},
        {"/home/ann/a.jpg", "/", 21},
        {"/media/ann/HOLIDAY 2004/dcim/1.jpg", "/media/ann/HOLIDAY 2004", 30},
        {"/media/ann/HOLIDAY 2004", "/media/ann/HOLIDAY 2004", 30},
        {"/media/ann/HOLIDAY 20045/x", "/", 21},  // a longer name is not below the mount point
        {"/datax/1.jpg", "/", 21},
        {"/data/1.jpg", "/data", 31},
        {"/srv/pics/1.jpg", "/srv/pics", 32},
        {"/mnt/stack/1.jpg", "/mnt/stack", 36},  // the mount on top
        {"/mnt/back\\slash\ttab/a", "/mnt/back\\slash\ttab", 37},
    };
    for (const Case& c : cases) {
        const MountEntry* e = mountHolding(m, c.path);
        ASSERT_NE(e, nullptr) << c.path;
        EXPECT_EQ(e->mountPoint, c.mountPoint) << c.path;
        EXPECT_EQ(e->id, c.id) << c.path;
    }
    EXPECT_EQ(mountHolding({}, "/a"), nullptr);
}

TEST(DriveType, ByFilesystemAndDevice) {
    struct Case {
        const char* fsType;
        bool removable, optical;
        int type;
    };
    const Case cases[] = {
        {"ext4", false, false, kDriveFixed},
        {"btrfs", false, false, kDriveFixed},
        {"overlay", false, false, kDriveFixed},
        {"vfat", true, false, kDriveRemovable},
        {"exfat", true, false, kDriveRemovable},
        {"iso9660", false, false, kDriveOptical},
        {"udf", true, false, kDriveOptical},
        {"ext4", false, true, kDriveOptical},  // a data disc in an optical drive
        {"ISO9660", false, false, kDriveOptical},
        {"nfs", false, false, kDriveNetwork},
        {"nfs4", false, false, kDriveNetwork},
        {"cifs", false, false, kDriveNetwork},
        {"smb3", false, false, kDriveNetwork},
        {"9p", false, false, kDriveNetwork},
        {"fuse.sshfs", false, false, kDriveNetwork},
        {"fuse.rclone", false, false, kDriveNetwork},
        {"fuse.gvfsd-fuse", false, false, kDriveFixed},
        {"fuseblk", true, false, kDriveRemovable},
        {"tmpfs", false, false, kDriveRam},
        {"ramfs", false, false, kDriveRam},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyDriveType(c.fsType, {c.removable, c.optical}), c.type) << c.fsType;
    EXPECT_EQ(driveTypeName(kDriveRemovable), "Discette");
    EXPECT_EQ(driveTypeName(kDriveFixed), "Harddrive");
    EXPECT_EQ(driveTypeName(kDriveNetwork), "Netdrive");
    EXPECT_EQ(driveTypeName(kDriveOptical), "CD-ROM");
    EXPECT_EQ(driveTypeName(kDriveRam), "Ramdisk");
    EXPECT_EQ(driveTypeName(0), "");
    EXPECT_EQ(driveTypeName(7), "");
}

TEST(VolumeSerial, OwnSerialThenUuidThenSource) {
    struct Case {
        const char* fsType;
        const char* uuid;
        std::optional<uint32_t> own;
    };
    const Case cases[] = {
        {"vfat", "1234-ABCD", 0x1234ABCDu},           {"exfat", "64f2-0a1b", 0x64F20A1Bu},
        {"ntfs", "0123456789ABCDEF", 0x89ABCDEFu},  // the low half, as Windows shows it
        {"ntfs3", "0123456789abcdef", 0x89ABCDEFu},   {"ext4", "1234-ABCD", std::nullopt},
        {"vfat", "1234ABCD", std::nullopt},           {"vfat", "", std::nullopt},
        {"ntfs", "0123456789ABCDEFAA", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(nativeSerial(c.fsType, c.uuid), c.own) << c.fsType << " " << c.uuid;

    const std::vector<MountEntry> m = parseMountInfo(kMountInfo);
    const MountEntry& data = m[3];
    EXPECT_EQ(volumeSerial("vfat", "1234-ABCD", data, false), 0x1234ABCDu);
    // a UUID decides whatever the device or mount point, in any case of its hex digits
    const uint32_t byUuid = volumeSerial("ext4", "0f2e7a3c-1111-4222-8333-444455556666", data, false);
    EXPECT_EQ(byUuid, hashSerial("0f2e7a3c-1111-4222-8333-444455556666"));
    EXPECT_EQ(volumeSerial("ext4", "0F2E7A3C-1111-4222-8333-444455556666", m[4], false), byUuid);
    // a share is named by its source, whatever device number this mount got
    MountEntry share = m[5];
    const uint32_t shareSerial = volumeSerial("cifs", "", share, true);
    share.minor = 99;
    share.mountPoint = "/elsewhere";
    EXPECT_EQ(volumeSerial("cifs", "", share, true), shareSerial);
    // anonymous devices: the mount point stands in for the number handed out per mount
    MountEntry tmp = m[6];
    const uint32_t tmpSerial = volumeSerial("tmpfs", "", tmp, false);
    tmp.minor = 77;
    EXPECT_EQ(volumeSerial("tmpfs", "", tmp, false), tmpSerial);
    EXPECT_NE(volumeSerial("tmpfs", "", m[9], false), tmpSerial);
    // without UUID a block device is named by source and number
    EXPECT_NE(volumeSerial("ext4", "", m[3], false), volumeSerial("ext4", "", m[7], false));
    EXPECT_EQ(hashSerial("abc"), 0xA9993E36u);  // SHA-1("abc") begins a9993e36
}

TEST(CatalogFolder, BelowTheMountsRootAndBack) {
    struct Case {
        const char* root;
        const char* relative;
        const char* catalog;
    };
    const Case cases[] = {
        {"/", "", ""},
        {"/", "pics", "pics"},
        {"/", "pics/2004/summer", "pics\\2004\\summer"},
        {"/photos/2004", "", "photos\\2004"},
        {"/photos/2004", "summer", "photos\\2004\\summer"},
        {"/", "caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(catalogFolder(c.root, c.relative), QString::fromUtf8(c.catalog))
            << c.root << " " << c.relative;
        const std::optional<QByteArray> back = nativeBelowRoot(c.root, QString::fromUtf8(c.catalog));
        ASSERT_TRUE(back.has_value()) << c.catalog;
        EXPECT_EQ(*back, QByteArray(c.relative)) << c.catalog;
    }
    // not below a bind mount's root
    EXPECT_FALSE(nativeBelowRoot("/photos/2004", "photos\\2005\\x").has_value());
    EXPECT_FALSE(nativeBelowRoot("/photos/2004", "photos").has_value());
    // a name that is not UTF-8 comes back as the same bytes
    const QString odd = catalogFolder("/", "d\xe9/x\xff");
    EXPECT_EQ(nativeBelowRoot("/", odd), QByteArray("d\xe9/x\xff"));
}

TEST(Volumes, ARealFolderHasAStableVolume) {
    test::Sandbox box;
    ASSERT_TRUE(QDir(box.path()).mkpath("a/b"));
    const QByteArray folder = QFile::encodeName(box.file("a/b"));
    QString error;
    Volumes first;
    const std::optional<VolumeInfo> v1 = first.volumeOf(folder, &error);
    ASSERT_TRUE(v1.has_value()) << error.toStdString();
    const std::optional<VolumeInfo> again = first.volumeOf(folder, &error);
    Volumes second;  // nothing kept between lookups decides the serial
    const std::optional<VolumeInfo> v2 = second.volumeOf(folder, &error);
    ASSERT_TRUE(again.has_value() && v2.has_value()) << error.toStdString();
    EXPECT_EQ(v1->serial, again->serial);
    EXPECT_EQ(v1->serial, v2->serial);
    EXPECT_EQ(v1->mountPoint, v2->mountPoint);
    EXPECT_EQ(v1->catalogPath(), v2->catalogPath());

    // the mount point and the path below it make up the folder
    const QByteArray canonical = canonicalNative(folder);
    QByteArray rebuilt = v1->mountPoint;
    if (!rebuilt.endsWith('/')) rebuilt += '/';
    EXPECT_EQ(rebuilt + v1->relative, canonical);
    EXPECT_TRUE(v1->catalogPath().endsWith("a\\b")) << v1->catalogPath().toStdString();
    EXPECT_FALSE(v1->catalogPath().contains('/'));
    EXPECT_EQ(v1->rootFilesystem, v1->mountPoint == "/");
    EXPECT_FALSE(driveTypeName(v1->driveType).isEmpty());

    // and the serial finds the folder again
    EXPECT_EQ(second.locateFolder(v1->serial, v1->catalogPath()), canonical);
}

TEST(Volumes, MissingPathsAndUnknownSerialsAreNotFound) {
    test::Sandbox box;
    Volumes volumes;
    QString error;
    EXPECT_FALSE(volumes.volumeOf(QFile::encodeName(box.file("gone")), &error).has_value());
    EXPECT_FALSE(error.isEmpty());

    // with a mount table of only pseudo filesystems nothing is found, and nothing crashes
    volumes.setMountInfoForTest("22 1 0:20 / /proc rw - proc proc rw\n");
    EXPECT_FALSE(volumes.volumeOf(QFile::encodeName(box.path()), &error).has_value());
    EXPECT_FALSE(volumes.locateFolder(1234, "x").has_value());
    volumes.setMountInfoForTest("");
    EXPECT_FALSE(volumes.volumeOf(QFile::encodeName(box.path()), &error).has_value());
    EXPECT_TRUE(volumes.mountedVolumes(&error).empty());
}

}  // namespace
}  // namespace pelorin
