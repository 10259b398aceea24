#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <cstdint>

namespace pelorin {

// The album's image store "images.db": samples, thumbnails and EXIF description texts laid end to
// end, with no header and nothing between them. Pieces are only ever appended; the picture records
// hold each piece's position and length. One open store is used by one thread at a time. An
// operation opens the store, works and closes it; an import keeps it open for its whole run.
class ImageStore {
public:
    enum class Mode {
        ReadOnly,
        ReadWrite,  // the file must exist
        Create,     // read and write, making an empty file when there is none; an existing store
                    // is opened as it is, never emptied
    };
    static constexpr const char* kFileName = "images.db";
    // Larger pieces are refused when read: no sample, thumbnail or text comes near it, so a record
    // asking for more is damaged and must not make us allocate it.
    static constexpr int64_t kMaxPiece = int64_t{512} * 1024 * 1024;

    ImageStore() = default;
    ~ImageStore() { close(); }
    ImageStore(const ImageStore&) = delete;
    ImageStore& operator=(const ImageStore&) = delete;

    // Opens "images.db" in the album folder. False, with the system's reason, when it cannot.
    bool open(const QString& albumFolder, Mode mode, QString* error = nullptr);
    void close();
    [[nodiscard]] bool isOpen() const { return mFile.isOpen(); }
    [[nodiscard]] bool writable() const { return isOpen() && mMode != Mode::ReadOnly; }
    [[nodiscard]] QString path() const { return mFile.fileName(); }
    // The file's length: where the next piece will start.
    [[nodiscard]] int64_t size() const { return mSize; }

    // Writes the bytes at the end of the file and returns where they start, or -1 with the
    // reason (a full disk, a store opened read-only). After a failure the file is cut back to its
    // old length where the system allows; bytes that stay behind are never pointed at.
    int64_t append(QByteArrayView bytes, QString* error = nullptr);

    // Reads exactly `length` bytes from `position`. False, with the reason and `out` emptied, when
    // the piece does not lie wholly inside the file: a negative, overlong or overflowing position
    // or length is refused, and so is a length of 0 or over kMaxPiece.
    bool read(int64_t position, int64_t length, QByteArray* out, QString* error = nullptr);
    // The same into memory of the caller's, which must hold `length` bytes; it is written only
    // when the piece lies wholly inside the file. For copies that pass many pieces through one
    // buffer.
    bool readInto(int64_t position, int64_t length, char* out, QString* error = nullptr);

    // Makes every piece appended so far durable. Call before writing the tables that point into
    // the store, so a written table never points at bytes that a crash could take away.
    bool flush(QString* error = nullptr);

    // Test seam: the nth append from now (1 = the next one) writes only the first `partialBytes`
    // bytes and then fails as a full disk does (ENOSPC). 0 turns it off.
    void failAppendForTest(int nth, int64_t partialBytes = 0);

private:
    bool fail(QString* error, const QString& why) const;
    [[nodiscard]] bool holds(int64_t position, int64_t length) const;
    bool refuse(int64_t position, int64_t length, QString* error) const;

    QFile mFile;
    Mode mMode = Mode::ReadOnly;
    int64_t mSize = 0;
    int mFailIn = 0;
    int64_t mFailPartial = 0;
};

}  // namespace pelorin
