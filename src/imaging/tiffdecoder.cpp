// TIFF with libtiff, read from memory. The error and warning handlers are given per file
// (TIFFOpenOptions), so nothing goes to stderr and no global handler is replaced.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <tiffio.h>

#include "imaging/decoders_p.h"

namespace pelorin::imaging {

namespace {

// libtiff's largest single allocation (a strip or tile buffer); the picture's own raster is
// checked against maxPixels before it is made.
constexpr tmsize_t kMaxSingleAlloc = tmsize_t{256} * 1024 * 1024;

struct Memory {
    const uint8_t* data;
    toff_t size;
    toff_t pos;
    QString error;
};

tmsize_t onRead(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<Memory*>(h);
    if (n < 0 || m->pos >= m->size) return 0;
    const tmsize_t take = static_cast<tmsize_t>(std::min<toff_t>(static_cast<toff_t>(n), m->size - m->pos));
    std::memcpy(buf, m->data + m->pos, static_cast<size_t>(take));
    m->pos += static_cast<toff_t>(take);
    return take;
}

tmsize_t onWrite(thandle_t, void*, tmsize_t) {
    return 0;
}

toff_t onSeek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<Memory*>(h);
    toff_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
    if (off > UINT64_MAX - base) return static_cast<toff_t>(-1);
    m->pos = base + off;  // beyond the end is allowed; reads there give nothing
    return m->pos;
}

int onClose(thandle_t) {
    return 0;
}

toff_t onSize(thandle_t h) {
    return static_cast<Memory*>(h)->size;
}

// The data is already in memory: hand it to libtiff as a "mapping" and it reads strips in place.
int onMap(thandle_t h, void** base, toff_t* size) {
    auto* m = static_cast<Memory*>(h);
    *base = const_cast<uint8_t*>(m->data);
    *size = m->size;
    return 1;
}

void onUnmap(thandle_t, void*, toff_t) {}

int onError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* m = static_cast<Memory*>(user);
    if (m->error.isEmpty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, ap);
        m->error = QString::fromLocal8Bit(module ? module : "") + QStringLiteral(": ") +
                   QString::fromLocal8Bit(text);
    }
    return 1;  // handled: the global handler is not called
}

int onWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

}  // namespace

DecodeResult decodeTiff(const uint8_t* data, size_t size, const DecodeOptions& options) {
    if (size < 8) return failure(QStringLiteral("TIFF: file too short"));
    Memory mem{data, static_cast<toff_t>(size), 0, {}};
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts) return failure(QStringLiteral("TIFF: out of memory"));
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, kMaxSingleAlloc);
    TIFFOpenOptionsSetErrorHandlerExtR(opts, onError, &mem);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, onWarning, &mem);
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("memory", "rm", &mem, onRead, onWrite, onSeek,
                                                            onClose, onSize, onMap, onUnmap, opts));
    TIFFOpenOptionsFree(opts);
    auto libError = [&](const char* what) {
        return QStringLiteral("TIFF: ") + (mem.error.isEmpty() ? QString::fromLatin1(what) : mem.error);
    };
    if (!tif) return failure(libError("cannot open"));

    uint32_t w = 0, h = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
    const QSize full(static_cast<int>(std::min<uint32_t>(w, INT32_MAX)),
                     static_cast<int>(std::min<uint32_t>(h, INT32_MAX)));
    if (QString e = checkClaimedSize(w, h, options); !e.isEmpty()) return failure(e, full);
    char why[1024] = {};
    if (!TIFFRGBAImageOK(tif.get(), why))
        return failure(QStringLiteral("TIFF: ") + QString::fromLocal8Bit(why), full);

    std::vector<uint32_t> raster;
    try {
        raster.resize(static_cast<size_t>(w) * h);
    } catch (const std::bad_alloc&) {
        return failure(QStringLiteral("TIFF: out of memory"), full);
    }
    // Rows and columns as stored: the caller turns the picture by its orientation, all eight
    // values alike (libtiff would only flip, and would leave the sideways ones half done).
    uint16_t stored = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ORIENTATION, &stored);
    if (stored < ORIENTATION_TOPLEFT || stored > ORIENTATION_LEFTBOT) stored = ORIENTATION_TOPLEFT;
    if (!TIFFReadRGBAImageOriented(tif.get(), w, h, raster.data(), stored, 1))
        return failure(libError("cannot read the picture"), full);

    DecodeResult result;
    result.fullSize = full;
    result.image = newBitmap(static_cast<int>(w), static_cast<int>(h));
    if (result.image.isNull()) return failure(QStringLiteral("TIFF: out of memory"), full);
    // TIFFGetR & co. unpack the raster's words; the colours come premultiplied by alpha.
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t* in = raster.data() + static_cast<size_t>(y) * w;
        uint8_t* out = result.image.scanLine(static_cast<int>(y));
        for (uint32_t x = 0; x < w; ++x, out += 3) {
            const uint32_t p = in[x], over = 255 - TIFFGetA(p);
            out[0] = static_cast<uint8_t>(std::min<uint32_t>(255, TIFFGetR(p) + over));
            out[1] = static_cast<uint8_t>(std::min<uint32_t>(255, TIFFGetG(p) + over));
            out[2] = static_cast<uint8_t>(std::min<uint32_t>(255, TIFFGetB(p) + over));
        }
    }
    return result;
}

}  // namespace pelorin::imaging
