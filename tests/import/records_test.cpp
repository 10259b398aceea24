/*
 * Tests AddPictureRecord and RemakePictureRecord. Each turns a PreparedPicture and an ExifInfo
 * into a picture-table record and appends the EXIF description, the sample and the thumbnail to
 * the image store in that order, recording each piece's position and size. The Records fixture
 * opens a new store in a sandbox and describes one file. The Remake fixture then adds a record,
 * annotates it and links it, so tests can check what a remake keeps. Append failures are injected
 * with failAppendForTest, and results are read from RecordOutcome.
 */
#include <gtest/gtest.h>

#include "catalog/pictures/pieces.h"
#include "catalog/store/imagestore.h"
#include "catalog/tables.h"
#include "common/datetime.h"
#include "import/exif/exifreader.h"
#include "import/prepared.h"
#include "import/records.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

using test::readAll;
using test::Sandbox;

// The record functions never decode the pieces, so plain marked bytes show where each one went.
PreparedPicture prepared(const char* tag, QSize real = {4000, 3000}, QSize sample = {640, 480}) {
    // Only the sizes, bytes and flags matter. The path is what the log lines are expected to
    // repeat.
    PreparedPicture p;
    p.path = QStringLiteral("/media/disc/Photos/2004/a.jpg");
    p.extension = QStringLiteral("JPG");
    p.handled = true;
    p.realSize = real;
    // The tag keeps each call's bytes apart. The sample is 7 + tag length + 200 bytes, so tag "1"
    // gives 208.
    p.sample = QByteArray("SAMPLE-") + tag + QByteArray(200, 's');
    p.sampleSize = sample;
    // The thumbnail is 6 + tag length + 50 bytes.
    p.thumb = QByteArray("THUMB-") + tag + QByteArray(50, 't');
    p.iconMax = 100;
    return p;
}

// The tests pass 0 as the photo date to mean that no date was read, and a negative value for a
// date before the catalog's epoch.
ExifInfo exifWith(double photoDate, const char* model = "Cam (Maker)") {
    ExifInfo e;
    e.exists = true;
    e.photoDate = photoDate;
    e.model = QString::fromUtf8(model);
    e.exposure = QStringLiteral("1/125 sec");
    // The leading space is part of the text and is expected to reach the record unchanged.
    e.focalLength = QStringLiteral(" 4.70 mm");
    e.fNumber = QStringLiteral("F2.8");
    e.iso = 400;
    e.flash = true;
    // The model sits on the fourth line, index 3, after a blank line, a header line and an ErrStr
    // line. That is the line readExifDescription's value(3) is checked against.
    e.description = QByteArray(" \r\n-- EXIF-Data -------------- \r\nErrStr = <none>\r\n") + model + "\r\n";
    return e;
}

// Converts a catalog date value to ISO text with milliseconds, so a failing comparison shows a
// readable date.
QString dateText(const Value& v) {
    return fromCatalogDate(v.toDateTime()).toString(Qt::ISODateWithMs);
}

// Captures every field of the current record in layout order, so a record can be compared as a
// whole before and after a call.
std::vector<Value> snapshot(Table& t) {
    std::vector<Value> v;
    for (int f = 0; f < t.layout().fieldCount(); ++f) v.push_back(t.field(f));
    return v;
}

class Records : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts with a store created in its own sandbox.
        ASSERT_TRUE(store.open(box.path(), ImageStore::Mode::Create));
        file.fullPath = QStringLiteral("/media/disc/Photos/2004/a.jpg");
        // The drive is held as text, and the folder uses backslash separators.
        file.drive = QStringLiteral("3735928559");
        file.folder = QStringLiteral("Photos\\2004");
        file.fileName = QStringLiteral("a.jpg");
        file.size = 1234567;
        // The 31.7 seconds here is expected to end up as 30 when the file time is used as the
        // picture's date.
        file.modified = QDateTime(QDate(2005, 1, 2), QTime(10, 20, 31, 700));
    }
    // Reads the store file from disk, to check exactly which bytes were appended.
    QByteArray storeBytes() { return readAll(box.file(QString::fromLatin1(ImageStore::kFileName))); }

    Sandbox box;
    Catalog catalog;
    // A reference into catalog, which must be declared above it so that it is constructed first.
    Table& t = catalog.pictureTable();
    ImageStore store;
    PictureFile file;
    ImportSettings settings;
};

