// The older formats through GraphicsMagick's C API (no exceptions to catch). GraphicsMagick is
// never asked to guess a format: it can read scripts (MVG, MSL), text and URLs, and hand
// PostScript to Ghostscript, none of which a catalogued file may trigger. The caller names the
// coder from the extension or from magic bytes it recognised itself.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <magick/api.h>

#include "imaging/decoders_p.h"

namespace pelorin::imaging {

namespace {

void quiet(const ExceptionType, const char*, const char*) {}

void initMagick() {
    static std::once_flag once;
    std::call_once(once, [] {
        ExceptionInfo ex;
        GetExceptionInfo(&ex);
        // The program has its own signal handling.
        InitializeMagickEx(nullptr, MAGICK_OPT_NO_SIGNAL_HANDER, &ex);
        DestroyExceptionInfo(&ex);
        // Reports come back in each call's ExceptionInfo; nothing is printed.
        SetWarningHandler(quiet);
        SetErrorHandler(quiet);
        // Workers decode one file each; no OpenMP threads on top of them.
        SetMagickResourceLimit(ThreadsResource, 1);
        SetMagickResourceLimit(WidthResource, 1 << 20);
        SetMagickResourceLimit(HeightResource, 1 << 20);
        SetMagickResourceLimit(PixelsResource, int64_t{1} << 31);
        // Pixel caches stay in memory: no temporary files.
        SetMagickResourceLimit(DiskResource, 0);
        SetMagickResourceLimit(MemoryResource, int64_t{4} << 30);
    });
}

QString magickError(const char* coder, const ExceptionInfo& ex, const char* fallback) {
    QString text = QString::fromLatin1(coder) + QStringLiteral(": ");
    if (ex.reason) {
        text += QString::fromLocal8Bit(ex.reason);
        if (ex.description)
            text += QStringLiteral(" (") + QString::fromLocal8Bit(ex.description) + QLatin1Char(')');
    } else {
        text += QString::fromLatin1(fallback);
    }
    return text;
}

// Owns the GraphicsMagick objects of one decode.
struct Session {
    ExceptionInfo ex;
    ImageInfo* info = nullptr;
    Image* image = nullptr;
    Session() { GetExceptionInfo(&ex); }
    ~Session() {
        if (image) DestroyImageList(image);
        if (info) DestroyImageInfo(info);
        DestroyExceptionInfo(&ex);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

}  // namespace

DecodeResult decodeMagick(const uint8_t* data, size_t size, const char* coder, const DecodeOptions& options) {
    if (size == 0) return failure(QString::fromLatin1(coder) + QStringLiteral(": empty file"));
    initMagick();
    Session s;
    s.info = CloneImageInfo(nullptr);
    if (!s.info) return failure(QStringLiteral("out of memory"));
    // "CODER:" as the name makes the coder explicit, so the contents cannot choose another.
    std::snprintf(s.info->filename, sizeof s.info->filename, "%s:", coder);
    std::snprintf(s.info->magick, sizeof s.info->magick, "%s", coder);
    s.info->subimage = 0;
    s.info->subrange = 1;

    s.image = PingBlob(s.info, data, size, &s.ex);
    if (!s.image) return failure(magickError(coder, s.ex, "not readable"));
    const QSize full(static_cast<int>(std::min<unsigned long>(s.image->columns, INT32_MAX)),
                     static_cast<int>(std::min<unsigned long>(s.image->rows, INT32_MAX)));
    if (QString e = checkClaimedSize(s.image->columns, s.image->rows, options); !e.isEmpty())
        return failure(e, full);
    DestroyImageList(s.image);
    s.image = nullptr;

    s.image = BlobToImage(s.info, data, size, &s.ex);
    if (!s.image) return failure(magickError(coder, s.ex, "not readable"), full);
    const Image* img = s.image;
    // The decoded size is the one that counts; a coder may ping another than it reads.
    if (QString e = checkClaimedSize(img->columns, img->rows, options); !e.isEmpty()) return failure(e, full);
    const int w = static_cast<int>(img->columns), h = static_cast<int>(img->rows);

    DecodeResult result;
    result.fullSize = QSize(w, h);
    if (s.ex.severity != UndefinedException) result.warning = magickError(coder, s.ex, "warning");
    result.image = newBitmap(w, h);
    if (result.image.isNull()) return failure(QStringLiteral("out of memory"), result.fullSize);
    const bool alpha = img->matte != MagickFalse;
    std::vector<uint8_t> rgba(alpha ? static_cast<size_t>(w) * 4 : 0);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = result.image.scanLine(y);
        if (DispatchImage(img, 0, y, static_cast<unsigned long>(w), 1, alpha ? "RGBA" : "RGB", CharPixel,
                          alpha ? static_cast<void*>(rgba.data()) : static_cast<void*>(row),
                          &s.ex) != MagickPass)
            return failure(magickError(coder, s.ex, "cannot read the pixels"), result.fullSize);
        if (alpha) rgbaOnWhite(rgba.data(), row, w);
    }
    return result;
}

}  // namespace pelorin::imaging
