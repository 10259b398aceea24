#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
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

// A small JPEG (one flat colour) carrying the given metadata, written with Exiv2.
inline QByteArray jpegWith(const Fixture& f, QSize size = {64, 48}) {
    QImage img(size, QImage::Format_RGB888);
    img.fill(qRgb(90, 140, 200));
    const QByteArray plain = encodeJpeg(img, 85);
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

}  // namespace pelorin::test
