/*
 * Reads the pieces that a pictures record points to in the image store, each named by a position
 * field and a length field, and decodes them. readPiece fetches the raw bytes. The sample and
 * thumbnail readers pass those bytes to decodePiece, which calls the JPEG decoder, while the EXIF
 * reader turns them into text lines. On failure every reader returns an empty result and, when
 * asked, a reason.
 */
#include "catalog/pictures/pieces.h"

#include <QStringDecoder>

#include "catalog/engine/table.h"
#include "catalog/store/imagestore.h"
#include "imaging/imageops.h"

namespace pelorin {

namespace {
QImage decodePiece(const QByteArray& bytes, const DecodeOptions& options, QString* error) {
    DecodeResult r = decodeJpeg(bytes.constData(), static_cast<size_t>(bytes.size()), options);
    if (!r.ok()) {
        // A decoder failure without its own message gets a generic one.
        if (error) *error = r.error.isEmpty() ? QStringLiteral("the picture could not be decoded") : r.error;
        return {};
    }
    return std::move(r.image);
}

// Albums made elsewhere hold the texts in a Windows code page; ours hold UTF-8. Text that is not
// valid UTF-8 is read as Latin-1, which gives every byte a character.
QString exifText(const QByteArray& bytes) {
    // The stateless decoder reports an invalid sequence through hasError, which decides between
    // the UTF-8 text and the Latin-1 fallback.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}
}  // namespace

bool readPiece(Table& pictures, ImageStore& store, const char* positionField, const char* lengthField,
               QByteArray* out, QString* error) {
    const Value pos = pictures.field(QString::fromLatin1(positionField));
    const Value len = pictures.field(QString::fromLatin1(lengthField));
    // A null in either field means there is no piece; out is cleared so the caller never sees
    // stale bytes.
    if (pos.isNull() || len.isNull()) {
        out->clear();
        if (error) *error = QStringLiteral("the picture has no such piece in the image store");
        return false;
    }
    return store.read(pos.toInt(), len.toInt(), out, error);
}

QImage readSample(Table& pictures, ImageStore& store, QString* error) {
    return readSample(pictures, store, DecodeOptions{}, error);
}

QImage readSample(Table& pictures, ImageStore& store, const DecodeOptions& options, QString* error) {
    QByteArray bytes;
    if (!readPiece(pictures, store, "StartPos", "Size", &bytes, error)) return {};
    return decodePiece(bytes, options, error);
}

QImage readThumbnail(Table& pictures, ImageStore& store, QString* error) {
    // A zero or negative IconSize fails before the store is read.
    if (pictures.field(u"IconSize").toInt() <= 0) {
        if (error) *error = QStringLiteral("no thumbnail is stored");
        return {};
    }
    QByteArray bytes;
    if (!readPiece(pictures, store, "IconPos", "IconSize", &bytes, error)) return {};
    DecodeOptions options;
    options.forDisplay = true;
    return decodePiece(bytes, options, error);
}

QStringList readExifDescription(Table& pictures, ImageStore& store, QString* error) {
    if (!pictures.field(u"EXIF_Exists").toBool()) {
        if (error) *error = QStringLiteral("the picture has no EXIF data");
        return {};
    }
    QByteArray bytes;
    if (!readPiece(pictures, store, "EXIF_DescPosition", "EXIF_DescSize", &bytes, error)) return {};
    // Every line ends with CR LF, so the split leaves one empty part after the last.
    QStringList lines = exifText(bytes).split(QStringLiteral("\r\n"));
    // Example: "a\r\nb\r\n" splits into "a", "b" and "", and the empty part is dropped. Text
    // without a final CR LF keeps its last line.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

}  // namespace pelorin