TEST_F(Records, AddAppendsDescriptionSampleAndThumbnailInOrderAndPointsAtThem) {
    // An earlier piece makes the store non-empty, so the new offsets must start at its end and not
    // at zero.
    ASSERT_EQ(store.append("earlier pieces"), 0);
    const QByteArray before = storeBytes();
    const PreparedPicture p = prepared("1");
    const double photoDate = toCatalogDate(QDateTime(QDate(2004, 5, 6), QTime(12, 34, 56)));
    const ExifInfo e = exifWith(photoDate);
    settings.fullFill = true;

    const RecordOutcome r = AddPictureRecord(catalog, store, file, p, e, settings);
    ASSERT_TRUE(r.posted);
    EXPECT_EQ(r.logLine, QStringLiteral("Added /media/disc/Photos/2004/a.jpg"));
    // The pieces are appended back to back: description, then sample, then thumbnail.
    EXPECT_EQ(storeBytes(), before + e.description + p.sample + p.thumb);

    ASSERT_EQ(t.recordCount(), 1);
    // Offsets are byte positions in the store file. Each piece starts where the one before it
    // ends.
    const int64_t at = before.size();
    EXPECT_EQ(t.field(u"EXIF_DescPosition").toInt(), at);
    EXPECT_EQ(t.field(u"EXIF_DescSize").toInt(), e.description.size());
    EXPECT_EQ(t.field(u"StartPos").toInt(), at + e.description.size());
    EXPECT_EQ(t.field(u"Size").toInt(), p.sample.size());
    EXPECT_EQ(t.field(u"IconPos").toInt(), at + e.description.size() + p.sample.size());
    EXPECT_EQ(t.field(u"IconSize").toInt(), p.thumb.size());
    EXPECT_EQ(t.field(u"IconMax").toInt(), 100);
    QByteArray piece;
    // readPiece reads the bytes named by a position and size field pair, which confirms the
    // offsets point at the sample.
    ASSERT_TRUE(readPiece(t, store, "StartPos", "Size", &piece));
    EXPECT_EQ(piece, p.sample);
    EXPECT_EQ(readExifDescription(t, store).value(3), QStringLiteral("Cam (Maker)"));

    EXPECT_EQ(t.field(u"RealWidth").toInt(), 4000);
    EXPECT_EQ(t.field(u"RealHeight").toInt(), 3000);
    EXPECT_EQ(t.field(u"SampleWidth").toInt(), 640);
    EXPECT_EQ(t.field(u"SampleHeight").toInt(), 480);
    EXPECT_EQ(t.field(u"Drive").toText(), file.drive);
    EXPECT_EQ(t.field(u"Path").toText(), file.folder);
    EXPECT_EQ(t.field(u"FileName").toText(), file.fileName);
    EXPECT_EQ(t.field(u"RealSize").toInt(), file.size);
    // DateTime takes the photo date, and Year, Month and Day are split from it: 2004, 5, 6.
    EXPECT_EQ(t.field(u"DateTime").toDateTime(), photoDate);
    EXPECT_EQ(t.field(u"Year").toInt(), 2004);
    EXPECT_EQ(t.field(u"Month").toInt(), 5);
    EXPECT_EQ(t.field(u"Day").toInt(), 6);
    EXPECT_EQ(t.field(u"EXIF_PhotoDate").toDateTime(), photoDate);
    EXPECT_TRUE(t.field(u"EXIF_Exists").toBool());
    EXPECT_EQ(t.field(u"EXIF_Model").toText(), e.model);
    EXPECT_EQ(t.field(u"EXIF_Exposure").toText(), e.exposure);
    EXPECT_EQ(t.field(u"EXIF_FocalLength").toText(), e.focalLength);
    EXPECT_EQ(t.field(u"EXIF_FNumber").toText(), e.fNumber);
    EXPECT_EQ(t.field(u"EXIF_ISO").toInt(), 400);
    EXPECT_TRUE(t.field(u"EXIF_Flash").toBool());
    // A new picture: no annotations, default thumbnail kind, the global fill setting.
    EXPECT_EQ(t.field(u"Subject"), Value(QString()));
    EXPECT_EQ(t.field(u"Comment"), Value(QString()));
    EXPECT_EQ(t.field(u"Private"), Value(false));
    EXPECT_EQ(t.field(u"IconType").toInt(), 0);
    EXPECT_EQ(t.field(u"CatNum"), Value(0));
    EXPECT_EQ(t.field(u"PersNum"), Value(0));
    // Rate and Test are expected to be null rather than zero.
    EXPECT_TRUE(t.field(u"Rate").isNull());
    EXPECT_TRUE(t.field(u"Test").isNull());
    // Follows settings.fullFill, which was set to true above.
    EXPECT_TRUE(t.field(u"IconFullFill").toBool());
    // Only the range of the new FileID is checked.
    const int64_t id = t.field(u"FileID").toInt();
    EXPECT_GE(id, 0);
    EXPECT_LE(id, 999999999);
}

