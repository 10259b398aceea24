// EXIF of the newer still-picture kinds: HEIC and AVIF, WebP, JPEG XL.
#include <gtest/gtest.h>

#include <QDir>
#include <QtEndian>
#include <functional>

#include "catalog/tables.h"
#include "common/datetime.h"
#include "common/stoprequest.h"
#include "import/exif/exifreader.h"
#include "import/exiffixture.h"
#include "import/importrun.h"
#include "support/sandbox.h"
#include "support/testsupport.h"

namespace pelorin {
namespace {

using test::readAll;

QString photo(const char* name) {
    return QStringLiteral(PELORIN_TESTDATA "/photos/") + QString::fromUtf8(name);
}

// The facts of the JPEG the file was made from: with them the description must be the JPEG's.
ExifFileFacts factsOf(const char* jpeg) {
    return {QString::fromUtf8(jpeg), readAll(photo(jpeg)).size(),
            QDateTime(QDate(2010, 1, 2), QTime(3, 4, 5))};
}

TEST(ExifKinds, TheNewerKindsAreRead) {
    for (const char* e : {"HEIC", "heic", "HEIF", "AVIF", "WEBP", "webp", "JXL", "JPG", "JPEG", "TIFF"})
        EXPECT_TRUE(readsExif(QString::fromLatin1(e))) << e;
    for (const char* e : {"TIF", "PNG", "GIF", "BMP", "JPE", ""})
        EXPECT_FALSE(readsExif(QString::fromLatin1(e))) << e;
}

// Each file carries the EXIF block of the JPEG it was made from (see the photos README), so every
// value and the whole description must come out as the JPEG's: the same tags, the byte order of
// the block (Motorola for the Fujifilm), the thumbnail's place.
TEST(ExifKinds, ValuesAndDescriptionAreThoseOfTheSourceJpeg) {
    const struct {
        const char* file;
        const char* extension;
        const char* jpeg;
        const char* model;
    } cases[] = {
        {"Canon_40D_exif.webp", "WEBP", "Canon_40D.jpg", "Canon EOS 40D (Canon)"},
        {"Canon_40D_exif.webp", "JPG", "Canon_40D.jpg", "Canon EOS 40D (Canon)"},  // known by its contents
        {"Canon_40D.jxl", "JXL", "Canon_40D.jpg", "Canon EOS 40D (Canon)"},        // brotli-compressed box
        {"Canon_40D_exifbox.jxl", "JXL", "Canon_40D.jpg", "Canon EOS 40D (Canon)"},
        {"Canon_40D_exifbox.jxl", "JPG", "Canon_40D.jpg", "Canon EOS 40D (Canon)"},
        {"Canon_40D_exif.heic", "HEIC", "Canon_40D.jpg", "Canon EOS 40D (Canon)"},
        {"Canon_40D_exif.heic", "HEIF", "Canon_40D.jpg", "Canon EOS 40D (Canon)"},
        {"Canon_40D_exif.avif", "AVIF", "Canon_40D.jpg", "Canon EOS 40D (Canon)"},
        {"Fujifilm_FinePix6900ZOOM.heic", "HEIC", "Fujifilm_FinePix6900ZOOM.jpg",
         "FinePix6900ZOOM (FUJIFILM)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " as " << c.extension);
        const ExifFileFacts facts = factsOf(c.jpeg);
        const ExifInfo want = ReadExif(readAll(photo(c.jpeg)), QStringLiteral("JPG"), facts);
        ASSERT_TRUE(want.exists);
        ASSERT_EQ(want.model, QString::fromUtf8(c.model));
        const ExifInfo got = ReadExif(readAll(photo(c.file)), QString::fromLatin1(c.extension), facts);
        ASSERT_TRUE(got.exists);
        EXPECT_EQ(got.model, want.model);
        EXPECT_EQ(got.photoDate, want.photoDate);
        EXPECT_EQ(got.photoDateText, want.photoDateText);
        EXPECT_EQ(got.exposure, want.exposure);
        EXPECT_EQ(got.focalLength, want.focalLength);
        EXPECT_EQ(got.fNumber, want.fNumber);
        EXPECT_EQ(got.iso, want.iso);
        EXPECT_EQ(got.flash, want.flash);
        EXPECT_EQ(QString::fromLatin1(got.description), QString::fromLatin1(want.description));
    }
}

TEST(ExifKinds, FilesWithoutExifHaveNone) {
    for (const char* file : {"Canon_40D.webp", "Canon_40D_lossy.jxl", "alpha.jxl", "alpha.webp"}) {
        SCOPED_TRACE(file);
        const QByteArray bytes = readAll(photo(file));
        ASSERT_FALSE(bytes.isEmpty());
        const QString extension = QString::fromLatin1(file).section(QLatin1Char('.'), -1).toUpper();
        const ExifInfo info = ReadExif(bytes, extension, factsOf("Canon_40D.jpg"));
        EXPECT_FALSE(info.exists);
        EXPECT_TRUE(info.description.isEmpty());
    }
}

void put32(QByteArray& b, qsizetype at, uint32_t v) {
    qToBigEndian<quint32>(v, b.data() + at);
}

QByteArray be32(uint32_t v) {
    QByteArray b(4, '\0');
    put32(b, 0, v);
    return b;
}

QByteArray be16(uint16_t v) {
    QByteArray b(2, '\0');
    qToBigEndian<quint16>(v, b.data());
    return b;
}

QByteArray be64(uint64_t v) {
    QByteArray b(8, '\0');
    qToBigEndian<quint64>(v, b.data());
    return b;
}

QByteArray box(const char* type, const QByteArray& body) {
    return be32(static_cast<uint32_t>(8 + body.size())) + QByteArray(type, 4) + body;
}

QByteArray fullBox(const char* type, uint8_t version, const QByteArray& body) {
    return box(type, QByteArray(1, static_cast<char>(version)) + QByteArray(3, '\0') + body);
}

// One way of laying out a HEIF file's EXIF item, as the "iloc" box allows.
struct HeifLayout {
    const char* name;
    uint8_t version;  // of "iloc"; 2 also gives 32-bit item ids
    int offsetSize;   // bytes of each offset, length and the base offset
    bool inIdat;      // construction method 1: offsets count in the "idat" box
    int extents;      // the item cut into this many pieces
    bool lengthZero;  // the last extent's length 0: to the end
};

// A HEIF file whose EXIF item (id 7, or 70000 with 32-bit ids) holds `payload`, after an item of
// another type in both boxes.
QByteArray heifWith(const HeifLayout& l, const QByteArray& payload) {
    const uint32_t id = l.version == 2 ? 70000 : 7;
    auto idField = [&l](uint32_t v) { return l.version == 2 ? be32(v) : be16(static_cast<uint16_t>(v)); };
    auto sized = [&l](uint64_t v) { return l.offsetSize == 8 ? be64(v) : be32(static_cast<uint32_t>(v)); };
    const uint8_t infeVersion = l.version == 2 ? 3 : 2;
    const QByteArray iinf = fullBox(
        "iinf", 0,
        be16(2) +
            fullBox("infe", infeVersion, idField(1) + be16(0) + QByteArray("hvc1") + QByteArray(1, '\0')) +
            fullBox("infe", infeVersion, idField(id) + be16(0) + QByteArray("Exif") + QByteArray(1, '\0')));
    // The payload's place: in the idat box, or in the mdat box after the meta box.
    auto iloc = [&](uint64_t base) {
        const auto size = static_cast<char>(l.offsetSize);
        QByteArray body;
        body += static_cast<char>(size << 4 | size);                 // offset and length sizes
        body += static_cast<char>(size << 4 | (l.version ? 4 : 0));  // base offset and index sizes
        body += l.version == 2 ? be32(2) : be16(2);
        auto item = [&](uint32_t itemId, uint16_t method, uint64_t itemBase,
                        std::vector<std::pair<uint64_t, uint64_t>> parts) {
            body += idField(itemId);
            if (l.version) body += be16(method);
            body += be16(0) + sized(itemBase) + be16(static_cast<uint16_t>(parts.size()));
            for (const auto& [offset, length] : parts) {
                if (l.version) body += be32(0);  // extent index
                body += sized(offset) + sized(length);
            }
        };
        item(1, 0, 0, {{0, 4}});  // the picture's item: four bytes at the start of the file
        std::vector<std::pair<uint64_t, uint64_t>> parts;
        const auto n = static_cast<uint64_t>(payload.size());
        for (int i = 0; i < l.extents; ++i) {
            const uint64_t from = n * static_cast<uint64_t>(i) / static_cast<uint64_t>(l.extents);
            const uint64_t to = n * static_cast<uint64_t>(i + 1) / static_cast<uint64_t>(l.extents);
            parts.emplace_back(from, l.lengthZero && i == l.extents - 1 ? 0 : to - from);
        }
        item(id, l.inIdat ? 1 : 0, base, parts);
        return fullBox("iloc", l.version, body);
    };
    const QByteArray ftyp = box("ftyp", QByteArray("heic") + be32(0) + QByteArray("mif1heic"));
    const QByteArray hdlr = fullBox("hdlr", 0, be32(0) + QByteArray("pict") + QByteArray(13, '\0'));
    if (l.inIdat) return ftyp + fullBox("meta", 0, hdlr + iinf + iloc(0) + box("idat", payload));
    const qsizetype metaSize = fullBox("meta", 0, hdlr + iinf + iloc(0)).size();
    const auto base = static_cast<uint64_t>(ftyp.size() + metaSize + 8);
    return ftyp + fullBox("meta", 0, hdlr + iinf + iloc(base)) + box("mdat", payload);
}

// The layouts other writers use, made here: what heif-enc writes is only one of them.
TEST(ExifKinds, EveryHeifItemLayoutGivesTheExif) {
    const QByteArray jpeg = readAll(photo("Canon_40D.jpg"));
    const ExifInfo want = ReadExif(jpeg, QStringLiteral("JPG"), factsOf("Canon_40D.jpg"));
    ASSERT_TRUE(want.exists);
    const QByteArray tiff = test::exifTiffOf(jpeg);
    ASSERT_EQ(tiff.left(2), QByteArray("II"));
    const HeifLayout layouts[] = {
        {"version 0, in the file", 0, 4, false, 1, false},
        {"version 1, in the idat box", 1, 4, true, 1, false},
        {"version 1, three extents, the last to the end", 1, 4, false, 3, true},
        {"version 2, 8-byte offsets, two extents in the idat box", 2, 8, true, 2, false},
    };
    // The TIFF header right after the offset, or after the JPEG segment's prefix as Apple writes it.
    const QByteArray payloads[] = {be32(0) + tiff, be32(6) + QByteArray("Exif\0\0", 6) + tiff,
                                   be32(0) + QByteArray("Exif\0\0", 6) + tiff};
    for (const HeifLayout& l : layouts)
        for (const QByteArray& payload : payloads) {
            SCOPED_TRACE(testing::Message() << l.name << ", " << payload.left(10).toHex().constData());
            const ExifInfo got =
                ReadExif(heifWith(l, payload), QStringLiteral("HEIC"), factsOf("Canon_40D.jpg"));
            ASSERT_TRUE(got.exists);
            EXPECT_EQ(QString::fromLatin1(got.description), QString::fromLatin1(want.description));
        }
}

void putLittle(QByteArray& b, qsizetype at, uint32_t v) {
    qToLittleEndian<quint32>(v, b.data() + at);
}

enum class Expect { Nothing, TheCamera, Anything };

struct Damage {
    std::string name;
    QByteArray bytes;
    const char* extension;
    Expect expect;
};

// Damage made from the good files: boxes and chunks whose sizes and offsets lie, and the files cut
// short at several places. No crash, and either no EXIF or what could be read.
class DamagedKinds : public testing::Test {
protected:
    void SetUp() override {
        box = readAll(photo("Canon_40D_exifbox.jxl")).indexOf("Exif") - 4;
        brob = readAll(photo("Canon_40D.jxl")).indexOf("brob") - 4;
        const QByteArray webp = readAll(photo("Canon_40D_exif.webp"));
        chunk = webp.indexOf("EXIF");
        picture = webp.indexOf("VP8 ");
        const QByteArray heic = readAll(photo("Canon_40D_exif.heic"));
        item = heic.indexOf(QByteArray("II*\0", 4)) - 4;
        // heif-enc put the EXIF item last, and its place as the item's base offset in "iloc": then
        // one extent at offset 0 running to the end.
        location = heic.indexOf(be32(static_cast<uint32_t>(item)) + QByteArray("\0\1\0\0\0\0", 6) +
                                be32(static_cast<uint32_t>(heic.size() - item)));
        for (qsizetype at : {box, brob, chunk, picture, item, location}) ASSERT_GT(at, 8);
    }
    std::vector<Damage> damagedFiles() const;
    qsizetype box = -1, brob = -1, chunk = -1, picture = -1, item = -1, location = -1;
};

std::vector<Damage> DamagedKinds::damagedFiles() const {
    std::vector<Damage> out;
    auto add = [&out](const char* file, const char* ext, const std::string& name, Expect expect,
                      const std::function<void(QByteArray&)>& change) {
        QByteArray b = readAll(photo(file));
        change(b);
        out.push_back({std::string(file) + ": " + name, b, ext, expect});
    };
    const qsizetype box = this->box, brob = this->brob, chunk = this->chunk, picture = this->picture,
                    item = this->item, location = this->location;

    // JPEG XL with a plain "Exif" box.
    add("Canon_40D_exifbox.jxl", "JXL", "box length past the end", Expect::TheCamera,
        [box](QByteArray& b) { put32(b, box, 0x7FFFFFF0u); });
    add("Canon_40D_exifbox.jxl", "JXL", "box length shorter than its header", Expect::Nothing,
        [box](QByteArray& b) { put32(b, box, 4); });
    add("Canon_40D_exifbox.jxl", "JXL", "offset past the box", Expect::Nothing,
        [box](QByteArray& b) { put32(b, box + 8, 0xFFFFFFF0u); });
    add("Canon_40D_exifbox.jxl", "JXL", "offset into the middle of the TIFF header", Expect::Nothing,
        [box](QByteArray& b) { put32(b, box + 8, 2); });
    add("Canon_40D_exifbox.jxl", "JXL", "the box cut after its offset", Expect::Nothing,
        [box](QByteArray& b) { b.truncate(box + 12); });
    // JPEG XL with a brotli-compressed box: its stream scrambled, its length past the end.
    add("Canon_40D.jxl", "JXL", "compressed stream scrambled", Expect::Anything, [brob](QByteArray& b) {
        for (qsizetype i = brob + 12; i < brob + 400; i += 7) b[i] = static_cast<char>(b[i] ^ 0x5A);
    });
    add("Canon_40D.jxl", "JXL", "compressed box length past the end", Expect::Anything,
        [brob](QByteArray& b) { put32(b, brob, 0x7FFFFFF0u); });

    // WebP: the EXIF chunk and the picture's chunk lie about their sizes.
    add("Canon_40D_exif.webp", "WEBP", "EXIF chunk size past the end", Expect::Anything,
        [&](QByteArray& b) { putLittle(b, chunk + 4, 0xFFFFFFF0u); });
    add("Canon_40D_exif.webp", "WEBP", "EXIF chunk size of 3", Expect::Anything,
        [&](QByteArray& b) { putLittle(b, chunk + 4, 3); });
    add("Canon_40D_exif.webp", "WEBP", "picture chunk size past the end", Expect::Anything,
        [&](QByteArray& b) { putLittle(b, picture + 4, 0xFFFFFFF0u); });
    add("Canon_40D_exif.webp", "WEBP", "RIFF size of 0", Expect::Anything,
        [](QByteArray& b) { putLittle(b, 4, 0); });

    // HEIC: the EXIF item, and its base offset, extent offset and length in the "iloc" box.
    add("Canon_40D_exif.heic", "HEIC", "base offset past the end", Expect::Nothing,
        [location](QByteArray& b) { put32(b, location, 0xFFFFFF00u); });
    // Exiv2's own reader, asked when ours finds nothing, is laxer with these two.
    add("Canon_40D_exif.heic", "HEIC", "extent offset past the end", Expect::Anything,
        [location](QByteArray& b) { put32(b, location + 6, 0xFFFFFF00u); });
    add("Canon_40D_exif.heic", "HEIC", "item's offset past its end", Expect::Anything,
        [item](QByteArray& b) { put32(b, item, 0xFFFFFFF0u); });
    add("Canon_40D_exif.heic", "HEIC", "extent length past the end", Expect::TheCamera,
        [location](QByteArray& b) { put32(b, location + 10, 0x7FFFFFF0u); });
    add("Canon_40D_exif.heic", "HEIC", "extent length of 2", Expect::Nothing,
        [location](QByteArray& b) { put32(b, location + 10, 2); });
    add("Canon_40D_exif.heic", "HEIC", "iloc of an unknown version", Expect::Anything,
        [](QByteArray& b) { b[b.indexOf("iloc") + 4] = 9; });
    add("Canon_40D_exif.heic", "HEIC", "meta box length past the end", Expect::Anything,
        [](QByteArray& b) { put32(b, b.indexOf("meta") - 4, 0x7FFFFFF0u); });
    add("Canon_40D_exif.heic", "HEIC", "meta box with a 64-bit length past the end", Expect::Anything,
        [](QByteArray& b) { put32(b, b.indexOf("meta") - 4, 1); });

    // Every kind cut short.
    for (const auto& [file, ext] :
         std::vector<std::pair<const char*, const char*>>{{"Canon_40D_exif.webp", "WEBP"},
                                                          {"Canon_40D.jxl", "JXL"},
                                                          {"Canon_40D_exifbox.jxl", "JXL"},
                                                          {"Canon_40D_exif.heic", "HEIC"},
                                                          {"Canon_40D_exif.avif", "AVIF"},
                                                          {"Fujifilm_FinePix6900ZOOM.heic", "HEIC"}}) {
        const qsizetype size = readAll(photo(file)).size();
        for (qsizetype cut : {qsizetype{8}, qsizetype{12}, qsizetype{40}, qsizetype{200}, size / 3, size / 2,
                              2 * size / 3, size - 1})
            add(file, ext, "cut at " + std::to_string(cut), Expect::Anything,
                [cut](QByteArray& b) { b.truncate(cut); });
    }
    return out;
}

TEST_F(DamagedKinds, GiveACleanResult) {
    for (const Damage& d : damagedFiles()) {
        SCOPED_TRACE(d.name);
        const ExifInfo info = ReadExif(d.bytes, QString::fromLatin1(d.extension), factsOf("Canon_40D.jpg"));
        if (d.expect == Expect::Nothing) {
            EXPECT_FALSE(info.exists);
        }
        if (d.expect == Expect::TheCamera) {
            EXPECT_TRUE(info.exists);
            EXPECT_EQ(info.model, QStringLiteral("Canon EOS 40D (Canon)"));
        }
        if (info.exists) {
            EXPECT_TRUE(info.description.startsWith(" \r\n-- EXIF-Data -------------- \r\nErrStr = "));
            EXPECT_TRUE(info.description.endsWith("\r\n"));
        } else {
            EXPECT_TRUE(info.description.isEmpty());
            EXPECT_EQ(info.photoDate, 0);
        }
        EXPECT_LE(info.model.size(), 100);
    }
}

// Imported as a user imports them: the records carry the camera values, and a WebP turned by its
// EXIF has the upright size.
TEST(ExifKinds, ImportedRecordsCarryTheCameraValues) {
    test::Sandbox box;
    const QString album = box.file("album");
    QDir().mkpath(album);
    Catalog c;
    c.openAlbum(album);
    ImportJob job;
    job.folder = QStringLiteral(PELORIN_TESTDATA "/photos");
    job.masks = {QStringLiteral("*.WEBP"), QStringLiteral("*.JXL")};
    StopRequest stop;
    ImportObserver quiet;
    runImport(c, album, job, stop, quiet);
    Table& pics = c.pictureTable();
    const struct {
        const char* file;
        bool exif;
        QSize real;
    } cases[] = {
        {"Canon_40D_exif.webp", true, {100, 68}}, {"Canon_40D_orientation6.webp", true, {68, 100}},
        {"Canon_40D.jxl", true, {100, 68}},       {"Canon_40D_exifbox.jxl", true, {100, 68}},
        {"Canon_40D.webp", false, {100, 68}},
    };
    for (const auto& f : cases) {
        SCOPED_TRACE(f.file);
        ASSERT_TRUE(pics.locate(QStringLiteral("FileName"), {QString::fromUtf8(f.file)}));
        EXPECT_EQ(pics.field(u"EXIF_Exists").toBool(), f.exif);
        EXPECT_EQ(pics.field(u"EXIF_Model").toText(),
                  f.exif ? QStringLiteral("Canon EOS 40D (Canon)") : QString());
        const double date = pics.field(u"EXIF_PhotoDate").toDateTime();
        EXPECT_EQ(
            date == 0 ? QString() : fromCatalogDate(date).toString(QStringLiteral("yyyy:MM:dd hh:mm:ss")),
            f.exif ? QStringLiteral("2008:05:30 15:56:01") : QString());
        EXPECT_EQ(pics.field(u"EXIF_ISO").toInt(), f.exif ? 100 : 0);
        EXPECT_EQ(QSize(static_cast<int>(pics.field(u"RealWidth").toInt()),
                        static_cast<int>(pics.field(u"RealHeight").toInt())),
                  f.real);
    }
}

}  // namespace
}  // namespace pelorin
