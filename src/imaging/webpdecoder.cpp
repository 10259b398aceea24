// WebP with libwebp. A still picture is decoded straight into the bitmap (scaled by libwebp when
// the caller needs less); an animation gives its first frame through the demuxer's animation
// decoder, which composes it on the canvas as a viewer would show it.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <webp/decode.h>
#include <webp/demux.h>

#include "imaging/decoders_p.h"

namespace pelorin::imaging {

namespace {

// Maps libwebp's status codes to messages. Bitstream errors, invalid parameters and any code not
// listed all read as a damaged file.
QString statusText(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY:
            return QStringLiteral("WebP: out of memory");
        case VP8_STATUS_NOT_ENOUGH_DATA:
            return QStringLiteral("WebP: file cut short");
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            return QStringLiteral("WebP: unsupported feature");
        case VP8_STATUS_BITSTREAM_ERROR:
        case VP8_STATUS_INVALID_PARAM:
        default:
            return QStringLiteral("WebP: damaged file");
    }
}

// Decodes a still picture at the size reducedSize picks; when that is below full, libwebp scales
// while it decodes. Without alpha, libwebp writes RGB straight into the bitmap's rows through
// their stride. With alpha, it decodes into a temporary RGBA buffer that rgbaOnWhite then flattens
// row by row. For example, a 4000x3000 picture reduced to 1000x750 gets a buffer of 1000*750*4 =
// 3,000,000 bytes with a stride of 4000.
DecodeResult decodeStill(const uint8_t* data, size_t size, const WebPBitstreamFeatures& features, QSize full,
                         const DecodeOptions& options) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return failure(QStringLiteral("WebP: library version mismatch"), full);
    const QSize out = reducedSize(full, options);
    if (out != full) {
        config.options.use_scaling = 1;
        config.options.scaled_width = out.width();
        config.options.scaled_height = out.height();
    }
    DecodeResult result;
    result.fullSize = full;
    result.image = newBitmap(out.width(), out.height());
    if (result.image.isNull()) return failure(QStringLiteral("WebP: out of memory"), full);
    std::vector<uint8_t> rgba;
    config.output.is_external_memory = 1;
    if (features.has_alpha) {
        // The product is taken in size_t, so large sides do not overflow int before the resize.
        rgba.resize(static_cast<size_t>(out.width()) * out.height() * 4);
        config.output.colorspace = MODE_RGBA;
        config.output.u.RGBA.rgba = rgba.data();
        config.output.u.RGBA.stride = out.width() * 4;
        config.output.u.RGBA.size = rgba.size();
    } else {
        config.output.colorspace = MODE_RGB;
        // libwebp keeps its RGB modes in the RGBA member of the union too, so MODE_RGB is set
        // through u.RGBA.
        config.output.u.RGBA.rgba = result.image.bits();
        config.output.u.RGBA.stride = static_cast<int>(result.image.bytesPerLine());
        config.output.u.RGBA.size = static_cast<size_t>(result.image.sizeInBytes());
    }
    const VP8StatusCode status = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);  // frees nothing of ours: the memory is external
    // On failure the half-filled bitmap is dropped; the result still carries full, so callers
    // learn the size.
    if (status != VP8_STATUS_OK) return failure(statusText(status), full);
    // rgba is empty when the picture has no alpha, so this pass runs only after a decode into the
    // temporary buffer.
    if (features.has_alpha)
        for (int y = 0; y < out.height(); ++y)
            rgbaOnWhite(rgba.data() + static_cast<size_t>(y) * out.width() * 4, result.image.scanLine(y),
                        out.width());
    return result;
}

// Lets unique_ptr free the animation decoder on every early return in decodeFirstFrame.
struct AnimDecoderDeleter {
    void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};

// Gives the first composed frame at the canvas's full size; DecodeOptions is not taken, so an
// animation is never reduced. The canvas pointer from WebPAnimDecoderGetNext belongs to the
// decoder. It is copied out before the unique_ptr frees the decoder at return.
DecodeResult decodeFirstFrame(const uint8_t* data, size_t size, QSize full) {
    WebPAnimDecoderOptions anim;
    if (!WebPAnimDecoderOptionsInit(&anim))
        return failure(QStringLiteral("WebP: library version mismatch"), full);
    anim.color_mode = MODE_RGBA;  // not premultiplied, as rgbaOnWhite wants it
    anim.use_threads = 0;
    const WebPData input{data, size};
    std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(WebPAnimDecoderNew(&input, &anim));
    if (!decoder) return failure(QStringLiteral("WebP: damaged animation"), full);
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(decoder.get(), &info) || info.frame_count == 0)
        return failure(QStringLiteral("WebP: no frame in the animation"), full);
    // The row loop below steps through the canvas by full.width() * 4 bytes. A canvas of another
    // size than the header claimed would make those offsets wrong, so it is refused.
    if (QSize(static_cast<int>(info.canvas_width), static_cast<int>(info.canvas_height)) != full)
        return failure(QStringLiteral("WebP: damaged animation"), full);
    uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) || !canvas)
        return failure(QStringLiteral("WebP: damaged first frame"), full);
    DecodeResult result;
    result.fullSize = full;
    result.image = newBitmap(full.width(), full.height());
    if (result.image.isNull()) return failure(QStringLiteral("WebP: out of memory"), full);
    for (int y = 0; y < full.height(); ++y)
        rgbaOnWhite(canvas + static_cast<size_t>(y) * full.width() * 4, result.image.scanLine(y),
                    full.width());
    return result;
}

}  // namespace

// WebPGetFeatures reads only the header. When it fails there is no size yet, so failure gets none.
// checkClaimedSize then rejects oversized sides before any buffer is allocated from them.
DecodeResult decodeWebp(const uint8_t* data, size_t size, const DecodeOptions& options) {
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(data, size, &features);
    if (status != VP8_STATUS_OK) return failure(statusText(status));
    // For an animation these are the canvas's sides; no frame may reach beyond them.
    const QSize full(features.width, features.height);
    if (QString e = checkClaimedSize(features.width, features.height, options); !e.isEmpty())
        return failure(e, full);
    // Animated files go through the demuxer even when the caller wants a reduced size.
    if (features.has_animation) return decodeFirstFrame(data, size, full);
    return decodeStill(data, size, features, full, options);
}

}  // namespace pelorin::imaging
