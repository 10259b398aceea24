#include <gtest/gtest.h>

#include <QTransform>
#include <QtEndian>
#include <cstdlib>

#include "imaging/imageops.h"
#include "imaging/imagingfixture.h"

namespace pelorin {
namespace {

// The average difference of one channel between two RGB888 images of the same size.
double meanDifference(const QImage& a, const QImage& b) {
    int64_t sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 3; ++x)
            sum += std::abs(a.constScanLine(y)[x] - b.constScanLine(y)[x]);
    return static_cast<double>(sum) / (int64_t{a.width()} * a.height() * 3);
}

QImage photo() {
    return decodeFile(test::testPhoto("Canon_40D.jpg"), QStringLiteral("JPG")).image;
}

DecodeResult decodeTestFile(const char* name, const char* ext) {
    return decodeFile(test::testPhoto(name), QString::fromLatin1(ext));
}

// Offsets of the four-letter type of every box of that type. The test files are small and
// compressed, so the letters turn up nowhere else.
QList<qsizetype> boxTypes(const QByteArray& bytes, const char* type) {
    QList<qsizetype> at;
    for (qsizetype i = bytes.indexOf(type); i >= 4; i = bytes.indexOf(type, i + 4)) at << i;
    return at;
}

void putBig32(QByteArray& bytes, qsizetype at, quint32 v) {
    qToBigEndian(v, bytes.data() + at);
}

// Every image spatial extent ("ispe": full box header, then width and height) made to claim w x h:
// a grid's and its tiles'.
QByteArray claiming(QByteArray bytes, quint32 w, quint32 h) {
    for (const qsizetype type : boxTypes(bytes, "ispe")) {
        putBig32(bytes, type + 8, w);
        putBig32(bytes, type + 12, h);
    }
    return bytes;
}

// heif-enc 1.15 writes no rotation. Its pixel information box ("pixi", 16 bytes, last among the
// properties, tied to the picture) becomes a rotation box ("irot") of as many quarter turns
// anticlockwise: its first byte is the angle, the rest is ignored.
QByteArray rotatedBy(QByteArray bytes, int quarters) {
    const QList<qsizetype> pixi = boxTypes(bytes, "pixi");
    if (pixi.size() != 1) return {};
    bytes.replace(pixi[0], 4, "irot");
    bytes[pixi[0] + 4] = static_cast<char>(quarters);
    return bytes;
}

// The files of tests/data/photos made from Canon_40D.jpg (see the README there) come out as that
// photograph in 8 bits, whatever depth they were coded in, and a file named JPG is recognised by
// its contents.
TEST(DecodeHeif, ReadsTheFilesMadeFromThePhotograph) {
    const QImage original = photo();
    ASSERT_EQ(original.size(), QSize(100, 68));
    struct Case {
        const char* file;
        const char* ext;
        double within;  // mean difference per channel
    };
    const Case cases[] = {
        {"Canon_40D.heic", "HEIC", 6},       {"Canon_40D.heic", "HEIF", 6},
        {"Canon_40D.heic", "JPG", 6},        {"Canon_40D.avif", "AVIF", 6},
        {"Canon_40D.avif", "JPG", 6},        {"Canon_40D_10bit.avif", "AVIF", 6},
        {"Canon_40D_12bit.avif", "AVIF", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " as " + c.ext);
        const DecodeResult r = decodeTestFile(c.file, c.ext);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_TRUE(r.warning.isEmpty()) << r.warning.toStdString();
        EXPECT_EQ(r.image.format(), QImage::Format_RGB888);
        ASSERT_EQ(r.image.size(), QSize(100, 68));
        EXPECT_EQ(r.fullSize, QSize(100, 68));
        EXPECT_LT(meanDifference(r.image, original), c.within);
    }
}

// avifenc split a 256 x 128 part of a photograph into two tiles of 128 x 128: it comes out whole,
// each half in its place.
TEST(DecodeHeif, GridComesOutAsOnePicture) {
    const QImage source = decodeTestFile("Canon_PowerShot_S40.jpg", "JPG").image.copy(100, 100, 256, 128);
    const DecodeResult r = decodeTestFile("Canon_PowerShot_S40_grid.avif", "AVIF");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.image.size(), QSize(256, 128));
    EXPECT_EQ(r.fullSize, QSize(256, 128));
    for (const int left : {0, 128}) {
        SCOPED_TRACE(left);
        EXPECT_LT(meanDifference(r.image.copy(left, 0, 128, 128), source.copy(left, 0, 128, 128)), 8);
        // The halves differ from each other, so a tile put twice or swapped shows.
        EXPECT_GT(meanDifference(r.image.copy(left, 0, 128, 128), source.copy(128 - left, 0, 128, 128)), 20);
    }
}

