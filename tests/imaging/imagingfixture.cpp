/*
 * Builds small test pictures as RGB888 QImages and encodes pictures into GIF, PNG, TIFF or
 * Qt-supported bytes, plus helpers that read files and inspect or compare results. The GIF and PNG
 * encoders write straight into a QByteArray through write callbacks that receive the array as
 * their user pointer. The TIFF encoders write to a file in a QTemporaryDir and read it back with
 * readFile before the directory is deleted on return. jpegIsQuality100 and maxDifference examine
 * output rather than produce it.
 */
#include "imaging/imagingfixture.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>

namespace pelorin::test {

QImage flatImage(int w, int h, QRgb colour) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(QColor(colour));
    return img;
}

// The state is a linear congruential generator that advances once per channel byte, so the same
// seed always gives the same image. Each byte is a ramp of (pixel column + row) mod 200 plus the
// state's top four bits (0..15), so values stay within 0..214. For example, at x = 0, y = 0 the
// byte is just s >> 28. The loop covers only the w * 3 bytes of each row and skips any padding.
QImage noiseImage(int w, int h, uint32_t seed) {
    QImage img(w, h, QImage::Format_RGB888);
    uint32_t s = seed;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = img.scanLine(y);
        for (int x = 0; x < w * 3; ++x) {
            s = s * 1664525u + 1013904223u;
            // A smooth ramp with grain on top, like a photograph.
            row[x] =
                static_cast<uint8_t>(std::clamp<int>((x / 3 + y) % 200 + static_cast<int>(s >> 28), 0, 255));
        }
    }
    return img;
}

// Each column takes one pure channel. For example, with w = 6, a = 2 and b = 4, columns 0-1 are
// red, 2-3 green and 4-5 blue. The checks are ordered so exactly one channel is 255 per column
// when a <= b.
QImage stripes(int w, int h, int a, int b) {
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            row[x * 3] = x < a ? 255 : 0;
            row[x * 3 + 1] = x >= a && x < b ? 255 : 0;
            row[x * 3 + 2] = x >= b ? 255 : 0;
        }
    }
    return img;
}

namespace {

// giflib output callback: appends the bytes to the QByteArray passed to EGifOpen as user data and
// returns n so the library sees every byte as written.
int gifWrite(GifFileType* gif, const GifByteType* data, int n) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), n);
    return n;
}

}  // namespace

QByteArray gifFrames(int w, int h, const std::vector<QRgb>& colours) {
    QByteArray out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, gifWrite, &err);
    // A fixed four-entry palette: colour i goes to index i, and any entries beyond the given
    // colours stay zero (black).
    GifColorType palette[4] = {};
    for (size_t i = 0; i < colours.size() && i < 4; ++i)
        palette[i] = {static_cast<GifByteType>(qRed(colours[i])),
                      static_cast<GifByteType>(qGreen(colours[i])),
                      static_cast<GifByteType>(qBlue(colours[i]))};
    ColorMapObject* map = GifMakeMapObject(4, palette);
    // Asks giflib to write the GIF89 header.
    EGifSetGifVersion(gif, true);
    // Logical screen of w x h with a colour resolution of 2 bits, background index 0, and the
    // four-entry map as the global colour table.
    EGifPutScreenDesc(gif, w, h, 2, 0, map);
    std::vector<GifPixelType> line(w);
    // Frame f covers the whole screen without a local map and fills every pixel with palette index
    // f, so it shows colours[f]. The one line buffer is refilled per frame and reused for each
    // row.
    for (size_t f = 0; f < colours.size(); ++f) {
        EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
        std::fill(line.begin(), line.end(), static_cast<GifPixelType>(f));
        for (int y = 0; y < h; ++y) EGifPutLine(gif, line.data(), w);
    }
    EGifCloseFile(gif, &err);
    // The map object stays owned here and is freed only after the file is closed.
    GifFreeMapObject(map);
    return out;
}

namespace {

// libpng write callback: the io pointer set by png_set_write_fn is the output QByteArray.
void pngWrite(png_structp png, png_bytep data, png_size_t n) {
    static_cast<QByteArray*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(n));
}

// Output goes to memory, so there is nothing to flush.
void pngFlush(png_structp) {}

}  // namespace

QByteArray interlacedPng(const QImage& rgb) {
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    // Rows are passed as the image's own scanlines, so the input must be RGB888 (three bytes per
    // pixel) for this 8-bit RGB header to match. Adam7 selects interlacing.
    png_set_IHDR(png, info, rgb.width(), rgb.height(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The row pointers refer into rgb without copying. Both must stay alive until png_write_png
    // returns.
    std::vector<png_bytep> rows(rgb.height());
    for (int y = 0; y < rgb.height(); ++y) rows[y] = const_cast<png_bytep>(rgb.constScanLine(y));
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

QByteArray floatTiff(int w, int h, float value) {
    // TIFFOpen takes a path, so the file is written into a temporary directory and read back. The
    // directory is removed when the function returns, after readFile has copied the bytes.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("float.tif"));
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 32);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // One strip holds all h rows. Every row is w copies of value.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<float> row(w, value);
    for (int y = 0; y < h; ++y) TIFFWriteScanline(tif, row.data(), y, 0);
    TIFFClose(tif);
    return readFile(path);
}

QByteArray orientedTiff(const QImage& picture, int orientation, bool bigEndian) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("oriented.tif"));
    // Mode "wb" writes big-endian and "wl" little-endian, which lets tests read the orientation
    // tag in both byte orders.
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), bigEndian ? "wb" : "wl");
    // Converting to RGB888 makes each scanline three contiguous 8-bit samples per pixel, matching
    // the tags below.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, rgb.width());
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rgb.height());
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rgb.height());
    // The orientation is only a tag. The rows are stored exactly as the picture holds them.
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    for (int y = 0; y < rgb.height(); ++y)
        TIFFWriteScanline(tif, const_cast<uchar*>(rgb.constScanLine(y)), static_cast<uint32_t>(y), 0);
    TIFFClose(tif);
    return readFile(path);
}

// QImage::save writes into the array through a QBuffer. format names the Qt image writer to use.
QByteArray qtEncoded(const QImage& image, const char* format) {
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, format);
    return out;
}

bool jpegIsQuality100(const QByteArray& jpeg) {
    const auto* d = reinterpret_cast<const uint8_t*>(jpeg.constData());
    // Starts past the two-byte start marker and scans for the first quantisation-table marker 0xFF
    // 0xDB. The bound keeps i + 5 + 64 within the data, so the 64 table bytes are always readable.
    // Entries are read as single bytes. Only the first table is checked, and data with no table
    // gives false.
    for (qsizetype i = 2; i + 4 + 64 < jpeg.size(); ++i) {
        if (d[i] != 0xFF || d[i + 1] != 0xDB) continue;
        const uint8_t* table = d + i + 5;  // after length and precision/id
        return std::all_of(table, table + 64, [](uint8_t q) { return q == 1; });
    }
    return false;
}

QString testPhoto(const char* name) {
    // PELORIN_TESTDATA is joined to the literal at compile time, so it must be a string literal.
    return QStringLiteral(PELORIN_TESTDATA "/photos/") + QString::fromUtf8(name);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Both images must be RGB888 and b at least as large as a: b is indexed using a's width and
// height. Channel bytes are compared one by one, so the result ranges from 0 to 255.
int maxDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 3; ++x)
            worst = std::max(worst, std::abs(a.constScanLine(y)[x] - b.constScanLine(y)[x]));
    return worst;
}

}  // namespace pelorin::test
