/*
 * Checks that the picture decoders turn JPEG, PNG, GIF, BMP, PPM, TIFF, TGA, PSD and EPS bytes
 * into RGB images, with JPEGs decoded at the requested scale. It also checks that damaged,
 * oversized or misnamed input ends in an error instead of a crash. decodeJpeg is steered by
 * DecodeOptions, whose neededSize callback names the least size wanted. decodeBytes and decodeFile
 * are handed the extension beside the bytes. Small helpers build tiny or lying files by hand, with
 * headers that claim huge sizes, so the size limits are reached without large buffers.
 */
#include <gtest/gtest.h>

#include <QtEndian>
#include <functional>
#include <string>

#include "imaging/imageops.h"
#include "imaging/imagingfixture.h"
#include "support/sandbox.h"
#include "support/testsupport.h"

namespace pelorin {
namespace {

// Builds options whose neededSize ignores the full size it is given and always answers need. An
// empty need decodes at full size, as the cases show.
DecodeOptions needing(QSize need) {
    DecodeOptions o;
    o.neededSize = [need](QSize) { return need; };
    return o;
}

// At 4000 x 3000 the halving scales give 500 x 375, 1000 x 750, 2000 x 1500 and full size. The
// chosen scale is the smallest whose width and height both reach the need, so 501 x 10 already
// needs 1/4 and 2001 x 1 needs the whole picture.
TEST(DecodeJpeg, ChoosesTheSmallestDctScaleThatCoversTheNeed) {
    const QByteArray jpeg = encodeJpeg(test::noiseImage(4000, 3000), 90);
    ASSERT_FALSE(jpeg.isEmpty());
    struct Case {
        QSize need;
        QSize decoded;
    };
    const Case cases[] = {
        {{640, 480}, {1000, 750}},  // 1/8 would be 500 x 375
        {{500, 375}, {500, 375}},  {{501, 10}, {1000, 750}},     {{2001, 1}, {4000, 3000}},
        {{}, {4000, 3000}},        {{1500, 1100}, {2000, 1500}},
    };
    for (const Case& c : cases) {
        const DecodeResult r =
            decodeJpeg(jpeg.constData(), static_cast<size_t>(jpeg.size()), needing(c.need));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.image.size(), c.decoded) << c.need.width() << "x" << c.need.height();
        // fullSize reports the picture's own size whatever scale was decoded.
        EXPECT_EQ(r.fullSize, QSize(4000, 3000));
        EXPECT_TRUE(r.warning.isEmpty());
    }
}

// With eighths the scale comes closer: the smallest n/8 that covers the need.
TEST(DecodeJpeg, EighthsComeCloseToTheNeed) {
    const QByteArray jpeg = encodeJpeg(test::noiseImage(640, 480), 90);
    ASSERT_FALSE(jpeg.isEmpty());
    struct Case {
        QSize need;
        QSize decoded;
    };
    // At 640 x 480 each eighth adds 80 x 60. A need of 401 is above the 400 of 5/8, so 6/8 is
    // used, and a need larger than the picture never scales it up.
    const Case cases[] = {
        {{400, 300}, {400, 300}},  // 5/8; halvings would give 640 x 480
        {{401, 1}, {480, 360}},    // 6/8
        {{80, 60}, {80, 60}},      // 1/8
        {{641, 1}, {640, 480}},    // more than the picture: whole
        {{}, {640, 480}},
    };
    for (const Case& c : cases) {
        DecodeOptions o = needing(c.need);
        // eighths lets the decoder use every n/8 scale instead of only the halvings.
        o.eighths = true;
        const DecodeResult r = decodeJpeg(jpeg.constData(), static_cast<size_t>(jpeg.size()), o);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.image.size(), c.decoded) << c.need.width() << "x" << c.need.height();
        EXPECT_EQ(r.fullSize, QSize(640, 480));
    }
}

TEST(DecodeJpeg, RoundTripKeepsTheColours) {
    const QImage src = test::stripes(64, 32, 20, 40);
    const QByteArray jpeg = encodeJpeg(src, 95);
    const DecodeResult r = decodeJpeg(jpeg.constData(), static_cast<size_t>(jpeg.size()));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    // Colour JPEGs come back with three bytes per pixel.
    EXPECT_EQ(r.image.format(), QImage::Format_RGB888);
    EXPECT_LE(qRed(r.image.pixel(5, 5)) - 255, 0);
    // Each sampled pixel must keep its stripe's main channel above 240 after encoding at quality
    // 95.
    EXPECT_GT(qRed(r.image.pixel(5, 5)), 240);
    EXPECT_GT(qGreen(r.image.pixel(30, 5)), 240);
    EXPECT_GT(qBlue(r.image.pixel(55, 5)), 240);
    // A null image encodes to empty bytes rather than to a file.
    EXPECT_TRUE(encodeJpeg(QImage(), 70).isEmpty());
}

