/*
 * Converts Linux file names between raw bytes and a lossless QString form, and wraps the POSIX
 * calls that list, examine, resolve and open native paths. textFromNative decodes one well-formed
 * UTF-8 sequence at a time with decodeOne. Each byte it cannot decode becomes U+10FF00 plus the
 * byte, and so does each byte of a decoded character that falls in the escape range.
 * nativeFromText walks the code points, turns that range back into single bytes and re-encodes
 * everything else as UTF-8. The other functions report failures through errorText, which turns an
 * errno value into the system's message.
 */
#include "common/platform/nativefs.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace pelorin {

namespace {

// Only U+10FF80 to U+10FFFF are ever produced as escapes: a byte below 0x80 always decodes on its
// own, so kEscapeBase + b for an escaped byte is at least kEscapeFirst.
constexpr char32_t kEscapeBase = 0x10FF00;
constexpr char32_t kEscapeFirst = kEscapeBase + 0x80;
constexpr char32_t kEscapeLast = kEscapeBase + 0xFF;

bool isContinuation(uint8_t b) {
    return (b & 0xC0) == 0x80;
}

// Length and code point of the well-formed UTF-8 sequence at p, or 0 when there is none
// (overlong forms, surrogates and values past U+10FFFF are not well-formed).
int decodeOne(const uint8_t* p, qsizetype left, char32_t* cp) {
    const uint8_t b = p[0];
    if (b < 0x80) {
        *cp = b;
        return 1;
    }
    int len = 0;
    // lo and hi bound the second byte only: they reject overlong forms after E0 and F0, surrogates
    // after ED and values past U+10FFFF after F4; for example ED A0 80 would be U+D800, and A0 >
    // 0x9F rejects it.
    uint8_t lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // The length test comes first, so a lead byte near the end of the input never reads past it.
    if (left < len || p[1] < lo || p[1] > hi) return 0;
    for (int i = 2; i < len; ++i)
        if (!isContinuation(p[i])) return 0;
    // The lead byte keeps its low 7 - len bits (0xFF >> 3 = 0x1F for two bytes) and each
    // continuation adds six bits; for example C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    char32_t v = b & (0xFF >> (len + 1));
    for (int i = 1; i < len; ++i) v = (v << 6) | (p[i] & 0x3F);
    *cp = v;
    return len;
}

void appendCodePoint(QString& s, char32_t cp) {
    // Code points above U+FFFF, every escape included, take a surrogate pair in QString's UTF-16.
    if (cp > 0xFFFF) {
        s.append(QChar::highSurrogate(cp));
        s.append(QChar::lowSurrogate(cp));
    } else {
        s.append(QChar(static_cast<char16_t>(cp)));
    }
}

// Encodes without any checks; nativeFromText replaces lone surrogates before it calls this.
void appendUtf8(QByteArray& out, char32_t cp) {
    if (cp < 0x80) {
        out.append(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.append(static_cast<char>(0xC0 | (cp >> 6)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(static_cast<char>(0xE0 | (cp >> 12)));
        out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.append(static_cast<char>(0xF0 | (cp >> 18)));
        out.append(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Unknown means the listing gave no type, because some filesystems leave d_type unset; Other is a
// known type that is neither file, folder nor link.
EntryKind kindOf(unsigned char type) {
    switch (type) {
        case DT_REG:
            return EntryKind::File;
        case DT_DIR:
            return EntryKind::Folder;
        case DT_LNK:
            return EntryKind::Link;
        case DT_UNKNOWN:
            return EntryKind::Unknown;
        default:
            return EntryKind::Other;
    }
}

}  // namespace

QString textFromNative(QByteArrayView native) {
    const auto* p = reinterpret_cast<const uint8_t*>(native.data());
    const qsizetype n = native.size();
    QString out;
    out.reserve(n);
    for (qsizetype i = 0; i < n;) {
        char32_t cp = 0;
        const int len = decodeOne(p + i, n - i, &cp);
        // Example: a lone byte E9 is a three-byte lead with nothing after it, so decodeOne returns
        // 0 and the name gets U+10FFE9, which nativeFromText turns back into E9.
        if (len > 0 && (cp < kEscapeFirst || cp > kEscapeLast)) {
            appendCodePoint(out, cp);
            i += len;
        } else {
            // Not UTF-8, or a character of the escape range itself: keep the byte.
            appendCodePoint(out, kEscapeBase + p[i]);
            ++i;
        }
    }
    return out;
}

QByteArray nativeFromText(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (char32_t cp : text.toUcs4()) {
        // An escape gives back its single byte: U+10FFE9 minus kEscapeBase is 0xE9.
        if (cp >= kEscapeFirst && cp <= kEscapeLast)
            out.append(static_cast<char>(cp - kEscapeBase));
        else if (cp >= 0xD800 && cp <= 0xDFFF)
            appendUtf8(out, 0xFFFD);  // a lone surrogate
        else
            appendUtf8(out, cp);
    }
    return out;
}

bool listFolder(const QByteArray& folder, std::vector<FolderEntry>* entries, QString* error) {
    // Emptied first; after a read error it keeps the entries read before the error.
    entries->clear();
    DIR* dir = ::opendir(folder.constData());
    if (!dir) {
        if (error) *error = errorText(errno);
        return false;
    }
    for (;;) {
        // A null readdir means either the end or an error; only errno, cleared before each call,
        // tells the two apart.
        errno = 0;
        const dirent* d = ::readdir(dir);
        if (!d) break;
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
        // d_name is copied because the dirent belongs to the stream and the next readdir may
        // overwrite it.
        entries->push_back({QByteArray(d->d_name), kindOf(d->d_type)});
    }
    // Taken before closedir, which may change errno.
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        if (error) *error = errorText(readError);
        return false;
    }
    return true;
}

NativeStat statNative(const QByteArray& path) {
    NativeStat s;
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) {
        // EIO is used if errno is 0, so that ok() still reports the failure.
        s.error = errno != 0 ? errno : EIO;
        return s;
    }
    s.isFolder = S_ISDIR(st.st_mode);
    s.isFile = S_ISREG(st.st_mode);
    s.size = st.st_size;
    // The fraction is truncated to whole milliseconds: tv_sec 5 and tv_nsec 999999999 give 5999.
    s.modifiedMs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    return s;
}

bool onSystemFilesystem(const QByteArray& folder) {
    struct statfs fs {};
    // A folder that statfs cannot examine counts as not lying on a system filesystem.
    if (::statfs(folder.constData(), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case SELINUX_MAGIC:
        case PSTOREFS_MAGIC:
        case EFIVARFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case BINFMTFS_MAGIC:
        case DEVPTS_SUPER_MAGIC:
        case NSFS_MAGIC:
        case BPF_FS_MAGIC:
        case 0x62656570:  // configfs
            return true;
        default:
            return false;
    }
}

QByteArray canonicalNative(const QByteArray& path) {
    // With a null buffer realpath allocates the result with malloc, so it is copied and then
    // freed; a missing component makes it fail.
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved) return {};
    QByteArray out(resolved);
    std::free(resolved);
    return out;
}

bool openNative(QFile& file, const QByteArray& path, QString* error) {
    // The byte path goes to open() unchanged, so names that are not UTF-8 open as well.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errorText(errno);
        return false;
    }
    // With AutoCloseHandle the QFile closes the descriptor itself once open succeeds; only on
    // failure is it closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace pelorin
