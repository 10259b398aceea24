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

QImage grayPhoto() {
    return photo().convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB888);
}

// The files of tests/data/photos made from Canon_40D.jpg (see the README there) come out as
// that photograph, and a file named JPG is recognised by its contents.
TEST(DecodeWebpJxl, ReadsTheFilesMadeFromThePhotograph) {
    const QImage original = photo(), gray = grayPhoto();
    ASSERT_EQ(original.size(), QSize(100, 68));
    struct Case {
        const char* file;
        const char* ext;
        const QImage& like;
        double within;  // mean difference per channel
    };
    const Case cases[] = {
        {"Canon_40D.webp", "WEBP", original, 8}, {"Canon_40D.webp", "JPG", original, 8},
        {"Canon_40D.jxl", "JXL", original, 2.5},  // the JPEG recompressed without loss
        {"Canon_40D.jxl", "JPG", original, 2.5}, {"Canon_40D_lossy.jxl", "JXL", original, 6},
        {"Canon_40D_gray.jxl", "JXL", gray, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " as " + c.ext);
        const DecodeResult r = decodeFile(test::testPhoto(c.file), QString::fromLatin1(c.ext));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_TRUE(r.warning.isEmpty());
        EXPECT_EQ(r.image.format(), QImage::Format_RGB888);
        ASSERT_EQ(r.image.size(), QSize(100, 68));
        EXPECT_EQ(r.fullSize, QSize(100, 68));
        EXPECT_LT(meanDifference(r.image, c.like), c.within);
    }
    // A gray file gives gray pixels.
    const QImage g = decodeFile(test::testPhoto("Canon_40D_gray.jxl"), QStringLiteral("JXL")).image;
    for (const QPoint at : {QPoint(10, 10), QPoint(50, 30), QPoint(99, 67)}) {
        const QRgb p = g.pixel(at);
        EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) << at.x() << "," << at.y();
    }
}