// The screen's format holds the very pixels of the RGB decode, for colour and grayscale files
// and at a reduced scale.
TEST(DecodeJpeg, ForDisplayGivesTheSamePixelsAsRgb32) {
    // A grayscale ramp, saved by Qt's own encoder, covers the one-channel path alongside the
    // colour stripes.
    QImage gray(40, 24, QImage::Format_Grayscale8);
    for (int y = 0; y < gray.height(); ++y)
        for (int x = 0; x < gray.width(); ++x) gray.scanLine(y)[x] = static_cast<uchar>(x * 6 + y);
    const QByteArray files[] = {encodeJpeg(test::stripes(64, 32, 20, 40), 90), test::qtEncoded(gray, "JPEG")};
    for (const QByteArray& jpeg : files) {
        for (const QSize need : {QSize(), QSize(16, 8)}) {
            DecodeOptions plain, screen;
            // Both option sets get the same need, so forDisplay is the only difference between
            // them.
            if (need.isValid()) plain.neededSize = screen.neededSize = [need](QSize) { return need; };
            screen.forDisplay = true;
            const DecodeResult a = decodeJpeg(jpeg.constData(), static_cast<size_t>(jpeg.size()), plain);
            const DecodeResult b = decodeJpeg(jpeg.constData(), static_cast<size_t>(jpeg.size()), screen);
            ASSERT_TRUE(a.ok() && b.ok());
            EXPECT_EQ(b.image.format(), QImage::Format_RGB32);
            // forDisplay changes only the pixel format: converting the RGB888 decode to RGB32 must
            // give exactly the same image.
            EXPECT_EQ(b.image, a.image.convertToFormat(QImage::Format_RGB32)) << need.width();
        }
    }
}

