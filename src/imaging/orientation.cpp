// The EXIF orientation: reading it from JPEG, WebP and TIFF bytes, and turning a picture upright.
#include <QLoggingCategory>
#include <algorithm>
#include <cstring>

#include "imaging/imageops.h"

namespace pelorin {

namespace {

Q_LOGGING_CATEGORY(lcOrientation, "pelorin.imaging.orientation", QtWarningMsg)

constexpr uint16_t kOrientationTag = 0x0112;

// Bounds-checked reads from the TIFF structure, in its byte order.
class TiffBytes {
public:
    TiffBytes(const uint8_t* data, size_t size, bool bigEndian) : mData(data), mSize(size), mBig(bigEndian) {}
    [[nodiscard]] bool has(uint64_t at, uint64_t n) const { return at <= mSize && n <= mSize - at; }
    [[nodiscard]] uint64_t read(uint64_t at, int n) const {
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) {
            const uint64_t b = mData[at + static_cast<uint64_t>(mBig ? i : n - 1 - i)];
            v = v << 8 | b;
        }
        return v;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    bool mBig;
};

// The orientation tag's value in the first directory of TIFF-structured data; 1 when it has none.
// Classic TIFF and BigTIFF: libtiff reads both, so both state an orientation.
uint64_t tiffOrientation(const uint8_t* d, size_t n) {
    if (n < 8) return 1;
    bool big = false;
    if (d[0] == 'M' && d[1] == 'M') {
        big = true;
    } else if (d[0] != 'I' || d[1] != 'I') {
        return 1;
    }
    const TiffBytes t(d, n, big);
    const uint64_t magic = t.read(2, 2);
    const bool bigTiff = magic == 43;
    if (magic != 42 && !bigTiff) return 1;
    if (bigTiff && (!t.has(8, 8) || t.read(4, 2) != 8)) return 1;
    const uint64_t ifd = bigTiff ? t.read(8, 8) : t.read(4, 4);
    const int countBytes = bigTiff ? 8 : 2;
    const uint64_t entryBytes = bigTiff ? 20 : 12;
    const uint64_t valueAt = bigTiff ? 12 : 8;
    if (!t.has(ifd, static_cast<uint64_t>(countBytes))) return 1;
    const uint64_t first = ifd + static_cast<uint64_t>(countBytes);
    // A damaged count claims more entries than the data holds: only the ones present are read.
    const uint64_t count = std::min(t.read(ifd, countBytes), (n - first) / entryBytes);
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t e = first + i * entryBytes;
        if (t.read(e, 2) != kOrientationTag) continue;
        const uint64_t type = t.read(e + 2, 2);
        const uint64_t values = t.read(e + 4, bigTiff ? 8 : 4);
        if (values == 0) return 0;
        if (type == 3) return t.read(e + valueAt, 2);  // SHORT, as written
        if (type == 4) return t.read(e + valueAt, 4);  // LONG, from lax writers
        return 0;
    }
    return 1;
}

// The orientation in the first "Exif" APP1 segment before the picture data.
uint64_t jpegOrientation(const uint8_t* d, size_t n) {
    size_t at = 2;
    while (at + 4 <= n) {
        if (d[at] != 0xFF) return 1;
        const uint8_t marker = d[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return 1;  // the end, or the picture data
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const size_t length = size_t{d[at + 2]} << 8 | d[at + 3];
        if (length < 2 || length > n - at - 2) return 1;
        const uint8_t* body = d + at + 4;
        const size_t bodySize = length - 2;
        if (marker == 0xE1 && bodySize >= 6 && std::memcmp(body, "Exif\0\0", 6) == 0)
            return tiffOrientation(body + 6, bodySize - 6);
        at += 2 + length;
    }
    return 1;
}

bool isWebp(const uint8_t* d, size_t n) {
    return n >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0;
}

// The orientation in the first "EXIF" chunk of a WebP file. libwebp leaves the picture as stored.
uint64_t webpOrientation(const uint8_t* d, size_t n) {
    size_t at = 12;
    while (n - at >= 8) {
        const size_t length =
            size_t{d[at + 4]} | size_t{d[at + 5]} << 8 | size_t{d[at + 6]} << 16 | size_t{d[at + 7]} << 24;
        const uint8_t* body = d + at + 8;
        // A chunk claiming more than the file holds is read as far as it goes.
        const size_t bodySize = std::min(length, n - at - 8);
        if (std::memcmp(d + at, "EXIF", 4) == 0) {
            // Some writers keep the JPEG segment's "Exif" prefix.
            if (bodySize >= 6 && std::memcmp(body, "Exif\0\0", 6) == 0)
                return tiffOrientation(body + 6, bodySize - 6);
            return tiffOrientation(body, bodySize);
        }
        if (bodySize < length) return 1;
        at += 8 + length + (length & 1);  // chunks are padded to an even length
        if (at > n) return 1;
    }
    return 1;
}

// Where output pixel (x, y) is read from: sx = ax + bx x + cx y, sy = ay + by x + cy y.
struct SourceMap {
    int ax, bx, cx, ay, by, cy;
};

SourceMap sourceMap(Orientation o, int w, int h) {
    switch (o) {
        case Orientation::Normal:
            break;
        case Orientation::Mirror:
            return {w - 1, -1, 0, 0, 0, 1};
        case Orientation::Rotate180:
            return {w - 1, -1, 0, h - 1, 0, -1};
        case Orientation::Flip:
            return {0, 1, 0, h - 1, 0, -1};
        case Orientation::Transpose:
            return {0, 0, 1, 0, 1, 0};
        case Orientation::Rotate90:
            return {0, 0, 1, h - 1, -1, 0};
        case Orientation::Transverse:
            return {w - 1, 0, -1, h - 1, -1, 0};
        case Orientation::Rotate270:
            return {w - 1, 0, -1, 0, 1, 0};
    }
    return {0, 1, 0, 0, 0, 1};
}

// One pass, each output row walking the source with a fixed stride.
template <int Bytes>
void turn(const QImage& in, QImage& out, Orientation o) {
    const SourceMap m = sourceMap(o, in.width(), in.height());
    const ptrdiff_t line = in.bytesPerLine();
    const ptrdiff_t step = ptrdiff_t{m.by} * line + ptrdiff_t{m.bx} * Bytes;
    const uchar* base = in.constBits();
    for (int y = 0; y < out.height(); ++y) {
        ptrdiff_t from = ptrdiff_t{m.ay + m.cy * y} * line + ptrdiff_t{m.ax + m.cx * y} * Bytes;
        uchar* to = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x, from += step, to += Bytes) std::memcpy(to, base + from, Bytes);
    }
}

}  // namespace