// The file's own rotation turns the picture, once: the full size is the upright one. The HEIC
// also carries EXIF orientation 6 (heif-enc copies the JPEG's EXIF), which must not turn it again.
TEST(DecodeHeif, RotationOfTheFileIsApplied) {
    const QImage heic = decodeTestFile("Canon_40D.heic", "HEIC").image;
    const QImage avif = decodeTestFile("Canon_40D.avif", "AVIF").image;
    ASSERT_FALSE(heic.isNull() || avif.isNull());
    const QByteArray sideways = test::readFile(test::testPhoto("Canon_40D_orientation6.heic"));
    EXPECT_EQ(exifOrientation(sideways), Orientation::Normal);
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* ext;
        QImage expected;
    };
    const Case cases[] = {
        {"HEIC, irot 3 (a quarter clockwise)", rotatedBy(sideways, 3), "HEIC",
         heic.transformed(QTransform().rotate(90))},
        {"HEIC, irot 1 (a quarter anticlockwise)", rotatedBy(sideways, 1), "HEIC",
         heic.transformed(QTransform().rotate(-90))},
        {"HEIC, irot 2", rotatedBy(sideways, 2), "HEIC", heic.transformed(QTransform().rotate(180))},
        {"AVIF written by avifenc --irot 1", test::readFile(test::testPhoto("Canon_40D_irot1.avif")), "AVIF",
         avif.transformed(QTransform().rotate(-90))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        const DecodeResult r = decodeBytes(c.bytes, QString::fromLatin1(c.ext));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        const QImage expected = c.expected.convertToFormat(QImage::Format_RGB888);
        EXPECT_EQ(r.fullSize, expected.size());
        ASSERT_EQ(r.image.size(), expected.size());
        EXPECT_LT(meanDifference(r.image, expected), 1.5);
    }
}

// 8 x 6, coded without loss: the left half opaque red above black at alpha 128; the right half
// transparent.
TEST(DecodeHeif, TransparencyIsCompositedOnWhite) {
    const DecodeResult r = decodeTestFile("alpha.avif", "AVIF");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.image.size(), QSize(8, 6));
    EXPECT_EQ(r.image.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(r.image.pixel(6, 1), qRgb(255, 255, 255));
    EXPECT_EQ(r.image.pixel(6, 5), qRgb(255, 255, 255));
    const QRgb half = r.image.pixel(1, 4);
    EXPECT_NEAR(qRed(half), 127, 1);
    EXPECT_NEAR(qGreen(half), 127, 1);
    EXPECT_NEAR(qBlue(half), 127, 1);
}

// Only pictures go to libheif: an ISO media file with video brands is of no known picture kind.
TEST(DecodeHeif, ContentsAreRecognisedByTheirBrands) {
    const QByteArray heic = test::readFile(test::testPhoto("Canon_40D.heic"));
    ASSERT_EQ(heic.mid(4, 12), QByteArray("ftypheic\0\0\0\0", 12));
    struct Case {
        const char* major;
        const char* compatible;
        bool picture;
    };
    // Three compatible brands each, so that the box keeps its length and the offsets after it hold.
    const Case cases[] = {
        {"heic", "mif1heicmiaf", true},  {"mif1", "miafMiHEmif1", true},  {"avif", "avifmif1miaf", true},
        {"isom", "isomiso2mif1", true},  // names mif1 among its brands
        {"isom", "isomiso2mp41", false}, {"qt  ", "qt  qt  qt  ", false}, {"mp42", "mp42isommp41", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.major) + " / " + c.compatible);
        const QByteArray compatible(c.compatible);
        QByteArray ftyp = QByteArray(4, '\0') + "ftyp" + c.major + QByteArray(4, '\0') + compatible;
        putBig32(ftyp, 0, static_cast<quint32>(ftyp.size()));
        const QByteArray rest = heic.mid(qFromBigEndian<quint32>(heic.constData()));
        ASSERT_EQ(ftyp.size() + rest.size(), heic.size());
        const DecodeResult r = decodeBytes(ftyp + rest, QStringLiteral("JPG"));
        if (c.picture)
            EXPECT_TRUE(r.ok()) << r.error.toStdString();
        else
            EXPECT_EQ(r.error, QStringLiteral("unknown picture format"));
    }
}

