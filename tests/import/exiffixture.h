#pragma once

#include <webp/encode.h>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <cstdlib>
#include <exiv2/exiv2.hpp>
#include <string>
#include <vector>

#include "imaging/imageops.h"

namespace pelorin::test {

// One EXIF tag for a fixture. The value is read by Exiv2 in the tag's own type ("1/125" for a
// rational), unless `ascii` asks for a text value whatever the tag's type.
struct Tag {
    std::string key;
    std::string value;
    bool ascii = false;
};

// What goes into a fixture JPEG besides its picture.
struct Fixture {
    std::vector<Tag> exif;
    std::string comment;                                    // JPEG comment segment
    std::vector<std::pair<std::string, std::string>> iptc;  // key, value
};

// A JPEG of the picture carrying the given metadata, written with Exiv2.
inline QByteArray jpegWith(const Fixture& f, const QImage& picture) {
    const QByteArray plain = encodeJpeg(picture, 85);
    if (f.exif.empty() && f.comment.empty() && f.iptc.empty()) return plain;
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(plain.data()),
                                           static_cast<long>(plain.size()));
    Exiv2::ExifData exif;
    for (const Tag& t : f.exif) {
        if (t.ascii) {
            Exiv2::AsciiValue v(t.value);
            exif.add(Exiv2::ExifKey(t.key), &v);
        } else {
            exif[t.key] = t.value;
        }
    }
    Exiv2::IptcData iptc;
    for (const auto& [key, value] : f.iptc) iptc[key] = value;
    image->setExifData(exif);
    image->setIptcData(iptc);
    image->setComment(f.comment);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf buf = io.read(static_cast<long>(io.size()));
    return QByteArray(reinterpret_cast<const char*>(buf.pData_), buf.size_);
}

// A small JPEG (one flat colour) carrying the given metadata.
inline QByteArray jpegWith(const Fixture& f, QSize size = {64, 48}) {
    QImage img(size, QImage::Format_RGB888);
    img.fill(qRgb(90, 140, 200));
    return jpegWith(f, img);
}

// A picture whose quarters are red, green, blue and yellow (top left, top right, bottom left,
// bottom right): where each one lands shows how the picture was turned.
inline QImage quarters(QSize size) {
    QImage img(size, QImage::Format_RGB888);
    const int w = size.width() / 2, h = size.height() / 2;
    img.fill(Qt::black);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y,
                         y < h ? (x < w ? qRgb(255, 0, 0) : qRgb(0, 255, 0))
                               : (x < w ? qRgb(0, 0, 255) : qRgb(255, 255, 0)));
    return img;
}

// The colours in the middle of the picture's quarters as letters, in the order top left, top
// right, bottom left, bottom right: "RGBY" for quarters() as made, '?' for any other colour.
inline QString quarterColours(const QImage& image) {
    QString out;
    const int w = image.width(), h = image.height();
    for (const QPoint at : {QPoint(w / 4, h / 4), QPoint(3 * w / 4, h / 4), QPoint(w / 4, 3 * h / 4),
                            QPoint(3 * w / 4, 3 * h / 4)}) {
        const QColor c = image.pixelColor(at);
        auto near = [&c](int r, int g, int b) {
            return std::abs(c.red() - r) < 60 && std::abs(c.green() - g) < 60 && std::abs(c.blue() - b) < 60;
        };
        out += near(255, 0, 0)     ? QLatin1Char('R')
               : near(0, 255, 0)   ? QLatin1Char('G')
               : near(0, 0, 255)   ? QLatin1Char('B')
               : near(255, 255, 0) ? QLatin1Char('Y')
                                   : QLatin1Char('?');
    }
    return out;
}

// The upright picture's quarters for each EXIF orientation of quarters(): where the stored
// corners go when the picture is turned as the value says. Values outside 1-8 leave it as stored.
struct OrientationCase {
    const char* value;  // as written into the file's EXIF
    const char* upright;
    bool swapped;  // width and height trade places
};
inline const std::vector<OrientationCase>& orientationCases() {
    static const std::vector<OrientationCase> cases = {
        {"1", "RGBY", false}, {"2", "GRYB", false}, {"3", "YBGR", false},     {"4", "BYRG", false},
        {"5", "RBGY", true},  {"6", "BRYG", true},  {"7", "YGBR", true},      {"8", "GYRB", true},
        {"0", "RGBY", false}, {"9", "RGBY", false}, {"65535", "RGBY", false},
    };
    return cases;
}

// A JPEG of quarters() whose EXIF states the orientation value.
inline QByteArray orientedJpeg(QSize size, const char* value) {
    return jpegWith(Fixture{{{"Exif.Image.Orientation", value}}, {}, {}}, quarters(size));
}

// The TIFF structure of a JPEG's EXIF segment, from its header on; empty when there is none.
inline QByteArray exifTiffOf(const QByteArray& jpeg) {
    const qsizetype at = jpeg.indexOf(QByteArray("Exif\0\0", 6));
    if (at < 4) return {};
    const int length = static_cast<uint8_t>(jpeg[at - 2]) << 8 | static_cast<uint8_t>(jpeg[at - 1]);
    return jpeg.mid(at + 6, length - 2 - 6);
}

inline void appendChunk(QByteArray& out, const char* fourCc, const QByteArray& body) {
    const auto n = static_cast<uint32_t>(body.size());
    out += QByteArray(fourCc, 4);
    for (int i = 0; i < 4; ++i) out += static_cast<char>(n >> (8 * i) & 0xFF);
    out += body;
    if (n & 1) out += '\0';
}

// A lossless WebP of the picture in the extended format, with an "EXIF" chunk holding the bytes
// given (none when empty).
inline QByteArray webpWith(const QImage& picture, const QByteArray& exif) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    uint8_t* encoded = nullptr;
    const size_t size = WebPEncodeLosslessRGB(rgb.constBits(), rgb.width(), rgb.height(),
                                              static_cast<int>(rgb.bytesPerLine()), &encoded);
    const QByteArray simple(reinterpret_cast<const char*>(encoded), static_cast<qsizetype>(size));
    WebPFree(encoded);
    if (simple.size() < 20) return {};
    QByteArray header(10, '\0');
    header[0] = exif.isEmpty() ? '\0' : '\x08';  // the flag that says EXIF follows
    for (int i = 0; i < 3; ++i) {
        header[4 + i] = static_cast<char>((rgb.width() - 1) >> (8 * i) & 0xFF);
        header[7 + i] = static_cast<char>((rgb.height() - 1) >> (8 * i) & 0xFF);
    }
    QByteArray chunks;
    appendChunk(chunks, "VP8X", header);
    chunks += simple.mid(12);  // the picture's own chunk
    if (!exif.isEmpty()) appendChunk(chunks, "EXIF", exif);
    QByteArray out("RIFF");
    const auto riffSize = static_cast<uint32_t>(chunks.size() + 4);
    for (int i = 0; i < 4; ++i) out += static_cast<char>(riffSize >> (8 * i) & 0xFF);
    return out + "WEBP" + chunks;
}

// A WebP of quarters() whose EXIF chunk states the orientation value.
inline QByteArray orientedWebp(QSize size, const char* value) {
    return webpWith(quarters(size), exifTiffOf(orientedJpeg(QSize(8, 8), value)));
}

}  // namespace pelorin::test
