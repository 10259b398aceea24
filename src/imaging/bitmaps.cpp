// Bitmap helpers: conversion to 24 bits, rectangle copies, and what the decoders share.
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/decoders_p.h"
#include "imaging/imageops.h"

namespace pelorin {

namespace imaging {

// Builds a result whose image stays null, so ok() is false. The full size is kept even on failure,
// so a caller still learns the picture's dimensions when the header was read before the decode
// failed.
DecodeResult failure(const QString& error, QSize fullSize) {
    DecodeResult r;
    r.error = error;
    r.fullSize = fullSize;
    return r;
}

QString checkClaimedSize(int64_t width, int64_t height, const DecodeOptions& options) {
    if (width <= 0 || height <= 0) return QStringLiteral("picture of size 0");
    // Each side is capped at 2^30 before the product is taken; `||` stops early, so width * height
    // is only computed when both sides are at most 2^30 and it cannot overflow int64. Example:
    // 20000 x 10001 = 200,020,000 is over the default 200,000,000 and is refused.
    if (width > (int64_t{1} << 30) || height > (int64_t{1} << 30) || width * height > options.maxPixels)
        return QStringLiteral("picture too large (%1 x %2)").arg(width).arg(height);
    return {};
}

QSize reducedSize(QSize full, const DecodeOptions& options) {
    if (!options.neededSize) return full;
    const QSize need = options.neededSize(full);
    // The full size is kept when the callback is missing, gives an invalid or empty size, or asks
    // for at least the full width or height in either direction.
    if (!need.isValid() || need.isEmpty() || need.width() >= full.width() || need.height() >= full.height())
        return full;
    // The larger ratio is used so that both sides reach the need. Example: full 4000 x 3000 and
    // need 1000 x 1000 give ratios 0.25 and 0.333, so f is 1/3. That makes w = ceil(1333.3) = 1334
    // and h = 1000.
    const double f = std::max(static_cast<double>(need.width()) / full.width(),
                              static_cast<double>(need.height()) / full.height());
    // The clamp keeps floating-point rounding from dropping below the need or rising above the
    // full size.
    const int w = std::clamp(static_cast<int>(std::ceil(full.width() * f)), need.width(), full.width());
    const int h = std::clamp(static_cast<int>(std::ceil(full.height() * f)), need.height(), full.height());
    return {w, h};
}

QImage newBitmap(int width, int height) {
    // QImage gives a null image when the allocation fails.
    return QImage(width, height, QImage::Format_RGB888);
}

// Each channel becomes (c*a + 255*(255-a) + 127) / 255, which rounds to nearest. Example: c = 0
// with a = 128 gives 32512 / 255, which is 127. a = 255 returns c exactly, and a = 0 gives 255
// (white).
void rgbaOnWhite(const uint8_t* rgba, uint8_t* rgb, int pixels) {
    for (int i = 0; i < pixels; ++i, rgba += 4, rgb += 3) {
        const unsigned a = rgba[3], inv = 255 - a;
        rgb[0] = static_cast<uint8_t>((rgba[0] * a + 255 * inv + 127) / 255);
        rgb[1] = static_cast<uint8_t>((rgba[1] * a + 255 * inv + 127) / 255);
        rgb[2] = static_cast<uint8_t>((rgba[2] * a + 255 * inv + 127) / 255);
    }
}

}  // namespace imaging

QImage to24Bits(const QImage& image) {
    if (image.isNull()) return {};
    // An RGB888 image comes back as the same QImage, with its data shared rather than copied.
    if (image.format() == QImage::Format_RGB888) return image;
    if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB888);
    // The conversion goes through non-premultiplied RGBA8888 because rgbaOnWhite's formula assumes
    // straight alpha.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    QImage out = imaging::newBitmap(image.width(), image.height());
    if (rgba.isNull() || out.isNull()) return {};
    for (int y = 0; y < out.height(); ++y)
        imaging::rgbaOnWhite(rgba.constScanLine(y), out.scanLine(y), out.width());
    return out;
}

QImage copyRect(const QImage& image, const QRect& source, const QSize& destination) {
    if (image.isNull() || destination.isEmpty() || source.isEmpty()) return {};
    // Outputs over 2^28 pixels (268,435,456) are refused before any allocation.
    if (int64_t{destination.width()} * destination.height() > (int64_t{1} << 28)) return {};
    const QImage src = to24Bits(image);
    QImage out = imaging::newBitmap(destination.width(), destination.height());
    if (src.isNull() || out.isNull()) return {};
    // The white fill remains wherever a source row or column falls outside the image.
    out.fill(Qt::white);
    // Destination pixel i shows source pixel source.x + floor(i * source.w / destination.w).
    std::vector<int> xs(destination.width());
    for (int i = 0; i < destination.width(); ++i)
        xs[i] = source.x() + static_cast<int>(int64_t{i} * source.width() / destination.width());
    for (int j = 0; j < destination.height(); ++j) {
        const int sy = source.y() + static_cast<int>(int64_t{j} * source.height() / destination.height());
        // Source rows above or below the image are skipped, and the destination row stays white.
        if (sy < 0 || sy >= src.height()) continue;
        const uint8_t* in = src.constScanLine(sy);
        uint8_t* row = out.scanLine(j);
        for (int i = 0; i < destination.width(); ++i)
            if (xs[i] >= 0 && xs[i] < src.width()) std::memcpy(row + i * 3, in + xs[i] * 3, 3);
    }
    return out;
}

}  // namespace pelorin
