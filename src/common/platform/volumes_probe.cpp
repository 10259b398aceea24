// The system side of Volumes: /proc/self/mountinfo, /sys/dev/block, libblkid, /dev/disk.
#include <blkid.h>
#include <sys/sysmacros.h>
#include <QFile>

#include "common/platform/nativefs.h"
#include "common/platform/volumes.h"

namespace pelorin {

namespace {

struct Probed {
    QString type, uuid, label;
};

QByteArray readSmallFile(const QByteArray& path) {
    QFile f;
    if (!openNative(f, path)) return {};
    return f.read(4096).trimmed();
}

QByteArray baseName(const QByteArray& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

// Reading the superblock needs read access to the device, which usually only root has.
Probed probeDevice(const QByteArray& device) {
    Probed out;
    blkid_probe pr = blkid_new_probe_from_filename(device.constData());
    if (!pr) return out;
    blkid_probe_enable_superblocks(pr, 1);
    blkid_probe_set_superblocks_flags(pr, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID | BLKID_SUBLKS_TYPE);
    if (blkid_do_safeprobe(pr) == 0) {
        const auto value = [&](const char* name) {
            const char* data = nullptr;
            size_t len = 0;
            if (blkid_probe_lookup_value(pr, name, &data, &len) != 0 || !data) return QString();
            return textFromNative(QByteArrayView(data, static_cast<qsizetype>(qstrnlen(data, len))));
        };
        out.type = value("TYPE");
        out.uuid = value("UUID");
        out.label = value("LABEL");
    }
    blkid_free_probe(pr);
    return out;
}

// udev writes unsafe characters of a label in /dev/disk/by-label names as "\xNN".
QByteArray unescapeUdev(const QByteArray& s) {
    QByteArray out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x') {
            bool ok = false;
            const int v = s.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(static_cast<char>(v));
                i += 3;
                continue;
            }
        }
        out.append(s[i]);
    }
    return out;
}

// The name of the link in a /dev/disk/by-* folder that leads to the device.
QByteArray linkNameFor(const char* folder, const QByteArray& canonicalDevice) {
    std::vector<FolderEntry> entries;
    if (!listFolder(folder, &entries, nullptr)) return {};
    for (const FolderEntry& e : entries)
        if (canonicalNative(QByteArray(folder) + '/' + e.name) == canonicalDevice) return e.name;
    return {};
}

// The block device's folder in sysfs; for a partition, the folder of its disk holds "removable".
struct SysBlock {
    QByteArray partition;  // /sys/devices/.../sdb/sdb1
    QByteArray disk;       // /sys/devices/.../sdb
};
SysBlock sysBlockOf(uint32_t major, uint32_t minor) {
    SysBlock b;
    b.partition =
        canonicalNative("/sys/dev/block/" + QByteArray::number(major) + ':' + QByteArray::number(minor));
    if (b.partition.isEmpty()) return b;
    b.disk = statNative(b.partition + "/partition").ok() ? b.partition.left(b.partition.lastIndexOf('/'))
                                                         : b.partition;
    return b;
}

bool isPseudoFilesystem(const QString& fsType) {
    static const QStringList pseudo = {
        "proc",    "sysfs",     "cgroup",      "cgroup2",    "devpts",   "mqueue", "securityfs", "debugfs",
        "tracefs", "pstore",    "bpf",         "configfs",   "fusectl",  "autofs", "hugetlbfs",  "efivarfs",
        "nsfs",    "selinuxfs", "binfmt_misc", "rpc_pipefs", "devtmpfs", "nfsd"};
    return pseudo.contains(fsType);
}

}  // namespace

Volumes::Volumes() = default;

bool Volumes::readMounts(QString* error) {
    QByteArray text;
    if (mTestMountInfo) {
        text = *mTestMountInfo;
    } else {
        QFile f;
        QString why;
        if (!openNative(f, "/proc/self/mountinfo", &why)) {
            if (error) *error = QStringLiteral("Cannot read /proc/self/mountinfo: ") + why;
            return false;
        }
        text = f.readAll();  // a proc file: its size is unknown until read
    }
    // A changed table may hold a new disc on an old mount's id and device number.
    if (text != mMountText) mFacts.clear();
    mMountText = text;
    mMounts = parseMountInfo(text);
    if (mMounts.empty()) {
        if (error) *error = QStringLiteral("No mounts found in /proc/self/mountinfo");
        return false;
    }
    return true;
}

