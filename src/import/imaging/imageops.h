#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

namespace pelorin {

// Bitmaps are QImage::Format_RGB888 (24-bit RGB) unless said otherwise. Nothing here throws;
// failures come back as results with an error text. All functions may run on worker threads.

struct DecodeOptions {
    // Told the picture's own size once the header is read; returns the smallest size the caller
    // needs. A decoder may then decode at a reduced scale (JPEG: DCT scaling by 1/2, 1/4, 1/8)
    // as long as the result is at least that large in both directions. Empty: full size.
    std::function<QSize(QSize full)> neededSize;
    // Pictures claiming more pixels than this are refused before anything is allocated.
    int64_t maxPixels = int64_t{200} * 1000 * 1000;
};

struct DecodeResult {
    QImage image;    // RGB888; possibly reduced (see DecodeOptions::neededSize)
    QSize fullSize;  // the picture's own size, whatever scale it was decoded at
    QString error;   // set on failure; image is then null
    [[nodiscard]] bool ok() const { return error.isEmpty() && !image.isNull(); }
};

// Decode file: picks the decoder by the upper-case extension (without the dot). JPG and JPEG go
// to the general reader, which recognises the format from the contents; TIF and TIFF fall back to
// the general reader when the TIFF decoder fails; GIF gives its first image.
DecodeResult decodeFile(const QString& path, const QString& extension, const DecodeOptions& options = {});
// The same on bytes already read.
DecodeResult decodeBytes(const QByteArray& data, const QString& extension, const DecodeOptions& options = {});
// Decode JPEG: data that must be JPEG (a sample from the store, a frame inside a movie).
DecodeResult decodeJpeg(const char* data, size_t size, const DecodeOptions& options = {});

// Encode JPEG: baseline JPEG bytes, quality 1..100. Empty on failure.
QByteArray encodeJpeg(const QImage& image, int quality);

// Resample to exactly w x h (both at least 1) with a filter number: 0 plain stretch, 1 triangle,
// 4 B-spline, 7 nearest, 8 linear, 10 bilinear, 11 bicubic; other numbers act as 0.
QImage resampleTo(const QImage& image, int w, int h, int filter);
QImage stretch(const QImage& image, int w, int h);
// A new bitmap of the destination size showing the source rectangle (which may reach beyond the
// image; uncovered pixels are white).
QImage copyRect(const QImage& image, const QRect& source, const QSize& destination);
QImage to24Bits(const QImage& image);
// The desktop's 32 x 32 icon for the file's type.
QImage typeIcon(const QString& fileName);

// Sizing rules. The size functions give the output size for a picture of the given full size
// ("round" halves to even; an empty size means no result); the image functions resample an
// image that may have been decoded at a reduced scale, so that the output has exactly the size
// computed from the full size.
QSize fitLongSideSize(QSize full, int v);
QSize fitBoxSize(QSize full, int w, int h);
QSize keepAreaSize(QSize full, int w, int h);
QSize fillSquareScaledSize(QSize full, int v);  // before the crop to v x v
QImage FitLongSide(const QImage& image, QSize full, int v, int filter);
QImage FillSquare(const QImage& image, QSize full, int v, int filter);
QImage FitBox(const QImage& image, QSize full, int w, int h, int filter);
QImage KeepArea(const QImage& image, QSize full, int w, int h, int filter);

}  // namespace pelorin
