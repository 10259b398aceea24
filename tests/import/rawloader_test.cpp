/*
 * Tests the RAW import path from end to end. Each test builds a DNG in memory from a two-tone
 * scene and, when asked, a scaled photograph embedded as its preview, writes it into a sandbox and
 * passes it to prepareAnyFile. The sample that comes back is compared with both candidates to tell
 * which one it was made from. Other tests cut files short, to check that preparing either yields a
 * sample or fails with a message, and feed DNG bytes and a hand-built CR3 box tree to ReadExif to
 * check the camera values it returns.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "common/datetime.h"
#include "imaging/imageops.h"
#include "import/exif/exifreader.h"
#include "import/loaders.h"
#include "support/dngwriter.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

using test::DngContents;
using test::makeDng;
using test::Sandbox;
using test::writeAll;

// Sensor size of every DNG built here. With longSide 64 the expected sample is 64 x 48 for
// orientations that keep the sides, and 48 x 64 for those that swap them.
constexpr QSize kSensor(256, 192);

// What the sensor saw: light above, dark below, so that the decode shows which way is up.
QImage twoToneScene() {
    QImage scene(kSensor, QImage::Format_RGB888);
    scene.fill(QColor(40, 40, 40));
    // Only rows 0 to 95 of the 192 are light, so comparing the mean gray of a sample's two halves
    // shows which sensor edge ended up first.
    QPainter(&scene).fillRect(0, 0, kSensor.width(), kSensor.height() / 2, QColor(220, 220, 220));
    return scene;
}

// The preview: a photograph, nothing like the scene.
QImage previewPicture(QSize size) {
    // Only the content matters here: any decoded photograph differs strongly enough from the flat
    // two-tone scene.
    const DecodeResult photo =
        decodeFile(QStringLiteral(PELORIN_TESTDATA "/photos/Canon_PowerShot_S40.jpg"), QStringLiteral("JPG"));
    // Ignoring the aspect ratio lets a case ask for a preview whose shape does not match the
    // sensor, such as 128 x 72.
    return photo.image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB888);
}

// Mean absolute difference per channel byte, from 0 to 255. Images of different sizes score the
// maximum, 255, so a size mismatch can never pass as a match.
double meanDifference(const QImage& a, const QImage& b) {
    // Both images are converted to three bytes per pixel so their scan lines can be compared byte
    // by byte.
    const QImage x = a.convertToFormat(QImage::Format_RGB888), y = b.convertToFormat(QImage::Format_RGB888);
    if (x.size() != y.size()) return 255;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int i = 0; i < x.width() * 3; ++i)
            sum += std::abs(x.constScanLine(row)[i] - y.constScanLine(row)[i]);
    // Example: a 64 x 48 sample has 9216 channel bytes, so a total difference of 92160 gives a
    // mean of 10.
    return sum / (x.width() * x.height() * 3.0);
}

// Averages qGray over an inclusive rectangle. QRect's bottom() and right() are the last row and
// column, hence <=. For QRect(0, 0, 64, 24) that is rows 0 to 23.
double meanGray(const QImage& image, const QRect& area) {
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) sum += qGray(image.pixel(x, y));
    return sum / (area.width() * area.height());
}

// CutShort keeps the first half of the preview's bytes. NotJpeg replaces every byte with 'x' but
// keeps the length.
enum class Damage { None, CutShort, NotJpeg };
// Which image the sample is expected to come from: the embedded preview or the decoded mosaic.
enum class Source { Preview, Decode };

struct PreviewCase {
    const char* name;
    QSize previewSize;  // empty: the file has no preview
    Damage damage;
    // Copied into ImportSettings::useRawPreview for the case.
    bool useRawPreview;
    // Orientation code written into the DNG and cast to Orientation when checking the result.
    int orientation;
    Source expected;
};

// A sample of 64 x 48 (upright) is needed from a 256 x 192 sensor.
const PreviewCase kPreviewCases[] = {
    {"preview large enough", {96, 72}, Damage::None, true, 1, Source::Preview},
    {"preview exactly the sample's size", {64, 48}, Damage::None, true, 1, Source::Preview},
    {"preview too small", {48, 36}, Damage::None, true, 1, Source::Decode},
    {"preview of another shape", {128, 72}, Damage::None, true, 1, Source::Decode},
    {"preview cut short", {96, 72}, Damage::CutShort, true, 1, Source::Decode},
    {"preview not a JPEG", {96, 72}, Damage::NotJpeg, true, 1, Source::Decode},
    {"no preview", {}, Damage::None, true, 1, Source::Decode},
    {"check box off", {96, 72}, Damage::None, false, 1, Source::Decode},
    {"preview turned by orientation 6", {96, 72}, Damage::None, true, 6, Source::Preview},
    {"decode turned by orientation 6", {96, 72}, Damage::None, false, 6, Source::Decode},
    {"preview turned by orientation 3", {96, 72}, Damage::None, true, 3, Source::Preview},
    {"decode turned by orientation 8", {48, 36}, Damage::None, true, 8, Source::Decode},
};

// Each case writes case.dng, prepares it with longSide 64 and checks the sizes. It then decides
// the source from two measures: the difference from the turned preview, and the light-minus-dark
// contrast between the sample's halves.
TEST(RawPreview, ThePreviewIsUsedOnlyWhenWholeLargeEnoughAndWanted) {
    Sandbox box;
    for (const PreviewCase& c : kPreviewCases) {
        SCOPED_TRACE(c.name);
        DngContents dng;
        dng.mosaicFrom = twoToneScene();
        dng.orientation = c.orientation;
        QImage preview;
        // An empty previewSize leaves preview null, so fromPreview stays at 255 and the decode
        // branch's check above 25 passes.
        if (!c.previewSize.isEmpty()) {
            preview = previewPicture(c.previewSize);
            dng.previewSize = c.previewSize;
            // The preview is stored as a quality-95 JPEG, but it is compared against the unencoded
            // image, so the tolerance of 12 below has to absorb the encoding loss.
            dng.preview = encodeJpeg(preview, 95);
            if (c.damage == Damage::CutShort) dng.preview.truncate(dng.preview.size() / 2);
            if (c.damage == Damage::NotJpeg) dng.preview = QByteArray(dng.preview.size(), 'x');
        }
        // Every case writes to the same sandbox file name.
        const QString path = box.file(QStringLiteral("case.dng"));
        ASSERT_TRUE(writeAll(path, makeDng(dng)));

        ImportSettings settings;
        // The sample's long side. A 256 x 192 upright picture gives 64 x 48.
        settings.longSide = 64;
        settings.useRawPreview = c.useRawPreview;
        const PreparedPicture p = prepareAnyFile(path, QStringLiteral("DNG"), settings);
        // Every case must yield a sample, damaged previews included, so a broken preview has to
        // fall back to the decode rather than fail.
        ASSERT_TRUE(p.handled);
        ASSERT_FALSE(p.failed) << p.error.toStdString();

        const Orientation orientation = static_cast<Orientation>(c.orientation);
        // Orientations that swap sides give 192 x 256, the others 256 x 192. The recorded real
        // size must be the upright one.
        const QSize upright = uprightSize(kSensor, orientation);
        EXPECT_EQ(p.realSize, upright);
        // Example: 192 x 256 scaled into 64 x 64 with the aspect kept gives 48 x 64.
        EXPECT_EQ(p.sampleSize, upright.scaled(64, 64, Qt::KeepAspectRatio));
        // The sample is stored as JPEG bytes, so it is decoded before its pixels are measured.
        const QImage sample = decodeBytes(p.sample, QStringLiteral("JPG")).image;
        ASSERT_EQ(sample.size(), p.sampleSize);

        // The preview's picture, turned as the RAW says, or the two-tone scene with its light side
        // where the top of the sensor went.
        double fromPreview = 255;
        // The preview is turned the way the RAW's orientation says, then stretched to the sample's
        // size, so that a preview-sourced sample matches it closely.
        if (!preview.isNull())
            fromPreview = meanDifference(
                sample, orientUpright(preview, orientation)
                            .scaled(sample.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        // When the sides swap, the sensor's top row becomes a column, so the halves are left and
        // right instead of top and bottom.
        const QRect half = swapsSides(orientation) ? QRect(0, 0, sample.width() / 2, sample.height())
                                                   : QRect(0, 0, sample.width(), sample.height() / 2);
        const QRect other = swapsSides(orientation) ? half.translated(sample.width() / 2, 0)
                                                    : half.translated(0, sample.height() / 2);
        // Normal and Rotate270 put the sensor's light top into the first half. Every other
        // orientation used here puts it into the second half.
        const bool sensorTopFirst =
            orientation == Orientation::Normal || orientation == Orientation::Rotate270;
        const double light = meanGray(sample, sensorTopFirst ? half : other);
        const double dark = meanGray(sample, sensorTopFirst ? other : half);
        // A preview source must match the preview within 12. A decode source must differ from the
        // preview by more than 25 and still show the scene the right way round, with more than 60
        // gray levels between its halves.
        if (c.expected == Source::Preview) {
            EXPECT_LT(fromPreview, 12);
        } else {
            EXPECT_GT(fromPreview, 25);
            EXPECT_GT(light - dark, 60) << light << " " << dark;
        }
    }
}

// A file cut anywhere gives a sample or a clean failure; one cut inside its directories fails.
TEST(RawPreview, ACutFileFailsCleanly) {
    Sandbox box;
    DngContents dng;
    dng.mosaicFrom = twoToneScene();
    dng.previewSize = {96, 72};
    dng.preview = encodeJpeg(previewPicture(dng.previewSize), 90);
    // The whole file is built once, and each case writes a prefix of it.
    const QByteArray whole = makeDng(dng);
    struct Case {
        // Number of leading bytes kept.
        qsizetype length;
        bool mustFail;
    };
    for (bool usePreview : {true, false}) {
        // Lengths 8 and 200 must fail. Half the file and all but its last 1000 bytes may give a
        // sample or fail, and are only checked for consistency.
        for (const Case& c : {Case{8, true}, Case{200, true}, Case{whole.size() / 2, false},
                              Case{whole.size() - 1000, false}}) {
            SCOPED_TRACE(testing::Message() << c.length << " bytes, preview " << usePreview);
            const QString path = box.file(QStringLiteral("cut.dng"));
            ASSERT_TRUE(writeAll(path, whole.left(c.length)));
            ImportSettings settings;
            settings.longSide = 64;
            settings.useRawPreview = usePreview;
            const PreparedPicture p = prepareAnyFile(path, QStringLiteral("DNG"), settings);
            // A DNG counts as handled even when preparing it fails.
            EXPECT_TRUE(p.handled);
            if (c.mustFail) {
                EXPECT_TRUE(p.failed);
            }
            // A failure must carry a message and no sample. A success must carry a non-empty
            // sample.
            if (p.failed) {
                EXPECT_FALSE(p.error.isEmpty());
                EXPECT_TRUE(p.sample.isEmpty());
            } else {
                EXPECT_FALSE(p.sample.isEmpty());
            }
        }
    }
}

// The camera values and the date come from the RAW file through the bytes the loader read.
TEST(RawExif, TheCameraValuesOfADngAreRead) {
    Sandbox box;
    DngContents dng;
    dng.mosaicFrom = twoToneScene();
    // Make and model are stored separately; the reader is expected to join them as "model (make)".
    dng.make = "Pelorin";
    dng.model = "Field Camera 7";
    dng.dateTimeOriginal = "2021:06:15 10:20:30";
    dng.iso = 400;
    const QString path = box.file(QStringLiteral("camera.dng"));
    ASSERT_TRUE(writeAll(path, makeDng(dng)));
    // The same DNG bytes are read under four RAW extensions, so each of them must accept this
    // TIFF-structured content.
    for (const char* ext : {"DNG", "NEF", "CR2", "ARW"}) {
        SCOPED_TRACE(ext);
        ASSERT_TRUE(readsExif(QString::fromLatin1(ext)));
        const PreparedPicture p = prepareAnyFile(path, QString::fromLatin1(ext), ImportSettings{});
        // fileHead holds the bytes the loader read, and ReadExif works from them without opening
        // the file again.
        ASSERT_FALSE(p.fileHead.isEmpty());
        const ExifInfo info = ReadExif(p.fileHead, QString::fromLatin1(ext), {"camera.dng", 0, {}});
        ASSERT_TRUE(info.exists);
        EXPECT_EQ(info.model, QStringLiteral("Field Camera 7 (Pelorin)"));
        EXPECT_EQ(info.photoDateText, QStringLiteral("2021:06:15 10:20:30"));
        EXPECT_EQ(fromCatalogDate(info.photoDate).toString(QStringLiteral("yyyy:MM:dd hh:mm:ss")),
                  QStringLiteral("2021:06:15 10:20:30"));
        EXPECT_EQ(info.iso, 400);
        // Exposure, f-number and focal length are not set above, so these expected values come
        // from DngContents's defaults.
        EXPECT_EQ(info.exposure, QStringLiteral("1/125 sec"));
        EXPECT_EQ(info.fNumber, QStringLiteral("F5.6"));
        EXPECT_EQ(info.focalLength, QStringLiteral("50.00 mm"));
    }
}

// A box of the ISO base media file format: its size, its type, its contents.
QByteArray box(const char* type, const QByteArray& contents) {
    // The size field is written as 0 here and filled in by sized once the box's contents are
    // final.
    return test::dng::le32(0) + QByteArray(type, 4) + contents;
}
// Writes the whole box's length, header included, big-endian into its first four bytes. Nested
// boxes must therefore be sized from the inside out. Example: the ftyp box is 8 header bytes plus
// 16 of contents, so 24.
QByteArray sized(QByteArray b) {
    qToBigEndian(static_cast<uint32_t>(b.size()), b.data());
    return b;
}

// A TIFF of one directory, as the CR3 boxes hold them.
QByteArray tiffOf(std::vector<test::dng::Entry> entries) {
    // Little-endian TIFF header whose 4-byte offset to the first directory stays zero until
    // appendIfd reports where it placed it.
    QByteArray t("II*\0\0\0\0\0", 8);
    const uint32_t at = test::dng::appendIfd(t, std::move(entries));
    // Patches the first-directory offset now that it is known.
    qToLittleEndian(at, t.data() + 4);
    return t;
}

// CR3 is BMFF: Canon's uuid box in moov holds CMT1 (the first directory) and CMT2 (the EXIF one).
TEST(RawExif, ACr3GivesItsCameraValues) {
    using namespace test::dng;
    // These 16 bytes follow the uuid box's header directly, ahead of the CMT boxes.
    const QByteArray canonUuid = QByteArray::fromHex("85c0b687820f11e08111f4ce462b6a48");
    // Tags 271 and 272 are the standard TIFF Make and Model.
    const QByteArray cmt1 = tiffOf({ascii(271, "Canon"), ascii(272, "Canon EOS R5")});
    // ExposureTime 1/250 gives "1/250 sec", FNumber 40/10 gives "F4.0", then ISO 800 and the
    // original date and time.
    const QByteArray cmt2 =
        tiffOf({rationals(33434, Rational, {{1, 250}}), rationals(33437, Rational, {{40, 10}}),
                shorts(34855, {800}), ascii(36867, "2022:02:03 04:05:06")});
    // The layout is ftyp, then moov holding uuid, which holds the id bytes followed by the CMT1
    // and CMT2 boxes.
    const QByteArray file =
        sized(box("ftyp", QByteArray("crx ") + le32(1) + QByteArray("crx isom"))) +
        sized(
            box("moov", sized(box("uuid", canonUuid + sized(box("CMT1", cmt1)) + sized(box("CMT2", cmt2))))));
    ASSERT_TRUE(readsExif(QStringLiteral("CR3")));
    const ExifInfo info = ReadExif(file, QStringLiteral("CR3"), {"photo.cr3", file.size(), {}});
    ASSERT_TRUE(info.exists);
    EXPECT_EQ(info.model, QStringLiteral("Canon EOS R5 (Canon)"));
    EXPECT_EQ(info.photoDateText, QStringLiteral("2022:02:03 04:05:06"));
    EXPECT_EQ(info.exposure, QStringLiteral("1/250 sec"));
    EXPECT_EQ(info.fNumber, QStringLiteral("F4.0"));
    EXPECT_EQ(info.iso, 800);
    // Cut inside the boxes: what was read, or nothing, never a crash.
    for (qsizetype cut : {qsizetype{12}, file.size() / 2, file.size() - 3}) {
        // The cut at 12 ends inside ftyp, so neither directory is present. The later cuts end
        // partway through moov.
        const ExifInfo part = ReadExif(file.left(cut), QStringLiteral("CR3"), {"photo.cr3", cut, {}});
        // A partial read that still reports data must agree with the whole file's model. An empty
        // result is also accepted.
        if (part.exists) {
            EXPECT_EQ(part.model, info.model) << cut;
        }
    }
}

}  // namespace
}  // namespace pelorin