const Volumes::DeviceFacts& Volumes::factsFor(const MountEntry& m) {
    const auto key = std::make_pair(m.id, static_cast<uint64_t>(makedev(m.major, m.minor)));
    if (auto it = mFacts.find(key); it != mFacts.end()) return it->second;

    DeviceTraits traits;
    QByteArray device;
    if (m.major != 0) {
        const SysBlock sys = sysBlockOf(m.major, m.minor);
        if (!sys.disk.isEmpty()) {
            traits.removable = readSmallFile(sys.disk + "/removable") == "1";
            // SCSI peripheral type 5 is a CD/DVD drive.
            traits.optical =
                baseName(sys.disk).startsWith("sr") || readSmallFile(sys.disk + "/device/type") == "5";
            device = "/dev/" + baseName(sys.partition);
        }
    }
    if ((device.isEmpty() || !statNative(device).ok()) && m.source.startsWith("/dev/")) device = m.source;

    Probed p;
    if (!device.isEmpty() && statNative(device).ok()) {
        p = probeDevice(device);
        const QByteArray canonical = canonicalNative(device);
        if (p.uuid.isEmpty() && !canonical.isEmpty())
            p.uuid = textFromNative(linkNameFor("/dev/disk/by-uuid", canonical));
        if (p.label.isEmpty() && !canonical.isEmpty())
            p.label = textFromNative(unescapeUdev(linkNameFor("/dev/disk/by-label", canonical)));
    }
    DeviceFacts facts;
    facts.driveType = classifyDriveType(m.fsType, traits);
    // fuseblk hides the real type (ntfs-3g), the superblock does not.
    const QString fsType = p.type.isEmpty() ? m.fsType : p.type;
    facts.serial = volumeSerial(fsType, p.uuid, m, facts.driveType == kDriveNetwork);
    facts.label = p.label;
    return mFacts.emplace(key, facts).first->second;
}

VolumeInfo Volumes::makeInfo(const MountEntry& m) {
    const DeviceFacts& facts = factsFor(m);
    VolumeInfo v;
    v.mountPoint = m.mountPoint;
    v.root = m.root;
    v.fsType = m.fsType;
    v.source = m.source;
    v.device = makedev(m.major, m.minor);
    v.serial = facts.serial;
    v.label = facts.label;
    v.driveType = facts.driveType;
    v.rootFilesystem = m.mountPoint == "/";
    return v;
}

std::optional<VolumeInfo> Volumes::volumeOf(const QByteArray& path, QString* error) {
    const QByteArray canonical = canonicalNative(path);
    if (canonical.isEmpty()) {
        const int why = errno;
        if (error) *error = QStringLiteral("Cannot resolve %1: %2").arg(textFromNative(path), errorText(why));
        return std::nullopt;
    }
    if (!readMounts(error)) return std::nullopt;
    const MountEntry* m = mountHolding(mMounts, canonical);
    if (!m) {
        if (error) *error = QStringLiteral("No mounted volume holds ") + textFromNative(canonical);
        return std::nullopt;
    }
    VolumeInfo v = makeInfo(*m);
    v.relative = m->mountPoint == "/" ? canonical.mid(1) : canonical.mid(m->mountPoint.size() + 1);
    return v;
}

std::vector<VolumeInfo> Volumes::mountedVolumes(QString* error) {
    std::vector<VolumeInfo> out;
    if (!readMounts(error)) return out;
    for (const MountEntry& m : mMounts)
        if (!isPseudoFilesystem(m.fsType)) out.push_back(makeInfo(m));
    return out;
}

std::optional<QByteArray> Volumes::locateFolder(uint32_t serial, const QString& catalogPath) {
    if (!readMounts(nullptr)) return std::nullopt;
    std::optional<QByteArray> fallback;
    // Top mounts first: a volume mounted twice is reached where it is visible.
    for (auto it = mMounts.rbegin(); it != mMounts.rend(); ++it) {
        const MountEntry& m = *it;
        if (isPseudoFilesystem(m.fsType) || factsFor(m).serial != serial) continue;
        const std::optional<QByteArray> below = nativeBelowRoot(m.root, catalogPath);
        if (!below) continue;
        QByteArray folder = m.mountPoint;
        if (!below->isEmpty()) folder += (folder.endsWith('/') ? "" : "/") + *below;
        if (statNative(folder).isFolder) return folder;
        if (!fallback) fallback = folder;
    }
    return fallback;
}

}  // namespace pelorin
