#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace pelorin {

// Drive types as the drives table stores them.
inline constexpr int kDriveRemovable = 2;  // "Discette"
inline constexpr int kDriveFixed = 3;      // "Harddrive"
inline constexpr int kDriveNetwork = 4;    // "Netdrive"
inline constexpr int kDriveOptical = 5;    // "CD-ROM"
inline constexpr int kDriveRam = 6;        // "Ramdisk"

// "Discette", "Harddrive", "Netdrive", "CD-ROM", "Ramdisk"; "" for any other value.
QString driveTypeName(int driveType);

// One line of /proc/self/mountinfo, its escapes ("\040" and the like) decoded.
struct MountEntry {
    int id = 0;
    int parentId = 0;
    uint32_t major = 0, minor = 0;
    QByteArray root;  // the folder of the filesystem that is mounted here ("/" unless a bind)
    QByteArray mountPoint;
    QString fsType;     // "ext4", "fuse.sshfs", ...
    QByteArray source;  // "/dev/sda1", "server:/export", "tmpfs", ...
};

// Parses mountinfo text; lines that do not have the format are left out.
std::vector<MountEntry> parseMountInfo(QByteArrayView text);

// The mount that holds an absolute, canonical path: the longest mount point that is the path or
// a folder above it; of several mounts on one point the last (the one on top). Null when none.
const MountEntry* mountHolding(const std::vector<MountEntry>& mounts, QByteArrayView path);

// What decides the drive type, besides the filesystem type.
struct DeviceTraits {
    bool removable = false;  // /sys/block/<disk>/removable is 1
    bool optical = false;    // a CD, DVD or BD drive
};
int classifyDriveType(const QString& fsType, const DeviceTraits& device);

// The first 32 bits of SHA-1 of the bytes.
uint32_t hashSerial(QByteArrayView bytes);
// The volume serial Windows would show for a filesystem with this type and blkid-style UUID text:
// FAT and exFAT ("1234-ABCD") and NTFS (16 hex digits, the low 32 bits). Null for the others.
std::optional<uint32_t> nativeSerial(const QString& fsType, const QString& uuid);
// The serial of a volume: its own, else a hash of its UUID, else a hash of where it comes from:
// a network share's source; for an anonymous device (major number 0, numbered afresh on every
// mount) source and mount point; else source and device number.
uint32_t volumeSerial(const QString& fsType, const QString& uuid, const MountEntry& mount, bool network);

// A folder below a mount point in catalog notation: `root` (the mount's root within its
// filesystem) and then `relative`, the components joined by "\" and without a leading or trailing
// one; "" for the filesystem's top folder. Names are turned to text with textFromNative.
QString catalogFolder(QByteArrayView root, QByteArrayView relative);
// The reverse, for a mount whose root is `root`: the native folder below the mount point, or null
// when the catalog folder does not lie below that root.
std::optional<QByteArray> nativeBelowRoot(QByteArrayView root, const QString& catalogPath);

// The volume that holds a path.
struct VolumeInfo {
    QByteArray mountPoint;
    QByteArray root;      // the mount's root within its filesystem
    QByteArray relative;  // the canonical path below the mount point, no leading "/"
    QString fsType;
    QByteArray source;
    uint64_t device = 0;  // makedev(major, minor) of the mount
    uint32_t serial = 0;
    QString label;
    int driveType = kDriveFixed;
    bool rootFilesystem = false;  // mounted on "/"
    // The folder in catalog notation.
    [[nodiscard]] QString catalogPath() const { return catalogFolder(root, relative); }
};

// Looks volumes up on the running system. Mount data is read afresh on each call (discs come
// and go during a run); what a device yields (serial, label, removable) is kept per mount while
// the mount table stays the same. A disc swapped between two calls without any call seeing it
// gone would keep the old disc's facts, so keep one object for one action, not for the program.
class Volumes {
public:
    Volumes();
    // The volume of an existing path (file or folder); null with the reason when the mounts or
    // the path cannot be read.
    std::optional<VolumeInfo> volumeOf(const QByteArray& path, QString* error = nullptr);
    // The current native path of a catalogued folder: where the volume with this serial is mounted
    // now, then the folder below it. Null when no mounted volume has the serial.
    std::optional<QByteArray> locateFolder(uint32_t serial, const QString& catalogPath);
    // The mounted volumes, for tests and listings; pseudo filesystems (proc, sysfs, ...) left out.
    std::vector<VolumeInfo> mountedVolumes(QString* error = nullptr);

    // Reads mounts from this text instead of /proc/self/mountinfo (tests).
    void setMountInfoForTest(QByteArray text) { mTestMountInfo = std::move(text); }

private:
    struct DeviceFacts {
        uint32_t serial = 0;
        QString label;
        int driveType = kDriveFixed;
    };
    bool readMounts(QString* error);
    const DeviceFacts& factsFor(const MountEntry& m);
    VolumeInfo makeInfo(const MountEntry& m);

    QByteArray mMountText;
    std::vector<MountEntry> mMounts;
    std::map<std::pair<int, uint64_t>, DeviceFacts> mFacts;  // by mount id and device
    std::optional<QByteArray> mTestMountInfo;
};

}  // namespace pelorin