TEST(DecodeJpeg, GrayscaleComesOutAsRgb) {
    QImage gray(16, 16, QImage::Format_Grayscale8);
    gray.fill(100);
    const QByteArray jpeg = test::qtEncoded(gray, "JPEG");
    // A one-channel JPEG given to decodeBytes still comes back with red and green both near the
    // gray value.
    const DecodeResult r = decodeBytes(jpeg, QStringLiteral("JPG"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_NEAR(qGreen(r.image.pixel(8, 8)), 100, 2);
    EXPECT_NEAR(qRed(r.image.pixel(8, 8)), 100, 2);
}

TEST(DecodeFile, ReadsTheCameraPhotosAndTiffs) {
    struct Case {
        const char* name;
        const char* ext;
        QSize size;
    };
    const Case cases[] = {
        {"Canon_40D.jpg", "JPG", {100, 68}},
        {"Fujifilm_FinePix_E500.jpg", "JPG", {59, 100}},
        {"Reconyx_HC500_Hyperfire.jpg", "JPG", {2048, 1536}},
        {"Konica_Minolta_DiMAGE_Z3.jpg", "JPEG", {70, 100}},
        {"Arbitro.tiff", "TIFF", {174, 38}},
        {"BSG1.tiff", "TIF", {635, 348}},
    };
    for (const Case& c : cases) {
        // The extension is passed apart from the path, and JPG, JPEG, TIF and TIFF are all
        // accepted.
        const DecodeResult r = decodeFile(test::testPhoto(c.name), QString::fromLatin1(c.ext));
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error.toStdString();
        EXPECT_EQ(r.image.size(), c.size) << c.name;
        EXPECT_EQ(r.fullSize, c.size) << c.name;
        // Not a blank page: a photo has more than one colour.
        EXPECT_NE(r.image, test::flatImage(c.size.width(), c.size.height(), r.image.pixel(0, 0))) << c.name;
    }
}

TEST(DecodeFile, EveryCameraPhotoDecodes) {
    for (const char* name :
         {"Canon_40D_photoshop_import.jpg", "Canon_DIGITAL_IXUS_400.jpg", "Canon_PowerShot_S40.jpg",
          "Fujifilm_FinePix6900ZOOM.jpg", "Kodak_CX7530.jpg", "Nikon_COOLPIX_P1.jpg", "Nikon_D70.jpg",
          "Olympus_C8080WZ.jpg", "PaintTool_sample.jpg", "Panasonic_DMC-FZ30.jpg", "Pentax_K10D.jpg",
          "Ricoh_Caplio_RR330.jpg", "Samsung_Digimax_i50_MP3.jpg", "Sony_HDR-HC3.jpg",
          "WWL_(Polaroid)_ION230.jpg", "long_description.jpg"}) {
        // Only success and a non-null image are required here, not any particular size.
        const DecodeResult r = decodeFile(test::testPhoto(name), QStringLiteral("JPG"));
        EXPECT_TRUE(r.ok()) << name << ": " << r.error.toStdString();
        EXPECT_FALSE(r.image.isNull()) << name;
    }
}

// Pictures the tests make, through each decoder; the pixel at 1,1 must come out red-ish.
TEST(DecodeBytes, ReadsFixturesOfEveryDecoder) {
    QImage rgba(6, 5, QImage::Format_ARGB32);
    rgba.fill(qRgba(255, 0, 0, 255));
    rgba.setPixel(0, 0, qRgba(0, 0, 0, 0));  // transparent: white after compositing
    // A palette version of the stripes, so the PNG decoder must turn indices into colours.
    QImage indexed = test::stripes(6, 5, 6, 6).convertToFormat(QImage::Format_Indexed8);
    QImage gray16(6, 5, QImage::Format_Grayscale16);
    gray16.fill(QColor(255, 255, 255));
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* ext;
        QRgb atOneOne;
    };
    // Every case must come out 6 x 5 in RGB888, whatever the source depth, palette or alpha. A PNG
    // or BMP named JPG is still decoded, and a floating-point TIFF must still yield a picture.
    const Case cases[] = {
        {"PNG with alpha", test::qtEncoded(rgba, "PNG"), "PNG", qRgb(255, 0, 0)},
        {"PNG palette", test::qtEncoded(indexed, "PNG"), "PNG", qRgb(255, 0, 0)},
        {"PNG 16-bit gray", test::qtEncoded(gray16, "PNG"), "PNG", qRgb(255, 255, 255)},
        {"PNG interlaced", test::interlacedPng(test::stripes(6, 5, 6, 6)), "PNG", qRgb(255, 0, 0)},
        {"PNG named JPG", test::qtEncoded(rgba, "PNG"), "JPG", qRgb(255, 0, 0)},
        {"GIF of two frames gives the first", test::gifFrames(6, 5, {qRgb(255, 0, 0), qRgb(0, 0, 255)}),
         "GIF", qRgb(255, 0, 0)},
        {"BMP", test::qtEncoded(test::stripes(6, 5, 6, 6), "BMP"), "BMP", qRgb(255, 0, 0)},
        {"BMP named JPG", test::qtEncoded(test::stripes(6, 5, 6, 6), "BMP"), "JPG", qRgb(255, 0, 0)},
        {"PPM", test::qtEncoded(test::stripes(6, 5, 6, 6), "PPM"), "PPM", qRgb(255, 0, 0)},
        {"TIFF that libtiff's RGBA reader refuses", test::floatTiff(6, 5, 1.0f), "TIF", qRgb(255, 255, 255)},
    };
    for (const Case& c : cases) {
        const DecodeResult r = decodeBytes(c.bytes, QString::fromLatin1(c.ext));
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error.toStdString();
        EXPECT_EQ(r.image.size(), QSize(6, 5)) << c.name;
        EXPECT_EQ(r.image.format(), QImage::Format_RGB888) << c.name;
        EXPECT_EQ(r.image.pixel(1, 1), c.atOneOne) << c.name;
    }
    const DecodeResult alpha = decodeBytes(test::qtEncoded(rgba, "PNG"), QStringLiteral("PNG"));
    // The transparent corner is composited onto white.
    EXPECT_EQ(alpha.image.pixel(0, 0), qRgb(255, 255, 255));
}

// Handmade files of the formats no library here writes.
QByteArray tga2x1() {
    // An 18-byte header, zero except for the bytes set below, followed by two 3-byte pixels.
    QByteArray b(18, '\0');
    b[2] = 2;  // uncompressed true colour
    b[12] = 2;
    b[14] = 1;
    b[16] = 24;
    b[17] = 0x20;                             // top-left origin
    b.append("\x00\x00\xff\xff\x00\x00", 6);  // B, G, R: red, then blue
    return b;
}

// A two-pixel PSD: the header, three zero-length sections, then a compression word of 0 for raw
// planes or 1 for packed rows.
QByteArray psd2x1(bool rle) {
    QByteArray b("8BPS\x00\x01\x00\x00\x00\x00\x00\x00\x00\x03", 14);
    b.append("\x00\x00\x00\x01\x00\x00\x00\x02\x00\x08\x00\x03", 12);  // 1 x 2, 8 bits, RGB
    b.append(QByteArray(12, '\0'));                                    // three empty sections
    if (!rle) {
        b.append("\x00\x00", 2);
        b.append("\xff\x00\x00\x00\x00\xff", 6);  // R plane, G plane, B plane: red, then blue
    } else {
        b.append("\x00\x01", 2);
        // There is one row per plane, so three counts are written, and 3 + 2 + 3 = 8 matches the
        // packed bytes that follow.
        b.append("\x00\x03\x00\x02\x00\x03", 6);          // packed bytes per row
        b.append("\x01\xff\x00\xff\x00\x01\x00\xff", 8);  // literal R; G repeated 0; literal B
    }
    return b;
}

// The same TGA bytes named VST must decode as well.
TEST(DecodeBytes, ReadsHandmadeOlderFormats) {
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* ext;
    };
    const Case cases[] = {
        {"TGA", tga2x1(), "TGA"},
        {"TGA as VST", tga2x1(), "VST"},
        {"PSD raw", psd2x1(false), "PSD"},
        {"PSD packed", psd2x1(true), "PSD"},
    };
    for (const Case& c : cases) {
        const DecodeResult r = decodeBytes(c.bytes, QString::fromLatin1(c.ext));
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error.toStdString();
        ASSERT_EQ(r.image.size(), QSize(2, 1)) << c.name;
        EXPECT_EQ(r.image.pixel(0, 0), qRgb(255, 0, 0)) << c.name;
        EXPECT_EQ(r.image.pixel(1, 0), qRgb(0, 0, 255)) << c.name;
    }
}

