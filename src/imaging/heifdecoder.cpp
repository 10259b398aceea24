// HEIC/HEIF and AVIF with libheif: the primary picture, 8 bits per channel. libheif applies the
// file's own rotation, mirroring and crop and joins a grid's tiles, so the bitmap and the full size
// come out upright and whole; nothing else may turn it again (such files carry no JPEG/TIFF
// orientation for exifOrientation to find).
#include <algorithm>
#include <cstring>
#include <memory>

#include <libheif/heif.h>

#include "imaging/decoders_p.h"

namespace pelorin::imaging {

namespace {

// libheif refuses any side above this before it allocates. Our own limit is on the area and sees
// only the primary picture's size; this one also covers a grid's canvas, which the API does not
// show, so it is set here rather than left to whatever a later libheif takes as its default.
constexpr int kMaxSide = 32768;

struct ContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsDeleter {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

QString errorText(const heif_error& e) {
    if (e.subcode == heif_suberror_End_of_data) return QStringLiteral("HEIF: file cut short");
    if (e.subcode == heif_suberror_Security_limit_exceeded)
        return QStringLiteral("HEIF: picture too large (%1)").arg(QString::fromUtf8(e.message).trimmed());
    if (e.code == heif_error_Memory_allocation_error) return QStringLiteral("HEIF: out of memory");
    return QStringLiteral("HEIF: damaged file (%1)").arg(QString::fromUtf8(e.message).trimmed());
}

// Premultiplied pixels on white: the colour already carries its alpha.
void premultipliedOnWhite(const uint8_t* rgba, uint8_t* rgb, int pixels) {
    for (int i = 0; i < pixels; ++i, rgba += 4, rgb += 3) {
        const int inv = 255 - rgba[3];
        for (int c = 0; c < 3; ++c) rgb[c] = static_cast<uint8_t>(std::min(255, rgba[c] + inv));
    }
}

}  // namespace

DecodeResult decodeHeif(const uint8_t* data, size_t size, const DecodeOptions& options) {
    std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
    if (!context) return failure(QStringLiteral("HEIF: out of memory"));
    heif_context_set_maximum_image_size_limit(context.get(), kMaxSide);
    // The import already decodes one file per core; a grid's tiles need no threads of their own.
    heif_context_set_max_decoding_threads(context.get(), 0);
    // The bytes outlive the context: it is freed before we return.
    heif_error e = heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr);
    if (e.code != heif_error_Ok) return failure(errorText(e));

    heif_image_handle* rawHandle = nullptr;
    e = heif_context_get_primary_image_handle(context.get(), &rawHandle);
    if (e.code != heif_error_Ok) return failure(errorText(e));
    const std::unique_ptr<heif_image_handle, HandleDeleter> handle(rawHandle);

    // The size after the file's own rotation and crop, from the headers alone.
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    const QSize full(width, height);
    if (QString why = checkClaimedSize(width, height, options); !why.isEmpty()) return failure(why, full);

    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const bool premultiplied = alpha && heif_image_handle_is_premultiplied_alpha(handle.get()) != 0;
    const std::unique_ptr<heif_decoding_options, OptionsDeleter> decoding(heif_decoding_options_alloc());
    if (!decoding) return failure(QStringLiteral("HEIF: out of memory"), full);
    decoding->convert_hdr_to_8bit = 1;  // 10 and 12 bits come out as 8

    heif_image* rawImage = nullptr;
    e = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, decoding.get());
    const std::unique_ptr<heif_image, ImageDeleter> image(rawImage);
    if (e.code != heif_error_Ok || !image) return failure(errorText(e), full);

    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!pixels || w <= 0 || h <= 0 || stride < w * (alpha ? 4 : 3))
        return failure(QStringLiteral("HEIF: decoder gave no picture"), full);

    // An overlay's canvas comes from its own data, which libheif does not hold to the header: a
    // picture larger than the size we checked is refused before it costs more.
    if (w > width || h > height)
        return failure(QStringLiteral("HEIF: picture of %1 x %2 where the header says %3 x %4")
                           .arg(w)
                           .arg(h)
                           .arg(width)
                           .arg(height),
                       full);
    DecodeResult result;
    result.fullSize = QSize(w, h);  // a crop may leave it smaller than the header says
    result.image = newBitmap(w, h);
    if (result.image.isNull()) return failure(QStringLiteral("HEIF: out of memory"), result.fullSize);
    const auto rowBytes = static_cast<size_t>(w) * 3;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
        uint8_t* out = result.image.scanLine(y);
        if (!alpha)
            std::memcpy(out, row, rowBytes);
        else if (premultiplied)
            premultipliedOnWhite(row, out, w);
        else
            rgbaOnWhite(row, out, w);
    }
    // Not strict: a codec that recovers from damaged data gives what it could, as JPEG does.
    heif_error warning{};
    if (heif_image_get_decoding_warnings(image.get(), 0, &warning, 1) > 0)
        result.warning = QStringLiteral("HEIF: %1").arg(QString::fromUtf8(warning.message).trimmed());
    return result;
}

}  // namespace pelorin::imaging
