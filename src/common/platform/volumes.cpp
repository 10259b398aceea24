/*
 * Reads the kernel's mount table and derives a volume's drive type, serial and catalog folder from
 * it. parseMountInfo cuts the text into lines, and parseLine splits each line at blanks and
 * decodes its octal escapes. mountHolding then picks the mount under which a canonical path lies.
 * classifyDriveType and volumeSerial settle a volume's kind and number from its filesystem type,
 * UUID and mount data, hashing with SHA-1 when the filesystem has no serial of its own.
 * catalogFolder and nativeBelowRoot convert between native paths below a mount's root and
 * backslash-joined catalog text through the lossless escapes of textFromNative.
 */
#include "common/platform/volumes.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include "common/platform/nativefs.h"

namespace pelorin {

namespace {

// Mountinfo writes space, tab, newline and backslash as "\" and three octal digits.
QByteArray unescapeMountField(QByteArrayView s) {
    QByteArray out;
    out.reserve(s.size());
    const auto isOct = [](char c) { return c >= '0' && c <= '7'; };
    for (qsizetype i = 0; i < s.size(); ++i) {
        // All three digits must be present, hence i + 3 < size; for example "a\040b" becomes "a
        // b", since 0*64 + 4*8 + 0 = 32.
        if (s[i] == '\\' && i + 3 < s.size() && isOct(s[i + 1]) && isOct(s[i + 2]) && isOct(s[i + 3])) {
            const int v = (s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0');
            // Three octal digits reach 511 (\777); a value above one byte is copied as it stands.
            if (v <= 0xFF) {
                out.append(static_cast<char>(v));
                i += 3;
                continue;
            }
        }
        out.append(s[i]);
    }
    return out;
}

bool toInt(QByteArrayView s, int* v) {
    bool ok = false;
    *v = QByteArray(s.data(), s.size()).toInt(&ok);
    return ok;
}

std::vector<QByteArrayView> splitFields(QByteArrayView line) {
    std::vector<QByteArrayView> fields;
    qsizetype start = -1;
    // The loop runs one step past the end so that a field reaching the end of the line is closed;
    // runs of blanks yield no empty fields.
    for (qsizetype i = 0; i <= line.size(); ++i) {
        const bool blank = i == line.size() || line[i] == ' ' || line[i] == '\t';
        if (blank && start >= 0) {
            fields.push_back(line.sliced(start, i - start));
            start = -1;
        } else if (!blank && start < 0) {
            start = i;
        }
    }
    return fields;
}

std::optional<MountEntry> parseLine(QByteArrayView line) {
    const std::vector<QByteArrayView> f = splitFields(line);
    // id parent major:minor root mount-point options [optional fields...] - type source super-options
    if (f.size() < 9) return std::nullopt;
    // The optional fields vary in number, so "-" is searched for from the seventh field on.
    size_t sep = 6;
    while (sep < f.size() && f[sep] != "-") ++sep;
    // Leaves room for the type and the source after the separator.
    if (sep + 2 >= f.size()) return std::nullopt;
    MountEntry m;
    if (!toInt(f[0], &m.id) || !toInt(f[1], &m.parentId)) return std::nullopt;
    const qsizetype colon = f[2].indexOf(':');
    int major = 0, minor = 0;
    // "8:1" splits at the colon into major 8 and minor 1; a negative part rejects the line.
    if (colon < 0 || !toInt(f[2].first(colon), &major) || !toInt(f[2].sliced(colon + 1), &minor) ||
        major < 0 || minor < 0)
        return std::nullopt;
    m.major = static_cast<uint32_t>(major);
    m.minor = static_cast<uint32_t>(minor);
    m.root = unescapeMountField(f[3]);
    m.mountPoint = unescapeMountField(f[4]);
    // Lines with a relative mount point are rejected, so every kept mount point is absolute like
    // the paths matched against it.
    if (!m.mountPoint.startsWith('/')) return std::nullopt;
    m.fsType = QString::fromUtf8(unescapeMountField(f[sep + 1]));
    m.source = unescapeMountField(f[sep + 2]);
    return m;
}

bool pathIsAtOrBelow(QByteArrayView path, QByteArrayView folder) {
    // "/" holds every absolute path; any other folder must be followed by '/' or the end, so
    // "/mnt/a" does not hold "/mnt/ab".
    if (folder == "/") return path.startsWith('/');
    if (!path.startsWith(folder)) return false;
    return path.size() == folder.size() || path[folder.size()] == '/';
}

// Empty components from leading, trailing or doubled slashes are dropped: "/a//b/" gives "a" and
// "b".
std::vector<QByteArray> nativeComponents(QByteArrayView path) {
    std::vector<QByteArray> parts;
    for (const QByteArray& p : QByteArray(path.data(), path.size()).split('/'))
        if (!p.isEmpty()) parts.push_back(p);
    return parts;
}

bool isOneOf(const QString& s, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (s == QLatin1String(n)) return true;
    return false;
}

}  // namespace

QString driveTypeName(int driveType) {
    switch (driveType) {
        case kDriveRemovable:
            return QStringLiteral("Discette");
        case kDriveFixed:
            return QStringLiteral("Harddrive");
        case kDriveNetwork:
            return QStringLiteral("Netdrive");
        case kDriveOptical:
            return QStringLiteral("CD-ROM");
        case kDriveRam:
            return QStringLiteral("Ramdisk");
        default:
            return {};
    }
}

std::vector<MountEntry> parseMountInfo(QByteArrayView text) {
    std::vector<MountEntry> mounts;
    qsizetype start = 0;
    // A last line without a newline is still parsed; start = end + 1 then lies past the text and
    // ends the loop.
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0) end = text.size();
        if (auto m = parseLine(text.sliced(start, end - start))) mounts.push_back(std::move(*m));
        start = end + 1;
    }
    return mounts;
}

