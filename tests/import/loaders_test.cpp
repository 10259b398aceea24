#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include "imaging/imageops.h"
#include "import/exif/videoexif.h"
#include "import/importoptions.h"
#include "import/loaders.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

using test::Sandbox;
using test::writeAll;

// A movie is searched for "mdat" from offset 250 to 99,999; the frame is the JPEG right after it.
TEST(MovieFrames, TheFrameAfterTheMarkerBecomesTheSample) {
    Sandbox box;
    QImage frame(320, 240, QImage::Format_RGB888);
    frame.fill(Qt::blue);
    const QByteArray jpeg = encodeJpeg(frame, 90);
    struct Case {
        qint64 marker;
        bool handled;
    };
    for (const Case& c : {Case{1000, true}, Case{250, true}, Case{249, false}, Case{99999, true},
                          Case{100000, false}}) {
        QByteArray movie(c.marker, 'x');
        movie += "mdat" + jpeg;
        const QString path = box.file(QString("m%1.mov").arg(c.marker));
        ASSERT_TRUE(writeAll(path, movie));
        const PreparedPicture p = prepareAnyFile(path, "MOV", ImportSettings{});
        EXPECT_EQ(p.handled, c.handled) << c.marker;
        EXPECT_FALSE(p.failed) << c.marker;
        if (c.handled) {
            EXPECT_EQ(p.realSize, QSize(320, 240));
            EXPECT_EQ(p.sampleSize, QSize(320, 240));
            EXPECT_FALSE(p.sample.isEmpty());
        }
    }
    // a marker followed by something that is not JPEG: not handled, no failure
    QByteArray bad(600, 'x');
    bad += "mdat not a jpeg at all";
    writeAll(box.file("bad.mov"), bad);
    const PreparedPicture p = prepareAnyFile(box.file("bad.mov"), "MOV", ImportSettings{});
    EXPECT_FALSE(p.handled);
    EXPECT_FALSE(p.failed);
}

TEST(RawFiles, WhatLibRawCannotReadFailsCleanly) {
    Sandbox box;
    for (const char* name : {"empty.nef", "text.crw", "jpeg.orf"}) {
        QByteArray bytes;
        if (QByteArray(name).startsWith("text")) bytes = "not a raw file";
        if (QByteArray(name).startsWith("jpeg")) bytes = encodeJpeg(QImage(50, 50, QImage::Format_RGB888), 80);
        writeAll(box.file(name), bytes);
        const QString ext = QString(name).section('.', -1).toUpper();
        ASSERT_TRUE(isRawExtension(ext));
        const PreparedPicture p = prepareAnyFile(box.file(name), ext, ImportSettings{});
        EXPECT_TRUE(p.handled) << name;
        EXPECT_TRUE(p.failed) << name;
        EXPECT_TRUE(p.sample.isEmpty()) << name;
    }
    EXPECT_FALSE(prepareAnyFile(box.file("none.nef"), "NEF", ImportSettings{}).sample.size());
}

// WebP and JPEG XL files go to their decoders: a sample of the picture, the upright full size; a
// file cut short fails, and the caller puts the type icon in its place.
TEST(PictureFiles, WebpAndJpegXlGiveSamples) {
    Sandbox box;
    struct Case {
        const char* file;
        QSize real;
    };
    for (const Case& c : {Case{"Canon_40D.webp", {100, 68}}, Case{"Canon_40D_animated.webp", {100, 68}},
                          Case{"Canon_40D.jxl", {100, 68}}, Case{"Canon_40D_orientation6.jxl", {68, 100}}}) {
        SCOPED_TRACE(c.file);
        const QString path = QStringLiteral(PELORIN_TESTDATA "/photos/") + QString::fromLatin1(c.file);
        const QString ext = path.section(QLatin1Char('.'), -1).toUpper();
        ImportSettings settings;
        settings.longSide = 50;
        const PreparedPicture p = prepareAnyFile(path, ext, settings);
        EXPECT_TRUE(p.handled);
        EXPECT_FALSE(p.failed);
        EXPECT_EQ(p.realSize, c.real);
        EXPECT_EQ(p.sampleSize, c.real.scaled(50, 50, Qt::KeepAspectRatio));
        const DecodeResult sample = decodeBytes(p.sample, QStringLiteral("JPG"));
        EXPECT_EQ(sample.image.size(), p.sampleSize);

        QFile whole(path);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        const QString cut = box.file(QStringLiteral("cut.") + ext.toLower());
        ASSERT_TRUE(writeAll(cut, whole.read(whole.size() / 2)));
        const PreparedPicture broken = prepareAnyFile(cut, ext, settings);
        EXPECT_TRUE(broken.handled);
        EXPECT_TRUE(broken.failed);
        EXPECT_TRUE(broken.sample.isEmpty());
    }
}