TEST_F(Records, DateTimeIsThePhotoDateElseTheFileTimeToEvenSeconds) {
    const double photoDate = toCatalogDate(QDateTime(QDate(2004, 5, 6), QTime(12, 34, 56)));
    const ExifInfo withDate = exifWith(photoDate);
    ExifInfo noExif;
    // An EXIF block with photo date 0 counts as having no date.
    ExifInfo noDate = exifWith(0);
    ExifInfo before1899 = exifWith(-400.5);
    // The file time 10:20:31.700 is expected as 10:20:30.
    const QDateTime fileTime(QDate(2005, 1, 2), QTime(10, 20, 30));
    const struct {
        const char* name;
        // A reference, since the ExifInfo objects above outlive the array.
        const ExifInfo& exif;
        QDateTime expected;
    } cases[] = {
        {"EXIF photo date", withDate, QDateTime(QDate(2004, 5, 6), QTime(12, 34, 56))},
        {"no EXIF data", noExif, fileTime},
        {"EXIF data without a date", noDate, fileTime},
        {"photo date before 30 December 1899", before1899, fileTime},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty table, so field() reads the record it just added.
        t.empty();
        const int64_t before = store.size();
        ASSERT_TRUE(AddPictureRecord(catalog, store, file, prepared("d"), c.exif, settings).posted);
        EXPECT_EQ(dateText(t.field(u"DateTime")), c.expected.toString(Qt::ISODateWithMs));
        EXPECT_EQ(t.field(u"Year").toInt(), c.expected.date().year());
        EXPECT_EQ(t.field(u"Day").toInt(), c.expected.date().day());
        EXPECT_EQ(t.field(u"EXIF_Exists").toBool(), c.exif.exists);
        if (!c.exif.exists) {
            // No description piece: the store grew by the sample and the thumbnail only.
            EXPECT_EQ(t.field(u"EXIF_PhotoDate").toDateTime(), 0);
            EXPECT_TRUE(t.field(u"EXIF_DescPosition").isNull());
            // Without EXIF data no description is appended, so the store grows by the 200-odd
            // sample bytes and the 50-odd thumbnail bytes only.
            EXPECT_EQ(store.size(), before + prepared("d").sample.size() + prepared("d").thumb.size());
        }
    }
}

TEST_F(Records, WithoutStoredThumbnailsOnlyDescriptionAndSampleAreAppended) {
    // With thumbnails not stored and the thumbnail bytes empty, only two pieces should be
    // appended.
    settings.thumbStore = false;
    PreparedPicture p = prepared("n");
    p.thumb.clear();
    p.iconMax = 0;
    const ExifInfo e = exifWith(0);
    ASSERT_TRUE(AddPictureRecord(catalog, store, file, p, e, settings).posted);
    EXPECT_EQ(storeBytes(), e.description + p.sample);
    // IconPos and IconSize become 0, while IconMax is null rather than 0.
    EXPECT_EQ(t.field(u"IconPos").toInt(), 0);
    EXPECT_EQ(t.field(u"IconSize").toInt(), 0);
    EXPECT_TRUE(t.field(u"IconMax").isNull());
}

// Unlike a remake, adding a picture that failed to decode still posts a record, with whatever
// sample was prepared.
TEST_F(Records, AFileThatDidNotDecodeIsRecordedWithItsIconSampleAndLoggedCanceled) {
    PreparedPicture p = prepared("icon", {32, 32}, {32, 32});
    p.failed = true;
    p.error = QStringLiteral("JPEG: not a JPEG file");
    const RecordOutcome r = AddPictureRecord(catalog, store, file, p, ExifInfo{}, settings);
    EXPECT_TRUE(r.posted);
    EXPECT_FALSE(r.storeFailed);
    EXPECT_EQ(r.logLine, QStringLiteral("Canceled /media/disc/Photos/2004/a.jpg"));
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.field(u"Size").toInt(), p.sample.size());
}

