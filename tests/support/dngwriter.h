#pragma once

// Small DNG files for the RAW loader's tests and benchmark: Debian ships no RAW writer. IFD0 holds
// an uncompressed 16-bit RGGB mosaic with the camera's tags and an EXIF directory; a SubIFD holds
// the JPEG preview, as cameras write it.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QtEndian>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace pelorin::test {

struct DngContents {
    QImage mosaicFrom;    // the scene the sensor saw; the mosaic has its size
    QByteArray preview;   // JPEG bytes, stored as they are (damaged ones too); empty: none
    QSize previewSize;    // what the preview's directory claims
    int orientation = 1;  // 0: no Orientation tag
    QByteArray make = "Pelorin";
    QByteArray model = "Test Camera";
    QByteArray dateTimeOriginal = "2021:06:15 10:20:30";
    int iso = 200;
};

namespace dng {

enum Type : uint16_t { Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5, SRational = 10 };

struct Entry {
    uint16_t tag;
    Type type;
    uint32_t count;
    QByteArray data;  // the values, little-endian
};

inline QByteArray le16(uint16_t v) {
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
inline QByteArray le32(uint32_t v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
inline Entry shorts(uint16_t tag, std::initializer_list<uint16_t> values) {
    QByteArray d;
    for (uint16_t v : values) d += le16(v);
    return {tag, Short, static_cast<uint32_t>(values.size()), d};
}
inline Entry longs(uint16_t tag, std::initializer_list<uint32_t> values) {
    QByteArray d;
    for (uint32_t v : values) d += le32(v);
    return {tag, Long, static_cast<uint32_t>(values.size()), d};
}
inline Entry bytes(uint16_t tag, std::initializer_list<uint8_t> values) {
    QByteArray d;
    for (uint8_t v : values) d += static_cast<char>(v);
    return {tag, Byte, static_cast<uint32_t>(values.size()), d};
}
inline Entry ascii(uint16_t tag, const QByteArray& text) {
    return {tag, Ascii, static_cast<uint32_t>(text.size() + 1), text + '\0'};
}
inline Entry rationals(uint16_t tag, Type type, std::initializer_list<std::pair<int32_t, int32_t>> values) {
    QByteArray d;
    for (auto [n, m] : values) d += le32(static_cast<uint32_t>(n)) + le32(static_cast<uint32_t>(m));
    return {tag, type, static_cast<uint32_t>(values.size()), d};
}

// Appends one directory at the end of `file` (word aligned) with its outside values after it;
// returns its offset. Entries whose value is an offset to be filled later are found by tag through
// `patch`.
inline uint32_t appendIfd(QByteArray& file, std::vector<Entry> entries) {
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    if (file.size() % 2) file += '\0';
    const auto at = static_cast<uint32_t>(file.size());
    const auto n = static_cast<uint32_t>(entries.size());
    uint32_t outside = at + 2 + n * 12 + 4;
    QByteArray dir = le16(static_cast<uint16_t>(n));
    QByteArray values;
    for (const Entry& e : entries) {
        dir += le16(e.tag) + le16(e.type) + le32(e.count);
        if (e.data.size() <= 4) {
            dir += e.data + QByteArray(4 - e.data.size(), '\0');
        } else {
            dir += le32(outside + static_cast<uint32_t>(values.size()));
            values += e.data;
            if (values.size() % 2) values += '\0';
        }
    }
    dir += le32(0);
    file += dir + values;
    return at;
}

// Overwrites the value of the first entry with `tag` in the directory at `ifd`.
inline void patchLong(QByteArray& file, uint32_t ifd, uint16_t tag, uint32_t value) {
    const uint16_t n = qFromLittleEndian<uint16_t>(file.constData() + ifd);
    for (uint16_t i = 0; i < n; ++i) {
        char* e = file.data() + ifd + 2 + i * 12;
        if (qFromLittleEndian<uint16_t>(e) == tag) {
            qToLittleEndian(value, e + 8);
            return;
        }
    }
}

}  // namespace dng

// The 12-bit RGGB mosaic of the scene.
inline QByteArray dngMosaic(const QImage& scene) {
    const QImage rgb = scene.convertToFormat(QImage::Format_RGB888);
    QByteArray out(qsizetype{rgb.width()} * rgb.height() * 2, '\0');
    char* p = out.data();
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            const int channel = (y % 2 == 0) ? (x % 2 == 0 ? 0 : 1) : (x % 2 == 0 ? 1 : 2);
            qToLittleEndian(static_cast<uint16_t>(row[x * 3 + channel] * 16), p);
            p += 2;
        }
    }
    return out;
}

inline QByteArray makeDng(const DngContents& c) {
    using namespace dng;
    const QSize size = c.mosaicFrom.size();
    QByteArray file("II*\0\0\0\0\0", 8);

    std::vector<Entry> exif = {ascii(36867, c.dateTimeOriginal),       rationals(33434, Rational, {{1, 125}}),
                               rationals(33437, Rational, {{56, 10}}), shorts(34855, {uint16_t(c.iso)}),
                               rationals(37386, Rational, {{50, 1}}),  shorts(37385, {0})};
    const uint32_t exifIfd = appendIfd(file, exif);

    uint32_t previewIfd = 0;
    if (!c.preview.isEmpty()) {
        previewIfd = appendIfd(file, {longs(254, {1}), longs(256, {uint32_t(c.previewSize.width())}),
                                      longs(257, {uint32_t(c.previewSize.height())}), shorts(258, {8, 8, 8}),
                                      shorts(259, {7}), shorts(262, {6}), longs(273, {0}), shorts(277, {3}),
                                      longs(278, {uint32_t(c.previewSize.height())}),
                                      longs(279, {uint32_t(c.preview.size())}), shorts(284, {1})});
        if (file.size() % 2) file += '\0';
        patchLong(file, previewIfd, 273, static_cast<uint32_t>(file.size()));
        file += c.preview;
    }

    const QByteArray mosaic = dngMosaic(c.mosaicFrom);
    std::vector<Entry> main = {
        longs(254, {0}),
        longs(256, {uint32_t(size.width())}),
        longs(257, {uint32_t(size.height())}),
        shorts(258, {16}),
        shorts(259, {1}),
        shorts(262, {32803}),
        ascii(271, c.make),
        ascii(272, c.model),
        longs(273, {0}),
        shorts(277, {1}),
        longs(278, {uint32_t(size.height())}),
        longs(279, {uint32_t(mosaic.size())}),
        shorts(284, {1}),
        ascii(306, c.dateTimeOriginal),
        shorts(33421, {2, 2}),
        bytes(33422, {0, 1, 1, 2}),
        longs(34665, {exifIfd}),
        bytes(50706, {1, 4, 0, 0}),
        bytes(50707, {1, 1, 0, 0}),
        ascii(50708, c.make + ' ' + c.model),
        longs(50714, {0}),
        longs(50717, {4095}),
        rationals(50721, SRational, {{1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}}),
        rationals(50728, Rational, {{1, 1}, {1, 1}, {1, 1}}),
        shorts(50778, {21}),
    };
    if (c.orientation != 0) main.push_back(shorts(274, {uint16_t(c.orientation)}));
    if (previewIfd != 0) main.push_back(longs(330, {previewIfd}));
    const uint32_t ifd0 = appendIfd(file, main);
    if (file.size() % 2) file += '\0';
    patchLong(file, ifd0, 273, static_cast<uint32_t>(file.size()));
    file += mosaic;
    qToLittleEndian(ifd0, file.data() + 4);
    return file;
}

}  // namespace pelorin::test
