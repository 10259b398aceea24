#pragma once

// Pictures made by the imaging tests.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>

namespace pelorin::test {

// RGB888 filled with one colour.
QImage flatImage(int w, int h, QRgb colour);
// RGB888 with pseudo-random pixels (fixed seed): compresses like a photograph's grain.
QImage noiseImage(int w, int h, uint32_t seed = 1);
// Vertical stripes: columns below `a` red, below `b` green, the rest blue.
QImage stripes(int w, int h, int a, int b);
// A GIF: one frame per colour, each covering the whole w x h screen.
QByteArray gifFrames(int w, int h, const std::vector<QRgb>& colours);
// An interlaced 8-bit RGB PNG, written with libpng.
QByteArray interlacedPng(const QImage& rgb);
// A one-channel 32-bit float TIFF (libtiff's RGBA reader refuses float samples).
QByteArray floatTiff(int w, int h, float value);
// An RGB TIFF of the picture with the orientation tag set, in either byte order.
QByteArray orientedTiff(const QImage& picture, int orientation, bool bigEndian);
// An encoded PNG / BMP / PPM made by Qt.
QByteArray qtEncoded(const QImage& image, const char* format);
// Whether the JPEG's first quantisation table is all ones (quality 100).
bool jpegIsQuality100(const QByteArray& jpeg);
// A file of the test photographs (tests/data/photos).
QString testPhoto(const char* name);
QByteArray readFile(const QString& path);
// The largest difference of one channel between two RGB888 images of the same size.
int maxDifference(const QImage& a, const QImage& b);

}  // namespace pelorin::test