TEST_F(Records, AFullDiskOnAnyAppendAddsNoRecordAndKeepsWhatWasThere) {
    const ExifInfo e = exifWith(0);
    ASSERT_TRUE(AddPictureRecord(catalog, store, file, prepared("kept"), e, settings).posted);
    const std::vector<Value> kept = snapshot(t);
    const QByteArray keptBytes = storeBytes();
    for (int failing : {1, 2, 3}) {  // description, sample, thumbnail
        SCOPED_TRACE(failing);
        // The first argument selects which append fails, as listed on the loop.
        store.failAppendForTest(failing, 7);
        const RecordOutcome r = AddPictureRecord(catalog, store, file, prepared("lost"), e, settings);
        // Any failed append leaves no new record and reports storeFailed with a message.
        EXPECT_FALSE(r.posted);
        EXPECT_TRUE(r.storeFailed);
        EXPECT_EQ(r.logLine, QStringLiteral("Canceled /media/disc/Photos/2004/a.jpg"));
        EXPECT_FALSE(r.error.isEmpty());
        ASSERT_EQ(t.recordCount(), 1);
        // The single record kept must equal the snapshot taken before the failures, field by
        // field.
        t.first();
        EXPECT_EQ(snapshot(t), kept);
        // Pieces appended before the failure may stay, unreferenced; the earlier ones are intact.
        EXPECT_TRUE(storeBytes().startsWith(keptBytes));
    }
    // The next file's pieces start at the store's end and its record points there.
    const int64_t end = store.size();
    // After the failures a normal add works again, and its description starts at the store's
    // current end.
    ASSERT_TRUE(AddPictureRecord(catalog, store, file, prepared("next"), e, settings).posted);
    EXPECT_EQ(t.field(u"EXIF_DescPosition").toInt(), end);
    QByteArray piece;
    ASSERT_TRUE(readPiece(t, store, "IconPos", "IconSize", &piece));
    EXPECT_EQ(piece, prepared("next").thumb);
}

class Remake : public Records {
protected:
    void SetUp() override {
        Records::SetUp();
        ASSERT_TRUE(
            AddPictureRecord(catalog, store, file, prepared("old"),
                             exifWith(toCatalogDate(QDateTime(QDate(2004, 5, 6), QTime(12, 0))), "Old (Cam)"),
                             settings)
                .posted);
        // Annotations and links are made against this FileID, so that a remake can be checked for
        // keeping it.
        fileId = static_cast<int32_t>(t.field(u"FileID").toInt());
        // The user's annotations, a date set by hand, and links to a category and a person.
        t.edit();
        t.setField(u"Subject", "Harbour");
        t.setField(u"Comment", "windy day");
        t.setField(u"Rate", 5);
        t.setField(u"Private", true);
        t.setField(u"CatNum", 1);
        t.setField(u"PersNum", 1);
        t.setField(u"IconType", 1);
        // A date set by hand that differs from the EXIF date, to check that a remake does not
        // overwrite it.
        t.setField(u"DateTime", Value::dateTime(toCatalogDate(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)))));
        t.post();
        // One category link and one person link, both pointing from this picture to record 42.
        for (int type : {kLinkCategory, kLinkPerson}) {
            catalog.linkTable().append();
            catalog.linkTable().setField(u"Type", type);
            catalog.linkTable().setField(u"Source", fileId);
            catalog.linkTable().setField(u"Dest", 42);
            catalog.linkTable().post();
        }
    }
    int32_t fileId = 0;
};

