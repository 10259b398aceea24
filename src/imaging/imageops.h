#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

namespace pelorin {

// Bitmaps are QImage::Format_RGB888 (24-bit RGB) unless said otherwise. Nothing here throws;
// failures come back as results with an error text. All functions may run on worker threads
// (typeIcon says what it does off the GUI thread).

struct DecodeOptions {
    // Told the picture's own size once the header is read; returns the smallest size the caller
    // needs. A decoder may then decode at a reduced scale (JPEG: DCT scaling by 1/2, 1/4, 1/8)
    // as long as the result is at least that large in both directions. Empty: full size.
    std::function<QSize(QSize full)> neededSize;
    // Pictures claiming more pixels than this are refused before anything is allocated.
    int64_t maxPixels = int64_t{200} * 1000 * 1000;
    // For the screen: a JPEG (other than CMYK) comes out as RGB32, which paints without a
    // conversion. Everything else stays RGB888.
    bool forDisplay = false;
    // JPEG: reduce by any eighth (5/8, 3/4, ...) instead of halvings only, so that a picture bound
    // for a size between two halvings is decoded close to it and little is left to resample.
    bool eighths = false;
};

struct DecodeResult {
    QImage image;    // RGB888 (or RGB32, see forDisplay); possibly reduced (see neededSize)
    QSize fullSize;  // the picture's own size, whatever scale it was decoded at
    QString error;   // set on failure; image is then null
    // Set when the decoder recovered from damaged data (a JPEG or GIF cut short gives the part
    // that arrived, the rest gray or white); the result still counts as a picture.
    QString warning;
    [[nodiscard]] bool ok() const { return error.isEmpty() && !image.isNull(); }
};

// Decode file: picks the decoder by the upper-case extension (without the dot). JPG and JPEG go
// to the general reader, which recognises the format from the contents; TIF and TIFF fall back to
// the general reader when the TIFF decoder fails; GIF gives its first image. Extensions without a
// decoder (WMF, EMF, EPS without a TIFF preview, PSP, CEL, unknown ones) give an error.
// Files over 1 GiB are refused without being read.
DecodeResult decodeFile(const QString& path, const QString& extension, const DecodeOptions& options = {});
// The same on bytes already read.
DecodeResult decodeBytes(const QByteArray& data, const QString& extension, const DecodeOptions& options = {});
// Decode JPEG: data that must be JPEG (a sample from the store, a frame inside a movie).
DecodeResult decodeJpeg(const char* data, size_t size, const DecodeOptions& options = {});
// Whether the bytes hold a whole JPEG, without decoding its pixels: the markers up to the first
// scan are read as the decoder reads them, and the data ends with the end-of-image marker (zero
// padding after it is allowed). Empty when they do; the reason otherwise. For copying stored
// samples as they are, where a full decode would cost many times the copy.
QString checkJpeg(const char* data, size_t size);
// True for the picture extensions that decodeFile routes to a decoder of its own (the picture
// extension set; RAW and movie extensions are not among them).
bool isPictureExtension(const QString& extension);

// Encode JPEG: baseline JPEG bytes, quality 1..100 (clamped), 4:2:0. Empty on failure (null
// image, a side over 65500).
QByteArray encodeJpeg(const QImage& image, int quality);

// Resample to exactly w x h (both at least 1) with a filter number: 0 plain stretch, 1 triangle,
// 4 B-spline, 7 nearest, 8 linear, 10 bilinear, 11 bicubic; other numbers act as 0. A picture
// already of that size is returned unchanged (as RGB888). Null for a null image, a side below 1
// or more than 2^28 pixels out.
// Kernels: 0 takes source pixel floor(x * W0 / w) (pixels dropped or repeated); 7 takes the
// pixel under the output pixel's centre; 1, 8 and 10 are the tent (linear interpolation when
// enlarging, a tent as wide as the output pixel's footprint when shrinking); 4 the cubic B-spline
// and 11 Catmull-Rom (a = -0.5), both widened by the shrink factor.
QImage resampleTo(const QImage& image, int w, int h, int filter);
// The window `part` of the picture as resampled to w x h, without making the whole of it:
// pixels of the window outside 0,0..w,h are white. The window's pixels equal those of
// copyRect(resampleTo(image, w, h, filter), part, part.size()).
QImage resampleWindow(const QImage& image, int w, int h, const QRect& part, int filter);
QImage stretch(const QImage& image, int w, int h);
// A new bitmap of the destination size showing the source rectangle (which may reach beyond the
// image; uncovered pixels are white). A source rectangle of another size than the destination
// is stretched without filtering.
QImage copyRect(const QImage& image, const QRect& source, const QSize& destination);
// Any image format to RGB888 of the same size; alpha is composited on white.
QImage to24Bits(const QImage& image);
// The desktop's 32 x 32 icon for the file's type (by its name; the file need not exist), on
// white, never null. The icon theme is asked only on the GUI thread of a QGuiApplication (QIcon
// is not thread-safe); elsewhere the icon found earlier on the GUI thread for the same type is
// used, else a painted generic one. Call it on the GUI thread to get the theme's icon.
QImage typeIcon(const QString& fileName);

// EXIF orientation (tag 0x0112): how the stored rows and columns must be turned to stand the
// picture upright.
// Mirror swaps left and right, Flip top and bottom; Transpose mirrors about the diagonal from top
// left to bottom right, Transverse about the other one; the rotations are clockwise.
enum class Orientation {
    Normal = 1,
    Mirror = 2,
    Rotate180 = 3,
    Flip = 4,
    Transpose = 5,
    Rotate90 = 6,
    Transverse = 7,
    Rotate270 = 8,
};
// The orientation a JPEG (its EXIF segment), WebP (its EXIF chunk) or TIFF file states in its
// first directory, from the file's bytes. Normal when there is none, when the data is damaged, and
// for values outside 1-8. Other kinds are Normal: their decoders turn the picture themselves.
Orientation exifOrientation(const QByteArray& bytes);
// Whether the upright picture has its width and height swapped (Transpose to Rotate270).
bool swapsSides(Orientation orientation);
// The size of the upright picture of a stored size; the same swap turns it back.
QSize uprightSize(QSize stored, Orientation orientation);
// The stored picture turned upright, in its own format. Null for a null image.
QImage orientUpright(const QImage& image, Orientation orientation);

// The EXIF data of a JPEG XL file from its "Exif" box (unpacked when it is brotli-compressed),
// starting at the TIFF header. Empty for a bare codestream, a file without EXIF, or a box whose
// offset points outside it; a box cut short gives the bytes it holds.
QByteArray jpegXlExif(QByteArrayView bytes);

// Sizing rules. The size functions give the output size for a picture of the given full size
// ("round" halves to even; an empty size means no result); the image functions resample an
// image that may have been decoded at a reduced scale, so that the output has exactly the size
// computed from the full size. They give a null image when there is no result.
QSize fitLongSideSize(QSize full, int v);
QSize fitBoxSize(QSize full, int w, int h);
QSize keepAreaSize(QSize full, int w, int h);
QSize fillSquareScaledSize(QSize full, int v);  // before the crop to v x v
// The v x v rectangle of the scaled picture that FillSquare keeps (may reach beyond it).
QRect fillSquareCrop(QSize scaled, int v);
QImage FitLongSide(const QImage& image, QSize full, int v, int filter);
QImage FillSquare(const QImage& image, QSize full, int v, int filter);
QImage FitBox(const QImage& image, QSize full, int w, int h, int filter);
QImage KeepArea(const QImage& image, QSize full, int w, int h, int filter);

}  // namespace pelorin
