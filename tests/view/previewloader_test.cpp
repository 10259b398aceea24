// What the preview shows for a picture: the original where asked and readable, scaled down by
// the decoder for the area, else the sample; and pictures decoded ahead on the worker.
#include <gtest/gtest.h>
#include <QDir>
#include <QtEndian>

#include "imaging/imageops.h"
#include "import/exiffixture.h"
#include "support/albumbuilder.h"
#include "support/sandbox.h"
#include "view/previewloader.h"

namespace pelorin::test {
namespace {

quint32 crc32(const QByteArray& bytes) {
    quint32 c = 0xffffffffu;
    for (char ch : bytes) {
        c ^= static_cast<quint8>(ch);
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A PNG whose header claims `width` x `height` pixels, with a valid checksum, and a few bytes of
// data: a decoder that trusted the header would try to allocate for the claimed size.
QByteArray pngClaiming(quint32 width, quint32 height) {
    QByteArray ihdr("IHDR");
    char be[4];
    qToBigEndian(width, be);
    ihdr.append(be, 4);
    qToBigEndian(height, be);
    ihdr.append(be, 4);
    ihdr.append("\x08\x02\x00\x00\x00", 5);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    qToBigEndian(quint32(13), be);
    png.append(be, 4).append(ihdr);
    qToBigEndian(crc32(ihdr), be);
    png.append(be, 4);
    const QByteArray idat = QByteArray("IDAT") + QByteArray("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9);
    qToBigEndian(quint32(idat.size() - 4), be);
    png.append(be, 4).append(idat);
    qToBigEndian(crc32(idat), be);
    png.append(be, 4);
    return png;
}

class Loader : public ::testing::Test {
protected:
    void SetUp() override {
        AlbumBuilder album(dir.file("album"));
        album.sharedPieces(QSize(100, 75), QSize(640, 480), QColor(200, 40, 40));
        album.picture(1, QStringLiteral("one.jpg"));
        sample = album.storeBytes(encodeJpeg(solid(QSize(640, 480), Qt::red), 80));
        damaged = album.storeBytes(QByteArray("not a jpeg"));
        ASSERT_TRUE(album.write().isEmpty());
        original = encodeJpeg(solid(QSize(1600, 1200), Qt::blue), 85);
        ASSERT_TRUE(writeAll(dir.file("big.jpg"), original));
    }
    static QImage solid(QSize size, Qt::GlobalColor colour) {
        QImage i(size, QImage::Format_RGB888);
        i.fill(colour);
        return i;
    }
    PreviewSource source(int id, const QString& originalName = {}, long long at = -1) {
        PreviewSource s;
        s.fileId = id;
        s.samplePos = at < 0 ? sample : at;
        s.sampleSize = at == damaged ? 10 : sampleBytes();
        if (!originalName.isEmpty()) {
            s.original = QFile::encodeName(dir.file(originalName));
            s.extension = originalName.section(QLatin1Char('.'), -1).toUpper();
        }
        return s;
    }
    long long sampleBytes() const { return damaged - sample; }
    QString album() const { return dir.file("album"); }

    Sandbox dir;
    long long sample = 0;
    long long damaged = 0;
    QByteArray original;
};

// A 1600 x 1200 original in a 400 x 300 area comes from a quarter-scale decode, brought down to
// the area; without an area it is decoded whole.
TEST_F(Loader, AnOriginalIsDecodedForTheAreaItFills) {
    PreviewPicture fitted = PreviewLoader::decode(album(), source(1, "big.jpg"), QSize(400, 300));
    ASSERT_TRUE(fitted.original);
    EXPECT_EQ(fitted.image.size(), QSize(400, 300));
    EXPECT_EQ(fitted.fullSize, QSize(1600, 1200));

    PreviewPicture wide = PreviewLoader::decode(album(), source(1, "big.jpg"), QSize(1000, 300));
    EXPECT_EQ(wide.image.size(), QSize(400, 300));

    PreviewPicture whole = PreviewLoader::decode(album(), source(1, "big.jpg"), QSize());
    EXPECT_EQ(whole.image.size(), QSize(1600, 1200));
}

// Originals that cannot be shown give way to the sample, without an error.
TEST_F(Loader, AnOriginalIsShownUpright) {
    // The wide picture in the wide area: libjpeg decodes at 200 x 150, brought down to 134 x 100;
    // libwebp scales straight to cover 134 x 100, giving 134 x 101, which fits as 133 x 100.
    const struct {
        const char* name;
        QByteArray (*make)(QSize, const char*);
        QSize wide;
    } kinds[] = {{"turned.jpg", orientedJpeg, {134, 100}}, {"turned.webp", orientedWebp, {133, 100}}};
    for (const auto& kind : kinds)
        for (const OrientationCase& c : orientationCases()) {
            SCOPED_TRACE(testing::Message() << kind.name << " " << c.value);
            ASSERT_TRUE(writeAll(dir.file(kind.name), kind.make(QSize(400, 300), c.value)));
            const QSize upright = c.swapped ? QSize(300, 400) : QSize(400, 300);
            // Fitted into a wide area, and at full size.
            for (const QSize area : {QSize(200, 100), QSize()}) {
                const PreviewPicture p = PreviewLoader::decode(album(), source(1, kind.name), area);
                ASSERT_TRUE(p.original);
                EXPECT_EQ(p.fullSize, upright);
                EXPECT_EQ(p.image.size(), area.isEmpty() ? upright : c.swapped ? QSize(75, 100) : kind.wide);
                EXPECT_EQ(quarterColours(p.image), QString::fromLatin1(c.upright));
            }
        }
}

TEST_F(Loader, AnUnreadableOriginalFallsBackToTheSample) {
    ASSERT_TRUE(writeAll(dir.file("cut.jpg"), original.left(original.size() / 3)));
    ASSERT_TRUE(writeAll(dir.file("huge.png"), pngClaiming(100000, 100000)));
    ASSERT_TRUE(writeAll(dir.file("noise.jpg"), QByteArray(5000, '\x55')));
    ASSERT_TRUE(QDir().mkdir(dir.file("folder.jpg")));
    for (const char* name : {"gone.jpg", "cut.jpg", "huge.png", "noise.jpg", "folder.jpg"}) {
        SCOPED_TRACE(name);
        const PreviewPicture p =
            PreviewLoader::decode(album(), source(1, QLatin1String(name)), QSize(800, 600));
        EXPECT_FALSE(p.original);
        EXPECT_EQ(p.image.size(), QSize(640, 480));
        EXPECT_TRUE(p.error.isEmpty());
    }
}

TEST_F(Loader, ADamagedSampleGivesAnError) {
    const PreviewPicture p = PreviewLoader::decode(album(), source(1, {}, damaged), QSize(800, 600));
    EXPECT_TRUE(p.image.isNull());
    EXPECT_FALSE(p.error.isEmpty());
    PreviewSource none = source(2);
    none.samplePos = -1;
    EXPECT_FALSE(PreviewLoader::decode(album(), none, QSize(800, 600)).error.isEmpty());
}

// Pictures asked for ahead are decoded on the worker; loading them later decodes nothing more.
// A source that changed (the sample rewritten elsewhere) is not taken from the cache.
TEST_F(Loader, PicturesDecodedAheadAreReadyWhenAskedFor) {
    PreviewLoader loader(album());
    const QSize area(400, 300);
    loader.prefetch({source(1, "big.jpg"), source(2), source(3)}, area);
    ASSERT_TRUE(waitUntil([&] { return loader.decodedAhead() == 3; }));
    EXPECT_TRUE(loader.load(source(1, "big.jpg"), area).original);
    EXPECT_EQ(loader.load(source(2), area).image.size(), QSize(640, 480));
    EXPECT_EQ(loader.decodedOnDemand(), 0);

    EXPECT_TRUE(loader.load(source(2, {}, damaged), area).image.isNull());
    EXPECT_EQ(loader.decodedOnDemand(), 1);
    // Another area is another decode of an original.
    EXPECT_EQ(loader.load(source(1, "big.jpg"), QSize(800, 600)).image.size(), QSize(800, 600));
    EXPECT_EQ(loader.decodedOnDemand(), 2);

    loader.clear();
    loader.load(source(3), area);
    EXPECT_EQ(loader.decodedOnDemand(), 3);
}

}  // namespace
}  // namespace pelorin::test
