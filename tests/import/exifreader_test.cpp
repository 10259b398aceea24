/*
 * Tests ReadExif, which turns a file's bytes, its extension and its file facts into an ExifInfo
 * record: camera fields plus a description text whose lines all end in CRLF. It also tests
 * parseExifDateTime, which turns EXIF date text into a catalog date. Expected values come from
 * real test photos, checked against what exiv2 prints, or from synthetic JPEGs that jpegWith
 * builds from EXIF tags, a comment and IPTC data. Damaged copies of one photo check that bad
 * offsets, counts and truncation still give a bounded result. Threads reading at once must match
 * one reader, and a full import must carry the same values into the picture table.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <atomic>
#include <functional>
#include <thread>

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

using test::Fixture;
using test::jpegWith;
using test::readAll;

// PELORIN_TESTDATA is joined to the literal at compile time, so it must itself be a string
// literal.
QString photo(const char* name) {
    return QStringLiteral(PELORIN_TESTDATA "/photos/") + QString::fromUtf8(name);
}

// The file date is fixed at 2010-01-02 03:04:05, which the long summary's "File Date" line echoes
// back. The size is whatever the caller passes, so tests that never look at the size pass 1.
ExifFileFacts factsFor(const QString& name, int64_t size) {
    return {name, size, QDateTime(QDate(2010, 1, 2), QTime(3, 4, 5))};
}

// The photo's real byte count is passed as its size. A missing file only records a failure here,
// so the read still runs on empty bytes and the caller's exists check then fails as well.
ExifInfo readPhoto(const char* name, const QString& extension = QStringLiteral("JPG")) {
    const QByteArray bytes = readAll(photo(name));
    EXPECT_FALSE(bytes.isEmpty()) << name;
    return ReadExif(bytes, extension, factsFor(QString::fromUtf8(name), bytes.size()));
}

// Renders a catalog date in EXIF's colon form so it compares directly with the expected texts. A
// date of 0 means "no date" and gives an empty string, which matches the "" entries in the tables.
QString dateText(double days) {
    return days == 0 ? QString() : fromCatalogDate(days).toString(QStringLiteral("yyyy:MM:dd hh:mm:ss"));
}

// Every description ends in CRLF, so the split leaves one empty item at the end. That item is
// dropped so that indexes and tail comparisons line up with the real lines. An empty description
// gives an empty list.
QStringList linesOf(const QByteArray& description) {
    QStringList lines = QString::fromLatin1(description).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// One real photo's expected record values, each as the text the record stores. Empty texts, 0 and
// false stand for tags the photo lacks.
struct CameraCase {
    const char* file;
    const char* model;  // EXIF_Model as composed: "model (make)"
    const char* exposure;
    const char* fNumber;
    const char* focalLength;
    int iso;
    bool flash;
    const char* photoDate;  // DateTimeOriginal, else DateTime; "" when neither
};

// Expected values from `exiv2 -pt` and `exiv2 -pv` (exiv2 0.27.6) on each file, written in the
// record's renders: ExposureTime (else ShutterSpeedValue) as exiv2 prints it with "sec" for "s";
// FNumber with one decimal; FocalLength "%5.2f mm" from the raw rational; Flash bit 0 of the raw
// value. Model and make keep the blanks the cameras padded them with.
const CameraCase kCameras[] = {
    {"Canon_40D.jpg", "Canon EOS 40D (Canon)", "1/160 sec", "F7.1", "135.00 mm", 100, true,
     "2008:05:30 15:56:01"},
    {"Canon_40D_photoshop_import.jpg", " ()", "", "", "", 0, false, "2008:07:31 10:05:49"},
    {"Canon_DIGITAL_IXUS_400.jpg", "Canon DIGITAL IXUS 400 (Canon)", "1/200 sec", "F10.0", "15.44 mm", 0,
     false, "2004:08:27 13:52:55"},
    {"Canon_PowerShot_S40.jpg", "Canon PowerShot S40 (Canon)", "1/500 sec", "F4.9", "21.31 mm", 0, false,
     "2003:12:14 12:01:44"},
    {"Fujifilm_FinePix6900ZOOM.jpg", "FinePix6900ZOOM (FUJIFILM)", "1/362 sec", "F4.0", "21.80 mm", 100,
     false, "2001:02:19 06:40:05"},
    {"Fujifilm_FinePix_E500.jpg", "FinePix E500    (FUJIFILM)", "1/80 sec", "F2.9", " 4.70 mm", 100, false,
     "2006:08:17 09:24:48"},
    {"Kodak_CX7530.jpg", "KODAK CX7530 ZOOM DIGITAL CAMERA (EASTMAN KODAK COMPANY)", "1/250 sec", "F4.6",
     "16.80 mm", 0, false, "2005:08:13 09:47:23"},
    {"Konica_Minolta_DiMAGE_Z3.jpg", "DiMAGE Z3 (KONICA MINOLTA )", "1/40 sec", "F2.8", " 5.86 mm", 200, true,
     "2005:03:10 15:10:48"},
    {"Nikon_COOLPIX_P1.jpg", "COOLPIX P1 (NIKON)", "0.00457247 sec", "F6.0", " 7.50 mm", 50, false,
     "2008:03:07 09:55:46"},
    {"Nikon_D70.jpg", "NIKON D70 (NIKON CORPORATION)", "1/200 sec", "F9.0", "100.00 mm", 200, false,
     "2008:03:15 09:52:01"},
    {"Olympus_C8080WZ.jpg", "C8080WZ (OLYMPUS CORPORATION)", "1/160 sec", "F2.8", "15.80 mm", 50, true,
     "2006:10:22 15:44:29"},
    {"PaintTool_sample.jpg", " ()", "", "", "", 0, false, ""},
    {"Panasonic_DMC-FZ30.jpg", "DMC-FZ30 (Panasonic)", "1/30 sec", "F3.2", "14.10 mm", 100, true,
     "2008:07:16 11:33:20"},
    {"Pentax_K10D.jpg", "PENTAX K10D         (PENTAX Corporation )", "1/180 sec", "F11.0", "90.00 mm", 200,
     false, "2008:05:04 16:47:24"},
    {"Reconyx_HC500_Hyperfire.jpg", " ()", "0.0181373 sec", "", "", 100, false, ""},
    {"Ricoh_Caplio_RR330.jpg", "RR330       (Caplio )", "1/33 sec", "F2.9", "", 100, false,
     "2004:08:31 19:52:58"},
    {"Samsung_Digimax_i50_MP3.jpg", "<Digimax i50 MP3, Samsung #1 MP3> (Samsung Techwin)", "1/6 sec", "F3.5",
     " 6.60 mm", 150, false, "2006:08:15 17:50:57"},
    {"Sony_HDR-HC3.jpg", "HDR-HC3 (SONY)", "1/60 sec", "F4.0", " 5.10 mm", 0, true, "2007:06:15 04:42:32"},
    {"WWL_(Polaroid)_ION230.jpg", "ION230 (WWL     )", "0.03003 sec", "F2.8", " 8.40 mm", 100, false,
     "2026:11:24 14:41:16"},
    {"corrupted.jpg", "u1020,S1020      (OLYMPUS IMAGING CORP.  )", "1/250 sec", "F3.5", " 6.60 mm", 80,
     false, "2015:09:08 11:02:17"},
    {"long_description.jpg", " ()", "", "", "", 0, true, "2008:07:31 10:50:00"},
};

// The photo date is checked two ways: as the stored text and as the parsed date rendered back.
// That way the text and the date can't drift apart.
TEST(ReadExif, CameraFilesGiveTheValuesExiv2Prints) {
    for (const CameraCase& c : kCameras) {
        SCOPED_TRACE(c.file);
        const ExifInfo info = readPhoto(c.file);
        ASSERT_TRUE(info.exists);
        EXPECT_EQ(info.model, QString::fromUtf8(c.model));
        EXPECT_EQ(info.exposure, QString::fromUtf8(c.exposure));
        EXPECT_EQ(info.fNumber, QString::fromUtf8(c.fNumber));
        EXPECT_EQ(info.focalLength, QString::fromUtf8(c.focalLength));
        EXPECT_EQ(info.iso, c.iso);
        EXPECT_EQ(info.flash, c.flash);
        EXPECT_EQ(info.photoDateText, QString::fromUtf8(c.photoDate));
        EXPECT_EQ(dateText(info.photoDate), QString::fromUtf8(c.photoDate));
        EXPECT_TRUE(info.description.endsWith("\r\n"));
    }
}

// A synthetic JPEG's tags and the fields they should give. A null pointer in a text field skips
// the exact check on that field, leaving only the width limits.
struct FieldCase {
    const char* name;
    std::vector<test::Tag> tags;
    const char* model;
    const char* exposure;
    const char* fNumber;
    const char* focalLength;
    int iso;
    bool flash;
    const char* photoDate;
};

// Each case builds a JPEG that holds only its tags. Worked renders follow. FNumber 28/10 gives
// F2.8. FocalLength 47/10 goes through "%5.2f", which pads 4.70 to " 4.70 mm". Flash 25 has bit 0
// set, so it counts as fired; 16 does not. ShutterSpeedValue is an APEX value, so 6 means 2^6 and
// shows as 1/64 sec. A malformed DateTimeOriginal leaves the date empty rather than falling back
// to DateTime.
TEST(ReadExif, FieldRendersAndFallbacks) {
    // 150 characters, 50 over the model width checked below.
    const std::string longModel(150, 'M');
    const FieldCase cases[] = {
        {"every field",
         {{"Exif.Image.Model", "Cam"},
          {"Exif.Image.Make", "Maker"},
          {"Exif.Photo.DateTimeOriginal", "2004:05:06 12:34:56"},
          {"Exif.Image.DateTime", "2011:11:11 11:11:11"},
          {"Exif.Photo.ExposureTime", "1/125"},
          {"Exif.Photo.FNumber", "28/10"},
          {"Exif.Photo.FocalLength", "47/10"},
          {"Exif.Photo.ISOSpeedRatings", "400"},
          {"Exif.Photo.Flash", "25"}},
         "Cam (Maker)",
         "1/125 sec",
         "F2.8",
         " 4.70 mm",
         400,
         true,
         "2004:05:06 12:34:56"},
        {"shutter speed when there is no exposure time, date-time when no original",
         {{"Exif.Photo.ShutterSpeedValue", "6/1"}, {"Exif.Image.DateTime", "2001:02:03 04:05:06"}},
         " ()",
         "1/64 sec",
         "",
         "",
         0,
         false,
         "2001:02:03 04:05:06"},
        {"a malformed original date is not replaced by the date-time",
         {{"Exif.Photo.DateTimeOriginal", "2004:13:45 99:00:00"},
          {"Exif.Image.DateTime", "2001:02:03 04:05:06"}},
         " ()",
         "",
         "",
         "",
         0,
         false,
         ""},
        {"ISO that is no number, flash that did not fire",
         {{"Exif.Photo.ISOSpeedRatings", "abc", true}, {"Exif.Photo.Flash", "16"}},
         " ()",
         "",
         "",
         "",
         0,
         false,
         ""},
        {"texts cut to their fields' widths",
         {{"Exif.Image.Model", longModel},
          {"Exif.Photo.ExposureTime", "12345678901234567890123", true},
          {"Exif.Photo.FocalLength", "4000000000/1"}},
         nullptr,
         nullptr,
         "",
         nullptr,
         0,
         false,
         ""},
        {"a rational with a zero denominator gives no text",
         {{"Exif.Photo.FNumber", "28/0"}, {"Exif.Photo.FocalLength", "5/0"}},
         " ()",
         "",
         "",
         "",
         0,
         false,
         ""},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray jpeg = jpegWith({.exif = c.tags, .comment = {}, .iptc = {}});
        const ExifInfo info =
            ReadExif(jpeg, QStringLiteral("JPG"), factsFor(QStringLiteral("f.jpg"), jpeg.size()));
        ASSERT_TRUE(info.exists);
        // Texts that a case leaves null are checked exactly after the loop.
        if (c.model) {
            EXPECT_EQ(info.model, QString::fromUtf8(c.model));
        }
        if (c.exposure) {
            EXPECT_EQ(info.exposure, QString::fromUtf8(c.exposure));
        }
        if (c.fNumber) {
            EXPECT_EQ(info.fNumber, QString::fromUtf8(c.fNumber));
        }
        if (c.focalLength) {
            EXPECT_EQ(info.focalLength, QString::fromUtf8(c.focalLength));
        }
        EXPECT_EQ(info.iso, c.iso);
        EXPECT_EQ(info.flash, c.flash);
        EXPECT_EQ(dateText(info.photoDate), QString::fromUtf8(c.photoDate));
        // Whatever the tags hold, these texts stay within 100, 20 and 20 characters.
        EXPECT_LE(info.model.size(), 100);
        EXPECT_LE(info.exposure.size(), 20);
        EXPECT_LE(info.focalLength.size(), 20);
    }
    // The last cases' cut texts, exactly.
    const QByteArray jpeg = jpegWith({.exif = cases[4].tags, .comment = {}, .iptc = {}});
    // Re-reads the cut case with extension "JPEG", which must be accepted like "JPG". The model is
    // cut to its first 100 characters. The 23-character exposure is cut to 20. The 4000000000/1
    // focal length renders as 16 characters and is kept whole.
    const ExifInfo cut = ReadExif(jpeg, QStringLiteral("JPEG"), factsFor(QStringLiteral("f.jpg"), 1));
    EXPECT_EQ(cut.model, QString(100, QLatin1Char('M')));
    EXPECT_EQ(cut.focalLength, QStringLiteral("4000000000.00 mm"));
    EXPECT_EQ(cut.exposure.size(), 20);
}

// Blanks around and between the parts are allowed, and a missing time or missing seconds count as
// zero. Empty text, all zeros, blank placeholders, '-' separators, impossible days or hours,
// trailing words, five-digit years and non-digits all give 0. A time one second into 1899-12-30
// must still come back as itself.
TEST(ReadExif, DateTimeTexts) {
    const struct {
        const char* text;
        const char* expected;  // "" for 0
    } cases[] = {
        {"2004:05:06 12:34:56", "2004:05:06 12:34:56"},
        {"  2004:05:06   12:34:56 ", "2004:05:06 12:34:56"},
        {"2004:05:06", "2004:05:06 00:00:00"},
        {"2004:05:06 12:34", "2004:05:06 12:34:00"},
        {"1899:12:30 00:00:01", "1899:12:30 00:00:01"},
        {"", ""},
        {"0000:00:00 00:00:00", ""},
        {"    :  :     :  :  ", ""},
        {"2004-05-06 12:34:56", ""},
        {"2004:02:30 12:00:00", ""},
        {"2004:05:06 24:00:00", ""},
        {"2004:05:06 12:34:56 extra", ""},
        {"20040:05:06 12:34:56", ""},
        {"2004:05:0x 12:34:56", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dateText(parseExifDateTime(QString::fromUtf8(c.text))), QString::fromUtf8(c.expected));
    }
    // A date of the summer-time change hour still keeps its wall-clock time.
    EXPECT_EQ(dateText(parseExifDateTime(QStringLiteral("2021:03:28 02:30:00"))),
              QStringLiteral("2021:03:28 02:30:00"));
}

// Uses tags from both the first directory and the EXIF directory, a two-line comment and an IPTC
// caption. It checks the fixed header, that tag lines keep the order they are found in, and the
// exact tail from the thumbnail note through both summaries.
TEST(ReadExif, DescriptionLinesInTheirOrder) {
    Fixture f;
    f.exif = {{"Exif.Image.Make", "Maker"},
              {"Exif.Image.Model", "Cam"},
              {"Exif.Photo.DateTimeOriginal", "2004:05:06 12:34:56"},
              {"Exif.Photo.ExposureTime", "1/125"},
              {"Exif.Photo.FNumber", "28/10"},
              {"Exif.Photo.FocalLength", "47/10"},
              {"Exif.Photo.FocalLengthIn35mmFilm", "50"},
              {"Exif.Photo.ISOSpeedRatings", "400"},
              {"Exif.Photo.Flash", "1"},
              {"Exif.Photo.PixelXDimension", "64"},
              {"Exif.Photo.PixelYDimension", "48"},
              {"Exif.Photo.MaxApertureValue", "3/1"},
              {"Exif.Photo.ShutterSpeedValue", "7/1"},
              {"Exif.Photo.MeteringMode", "5"}};
    // The comment uses a bare LF. The check below that no "\n\n" appears shows that each LF became
    // a CRLF line end.
    f.comment = "first line\nsecond line";
    f.iptc = {{"Iptc.Application2.Caption", "A caption"}};
    const QByteArray jpeg = jpegWith(f);
    // The 5000 bytes given here show as "4k" in both summaries, so sizes are shown in whole units
    // of 1024, rounded down (5000 / 1024 = 4.88).
    const ExifInfo info =
        ReadExif(jpeg, QStringLiteral("JPG"), factsFor(QStringLiteral("fixture.jpg"), 5000));
    ASSERT_TRUE(info.exists);
    ASSERT_TRUE(info.description.endsWith("\r\n"));
    EXPECT_FALSE(info.description.contains("\n\n")) << "a line ended without CR";

    const QStringList lines = linesOf(info.description);
    ASSERT_GE(lines.size(), 4);
    // The first three lines are fixed. The fourth names the byte order, which depends on how
    // jpegWith writes the block, so either one is accepted.
    EXPECT_EQ(lines.mid(0, 3),
              (QStringList{QStringLiteral(" "), QStringLiteral("-- EXIF-Data -------------- "),
                           QStringLiteral("ErrStr = <none>")}));
    EXPECT_TRUE(lines[3] == QStringLiteral("Intel Byte Order") ||
                lines[3] == QStringLiteral("Motorola Byte Order"));
    // Tag lines in the order found: the first directory's before the EXIF directory's.
    const auto make = lines.indexOf(QStringLiteral("Manufacturer = Maker"));
    const auto exposure = lines.indexOf(QStringLiteral("Exposure Time = 1/125 s"));
    const auto noThumb = lines.indexOf(QStringLiteral("No Thumbnail"));
    // Past the header, Make (first directory) comes before ExposureTime (EXIF directory), and the
    // thumbnail note follows both.
    EXPECT_GT(make, 3);
    EXPECT_GT(exposure, make);
    EXPECT_GT(noThumb, exposure);
    // The fixture has no maker note, so that section must be absent, not printed empty.
    EXPECT_EQ(lines.indexOf(QStringLiteral(" -- Maker Specific Data ---- ")), -1);

    // Derived lines in the tail: MaxApertureValue 3 is APEX, so sqrt(2)^3 = 2.83 gives F2.8.
    // ShutterSpeedValue 7 gives 1/2^7 = 1/128 s. FocalLengthIn35mmFilm 50 shows as "50.0 mm".
    // MeteringMode 5 is the EXIF code for multi-segment metering. Flash 1 gives "Yes" in the long
    // summary and "Flash" in the short one.
    const QStringList tail{
        QStringLiteral(" "),
        QStringLiteral(" Comment Segment Available"),
        QStringLiteral("first line"),
        QStringLiteral("second line"),
        QString(),
        QStringLiteral(" IPTC Segment Available!"),
        QString(),
        QStringLiteral("Caption = A caption"),
        QStringLiteral(" "),
        QStringLiteral(" -- EXIF Summary -(short)--- "),
        QStringLiteral("fixture.jpg 4k 2004:05:06 64w 48h  Flash"),
        QStringLiteral(" "),
        QStringLiteral(" -- EXIF Summary -(long)---- "),
        QStringLiteral("File Name: fixture.jpg"),
        QStringLiteral("File Size: 4k"),
        QStringLiteral("File Date: 2010:01:02 03:04:05"),
        QStringLiteral("Photo Date: 2004:05:06 12:34:56"),
        QStringLiteral("Make (Model): Maker (Cam)"),
        QStringLiteral("Dimensions: 64 x 48"),
        QStringLiteral("Exposure Time: 1/125 sec"),
        QStringLiteral("Focal Length:  4.70 mm"),
        QStringLiteral("Focal Length (35mm): 50.0 mm"),
        QStringLiteral("FNumber: F2.8"),
        QStringLiteral("ISO: 400"),
        QStringLiteral("Flash: Yes"),
        QString(),
        QStringLiteral(" ** Widest Aperture is F2.8"),
        QStringLiteral(" ** Response Time is 1/128 s"),
        QStringLiteral(" ** Light Meter mode is MultiSegment"),
    };
    // Being strictly greater guarantees the slice after the thumbnail note is at least as long as
    // the tail. The equality below then also rules out any extra lines after it.
    ASSERT_GT(lines.size(), noThumb + tail.size());
    EXPECT_EQ(lines.mid(noThumb + 1), tail);
}

// Real photos cover the sections the fixture lacks: a thumbnail block (start, length, compression)
// in place of "No Thumbnail", a maker note section after a blank line, and the JPEG comment text.
TEST(ReadExif, ThumbnailMakerNoteAndByteOrderSections) {
    const ExifInfo canon = readPhoto("Canon_40D.jpg");
    const QStringList c = linesOf(canon.description);
    EXPECT_EQ(c.value(3), QStringLiteral("Intel Byte Order"));
    const auto thumb = c.indexOf(QStringLiteral(" -- Thumbnail Data ---- "));
    ASSERT_GT(thumb, 0);
    EXPECT_EQ(c.value(thumb + 1), QStringLiteral("Thumbnail Start = 1090"));
    EXPECT_EQ(c.value(thumb + 2), QStringLiteral("Thumbnail Length = 1378"));
    EXPECT_EQ(c.value(thumb + 3), QStringLiteral("Compression = JPEG (old-style)"));
    EXPECT_EQ(c.indexOf(QStringLiteral("No Thumbnail")), -1);

    const QStringList s = linesOf(readPhoto("Canon_PowerShot_S40.jpg").description);
    const auto maker = s.indexOf(QStringLiteral(" -- Maker Specific Data ---- "));
    ASSERT_GT(maker, 4);
    EXPECT_EQ(s.value(maker - 1), QStringLiteral(" "));
    EXPECT_GT(s.indexOf(QStringLiteral("Owner Name = Andreas Huggel")), maker);
    EXPECT_FALSE(s.contains(QStringLiteral("Byte Order = II")))
        << "Exiv2's bookkeeping listed as a camera tag";
    // The maker note lines come before the thumbnail block, at least ten of them.
    EXPECT_GT(s.indexOf(QStringLiteral(" -- Thumbnail Data ---- ")), maker + 10);

    const QStringList n = linesOf(readPhoto("Nikon_D70.jpg").description);
    const auto comment = n.indexOf(QStringLiteral(" Comment Segment Available"));
    ASSERT_GT(comment, 0);
    EXPECT_EQ(n.value(comment + 1), QStringLiteral("comment in GIMP 2.4.5"));
}

// The image description runs far past the 100 characters the model is cut to, yet it appears whole
// on one line.
TEST(ReadExif, LongDescriptionIsKeptWhole) {
    const ExifInfo info = readPhoto("long_description.jpg");
    ASSERT_TRUE(info.exists);
    const QStringList lines = linesOf(info.description);
    EXPECT_EQ(lines.value(3), QStringLiteral("Motorola Byte Order"));
    const QString expected = QStringLiteral(
        "Image Description = Operation Mountain Viper put the soldiers of A Company, 2nd Battalion 22nd "
        "Infantry "
        "Division, 10th Mountain in the Afghanistan province of Daychopan to search for Taliban and or "
        "weapon caches "
        "that could be used against U.S. and allied forces. Soldiers quickly walk to the ramp of the CH-47 "
        "Chinook "
        "cargo helicopter that will return them to Kandahar Army Air Field.  (U.S. Army photo by Staff Sgt. "
        "Kyle "
        "Davis) (Released)");
    EXPECT_TRUE(lines.contains(expected));
    EXPECT_TRUE(lines.contains(QStringLiteral("Artist = SSG KYLE DAVIS")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Thumbnail Start = 702")));
    EXPECT_TRUE(lines.contains(QStringLiteral("long_description.jpg 7k 2008:07:31 100w 73h  Flash")));
}

// The extension, compared without case, decides what is read: JPG, JPEG and TIFF are read, but not
// TIF or PNG, even when the bytes are a good JPEG. A JPEG with a comment and IPTC but no EXIF,
// empty bytes and plain text all give exists false.
TEST(ReadExif, OnlyJpegAndTiffWithExifData) {
    const QByteArray tiff = readAll(photo("BSG1.tiff"));
    const struct {
        const char* name;
        QByteArray bytes;
        const char* extension;
        bool exists;
    } cases[] = {
        {"TIFF is read", tiff, "TIFF", true},
        {"lower-case extension", tiff, "tiff", true},
        {"TIF is not read", tiff, "TIF", false},
        {"PNG is not read", readAll(photo("Canon_40D.jpg")), "PNG", false},
        {"JPEG with a comment and IPTC but no EXIF",
         jpegWith({{}, "just a comment", {{"Iptc.Application2.Caption", "x"}}}), "JPG", false},
        {"JPEG without any metadata", jpegWith({}), "JPEG", false},
        {"no bytes", QByteArray(), "JPG", false},
        {"not a picture at all", QByteArray("hello, this is text and not a JPEG file"), "JPG", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ExifInfo info =
            ReadExif(c.bytes, QString::fromLatin1(c.extension), factsFor(QStringLiteral("x"), 1));
        EXPECT_EQ(info.exists, c.exists);
        // A description exists exactly when the EXIF data does, and no date is left behind on a
        // failed read.
        EXPECT_EQ(info.description.isEmpty(), !c.exists);
        if (!c.exists) {
            EXPECT_EQ(info.photoDate, 0);
        }
    }
}

// Damage made from a good file: the EXIF block of Canon_40D.jpg (Intel byte order) with its IFD
// offsets, counts and types overwritten, and the file cut short at several places.
class DamagedExif : public ::testing::Test {
protected:
    // The TIFF header follows the six-byte "Exif\0\0" marker. Every TIFF offset counts from that
    // header, hence the "tiff +". If the marker is missing, indexOf gives -1 and tiff becomes 5,
    // which the next check rejects. The u32 at header+4 is the first directory's offset, and the
    // two bytes there hold its entry count.
    void SetUp() override {
        good = readAll(photo("Canon_40D.jpg"));
        tiff = good.indexOf(QByteArray("Exif\0\0", 6)) + 6;
        ASSERT_GT(tiff, 6);
        ASSERT_EQ(good.mid(tiff, 2), QByteArray("II"));
        ifd0 = tiff + static_cast<int>(u32(good, tiff + 4));
        entries = u16(good, ifd0);
        ASSERT_GT(entries, 5);
    }
    // Little-endian reads and writes at raw byte offsets, with no bounds check. Callers keep
    // offsets inside the good file, whose byte order SetUp has checked is "II".
    static uint32_t u32(const QByteArray& b, int at) {
        return qFromLittleEndian<quint32>(b.constData() + at);
    }
    static uint16_t u16(const QByteArray& b, int at) {
        return qFromLittleEndian<quint16>(b.constData() + at);
    }
    static void put32(QByteArray& b, int at, uint32_t v) { qToLittleEndian<quint32>(v, b.data() + at); }
    static void put16(QByteArray& b, int at, uint16_t v) { qToLittleEndian<quint16>(v, b.data() + at); }
    // Entries are 12 bytes each after the 2-byte count: tag 2, type 2, count 4, value or offset 4.
    // So entry(entries) is the 4-byte next-directory offset that follows the last entry.
    int entry(int i) const { return ifd0 + 2 + 12 * i; }
    // Searches only the first directory and gives -1 when the tag is absent there.
    int entryWithTag(const QByteArray& b, uint16_t tag) const {
        for (int i = 0; i < entries; ++i)
            if (u16(b, entry(i)) == tag) return entry(i);
        return -1;
    }

    QByteArray good;
    // Byte offsets into good: the TIFF header, the first directory, and that directory's entry
    // count.
    int tiff = 0, ifd0 = 0, entries = 0;
};

// Each damaged copy changes one thing in the good file. With a count of 0x7FFFFFFF, 8-byte
// rationals would need about 16 GiB, which overflows a 32-bit size product. A next-directory
// offset equal to the first directory's own makes a cycle. Tag 0x8769 is the EXIF directory
// pointer named in the cases.
TEST_F(DamagedExif, GarbageOffsetsCountsAndTruncationGiveACleanResult) {
    std::vector<std::pair<std::string, QByteArray>> damaged;
    auto add = [&](const char* name, const std::function<void(QByteArray&)>& change) {
        QByteArray b = good;
        change(b);
        damaged.emplace_back(name, b);
    };
    add("first directory past the end", [&](QByteArray& b) { put32(b, tiff + 4, 0xFFFFFF00u); });
    add("first directory count 65535", [&](QByteArray& b) { put16(b, ifd0, 0xFFFF); });
    add("every entry's count huge", [&](QByteArray& b) {
        for (int i = 0; i < entries; ++i) put32(b, entry(i) + 4, 0x7FFFFFFFu);
    });
    add("every entry's offset past the end", [&](QByteArray& b) {
        for (int i = 0; i < entries; ++i) put32(b, entry(i) + 8, 0xFFFFFFF0u);
    });
    add("every entry's type unknown", [&](QByteArray& b) {
        for (int i = 0; i < entries; ++i) put16(b, entry(i) + 2, 0xFFFF);
    });
    add("EXIF directory pointer past the end",
        [&](QByteArray& b) { put32(b, entryWithTag(b, 0x8769) + 8, 0xFFFFFFF0u); });
    add("EXIF directory pointer back at the first directory",
        [&](QByteArray& b) { put32(b, entryWithTag(b, 0x8769) + 8, u32(b, tiff + 4)); });
    add("next directory is the same directory",
        [&](QByteArray& b) { put32(b, entry(entries), u32(b, tiff + 4)); });
    add("EXIF directory pointer with a count of 1000",
        [&](QByteArray& b) { put32(b, entryWithTag(b, 0x8769) + 4, 1000); });
    add("unknown byte order", [&](QByteArray& b) {
        b[tiff] = 'X';
        b[tiff + 1] = 'Y';
    });
    // Cuts fall inside the header, one byte past the header, four bytes into the third entry (2 +
    // 12 * 2 = 26, plus 4), exactly at the next-directory offset, and at half the file.
    for (int cut :
         {tiff + 3, tiff + 9, ifd0 + 30, ifd0 + 2 + 12 * entries, static_cast<int>(good.size()) / 2})
        damaged.emplace_back("cut at " + std::to_string(cut), good.left(cut));

    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        const ExifInfo info =
            ReadExif(bytes, QStringLiteral("JPG"), factsFor(QStringLiteral("d.jpg"), bytes.size()));
        // A damaged file may still give exists with partial data, but its description must keep
        // the fixed header and CRLF ending. Otherwise it must give nothing at all.
        if (info.exists) {
            // What could be read is kept, in a well-formed description.
            EXPECT_TRUE(info.description.startsWith(" \r\n-- EXIF-Data -------------- \r\nErrStr = "));
            EXPECT_TRUE(info.description.endsWith("\r\n"));
        } else {
            EXPECT_TRUE(info.description.isEmpty());
        }
        EXPECT_LE(info.model.size(), 100);
        EXPECT_LE(info.exposure.size(), 20);
        EXPECT_GE(info.photoDate, 0);
    }
}

// Reference results are read one at a time first. Then four threads read every file three times
// each, with their starting file offset by 5 per thread (thread 1 starts at index 5, thread 3 at
// 15), so different threads parse different files at the same moment.
TEST(ReadExif, ThreadsReadingAtOnceGetWhatOneThreadGets) {
    std::vector<QByteArray> files;
    std::vector<ExifInfo> expected;
    for (const CameraCase& c : kCameras) {
        files.push_back(readAll(photo(c.file)));
        expected.push_back(
            ReadExif(files.back(), QStringLiteral("JPG"), factsFor(QString::fromUtf8(c.file), 1)));
    }
    // Atomic because all four threads may count a mismatch concurrently.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                for (size_t i = 0; i < files.size(); ++i) {
                    const size_t k = (i + static_cast<size_t>(t) * 5) % files.size();
                    const ExifInfo got = ReadExif(files[k], QStringLiteral("JPG"),
                                                  factsFor(QString::fromUtf8(kCameras[k].file), 1));
                    if (got.description != expected[k].description || got.model != expected[k].model)
                        ++mismatches;
                }
        });
    }
    // Every thread is joined before the count is read, so no increment is missed.
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace pelorin

namespace pelorin {
namespace {

// Imported as a user imports them, the camera files' records carry the values exiv2 prints.
TEST(ExifReader, ImportedRecordsCarryTheCameraValues) {
    // The import runs in a throwaway sandbox, into a freshly opened album, with the default stop
    // request and observer. The records are then found by FileName.
    test::Sandbox box;
    const QString album = box.file("album");
    QDir().mkpath(album);
    Catalog c;
    c.openAlbum(album);
    ImportJob job;
    job.folder = QStringLiteral(PELORIN_TESTDATA "/photos");
    // Masks ignore case, so "*.JPG" also takes the test photos named ".jpg".
    job.masks = {QStringLiteral("*.JPG")};
    StopRequest stop;
    ImportObserver quiet;
    runImport(c, album, job, stop, quiet);
    Table& pics = c.pictureTable();
    for (const CameraCase& cam : kCameras) {
        SCOPED_TRACE(cam.file);
        ASSERT_TRUE(pics.locate(QStringLiteral("FileName"), {QString::fromUtf8(cam.file)}));
        EXPECT_TRUE(pics.field(u"EXIF_Exists").toBool());
        EXPECT_EQ(pics.field(u"EXIF_Model").toText(), QString::fromUtf8(cam.model));
        EXPECT_EQ(pics.field(u"EXIF_Exposure").toText(), QString::fromUtf8(cam.exposure));
        EXPECT_EQ(pics.field(u"EXIF_FNumber").toText(), QString::fromUtf8(cam.fNumber));
        EXPECT_EQ(pics.field(u"EXIF_FocalLength").toText(), QString::fromUtf8(cam.focalLength));
        EXPECT_EQ(pics.field(u"EXIF_ISO").toInt(), cam.iso);
        EXPECT_EQ(pics.field(u"EXIF_Flash").toBool(), cam.flash);
        // The stored date goes through dateText, so a missing date must be stored as 0 to compare
        // equal to "".
        EXPECT_EQ(dateText(pics.field(u"EXIF_PhotoDate").toDateTime()), QString::fromUtf8(cam.photoDate));
    }
}

}  // namespace
}  // namespace pelorin