const MountEntry* mountHolding(const std::vector<MountEntry>& mounts, QByteArrayView path) {
    // The longest mount point holding the path wins: for "/home/u/x" with mounts on "/" and
    // "/home", "/home" is chosen.
    const MountEntry* best = nullptr;
    for (const MountEntry& m : mounts) {
        if (!pathIsAtOrBelow(path, m.mountPoint)) continue;
        // ">=": a later mount on the same point lies on top of the earlier one.
        if (!best || m.mountPoint.size() >= best->mountPoint.size()) best = &m;
    }
    return best;
}

int classifyDriveType(const QString& fsTypeText, const DeviceTraits& device) {
    const QString fsType = fsTypeText.toLower();
    // Optical comes first, so an optical drive or an iso9660 or udf filesystem is a CD-ROM
    // whatever else is true.
    if (device.optical || isOneOf(fsType, {"iso9660", "udf"})) return kDriveOptical;
    // FUSE mounts show as "fuse.<program>"; the program names the kind.
    const QString base = fsType.startsWith(QLatin1String("fuse.")) ? fsType.mid(5) : fsType;
    // This list is matched against the name after "fuse.", so "fuse.sshfs" is a network drive;
    // tmpfs and ramfs below are matched against the full type.
    if (isOneOf(base, {"nfs",   "nfs4",   "cifs",   "smb3",   "smbfs",     "smb",       "ncpfs",   "9p",
                       "sshfs", "afs",    "ceph",   "cephfs", "coda",      "glusterfs", "lustre",  "virtiofs",
                       "davfs", "davfs2", "rclone", "s3fs",   "curlftpfs", "gcsfuse",   "smbnetfs"}))
        return kDriveNetwork;
    if (isOneOf(fsType, {"tmpfs", "ramfs"})) return kDriveRam;
    // Only a local, non-RAM filesystem gets this far; without the removable flag it counts as
    // fixed.
    if (device.removable) return kDriveRemovable;
    return kDriveFixed;
}

uint32_t hashSerial(QByteArrayView bytes) {
    const QByteArray h = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    const auto* p = reinterpret_cast<const uint8_t*>(h.constData());
    // The first four digest bytes form the number, most significant first.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

std::optional<uint32_t> nativeSerial(const QString& fsTypeText, const QString& uuid) {
    const QString fsType = fsTypeText.toLower();
    // Static, so each pattern is compiled only once.
    static const QRegularExpression fatForm(QStringLiteral("^[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}$"));
    static const QRegularExpression ntfsForm(QStringLiteral("^[0-9A-Fa-f]{16}$"));
    bool ok = false;
    if (isOneOf(fsType, {"vfat", "msdos", "fat", "exfat"}) && fatForm.match(uuid).hasMatch()) {
        // Without its dash "1234-ABCD" is read as hex: 0x1234ABCD.
        const uint32_t v = QString(uuid).remove(QLatin1Char('-')).toUInt(&ok, 16);
        if (ok) return v;
    }
    // Windows shows the low half of the 64-bit NTFS serial.
    if (isOneOf(fsType, {"ntfs", "ntfs3"}) && ntfsForm.match(uuid).hasMatch()) {
        // The last eight of the sixteen hex digits are the low 32 bits: "0123456789ABCDEF" gives
        // 0x89ABCDEF.
        const uint32_t v = uuid.right(8).toUInt(&ok, 16);
        if (ok) return v;
    }
    return std::nullopt;
}

uint32_t volumeSerial(const QString& fsType, const QString& uuid, const MountEntry& mount, bool network) {
    if (const auto own = nativeSerial(fsType, uuid)) return *own;
    // Lowercased first, so a UUID written in either case gives the same serial.
    if (!uuid.isEmpty()) return hashSerial(uuid.toLower().toUtf8());
    if (network) return hashSerial(mount.source);
    // The zero byte separates the parts, so "ab" + "c" and "a" + "bc" hash differently.
    if (mount.major == 0) return hashSerial(mount.source + '\0' + mount.mountPoint);
    return hashSerial(mount.source + '\0' + QByteArray::number(mount.major) + ':' +
                      QByteArray::number(mount.minor));
}

QString catalogFolder(QByteArrayView root, QByteArrayView relative) {
    QStringList parts;
    for (const QByteArray& p : nativeComponents(root)) parts << textFromNative(p);
    for (const QByteArray& p : nativeComponents(relative)) parts << textFromNative(p);
    // For example root "/data" and relative "Photos/Trips" give "data\Photos\Trips"; root "/" with
    // an empty relative gives "".
    return parts.join(QLatin1Char('\\'));
}

std::optional<QByteArray> nativeBelowRoot(QByteArrayView root, const QString& catalogPath) {
    const std::vector<QByteArray> rootParts = nativeComponents(root);
    std::vector<QByteArray> parts;
    for (const QString& p : catalogPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        parts.push_back(nativeFromText(p));
    // The catalog folder must begin with root's components; for root "/data", "data\a\b" gives
    // "a/b", "data" gives empty bytes and "other\a" gives null.
    if (parts.size() < rootParts.size()) return std::nullopt;
    for (size_t i = 0; i < rootParts.size(); ++i)
        if (parts[i] != rootParts[i]) return std::nullopt;
    QByteArray out;
    for (size_t i = rootParts.size(); i < parts.size(); ++i) {
        if (!out.isEmpty()) out += '/';
        out += parts[i];
    }
    return out;
}

}  // namespace pelorin