Orientation exifOrientation(const QByteArray& bytes) {
    const auto* d = reinterpret_cast<const uint8_t*>(bytes.constData());
    const auto n = static_cast<size_t>(bytes.size());
    uint64_t value = 1;
    if (n >= 4 && d[0] == 0xFF && d[1] == 0xD8)
        value = jpegOrientation(d, n);
    else if (isWebp(d, n))
        value = webpOrientation(d, n);
    else
        value = tiffOrientation(d, n);
    if (value >= 1 && value <= 8) return static_cast<Orientation>(value);
    qCDebug(lcOrientation) << "orientation" << value << "is none of 1-8: the picture is taken as stored";
    return Orientation::Normal;
}

bool swapsSides(Orientation orientation) {
    return static_cast<int>(orientation) >= static_cast<int>(Orientation::Transpose);
}

QSize uprightSize(QSize stored, Orientation orientation) {
    return swapsSides(orientation) ? stored.transposed() : stored;
}

QImage orientUpright(const QImage& image, Orientation orientation) {
    if (image.isNull() || orientation == Orientation::Normal) return image;
    QImage in = image;
    if (in.depth() != 24 && in.depth() != 32) in = to24Bits(in);
    QImage out(uprightSize(in.size(), orientation), in.format());
    if (out.isNull()) return out;
    if (in.depth() == 24)
        turn<3>(in, out, orientation);
    else
        turn<4>(in, out, orientation);
    return out;
}

}  // namespace pelorin
