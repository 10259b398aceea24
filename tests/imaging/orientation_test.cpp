// The EXIF orientation: read from JPEG, WebP and TIFF bytes, and applied to a picture.
#include <gtest/gtest.h>

#include "imaging/imageops.h"
#include "imaging/imagingfixture.h"
#include "import/exiffixture.h"
#include "support/testsupport.h"

namespace pelorin {
namespace {

using test::OrientationCase;

Orientation expected(const OrientationCase& c) {
    const int v = QByteArray(c.value).toInt();
    return v >= 1 && v <= 8 ? static_cast<Orientation>(v) : Orientation::Normal;
}

TEST(Orientation, ReadFromTheExifOfAJpeg) {
    for (const OrientationCase& c : test::orientationCases()) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(exifOrientation(test::orientedJpeg(QSize(40, 30), c.value)), expected(c));
    }
    EXPECT_EQ(exifOrientation(encodeJpeg(test::quarters(QSize(40, 30)), 80)), Orientation::Normal);
}

TEST(Orientation, ReadFromATiffInBothByteOrders) {
    for (int v = 1; v <= 8; ++v) {
        for (bool big : {false, true}) {
            SCOPED_TRACE(testing::Message() << v << (big ? " big-endian" : " little-endian"));
            EXPECT_EQ(exifOrientation(test::orientedTiff(test::quarters(QSize(8, 6)), v, big)),
                      static_cast<Orientation>(v));
        }
    }
}

// The decoders give the rows as stored, whatever the file says: the orientation is applied once,
// by the caller.
TEST(Orientation, TiffDecodesAsStored) {
    for (int v = 1; v <= 8; ++v) {
        SCOPED_TRACE(v);
        const DecodeResult r = decodeBytes(test::orientedTiff(test::quarters(QSize(40, 30)), v, v % 2 == 0),
                                           QStringLiteral("TIFF"));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.fullSize, QSize(40, 30));
        EXPECT_EQ(test::quarterColours(r.image), QStringLiteral("RGBY"));
    }
}

TEST(Orientation, DamagedDataReadsAsNormal) {
    const QByteArray jpeg = test::orientedJpeg(QSize(16, 16), "6");
    const qsizetype exif = jpeg.indexOf("Exif");
    ASSERT_GT(exif, 0);
    // Every cut through the segments before the picture data, and every byte of the EXIF segment
    // set to 0xFF in turn: no read beyond the data (the sanitizer watches), and either the value or
    // Normal.
    for (qsizetype n = 0; n < jpeg.indexOf("\xFF\xDA"); ++n) {
        const Orientation o = exifOrientation(jpeg.left(n));
        EXPECT_TRUE(o == Orientation::Normal || o == Orientation::Rotate90) << n;
    }
    for (qsizetype i = exif; i < exif + 120 && i < jpeg.size(); ++i) {
        QByteArray bent = jpeg;
        bent[i] = '\xFF';
        const Orientation o = exifOrientation(bent);
        EXPECT_TRUE(o == Orientation::Normal || o == Orientation::Rotate90) << i;
    }
    EXPECT_EQ(exifOrientation(jpeg.left(exif + 20)), Orientation::Normal);
    EXPECT_EQ(exifOrientation(QByteArray("II*\0", 4) + QByteArray(4, '\xFF')), Orientation::Normal);
    EXPECT_EQ(exifOrientation(QByteArray()), Orientation::Normal);
}

TEST(Orientation, ReadFromTheExifChunkOfAWebp) {
    for (const OrientationCase& c : test::orientationCases()) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(exifOrientation(test::orientedWebp(QSize(40, 30), c.value)), expected(c));
    }
    const QByteArray tiff = test::exifTiffOf(test::orientedJpeg(QSize(8, 8), "6"));
    // Written with the JPEG segment's prefix, as some programs do.
    EXPECT_EQ(
        exifOrientation(test::webpWith(test::quarters(QSize(40, 30)), QByteArray("Exif\0\0", 6) + tiff)),
        Orientation::Rotate90);
    EXPECT_EQ(exifOrientation(test::webpWith(test::quarters(QSize(40, 30)), {})), Orientation::Normal);
    // The checked-in file: cwebp kept the EXIF, exiv2 set the value.
    const QByteArray file =
        test::readAll(QStringLiteral(PELORIN_TESTDATA "/photos/Canon_40D_orientation6.webp"));
    EXPECT_EQ(exifOrientation(file), Orientation::Rotate90);
}

// A chunk that claims more than the file holds, and every cut of the file.
TEST(Orientation, DamagedWebpReadsAsNormal) {
    const QByteArray webp = test::orientedWebp(QSize(16, 16), "6");
    const qsizetype exif = webp.indexOf("EXIF");
    const qsizetype picture = webp.indexOf("VP8L");
    ASSERT_GT(exif, picture);
    auto withSize = [&webp](qsizetype chunk, uint32_t size) {
        QByteArray b = webp;
        for (int i = 0; i < 4; ++i) b[chunk + 4 + i] = static_cast<char>(size >> (8 * i) & 0xFF);
        return b;
    };
    // The EXIF chunk's own size lies: what it holds is still read.
    EXPECT_EQ(exifOrientation(withSize(exif, 0xFFFFFFF0u)), Orientation::Rotate90);
    // A chunk before it lies: the walk stops there.
    EXPECT_EQ(exifOrientation(withSize(picture, 0xFFFFFFF0u)), Orientation::Normal);
    EXPECT_EQ(exifOrientation(withSize(picture, 0x7FFFFFFFu)), Orientation::Normal);
    for (qsizetype n = 0; n <= webp.size(); ++n) {
        const Orientation o = exifOrientation(webp.left(n));
        // Up to the orientation entry, nothing says the picture is turned.
        if (n < exif + 8 + 8 + 2 + 12) {
            EXPECT_EQ(o, Orientation::Normal) << n;
        } else {
            EXPECT_TRUE(o == Orientation::Normal || o == Orientation::Rotate90) << n;
        }
    }
}

TEST(Orientation, TurnsEveryValueAndKeepsTheFormat) {
    for (QImage::Format format : {QImage::Format_RGB888, QImage::Format_RGB32}) {
        const QImage stored = test::quarters(QSize(6, 4)).convertToFormat(format);
        for (const OrientationCase& c : test::orientationCases()) {
            SCOPED_TRACE(testing::Message() << c.value << " format " << format);
            const Orientation o = expected(c);
            const QImage upright = orientUpright(stored, o);
            EXPECT_EQ(upright.format(), format);
            EXPECT_EQ(upright.size(), c.swapped ? QSize(4, 6) : QSize(6, 4));
            EXPECT_EQ(uprightSize(stored.size(), o), upright.size());
            EXPECT_EQ(swapsSides(o), c.swapped);
            EXPECT_EQ(test::quarterColours(upright), QString::fromLatin1(c.upright));
        }
    }
    EXPECT_TRUE(orientUpright(QImage(), Orientation::Rotate90).isNull());
}

}  // namespace
}  // namespace pelorin
