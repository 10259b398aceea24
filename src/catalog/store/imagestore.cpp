/*
 * Keeps image pieces in one unbuffered file. open records the file length in mSize, append writes
 * each piece at mSize and moves mSize on only when the write succeeds, and read or readInto fetch
 * pieces with positioned reads. Every read range is checked against mSize by holds first, and
 * every error goes through fail as the native path plus the reason.
 */
#include "catalog/store/imagestore.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "common/platform/filesync.h"

namespace pelorin {

bool ImageStore::fail(QString* error, const QString& why) const {
    if (error) *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(mFile.fileName()), why);
    return false;
}

bool ImageStore::open(const QString& albumFolder, Mode mode, QString* error) {
    // Closing first means a reopen never keeps the previous file, and it resets mSize to 0.
    close();
    mFile.setFileName(QDir(albumFolder).filePath(QString::fromLatin1(kFileName)));
    mMode = mode;
    // QFile opened ReadWrite would create a missing file, which only Create mode may do, so
    // ReadWrite checks that the file exists first.
    if (mode == Mode::ReadWrite && !QFileInfo::exists(mFile.fileName()))
        return fail(error, QStringLiteral("the image store is missing"));
    // Unbuffered: a write error (a full disk) must show at the append that caused it.
    const QIODevice::OpenMode how = mode == Mode::ReadOnly ? QIODevice::ReadOnly : QIODevice::ReadWrite;
    if (!mFile.open(how | QIODevice::Unbuffered)) return fail(error, mFile.errorString());
    mSize = mFile.size();
    return true;
}

void ImageStore::close() {
    if (mFile.isOpen()) mFile.close();
    mSize = 0;
}

int64_t ImageStore::append(QByteArrayView bytes, QString* error) {
    if (!writable()) {
        fail(error, QStringLiteral("the image store is not open for writing"));
        return -1;
    }
    if (bytes.isEmpty()) {
        fail(error, QStringLiteral("an empty piece cannot be stored"));
        return -1;
    }
    // Pieces go at mSize, the end recorded here; the seek below puts them there whatever position
    // the file was left at.
    const int64_t start = mSize;
    int64_t toWrite = bytes.size();
    bool injected = false;
    // With failAppendForTest(2, 10), the next append only lowers mFailIn to 1; the one after that
    // lowers it to 0, writes at most 10 bytes and then reports ENOSPC. A mFailIn of 0 stays 0, so
    // the seam is off.
    if (mFailIn > 0 && --mFailIn == 0) {
        injected = true;
        toWrite = std::min(mFailPartial, toWrite);
    }
    QString why;
    int64_t done = 0;
    if (!mFile.seek(start)) why = mFile.errorString();
    while (why.isEmpty() && done < toWrite) {
        const qint64 n = mFile.write(bytes.data() + done, toWrite - done);
        if (n <= 0) {
            why = mFile.errorString();
            break;
        }
        done += n;
    }
    if (injected && why.isEmpty()) why = QString::fromLocal8Bit(std::strerror(ENOSPC));
    if (why.isEmpty()) {
        mSize = start + done;
        return start;
    }
    // Cut the partial piece off again; when even that fails the bytes stay, unreferenced.
    if (!mFile.resize(start)) mFile.unsetError();
    // If resize failed, the leftover bytes stay and mSize lies past them, so the next piece starts
    // after them.
    mSize = mFile.size();
    if (mSize < start) mSize = start;
    fail(error, why);
    return -1;
}

bool ImageStore::read(int64_t position, int64_t length, QByteArray* out, QString* error) {
    out->clear();
    if (!isOpen()) return fail(error, QStringLiteral("the image store is not open"));
    if (!holds(position, length)) return refuse(position, length, error);
    out->resize(static_cast<qsizetype>(length));
    if (readInto(position, length, out->data(), error)) return true;
    out->clear();
    return false;
}

// With mSize 100, position 90 and length 10 fit; length 11 is refused because 11 > 100 - 90.
bool ImageStore::holds(int64_t position, int64_t length) const {
    // Written so that no sum can overflow, whatever the record holds.
    return position >= 0 && length > 0 && length <= kMaxPiece && position <= mSize &&
           length <= mSize - position;
}

bool ImageStore::refuse(int64_t position, int64_t length, QString* error) const {
    return fail(error, QStringLiteral("no piece of %1 bytes at position %2 (the store holds %3 bytes)")
                           .arg(length)
                           .arg(position)
                           .arg(mSize));
}

bool ImageStore::readInto(int64_t position, int64_t length, char* out, QString* error) {
    if (!isOpen()) return fail(error, QStringLiteral("the image store is not open"));
    if (!holds(position, length)) return refuse(position, length, error);
    // One positioned read per piece: a page reads dozens. The file is unbuffered, so nothing
    // written through it is still waiting in a buffer.
    int64_t done = 0;
    while (done < length) {
        // pread leaves the file position used by append's seek untouched; a return of 0 before
        // length bytes means the file is shorter than mSize.
        const ssize_t n = ::pread(mFile.handle(), out + done, static_cast<size_t>(length - done),
                                  static_cast<off_t>(position + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const QString why = n < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                                      : QStringLiteral("the image store ended early");
            return fail(error, why);
        }
        done += n;
    }
    return true;
}

bool ImageStore::flush(QString* error) {
    // A read-only store had nothing appended, so there is nothing to make durable.
    if (!writable()) return true;
    if (!mFile.flush()) return fail(error, mFile.errorString());
    if (!syncFile(mFile.fileName())) return fail(error, QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

void ImageStore::failAppendForTest(int nth, int64_t partialBytes) {
    mFailIn = nth;
    mFailPartial = partialBytes;
}

}  // namespace pelorin
