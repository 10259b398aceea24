#include <gtest/gtest.h>

#include <QTransform>
#include <QtEndian>
#include <cstdlib>

#include "imaging/imageops.h"
#include "imaging/imagingfixture.h"
#include "imaging/videodecoder.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

using test::Sandbox;
using test::writeAll;

// The average difference of one channel between two RGB888 images of the same size.
double meanDifference(const QImage& a, const QImage& b) {
    int64_t sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 3; ++x)
            sum += std::abs(a.constScanLine(y)[x] - b.constScanLine(y)[x]);
    return static_cast<double>(sum) / (int64_t{a.width()} * a.height() * 3);
}

// The photograph as the clips hold it: 96 x 64.
QImage photo() {
    const QImage p = decodeFile(test::testPhoto("Canon_40D.jpg"), QStringLiteral("JPG")).image;
    return p.scaled(96, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB888);
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// The clips of tests/data/photos (see the README there). Canon_40D_clip.mp4 starts with a black
// frame and Canon_40D_short.mov (0.8 s) has black, then the photograph, then blue: the frame
// picked is the photograph in both, so the black start is passed over and the short clip is
// read at 10 % of its length, not at one second. Canon_40D_rotated.mp4 stores the frame lying
// on its side with a display matrix that turns it clockwise.
TEST(DecodeVideo, GivesTheFrameAfterTheStartAndTheContainersFacts) {
    const QImage original = photo();
    const QImage upright = original.transformed(QTransform().rotate(90));
    const QImage black = test::flatImage(96, 64, qRgb(0, 0, 0));
    const QImage blue = test::flatImage(96, 64, qRgb(0, 0, 255));
    struct Case {
        const char* file;
        const QImage& like;
        QSize full;
        double seconds;
        const char* video;
        const char* audio;
        QDateTime created;
    };
    const Case cases[] = {
        {"Canon_40D_clip.mp4", original, {96, 64}, 2.0, "h264", "aac", utc(2021, 6, 15, 10, 20, 30)},
        {"Canon_40D_short.mov", original, {96, 64}, 0.8, "mpeg4", "", {}},
        {"Canon_40D_rotated.mp4", upright, {64, 96}, 1.0, "h264", "", {}},
        {"Canon_40D.webm", original, {96, 64}, 1.0, "vp9", "", utc(2022, 1, 2, 3, 4, 5)},
        {"Canon_40D.avi", original, {96, 64}, 0.2, "mjpeg", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = test::testPhoto(c.file);
        VideoFacts facts;
        const DecodeResult r = decodeVideoFile(path, {}, &facts);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.image.format(), QImage::Format_RGB888);
        EXPECT_EQ(r.fullSize, c.full);
        ASSERT_EQ(r.image.size(), c.full);
        EXPECT_LT(meanDifference(r.image, c.like), 14);
        if (c.full == QSize(96, 64)) {
            EXPECT_GT(meanDifference(r.image, black), 60);
            EXPECT_GT(meanDifference(r.image, blue), 60);
        } else {
            EXPECT_GT(meanDifference(r.image, original.transformed(QTransform().rotate(-90))), 30);
        }
        EXPECT_NEAR(facts.seconds, c.seconds, 0.05);
        EXPECT_EQ(facts.frameSize, c.full);
        EXPECT_EQ(facts.videoCodec, QString::fromLatin1(c.video));
        EXPECT_EQ(facts.audioCodec, QString::fromLatin1(c.audio));
        EXPECT_EQ(facts.created, c.created);

        // From memory: the same frame and facts.
        VideoFacts fromBytes;
        const DecodeResult m = decodeVideoBytes(test::readFile(path), {}, &fromBytes);
        ASSERT_TRUE(m.ok()) << m.error.toStdString();
        EXPECT_EQ(m.image, r.image);
        EXPECT_EQ(fromBytes.created, facts.created);
        EXPECT_EQ(fromBytes.videoCodec, facts.videoCodec);
    }
}

// The frame is scaled while converted, to no less than the caller asks of the upright size.
TEST(DecodeVideo, ConvertsNoLargerThanNeeded) {
    struct Case {
        const char* file;
        QSize need, out;
    };
    for (const Case& c :
         {Case{"Canon_40D_clip.mp4", {48, 32}, {48, 32}}, Case{"Canon_40D_clip.mp4", {30, 30}, {45, 30}},
          Case{"Canon_40D_rotated.mp4", {32, 48}, {32, 48}},
          Case{"Canon_40D_clip.mp4", {200, 200}, {96, 64}}}) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.need.width()));
        QSize told;
        DecodeOptions options;
        options.neededSize = [&](QSize full) {
            told = full;
            return c.need;
        };
        const DecodeResult r = decodeVideoFile(test::testPhoto(c.file), options);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(told, r.fullSize);
        EXPECT_EQ(r.image.size(), c.out);
    }
}

// The last `from` (in an MP4 the sample entry, after the brands of its file type box).
QByteArray replaced(QByteArray bytes, const QByteArray& from, const QByteArray& to) {
    const qsizetype at = bytes.lastIndexOf(from);
    EXPECT_GE(at, 0) << from.toStdString();
    if (at >= 0) bytes.replace(at, from.size(), to);
    return bytes;
}