// HEIC and AVIF files go to libheif: a sample of the picture, the upright full size. The sideways
// HEIC gets a rotation box of three quarter turns anticlockwise in place of its 16-byte "pixi"
// box; its EXIF orientation 6 must not turn it a second time. A file cut short fails.
TEST(PictureFiles, HeicAndAvifGiveUprightSamples) {
    Sandbox box;
    QFile sidewaysFile(QStringLiteral(PELORIN_TESTDATA "/photos/Canon_40D_orientation6.heic"));
    ASSERT_TRUE(sidewaysFile.open(QIODevice::ReadOnly));
    QByteArray portrait = sidewaysFile.readAll();
    const qsizetype pixi = portrait.indexOf("pixi");
    ASSERT_GT(pixi, 0);
    portrait.replace(pixi, 5, QByteArray("irot\x03", 5));
    ASSERT_TRUE(writeAll(box.file("portrait.heic"), portrait));
    struct Case {
        QString path;
        QSize real;
    };
    const QString photos = QStringLiteral(PELORIN_TESTDATA "/photos/");
    const Case cases[] = {
        {photos + "Canon_40D.heic", {100, 68}},
        {photos + "Canon_40D_orientation6.heic", {100, 68}},  // no rotation box: as stored
        {box.file("portrait.heic"), {68, 100}},
        {photos + "Canon_40D.avif", {100, 68}},
        {photos + "Canon_40D_10bit.avif", {100, 68}},
        {photos + "Canon_40D_irot1.avif", {68, 100}},
        {photos + "Canon_PowerShot_S40_grid.avif", {256, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QString ext = c.path.section(QLatin1Char('.'), -1).toUpper();
        ImportSettings settings;
        settings.longSide = 50;
        const PreparedPicture p = prepareAnyFile(c.path, ext, settings);
        EXPECT_TRUE(p.handled);
        EXPECT_FALSE(p.failed);
        EXPECT_EQ(p.realSize, c.real);
        EXPECT_EQ(p.sampleSize, c.real.scaled(50, 50, Qt::KeepAspectRatio));
        EXPECT_FALSE(p.thumb.isEmpty());
        const DecodeResult sample = decodeBytes(p.sample, QStringLiteral("JPG"));
        EXPECT_EQ(sample.image.size(), p.sampleSize);

        QFile whole(c.path);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        const QString cut = box.file(QStringLiteral("cut.") + ext.toLower());
        ASSERT_TRUE(writeAll(cut, whole.read(whole.size() / 2)));
        const PreparedPicture broken = prepareAnyFile(cut, ext, settings);
        EXPECT_TRUE(broken.handled);
        EXPECT_TRUE(broken.failed);
        EXPECT_TRUE(broken.sample.isEmpty());
    }
}

// The kinds the Add images dialog offers as camera RAW are exactly those LibRaw gets, and none of
// them is also a picture decoder's.
TEST(RawFiles, TheOfferedRawKindsGoToLibRaw) {
    int raw = 0;
    for (const QString& item : processedItemTexts()) {
        for (const QString& mask : masksOfItem(item)) {
            const QString ext = mask.mid(2);  // after "*."
            const bool offeredAsRaw = item.contains(QLatin1String(" RAW "));
            EXPECT_EQ(isRawExtension(ext), offeredAsRaw) << ext.toStdString();
            if (offeredAsRaw) {
                EXPECT_FALSE(isPictureExtension(ext)) << ext.toStdString();
                ++raw;
            }
        }
    }
    EXPECT_EQ(raw, 20);
}

// Videos go to FFmpeg: the frame becomes the sample; the container's facts become the photo date
// (the UTC creation time in local time) and the description lines. A file FFmpeg cannot use
// fails with its reason and the caller puts the type icon in its place.
TEST(VideoFiles, FrameAndFactsReachThePicture) {
    struct Case {
        const char* file;
        QSize real;
        bool failed;
        QByteArrayList lines;
    };
    const Case cases[] = {
        {"Canon_40D_clip.mp4",
         {96, 64},
         false,
         {"Duration: 0:00:02.00", "Frame Size: 96 x 64", "Video Codec: h264", "Audio Codec: aac",
          "File Name: Canon_40D_clip.mp4"}},
        {"Canon_40D_rotated.mp4", {64, 96}, false, {"Frame Size: 64 x 96", "Creation Time: none"}},
        {"Canon_40D_short.mov",
         {96, 64},
         false,
         {"Duration: 0:00:00.80", "Video Codec: mpeg4", "Audio Codec: none"}},
        {"audio_only.mp4", {}, true, {"Video Codec: none", "Audio Codec: aac"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = QStringLiteral(PELORIN_TESTDATA "/photos/") + QString::fromLatin1(c.file);
        const QString ext = path.section(QLatin1Char('.'), -1).toUpper();
        ImportSettings settings;
        settings.longSide = 48;
        const PreparedPicture p = prepareAnyFile(path, ext, settings);
        EXPECT_TRUE(p.handled);
        EXPECT_EQ(p.failed, c.failed) << p.error.toStdString();
        if (c.failed) {
            EXPECT_TRUE(p.sample.isEmpty());
            EXPECT_EQ(p.error, QStringLiteral("video: no video stream"));
        } else {
            EXPECT_EQ(p.realSize, c.real);
            EXPECT_EQ(p.sampleSize, c.real.scaled(48, 48, Qt::KeepAspectRatio));
            EXPECT_EQ(decodeBytes(p.sample, QStringLiteral("JPG")).image.size(), p.sampleSize);
        }
        const ExifInfo exif = videoExif(p.video, {QString::fromLatin1(c.file), 2048, {}});
        EXPECT_TRUE(exif.exists);
        for (const QByteArray& line : c.lines)
            EXPECT_TRUE(exif.description.contains("\r\n" + line + "\r\n")) << line.toStdString();
        EXPECT_FALSE(exif.description.contains("\n\n"));
    }
    const PreparedPicture clip = prepareAnyFile(QStringLiteral(PELORIN_TESTDATA "/photos/Canon_40D_clip.mp4"),
                                                "MP4", ImportSettings{});
    const ExifInfo exif = videoExif(clip.video, {"Canon_40D_clip.mp4", 6422, {}});
    const QDateTime local = QDateTime(QDate(2021, 6, 15), QTime(10, 20, 30), Qt::UTC).toLocalTime();
    EXPECT_EQ(exif.photoDateText, local.toString("yyyy:MM:dd hh:mm:ss"));
    EXPECT_EQ(exif.photoDate, parseExifDateTime(local.toString("yyyy:MM:dd hh:mm:ss")));
    EXPECT_GT(exif.photoDate, 0);
}

TEST(VideoFiles, DurationText) {
    struct Case {
        double seconds;
        const char* text;
    };
    for (const Case& c : {Case{2.0, "0:00:02.00"}, Case{0.8, "0:00:00.80"}, Case{3725.456, "1:02:05.46"},
                          Case{59.999, "0:01:00.00"}, Case{0, "0:00:00.00"}, Case{-3, "0:00:00.00"}})
        EXPECT_EQ(durationText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

// A MOV FFmpeg cannot open still gives the JPEG frame after "mdat" (see MovieFrames above); other
// video kinds have no such fallback, and a file that is not a video fails with FFmpeg's reason.
TEST(VideoFiles, OnlyMovFallsBackToTheJpegFrame) {
    Sandbox box;
    QImage frame(64, 48, QImage::Format_RGB888);
    frame.fill(Qt::green);
    const QByteArray movie = QByteArray(400, 'x') + "mdat" + encodeJpeg(frame, 90);
    for (const char* ext : {"MOV", "MP4", "MKV"}) {
        SCOPED_TRACE(ext);
        const QString path = box.file(QStringLiteral("old.") + QString::fromLatin1(ext).toLower());
        ASSERT_TRUE(writeAll(path, movie));
        const PreparedPicture p = prepareAnyFile(path, QString::fromLatin1(ext), ImportSettings{});
        const bool mov = QByteArray(ext) == "MOV";
        EXPECT_TRUE(p.handled);
        EXPECT_EQ(p.failed, !mov);
        EXPECT_EQ(p.realSize, mov ? QSize(64, 48) : QSize());
        if (!mov) {
            EXPECT_EQ(p.error, QStringLiteral("video: not a video FFmpeg can read"));
        }
        EXPECT_FALSE(p.video.known());
    }
    const QString empty = box.file(QStringLiteral("empty.mkv"));
    ASSERT_TRUE(writeAll(empty, {}));
    const PreparedPicture p = prepareAnyFile(empty, "MKV", ImportSettings{});
    EXPECT_TRUE(p.failed);
    EXPECT_EQ(p.error, QStringLiteral("empty file"));
}

// The video kinds the Add images dialog offers are exactly those the FFmpeg loader takes.
TEST(VideoFiles, TheOfferedVideoKindsGoToFFmpeg) {
    const qsizetype at = processedItemTexts().indexOf(
        "Videos (*.mp4; *.mov; *.m4v; *.3gp; *.mkv; *.avi; *.mts; *.m2ts; *.webm; *.mpg)");
    ASSERT_GE(at, 0);
    QStringList exts;
    for (const QString& mask : masksOfItem(processedItemTexts()[at])) {
        exts << mask.mid(2);
        EXPECT_TRUE(isVideoExtension(mask.mid(2))) << mask.toStdString();
        EXPECT_FALSE(isPictureExtension(mask.mid(2))) << mask.toStdString();
    }
    EXPECT_EQ(exts.size(), 10);
    EXPECT_FALSE(isVideoExtension("MPEG"));
}

}  // namespace
}  // namespace pelorin
