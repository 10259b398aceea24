#pragma once

// Shared by the decoder fuzz targets: small pictures only (as libvips's fuzzers do), so that a
// header claiming a large but allowed size does not spend the run filling gray rows.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "imaging/imageops.h"

namespace pelorin::fuzz {

inline DecodeOptions smallPictures() {
    DecodeOptions o;
    o.maxPixels = 1024 * 1024;
    return o;
}

// Decodes, and runs the result through the sample path as the import would, turned upright.
inline void decodeAndSize(const QByteArray& bytes, const char* extension, const DecodeOptions& options) {
    const Orientation orientation = exifOrientation(bytes);
    const DecodeResult r = decodeBytes(bytes, QString::fromLatin1(extension), options);
    if (!r.ok()) return;
    const QImage sample =
        FitLongSide(orientUpright(r.image, orientation), uprightSize(r.fullSize, orientation), 64, 8);
    if (!sample.isNull()) (void)encodeJpeg(sample, 70);
}

inline QByteArray wrap(const uint8_t* data, size_t size) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

}  // namespace pelorin::fuzz
