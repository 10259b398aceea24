// EXIF blocks come from any file a user points the import at: the reader must survive any bytes,
// as a JPEG and as a TIFF.
#include <QByteArrayView>
#include <QDateTime>
#include <cstddef>
#include <cstdint>

#include "import/exif/exifreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const pelorin::ExifFileFacts facts{QStringLiteral("fuzz.jpg"), 1234,
                                              QDateTime(QDate(2010, 1, 2), QTime(3, 4, 5))};
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The first byte picks the extension, so both Exiv2 readers are reached from one corpus.
    const QString extension =
        size > 0 && (data[0] == 'I' || data[0] == 'M') ? QStringLiteral("TIFF") : QStringLiteral("JPG");
    const pelorin::ExifInfo info = pelorin::ReadExif(bytes, extension, facts);
    if (info.exists && !info.description.endsWith("\r\n")) __builtin_trap();
    if (info.model.size() > 100 || info.exposure.size() > 20 || info.fNumber.size() > 20 ||
        info.focalLength.size() > 20)
        __builtin_trap();
    return 0;
}