// The AVI's main header and its stream's bitmap header both say 100000 x 100000.
QByteArray hugeAvi() {
    QByteArray avi = test::readFile(test::testPhoto("Canon_40D.avi"));
    auto put = [&avi](qsizetype at, quint32 v) { qToLittleEndian(v, avi.data() + at); };
    const qsizetype avih = avi.indexOf("avih");
    const qsizetype strf = avi.indexOf("strf");
    EXPECT_TRUE(avih > 0 && strf > 0);
    put(avih + 8 + 32, 100000), put(avih + 8 + 36, 100000);  // dwWidth, dwHeight
    put(strf + 8 + 4, 100000), put(strf + 8 + 8, 100000);    // biWidth, biHeight
    return avi;
}

// Files that give no frame: each an error that says why, never a crash.
TEST(DecodeVideo, RefusesWhatHoldsNoUsableVideo) {
    const QByteArray clip = test::readFile(test::testPhoto("Canon_40D_clip.mp4"));
    const QByteArray avi = test::readFile(test::testPhoto("Canon_40D.avi"));
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* error;
    };
    const Case cases[] = {
        {"empty", {}, "empty file"},
        {"text", "this is not a video at all", "not a video FFmpeg can read"},
        {"audio only", test::readFile(test::testPhoto("audio_only.mp4")), "no video stream"},
        // The sample entry names a codec no decoder knows.
        {"unknown codec", replaced(clip, "avc1", "zzzz"), "no decoder for the video stream"},
        {"unknown codec in AVI", replaced(replaced(avi, "MJPG", "ZZZZ"), "MJPG", "ZZZZ"),
         "no decoder for the video stream"},
        {"claims 100000 x 100000", hugeAvi(), "too large (100000 x 100000)"},
    };
    Sandbox box;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = box.file(QString::fromLatin1(c.name) + QStringLiteral(".mp4"));
        ASSERT_TRUE(writeAll(path, c.bytes));
        for (const DecodeResult& r : {decodeVideoFile(path), decodeVideoBytes(c.bytes)}) {
            EXPECT_FALSE(r.ok());
            EXPECT_TRUE(r.image.isNull());
            EXPECT_TRUE(r.error.contains(QString::fromLatin1(c.error))) << r.error.toStdString();
        }
    }
    // The facts of a file without video still come: the audio codec and the length.
    VideoFacts facts;
    decodeVideoFile(test::testPhoto("audio_only.mp4"), {}, &facts);
    EXPECT_TRUE(facts.known());
    EXPECT_EQ(facts.audioCodec, QStringLiteral("aac"));
    EXPECT_TRUE(facts.videoCodec.isEmpty());
    EXPECT_NEAR(facts.seconds, 1.0, 0.05);
    const DecodeResult missing = decodeVideoFile(box.file(QStringLiteral("none.mp4")));
    EXPECT_TRUE(missing.error.startsWith(QStringLiteral("cannot open"))) << missing.error.toStdString();
}

// Every clip cut short at many places: a frame of the right size or an error, never a crash
// (the sanitizers watch); a clip cut before its first whole frame gives an error.
TEST(DecodeVideo, ClipsCutShortGiveAFrameOrAnError) {
    for (const char* file : {"Canon_40D_clip.mp4", "Canon_40D_short.mov", "Canon_40D.webm", "Canon_40D.avi",
                             "Canon_40D_rotated.mp4"}) {
        SCOPED_TRACE(file);
        const QByteArray whole = test::readFile(test::testPhoto(file));
        for (int percent : {1, 5, 10, 25, 40, 50, 60, 75, 90, 99}) {
            const QByteArray cut = whole.left(whole.size() * percent / 100);
            const DecodeResult r = decodeVideoBytes(cut);
            if (r.ok()) {
                EXPECT_EQ(r.image.size(), r.fullSize) << percent;
            } else {
                EXPECT_FALSE(r.error.isEmpty()) << percent;
            }
        }
        EXPECT_FALSE(decodeVideoBytes(whole.left(whole.size() / 100)).ok());
    }
}

// Whatever bytes follow a valid start must not bring the decoder down.
TEST(DecodeVideo, ScrambledClipsDoNotCrash) {
    for (const char* file : {"Canon_40D_clip.mp4", "Canon_40D.webm", "Canon_40D.avi"}) {
        const QByteArray whole = test::readFile(test::testPhoto(file));
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            QByteArray bytes = whole;
            uint32_t x = seed * 2654435761u;
            for (int i = 0; i < 30; ++i) {
                x = x * 1664525u + 1013904223u;
                bytes[static_cast<qsizetype>(x % static_cast<uint32_t>(bytes.size()))] =
                    static_cast<char>(x >> 24);
            }
            const DecodeResult r = decodeVideoBytes(bytes);
            EXPECT_EQ(r.ok(), r.error.isEmpty()) << file << " " << seed;
        }
    }
}

}  // namespace
}  // namespace pelorin