TEST_F(Remake, KeepsAnnotationsLinksDateAndFileIdAndReplacesThePictureData) {
    const std::vector<Value> before = snapshot(t);
    // New pieces are expected at the current end. The old pieces stay in the store, unreferenced.
    const int64_t end = store.size();
    // A changed file size that the remake must carry into RealSize.
    file.size = 999;
    const PreparedPicture p = prepared("new", {3000, 2000}, {640, 427});
    const ExifInfo e = exifWith(toCatalogDate(QDateTime(QDate(2009, 9, 9), QTime(9, 9, 9))), "New (Cam)");

    const RecordOutcome r = RemakePictureRecord(catalog, store, file, p, e, settings);
    ASSERT_TRUE(r.posted);
    EXPECT_EQ(r.logLine, QStringLiteral("Rescaned /media/disc/Photos/2004/a.jpg"));
    ASSERT_EQ(t.recordCount(), 1);

    // These fields must survive the remake even though the new EXIF date and sizes differ,
    // including the date set by hand and its Year, Month and Day.
    for (const char* kept :
         {"Subject", "Comment", "Rate", "Private", "CatNum", "PersNum", "IconType", "DateTime", "Year",
          "Month", "Day", "FileID", "Drive", "Path", "FileName", "IconFullFill"}) {
        const int f = t.fieldNo(QString::fromLatin1(kept));
        EXPECT_EQ(t.field(f), before[f]) << kept;
    }
    // Links are left alone and still point at the same FileID.
    EXPECT_EQ(catalog.linkTable().recordCount(), 2);
    for (catalog.linkTable().first(); !catalog.linkTable().eof(); catalog.linkTable().next())
        EXPECT_EQ(catalog.linkTable().field(u"Source").toInt(), fileId);

    EXPECT_EQ(t.field(u"EXIF_Model").toText(), QStringLiteral("New (Cam)"));
    EXPECT_EQ(dateText(t.field(u"EXIF_PhotoDate")), QStringLiteral("2009-09-09T09:09:09.000"));
    // The three new pieces follow each other from the old end, as in an add.
    EXPECT_EQ(t.field(u"EXIF_DescPosition").toInt(), end);
    EXPECT_EQ(t.field(u"StartPos").toInt(), end + e.description.size());
    EXPECT_EQ(t.field(u"IconPos").toInt(), end + e.description.size() + p.sample.size());
    EXPECT_EQ(t.field(u"RealWidth").toInt(), 3000);
    EXPECT_EQ(t.field(u"SampleHeight").toInt(), 427);
    EXPECT_EQ(t.field(u"RealSize").toInt(), 999);
    EXPECT_EQ(storeBytes().size(), end + e.description.size() + p.sample.size() + p.thumb.size());
}

TEST_F(Remake, AFileNowWithoutExifKeepsTheOldValuesButNotTheirValidity) {
    // ExifInfo{} has exists false. The old EXIF texts stay, and only EXIF_Exists is cleared.
    ASSERT_TRUE(RemakePictureRecord(catalog, store, file, prepared("new"), ExifInfo{}, settings).posted);
    EXPECT_FALSE(t.field(u"EXIF_Exists").toBool());
    EXPECT_EQ(t.field(u"EXIF_Model").toText(), QStringLiteral("Old (Cam)"));
}

TEST_F(Remake, AFailureLeavesTheRecordExactlyAsItWas) {
    const std::vector<Value> before = snapshot(t);
    PreparedPicture undecodable = prepared("icon", {32, 32}, {32, 32});
    undecodable.failed = true;
    const int64_t end = store.size();
    // For a remake, a picture that failed to decode posts nothing and appends nothing, and it does
    // not count as a store failure.
    RecordOutcome r = RemakePictureRecord(catalog, store, file, undecodable, exifWith(0), settings);
    EXPECT_FALSE(r.posted);
    EXPECT_FALSE(r.storeFailed);
    EXPECT_EQ(r.logLine, QStringLiteral("Canceled /media/disc/Photos/2004/a.jpg"));
    EXPECT_EQ(snapshot(t), before);
    EXPECT_EQ(store.size(), end);

    for (int failing : {1, 2, 3}) {
        SCOPED_TRACE(failing);
        // Each failing append must leave the record unchanged and the table in Browse state, with
        // no edit left open.
        store.failAppendForTest(failing, 3);
        r = RemakePictureRecord(catalog, store, file, prepared("new"), exifWith(0), settings);
        EXPECT_FALSE(r.posted);
        EXPECT_TRUE(r.storeFailed);
        EXPECT_EQ(t.state(), Table::State::Browse);
        EXPECT_EQ(snapshot(t), before);
    }
}

TEST_F(Remake, AThumbnailInTheOtherFillModeIsLeftForTheCache) {
    // The record says its thumbnail is full-filled (IconType 2); the run makes fitted ones.
    t.edit();
    t.setField(u"IconType", 2);
    t.setField(u"IconFullFill", true);
    t.post();
    settings.fullFill = false;
    const int64_t end = store.size();
    const PreparedPicture p = prepared("new");
    const ExifInfo e = exifWith(0);
    ASSERT_TRUE(RemakePictureRecord(catalog, store, file, p, e, settings).posted);
    // Only the description and the sample are appended. The thumbnail is skipped because its fill
    // mode differs.
    EXPECT_EQ(store.size(), end + e.description.size() + p.sample.size());
    // IconMax and IconSize become 0, and IconFullFill keeps the record's value instead of taking
    // the run's setting.
    EXPECT_EQ(t.field(u"IconMax").toInt(), 0);
    EXPECT_EQ(t.field(u"IconSize").toInt(), 0);
    EXPECT_TRUE(t.field(u"IconFullFill").toBool());
}

}  // namespace
}  // namespace pelorin