// Two frames: the photograph, then solid blue. Only the first is wanted.
TEST(DecodeWebpJxl, AnimatedWebpGivesItsFirstFrame) {
    const DecodeResult r = decodeFile(test::testPhoto("Canon_40D_animated.webp"), QStringLiteral("WEBP"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.image.size(), QSize(100, 68));
    EXPECT_EQ(r.fullSize, QSize(100, 68));
    EXPECT_LT(meanDifference(r.image, photo()), 8);
    EXPECT_GT(meanDifference(r.image, test::flatImage(100, 68, qRgb(0, 0, 255))), 60);
}

// 8 x 6: the left half opaque red above half-transparent black; the right half transparent.
TEST(DecodeWebpJxl, TransparencyIsCompositedOnWhite) {
    for (const char* file : {"alpha.webp", "alpha.jxl"}) {
        SCOPED_TRACE(file);
        const QString name = QString::fromLatin1(file);
        const DecodeResult r =
            decodeFile(test::testPhoto(file), name.section(QLatin1Char('.'), -1).toUpper());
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
}

// The JPEG XL of a photo with EXIF orientation 6 carries the orientation in its own header:
// it comes out turned a quarter clockwise, and its full size is the upright one.
TEST(DecodeWebpJxl, JxlComesOutUpright) {
    const DecodeResult plain = decodeFile(test::testPhoto("Canon_40D.jxl"), QStringLiteral("JXL"));
    const DecodeResult turned =
        decodeFile(test::testPhoto("Canon_40D_orientation6.jxl"), QStringLiteral("JXL"));
    ASSERT_TRUE(plain.ok() && turned.ok()) << turned.error.toStdString();
    EXPECT_EQ(turned.fullSize, QSize(68, 100));
    ASSERT_EQ(turned.image.size(), QSize(68, 100));
    const QImage expected = plain.image.transformed(QTransform().rotate(90));
    EXPECT_LE(test::maxDifference(turned.image, expected.convertToFormat(QImage::Format_RGB888)), 2);
}

TEST(DecodeWebpJxl, WebpDecodesNoLargerThanNeeded) {
    const QByteArray webp = test::readFile(test::testPhoto("Canon_40D.webp"));
    struct Case {
        QSize need;
        QSize decoded;
    };
    const Case cases[] = {
        {{50, 34}, {50, 34}},   {{50, 1}, {50, 34}},  // the shape is kept
        {{1, 40}, {59, 40}},                          // 100 * 40 / 68, rounded up
        {{100, 10}, {100, 68}}, {{400, 300}, {100, 68}}, {{}, {100, 68}},
    };
    for (const Case& c : cases) {
        DecodeOptions o;
        if (c.need.isValid()) o.neededSize = [need = c.need](QSize) { return need; };
        const DecodeResult r = decodeBytes(webp, QStringLiteral("WEBP"), o);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.image.size(), c.decoded) << c.need.width() << "x" << c.need.height();
        EXPECT_EQ(r.fullSize, QSize(100, 68));
    }
}

// --- damaged and hostile input ---

QByteArray le32(quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

QByteArray le24(quint32 v) {
    return le32(v).left(3);
}

// An extended WebP header claiming a canvas of w x h, then an empty animation chunk.
QByteArray webpClaiming(quint32 w, quint32 h, bool animated) {
    QByteArray body = "WEBPVP8X" + le32(10);
    body += QByteArray(1, animated ? '\x02' : '\0') + QByteArray(3, '\0') + le24(w - 1) + le24(h - 1);
    body += "ANIM" + le32(6) + QByteArray(6, '\0');
    return "RIFF" + le32(static_cast<quint32>(body.size())) + body;
}

// Writes bits lowest first, as the JPEG XL codestream packs them.
class BitWriter {
public:
    void put(quint32 value, int bits) {
        for (int i = 0; i < bits; ++i, ++mBit) {
            if (mBit % 8 == 0) mBytes.append('\0');
            if (value >> i & 1u)
                mBytes[mBytes.size() - 1] = static_cast<char>(mBytes.back() | 1 << (mBit % 8));
        }
    }
    QByteArray bytes() const { return mBytes; }

private:
    QByteArray mBytes;
    int mBit = 0;
};

// A bare JPEG XL codestream whose size header claims w x h (each at most 2^18), default
// metadata, and some zero bytes where the frame would be.
QByteArray jxlClaiming(quint32 w, quint32 h) {
    BitWriter bits;
    bits.put(0, 1);  // not a small size
    bits.put(2, 2);  // height in 18 bits
    bits.put(h - 1, 18);
    bits.put(0, 3);  // no ratio: the width follows
    bits.put(2, 2);
    bits.put(w - 1, 18);
    bits.put(1, 1);  // all metadata default
    return QByteArray("\xFF\x0A", 2) + bits.bytes() + QByteArray(64, '\0');
}

TEST(DecodeWebpJxl, ClaimedSizeTooLargeIsRefusedBeforeDecoding) {
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* ext;
        const char* errorHas;
    };
    const Case cases[] = {
        // libwebp itself refuses canvases of 2^32 pixels and more.
        {"WebP animation claiming 100000 x 100000", webpClaiming(100000, 100000, true), "WEBP", "WebP:"},
        {"WebP animation claiming 60000 x 60000", webpClaiming(60000, 60000, true), "WEBP", "too large"},
        {"WebP picture claiming 100000 x 100000", webpClaiming(100000, 100000, false), "WEBP", "WebP:"},
        {"JPEG XL claiming 100000 x 100000", jxlClaiming(100000, 100000), "JXL",
         "too large (100000 x 100000)"},
        {"JPEG XL named JPG claiming 100000 x 100000", jxlClaiming(100000, 100000), "JPG", "too large"},
    };
    for (const Case& c : cases) {
        const DecodeResult r = decodeBytes(c.bytes, QString::fromLatin1(c.ext));
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_TRUE(r.image.isNull()) << c.name;
        EXPECT_TRUE(r.error.contains(QLatin1String(c.errorHas))) << c.name << ": " << r.error.toStdString();
    }
    EXPECT_EQ(decodeBytes(jxlClaiming(100000, 100000), QStringLiteral("JXL")).fullSize,
              QSize(100000, 100000));

    // The limit is the caller's: the real files are refused under a small one.
    DecodeOptions small;
    small.maxPixels = 100 * 68 - 1;
    for (const char* file : {"Canon_40D.webp", "Canon_40D_animated.webp", "Canon_40D.jxl"}) {
        const QString ext = QString::fromLatin1(file).section(QLatin1Char('.'), -1).toUpper();
        const DecodeResult r = decodeFile(test::testPhoto(file), ext, small);
        EXPECT_TRUE(r.error.contains(QLatin1String("too large"))) << file << ": " << r.error.toStdString();
        EXPECT_EQ(r.fullSize, QSize(100, 68)) << file;
    }
}

TEST(DecodeWebpJxl, TruncatedAndDamagedFilesGiveAnError) {
    struct File {
        const char* name;
        const char* ext;
        const char* prefix;
    };
    const File files[] = {
        {"Canon_40D.webp", "WEBP", "WebP: "},
        {"Canon_40D_animated.webp", "WEBP", "WebP: "},
        {"alpha.webp", "WEBP", "WebP: "},
        {"Canon_40D.jxl", "JXL", "JPEG XL: "},
        {"Canon_40D_lossy.jxl", "JXL", "JPEG XL: "},
        {"alpha.jxl", "JXL", "JPEG XL: "},
    };
    for (const File& f : files) {
        const QByteArray whole = test::readFile(test::testPhoto(f.name));
        ASSERT_GT(whole.size(), 40) << f.name;
        QByteArray scrambled = whole;
        for (qsizetype i = 30; i < scrambled.size(); i += 3)
            scrambled[i] = static_cast<char>(scrambled[i] ^ 0x5A);
        const std::pair<const char*, QByteArray> damaged[] = {
            {"cut at 4", whole.left(4)},
            {"cut at 20", whole.left(20)},
            {"cut in half", whole.left(whole.size() / 2)},
            {"last bytes missing", whole.left(whole.size() - 8)},
            {"scrambled after the header", scrambled},
        };
        for (const auto& [how, bytes] : damaged) {
            const DecodeResult r = decodeBytes(bytes, QString::fromLatin1(f.ext));
            EXPECT_FALSE(r.ok()) << f.name << " " << how;
            EXPECT_TRUE(r.image.isNull()) << f.name << " " << how;
            EXPECT_TRUE(r.error.startsWith(QLatin1String(f.prefix)))
                << f.name << " " << how << ": " << r.error.toStdString();
        }
    }
}

}  // namespace
}  // namespace pelorin