TEST(DecodeBytes, ReadsTheTiffPreviewOfAnEps) {
    const QByteArray tiff = test::readFile(test::testPhoto("Arbitro.tiff"));
    // A binary EPS header is the magic followed by six little-endian words, the last two of which
    // give the preview's offset and length. The offset 30 is 4 + 24 plus the two checksum bytes,
    // so the TIFF starts right after the header.
    QByteArray eps("\xC5\xD0\xD3\xC6", 4);
    auto u32 = [&](quint32 v) {
        char le[4];
        qToLittleEndian(v, le);
        eps.append(le, 4);
    };
    u32(0), u32(0), u32(0), u32(0), u32(30), u32(static_cast<quint32>(tiff.size()));
    eps.append("\xff\xff", 2);
    eps.append(tiff);
    const DecodeResult r = decodeBytes(eps, QStringLiteral("EPS"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    // The result is the preview, with the size of the embedded TIFF.
    EXPECT_EQ(r.image.size(), QSize(174, 38));
}

TEST(DecodeBytes, GraphicsMagickNeverGuessesTheFormat) {
    // A PNG named BMP goes to the BMP coder, which refuses it; a drawing script is no picture.
    const QByteArray png = test::qtEncoded(test::flatImage(4, 4, 0), "PNG");
    EXPECT_FALSE(decodeBytes(png, QStringLiteral("BMP")).ok());
    const QByteArray mvg(
        "push graphic-context\nviewbox 0 0 4 4\nfill red\nrectangle 0 0 4 4\npop graphic-context\n");
    for (const char* ext : {"JPG", "BMP", "TGA", "PCX", "PIC"})
        EXPECT_FALSE(decodeBytes(mvg, QString::fromLatin1(ext)).ok()) << ext;
}

// --- damaged and hostile input ---

quint32 crc32(const QByteArray& data) {
    // Bitwise CRC-32 as PNG chunks use it, with an all-ones start and a final inversion. The term
    // 0u - (c & 1u) is all ones only when the low bit is set, so the polynomial is XORed in only
    // then.
    quint32 c = 0xFFFFFFFFu;
    for (char ch : data) {
        c ^= static_cast<uint8_t>(ch);
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

QByteArray be32(quint32 v) {
    char b[4];
    qToBigEndian(v, b);
    return QByteArray(b, 4);
}

QByteArray le16(quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    return QByteArray(b, 2);
}

QByteArray le32(quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// A valid PNG signature and IHDR (correct CRC) claiming w x h, then a few bytes of IDAT.
QByteArray pngClaiming(quint32 w, quint32 h) {
    const QByteArray header = "IHDR" + be32(w) + be32(h) + QByteArray("\x08\x02\x00\x00\x00", 5);
    const QByteArray data = "IDAT" + QByteArray("\x78\x9c\x00\x00", 4);
    // The CRC covers the chunk type and data but not the length, which is why be32(13) stays
    // outside header.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + be32(13) + header + be32(crc32(header)) + be32(4) + data +
           be32(crc32(data));
}

QByteArray bmpClaiming(qint32 w, qint32 h) {
    // The file header points at pixel data at offset 54 and gives a file size of 54 + 16, so only
    // 16 pixel bytes follow, far fewer than the claimed size would need.
    QByteArray b = "BM" + le32(54 + 16) + le32(0) + le32(54);
    b += le32(40) + le32(static_cast<quint32>(w)) + le32(static_cast<quint32>(h)) + le16(1) + le16(24) +
         le32(0) + le32(0) + le32(2835) + le32(2835) + le32(0) + le32(0);
    return b + QByteArray(16, '\x7f');
}

QByteArray tiffClaiming(quint32 w, quint32 h) {
    // A little-endian TIFF whose single directory starts at offset 8. Each entry is tag, type,
    // count and value, and a zero offset ends the chain.
    QByteArray b = "II" + le16(42) + le32(8);
    struct Entry {
        quint16 tag, type;
        quint32 count, value;
    };
    const Entry entries[] = {{256, 4, 1, w},   {257, 4, 1, h}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 1},
                             {273, 4, 1, 200}, {277, 3, 1, 1}, {278, 4, 1, h}, {279, 4, 1, 16}};
    b += le16(sizeof entries / sizeof entries[0]);
    for (const Entry& e : entries) b += le16(e.tag) + le16(e.type) + le32(e.count) + le32(e.value);
    b += le32(0);
    // Pads to 216 bytes, which covers 16 bytes after offset 200, the two values the entries carry.
    return b + QByteArray(216 - b.size(), '\0');
}

QByteArray gifClaiming(quint16 w, quint16 h) {
    // The screen and a frame of the same size both claim w x h, followed by a few bytes of frame
    // data and the trailer.
    QByteArray b = "GIF89a" + le16(w) + le16(h) + QByteArray("\x80\x00\x00", 3) + QByteArray(6, '\0');
    b += "," + le16(0) + le16(0) + le16(w) + le16(h) + QByteArray("\x00\x02\x02\x4c\x01\x00;", 7);
    return b;
}

QByteArray jpegClaiming(quint16 w, quint16 h) {
    // Starts from a real 16 x 16 JPEG and overwrites the height and width that follow the SOF0
    // marker's length and precision fields, so only the header lies.
    QByteArray jpeg = encodeJpeg(test::flatImage(16, 16, qRgb(9, 9, 9)), 50);
    const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    char b[2];
    qToBigEndian(h, b);
    jpeg.replace(sof + 5, 2, QByteArray(b, 2));
    qToBigEndian(w, b);
    jpeg.replace(sof + 7, 2, QByteArray(b, 2));
    return jpeg;
}

TEST(DecodeBytes, BadInputGivesAnErrorNotACrash) {
    const QByteArray camera = test::readFile(test::testPhoto("Canon_PowerShot_S40.jpg"));
    ASSERT_FALSE(camera.isEmpty());
    QByteArray psdHuge = psd2x1(false);
    // Overwrites the two 32-bit dimensions that follow the first 14 bytes.
    psdHuge.replace(14, 8, be32(300000) + be32(300000));
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* ext;
        const char* errorHas;  // part of the error text, or nullptr for any error
    };
    // Each claimed size is backed by only a few bytes, and the error text is checked only where a
    // case names one.
    const Case cases[] = {
        {"zero bytes JPG", {}, "JPG", "empty"},
        {"zero bytes PNG", {}, "PNG", "empty"},
        {"zero bytes TIF", {}, "TIF", "empty"},
        {"text named JPG", "Dear diary, today I saved a photo as text.\n", "JPG", "unknown picture format"},
        {"text named PNG", "Dear diary\n", "PNG", nullptr},
        {"text named BMP", "Dear diary\n", "BMP", nullptr},
        {"JPEG cut at 10", camera.left(10), "JPG", nullptr},
        {"JPEG cut at 200", camera.left(200), "JPG", nullptr},
        {"PNG claiming 100000 x 100000", pngClaiming(100000, 100000), "PNG", "too large"},
        {"BMP claiming 100000 x 100000", bmpClaiming(100000, 100000), "BMP", nullptr},
        {"TIFF claiming 100000 x 100000", tiffClaiming(100000, 100000), "TIF", "too large"},
        {"GIF claiming 65535 x 65535", gifClaiming(65535, 65535), "GIF", "too large"},
        {"JPEG claiming 60000 x 60000", jpegClaiming(60000, 60000), "JPG", "too large"},
        {"PSD claiming 300000 x 300000", psdHuge, "PSD", "too large"},
        {"GIF without frames", "GIF89a" + le16(4) + le16(4) + QByteArray(3, '\0') + ";", "GIF", "no image"},
        {"PSD cut short", psd2x1(true).left(40), "PSD", nullptr},
        {"WMF is not supported", "\xD7\xCD\xC6\x9A", "WMF", nullptr},
        {"EPS without preview", "%!PS-Adobe-3.0 EPSF-3.0\n", "EPS", nullptr},
        {"extension of no picture", camera, "NEF", nullptr},
    };
    for (const Case& c : cases) {
        const DecodeResult r = decodeBytes(c.bytes, QString::fromLatin1(c.ext));
        // Every failure must leave the image null and give a reason, not just report ok as false.
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_TRUE(r.image.isNull()) << c.name;
        EXPECT_FALSE(r.error.isEmpty()) << c.name;
        if (c.errorHas) {
            EXPECT_TRUE(r.error.contains(QLatin1String(c.errorHas)))
                << c.name << ": " << r.error.toStdString();
        }
    }
}

// libjpeg fills what is missing of a file cut inside the picture data with gray: that is kept
// as a picture, with a warning.
TEST(DecodeBytes, JpegCutInThePictureKeepsTheTopWithAWarning) {
    const QByteArray whole = encodeJpeg(test::noiseImage(256, 256), 90);
    // Half the bytes of a 256 x 256 noise JPEG: the result keeps the full size, its top rows match
    // the whole decode and the missing bottom is 128 gray.
    const DecodeResult r = decodeBytes(whole.left(whole.size() / 2), QStringLiteral("JPG"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.image.size(), QSize(256, 256));
    EXPECT_FALSE(r.warning.isEmpty());
    EXPECT_EQ(r.image.pixel(10, 250), qRgb(128, 128, 128));  // the lost bottom
    const QImage original = decodeBytes(whole, QStringLiteral("JPG")).image;
    EXPECT_EQ(r.image.copy(0, 0, 256, 16), original.copy(0, 0, 256, 16));
}

TEST(DecodeBytes, DamagedCameraFileDecodesOrFailsCleanly) {
    const DecodeResult r = decodeFile(test::testPhoto("corrupted.jpg"), QStringLiteral("JPG"));
    // fullSize is known whether or not the picture decodes, and either outcome passes as long as
    // it carries a text.
    EXPECT_EQ(r.fullSize, QSize(3648, 2736));
    if (r.ok()) {
        EXPECT_FALSE(r.warning.isEmpty());
    } else {
        EXPECT_FALSE(r.error.isEmpty());
    }
}

TEST(DecodeBytes, MaxPixelsRefusesBeforeDecoding) {
    DecodeOptions small;
    // 99 is one below the 100 pixels of a 10 x 10 picture, so every format must refuse it by size.
    small.maxPixels = 99;
    const QImage img = test::noiseImage(10, 10);
    for (const char* format : {"PNG", "JPEG", "BMP"}) {
        const DecodeResult r =
            decodeBytes(test::qtEncoded(img, format),
                        QString::fromLatin1(format == std::string("JPEG") ? "JPG" : format), small);
        EXPECT_FALSE(r.ok()) << format;
        EXPECT_TRUE(r.error.contains(QLatin1String("too large"))) << format << ": " << r.error.toStdString();
    }
    const DecodeResult tiff = decodeFile(test::testPhoto("Arbitro.tiff"), QStringLiteral("TIFF"), small);
    // The 174 x 38 TIFF is over the limit as well.
    EXPECT_FALSE(tiff.ok());
}

TEST(DecodeFile, MissingFileIsAnError) {
    test::Sandbox box;
    // The sandbox is empty, so the path names no file.
    const DecodeResult r = decodeFile(box.file(QStringLiteral("none.jpg")), QStringLiteral("JPG"));
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.error.isEmpty());
}

}  // namespace
}  // namespace pelorin
