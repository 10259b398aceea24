#pragma once

// Internals of the imaging layer: the format decoders behind decodeBytes.

#include <QString>
#include <cstddef>
#include <cstdint>

#include "imaging/imageops.h"

namespace pelorin::imaging {

DecodeResult decodePng(const uint8_t* data, size_t size, const DecodeOptions& options);
DecodeResult decodeTiff(const uint8_t* data, size_t size, const DecodeOptions& options);
DecodeResult decodeGif(const uint8_t* data, size_t size, const DecodeOptions& options);
DecodeResult decodePsd(const uint8_t* data, size_t size, const DecodeOptions& options);
// WebP: the first frame of an animation. JPEG XL: upright, the first frame of an animation.
DecodeResult decodeWebp(const uint8_t* data, size_t size, const DecodeOptions& options);
DecodeResult decodeJxl(const uint8_t* data, size_t size, const DecodeOptions& options);
// HEIC/HEIF and AVIF: the primary picture, upright by the file's own transforms, grids joined.
DecodeResult decodeHeif(const uint8_t* data, size_t size, const DecodeOptions& options);
// GraphicsMagick with the coder forced (BMP, ICO, TGA, PCX, SGI, PNM, PCD, RLA, CUT, FAX, RLE,
// PICT, TIFF); never lets GraphicsMagick guess the format from the contents.
DecodeResult decodeMagick(const uint8_t* data, size_t size, const char* coder, const DecodeOptions& options);

// Small helpers shared by the decoders.
DecodeResult failure(const QString& error, QSize fullSize = {});
// The claimed size is refused (empty or over maxPixels): the error text, else empty.
QString checkClaimedSize(int64_t width, int64_t height, const DecodeOptions& options);
// The smallest size of the picture's shape that covers options.neededSize; the full size when
// the need is not smaller. For decoders that scale to any size.
QSize reducedSize(QSize full, const DecodeOptions& options);
// A new RGB888 bitmap, or null when memory runs out.
QImage newBitmap(int width, int height);
// Composites RGBA8888 (not premultiplied) pixels on white into an RGB888 row.
void rgbaOnWhite(const uint8_t* rgba, uint8_t* rgb, int pixels);

}  // namespace pelorin::imaging