// --- damaged and hostile input ---

TEST(DecodeHeif, ClaimedSizeTooLargeIsRefusedBeforeDecoding) {
    const QByteArray heic = test::readFile(test::testPhoto("Canon_40D.heic"));
    const QByteArray grid = test::readFile(test::testPhoto("Canon_PowerShot_S40_grid.avif"));
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* ext;
        const char* errorHas;
    };
    const Case cases[] = {
        // libheif refuses sides over 32768 while it reads the headers.
        {"HEIC claiming 100000 x 100000", claiming(heic, 100000, 100000), "HEIC", "HEIF: picture too large"},
        {"AVIF grid claiming 100000 x 100000", claiming(grid, 100000, 100000), "AVIF",
         "HEIF: picture too large"},
        {"HEIC named JPG claiming 100000 x 100000", claiming(heic, 100000, 100000), "JPG", "too large"},
        // Under that side, our own limit on the area.
        {"HEIC claiming 20000 x 20000", claiming(heic, 20000, 20000), "HEIC",
         "picture too large (20000 x 20000)"},
        {"AVIF grid claiming 30000 x 30000", claiming(grid, 30000, 30000), "AVIF",
         "picture too large (30000 x 30000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.bytes.size(), c.ext[0] == 'A' ? grid.size() : heic.size());
        const DecodeResult r = decodeBytes(c.bytes, QString::fromLatin1(c.ext));
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.image.isNull());
        EXPECT_TRUE(r.error.contains(QLatin1String(c.errorHas))) << r.error.toStdString();
    }
    EXPECT_EQ(decodeBytes(claiming(heic, 20000, 20000), QStringLiteral("HEIC")).fullSize,
              QSize(20000, 20000));

    // The limit is the caller's: the real files are refused under a small one.
    DecodeOptions small;
    small.maxPixels = 100 * 68 - 1;
    for (const char* file : {"Canon_40D.heic", "Canon_40D.avif", "Canon_40D_10bit.avif"}) {
        const DecodeResult r = decodeFile(test::testPhoto(file), QStringLiteral("HEIC"), small);
        EXPECT_TRUE(r.error.contains(QLatin1String("too large"))) << file << ": " << r.error.toStdString();
        EXPECT_EQ(r.fullSize, QSize(100, 68)) << file;
    }
}

TEST(DecodeHeif, TruncatedAndDamagedFilesGiveAnError) {
    for (const char* file : {"Canon_40D.heic", "Canon_40D.avif", "Canon_40D_10bit.avif",
                             "Canon_PowerShot_S40_grid.avif", "alpha.avif"}) {
        const QByteArray whole = test::readFile(test::testPhoto(file));
        ASSERT_GT(whole.size(), 400) << file;
        const std::pair<const char*, QByteArray> damaged[] = {
            {"cut at 4", whole.left(4)},
            {"cut at 20", whole.left(20)},
            {"cut at 100", whole.left(100)},
            {"cut in half", whole.left(whole.size() / 2)},
            {"last bytes missing", whole.left(whole.size() - 8)},
            {"last byte missing", whole.left(whole.size() - 1)},
        };
        for (const auto& [how, bytes] : damaged) {
            SCOPED_TRACE(std::string(file) + " " + how);
            const DecodeResult r = decodeBytes(bytes, QStringLiteral("HEIC"));
            EXPECT_FALSE(r.ok());
            EXPECT_TRUE(r.image.isNull());
            EXPECT_TRUE(r.error.startsWith(QLatin1String("HEIF: "))) << r.error.toStdString();
        }
    }
}

}  // namespace
}  // namespace pelorin
