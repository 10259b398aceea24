/*
 * Tests prepareFile and prepareIcon, which turn a file into a PreparedPicture: the upright full
 * size, a JPEG sample sized by the import settings, an optional JPEG thumbnail, a small strip
 * image and, for some kinds, the file's bytes in fileHead. The fixture writes each case's bytes
 * into a sandbox folder before preparing it. Cases cover fitted and filled thumbnails, the three
 * sample size types, the failure flags of each kind, orientation, TIFF, GIF and the icon for an
 * unknown kind.
 */
#include <gtest/gtest.h>

#include "imaging/imageops.h"
#include "imaging/imagingfixture.h"
#include "import/exiffixture.h"
#include "import/prepare.h"
#include "support/sandbox.h"
#include "support/testsupport.h"

namespace pelorin {
namespace {

QSize jpegSize(const QByteArray& jpeg) {
    const DecodeResult r = decodeJpeg(jpeg.constData(), static_cast<size_t>(jpeg.size()));
    // A failed decode gives an empty size, so a missing thumbnail compares equal to an empty
    // expected size.
    return r.ok() ? r.image.size() : QSize();
}

class Prepare : public testing::Test {
protected:
    test::Sandbox box;
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = box.file(name);
        test::writeAll(path, bytes);
        return path;
    }
};

// With default settings the 4000x3000 picture gets a 640x480 sample. A fitted thumbnail keeps 4:3
// at 100x75 and a filled one is 100x100; the strip is 75x56 or 75x75 to match.
TEST_F(Prepare, JpegGivesSampleThumbStripAndKeepsTheBytes) {
    const QByteArray jpeg = encodeJpeg(test::noiseImage(4000, 3000), 90);
    const QString path = write(QStringLiteral("big.jpg"), jpeg);
    struct Case {
        const char* name;
        bool fullFill, store;
        QSize thumb, strip;
    };
    const Case cases[] = {
        {"fit", false, true, {100, 75}, {75, 56}},
        {"fill", true, true, {100, 100}, {75, 75}},
        {"no thumbnails", false, false, {}, {75, 56}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportSettings s;
        s.fullFill = c.fullFill;
        s.thumbStore = c.store;
        // The extension is passed in lower case and comes back as "JPG".
        const PreparedPicture p = prepareFile(path, QStringLiteral("jpg"), s);
        EXPECT_TRUE(p.handled);
        ASSERT_FALSE(p.failed) << p.error.toStdString();
        EXPECT_EQ(p.extension, QStringLiteral("JPG"));
        EXPECT_EQ(p.realSize, QSize(4000, 3000));
        EXPECT_EQ(p.sampleSize, QSize(640, 480));
        EXPECT_EQ(jpegSize(p.sample), QSize(640, 480));
        EXPECT_FALSE(test::jpegIsQuality100(p.sample));
        EXPECT_EQ(jpegSize(p.thumb), c.thumb);
        EXPECT_EQ(p.iconMax, c.store ? 100 : 0);
        EXPECT_EQ(p.strip.size(), c.strip);
        EXPECT_EQ(p.fileHead, jpeg);
    }
}

// For 300x400 and a 160x90 box: type 0 scales the long side to 160, giving 120x160; type 1 fits
// the box, 90/400 x 300 = 67.5 giving 68x90; type 2's 104x139 matches the box's area, since
// sqrt(14400/120000) is about 0.346.
TEST_F(Prepare, SampleSizeTypesFollowTheRun) {
    const QString path = write(QStringLiteral("up.jpg"), encodeJpeg(test::noiseImage(300, 400), 80));
    struct Case {
        int sizeType;
        QSize sample;
    };
    for (const Case& c : {Case{0, {120, 160}}, Case{1, {68, 90}}, Case{2, {104, 139}}}) {
        ImportSettings s;
        s.sizeType = c.sizeType;
        s.longSide = 160;
        s.boxWidth = 160;
        s.boxHeight = 90;
        const PreparedPicture p = prepareFile(path, QStringLiteral("JPG"), s);
        ASSERT_FALSE(p.failed) << p.error.toStdString();
        EXPECT_EQ(p.sampleSize, c.sample) << "size type " << c.sizeType;
        EXPECT_EQ(jpegSize(p.sample), c.sample);
    }
}

TEST_F(Prepare, FailuresAreFlaggedPerKind) {
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* ext;
        bool handled, failed, keepsBytes;
    };
    // JPEG, TIFF, WebP and JPEG XL failures keep the bytes read, GIF and BMP failures keep none,
    // and the last three kinds are not handled at all. The empty TIFF has no bytes to keep.
    const Case cases[] = {
        {"text.jpg", "not a picture", "JPG", true, true, true},
        {"empty.tif", {}, "TIF", true, true, true},
        {"broken.gif", "GIF89a", "GIF", true, true, false},
        {"wide.bmp", test::qtEncoded(test::flatImage(1000, 1, 0), "BMP"), "BMP", true, true, false},
        {"text.webp", "not a picture", "WEBP", true, true, true},
        {"text.jxl", "not a picture", "JXL", true, true, true},
        {"raw.nef", "raw bytes", "NEF", false, false, false},
        {"clip.mov", "movie", "MOV", false, false, false},
        {"notes.txt", "text", "TXT", false, false, false},
    };
    for (const Case& c : cases) {
        const PreparedPicture p =
            prepareFile(write(QString::fromLatin1(c.name), c.bytes), QString::fromLatin1(c.ext), {});
        EXPECT_EQ(p.handled, c.handled) << c.name;
        EXPECT_EQ(p.failed, c.failed) << c.name;
        // A failure always carries an error text, and a success never does.
        EXPECT_EQ(p.failed, !p.error.isEmpty()) << c.name;
        EXPECT_TRUE(p.sample.isEmpty()) << c.name;
        EXPECT_EQ(!p.fileHead.isEmpty(), c.keepsBytes && !c.bytes.isEmpty()) << c.name;
    }
}

QImage decoded(const QByteArray& jpeg) {
    return decodeJpeg(jpeg.constData(), static_cast<size_t>(jpeg.size())).image;
}

// A box wider than high, so that a sample sized for the stored picture instead of the upright
// one comes out in the wrong shape.
ImportSettings boxOf160x90() {
    ImportSettings s;
    s.sizeType = 1;
    s.boxWidth = 160;
    s.boxHeight = 90;
    return s;
}

// A 400x300 picture under each orientation: swapped ones stand at 300x400 and sample at 68x90
// (90/400 x 300 = 67.5), others at 120x90. Sample, thumbnail and strip must all show the four
// quarters upright.
TEST_F(Prepare, SampleAndThumbnailStandUpright) {
    const struct {
        const char* name;
        const char* extension;
        QByteArray (*make)(QSize, const char*);
    } kinds[] = {
        {"o.jpg", "JPG", test::orientedJpeg},
        {"o.webp", "WEBP", test::orientedWebp},  // libwebp leaves it as stored
    };
    for (const auto& kind : kinds)
        for (const test::OrientationCase& c : test::orientationCases()) {
            SCOPED_TRACE(testing::Message() << kind.extension << " " << c.value);
            const QString path = write(QString::fromLatin1(kind.name), kind.make(QSize(400, 300), c.value));
            const PreparedPicture p = prepareFile(path, QString::fromLatin1(kind.extension), boxOf160x90());
            ASSERT_FALSE(p.failed) << p.error.toStdString();
            EXPECT_EQ(p.realSize, c.swapped ? QSize(300, 400) : QSize(400, 300));
            EXPECT_EQ(p.sampleSize, c.swapped ? QSize(68, 90) : QSize(120, 90));
            const QImage sample = decoded(p.sample);
            EXPECT_EQ(sample.size(), p.sampleSize);
            EXPECT_EQ(test::quarterColours(sample), QString::fromLatin1(c.upright));
            const QImage thumb = decoded(p.thumb);
            EXPECT_EQ(thumb.size(), c.swapped ? QSize(68, 90) : QSize(100, 75));  // never enlarged
            EXPECT_EQ(test::quarterColours(thumb), QString::fromLatin1(c.upright));
            EXPECT_EQ(test::quarterColours(p.strip), QString::fromLatin1(c.upright));
        }
}

// The EXIF reader gets the whole file of the newer kinds too; a WebP is turned by its EXIF, a
// JPEG XL by libjxl alone.
TEST_F(Prepare, WebpAndJpegXlKeepTheBytesAndStandUpright) {
    const struct {
        const char* file;
        const char* extension;
        QSize real;
    } cases[] = {
        {"Canon_40D_exif.webp", "WEBP", {100, 68}},
        {"Canon_40D_orientation6.webp", "WEBP", {68, 100}},
        {"Canon_40D_exifbox.jxl", "JXL", {100, 68}},
        {"Canon_40D_orientation6.jxl", "JXL", {68, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = QStringLiteral(PELORIN_TESTDATA "/photos/") + QString::fromLatin1(c.file);
        const PreparedPicture p = prepareFile(path, QString::fromLatin1(c.extension), boxOf160x90());
        ASSERT_FALSE(p.failed) << p.error.toStdString();
        // The whole file is kept, not just its head, so the EXIF reader sees all of it.
        EXPECT_EQ(p.fileHead, test::readAll(path));
        EXPECT_EQ(p.realSize, c.real);
        EXPECT_EQ(p.sampleSize, sampleSizeFor(c.real, boxOf160x90()));
    }
}

// libtiff would turn some orientations itself: the picture must be turned once, not twice.
TEST_F(Prepare, TiffIsTurnedOnce) {
    for (const test::OrientationCase& c : test::orientationCases()) {
        const int value = QByteArray(c.value).toInt();
        // The quarters picture is written with every orientation value libtiff takes; the cases
        // outside 1 to 8 are skipped.
        if (value < 1 || value > 8) continue;  // libtiff writes no other value
        SCOPED_TRACE(c.value);
        const QString path =
            write(QStringLiteral("o.tif"), test::orientedTiff(test::quarters(QSize(400, 300)), value, false));
        const PreparedPicture p = prepareFile(path, QStringLiteral("TIF"), boxOf160x90());
        ASSERT_FALSE(p.failed) << p.error.toStdString();
        EXPECT_EQ(p.realSize, c.swapped ? QSize(300, 400) : QSize(400, 300));
        EXPECT_EQ(test::quarterColours(decoded(p.sample)), QString::fromLatin1(c.upright));
    }
}

// Two frames, red then blue: the centre pixel of the sample must be red. The 40x30 picture is
// below the default sample size, so it is kept as it is.
TEST_F(Prepare, GifSampleShowsTheFirstFrame) {
    const QString path =
        write(QStringLiteral("anim.gif"), test::gifFrames(40, 30, {qRgb(255, 0, 0), qRgb(0, 0, 255)}));
    const PreparedPicture p = prepareFile(path, QStringLiteral("GIF"), {});
    ASSERT_FALSE(p.failed) << p.error.toStdString();
    EXPECT_EQ(p.sampleSize, QSize(40, 30));
    EXPECT_TRUE(p.fileHead.isEmpty());
    const DecodeResult r = decodeJpeg(p.sample.constData(), static_cast<size_t>(p.sample.size()));
    ASSERT_TRUE(r.ok());
    EXPECT_GT(qRed(r.image.pixel(20, 15)), 240);
    EXPECT_LT(qBlue(r.image.pixel(20, 15)), 20);
}

// The file is never written, so only its name is used. The icon gives a 32x32 sample at quality
// 100, is not handled, does not fail, and takes its extension from the name in upper case.
TEST_F(Prepare, IconFallbackIsA32PixelSample) {
    ImportSettings s;
    s.fullFill = true;
    const PreparedPicture p = prepareIcon(box.file(QStringLiteral("x.unknownext")), s);
    EXPECT_FALSE(p.handled);
    ASSERT_FALSE(p.failed) << p.error.toStdString();
    EXPECT_EQ(p.realSize, QSize(32, 32));
    EXPECT_EQ(p.sampleSize, QSize(32, 32));
    EXPECT_TRUE(test::jpegIsQuality100(p.sample));
    EXPECT_TRUE(test::jpegIsQuality100(p.thumb));
    EXPECT_EQ(jpegSize(p.thumb), QSize(100, 100));  // centred in the filled square
    EXPECT_EQ(p.extension, QStringLiteral("UNKNOWNEXT"));
}

}  // namespace
}  // namespace pelorin
