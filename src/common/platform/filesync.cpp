#include "common/platform/filesync.h"

#include <fcntl.h>
#include <unistd.h>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pelorin {

namespace {
bool syncPath(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
}  // namespace

bool syncFile(const QString& path) { return syncPath(path, O_RDONLY); }

bool syncFolder(const QString& path) { return syncPath(path, O_RDONLY | O_DIRECTORY); }

bool replaceFile(const QString& from, const QString& to, QString* error) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
    if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

namespace {
QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool writeAll(int fd, QByteArrayView bytes) {
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// A new file beside `path`, hidden and named so that no other writer takes it; -1 with errno set.
int createBeside(const QByteArray& path, QByteArray* tempPath) {
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = path.left(slash + 1);
    for (int attempt = 0; attempt < 16; ++attempt) {
        *tempPath =
            folder + ".pelorin-" + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".part";
        const int fd = ::open(tempPath->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

enum class Unnamed { Written, NotHere, Failed };

// Writes the bytes into a file without a name in the path's folder and then links it under the
// path: the name appears only with the whole content, and a crash meanwhile leaves nothing. Not
// here: the filesystem has no unnamed files, /proc is not mounted, or something stands under
// the path already (a file to replace, or a folder). Failed: errno says why.
Unnamed writeUnnamed(const QByteArray& path, QByteArrayView bytes) {
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? Unnamed::NotHere : Unnamed::Failed;
    auto closeWith = [fd](Unnamed result) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return result;
    };
    if (!writeAll(fd, bytes)) return closeWith(Unnamed::Failed);
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) != 0)
        return closeWith(errno == EEXIST || errno == ENOENT ? Unnamed::NotHere : Unnamed::Failed);
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(path.constData());
        errno = e;
        return Unnamed::Failed;
    }
    return Unnamed::Written;
}
}  // namespace

bool writeFileReplacing(const QByteArray& path, QByteArrayView bytes, QString* error) {
    auto fail = [error](int e) {
        if (error) *error = errnoText(e);
        return false;
    };
    switch (writeUnnamed(path, bytes)) {
        case Unnamed::Written:
            return true;
        case Unnamed::Failed:
            return fail(errno);
        case Unnamed::NotHere:
            break;
    }
    // A named file beside the path, renamed over it once complete; rename() refuses to put a
    // file over a folder.
    QByteArray temp;
    const int fd = createBeside(path, &temp);
    if (fd < 0) return fail(errno);
    bool ok = writeAll(fd, bytes);
    int e = ok ? 0 : errno;
    // Some filesystems (NFS, a quota) report a failed write only when the file is closed.
    if (::close(fd) != 0 && ok) ok = false, e = errno;
    if (ok && ::rename(temp.constData(), path.constData()) != 0) ok = false, e = errno;
    if (!ok) {
        ::unlink(temp.constData());
        return fail(e);
    }
    return true;
}

}  // namespace pelorin
