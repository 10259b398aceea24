#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <functional>

#include "catalog/pictures/picturepath.h"
#include "catalog/pictures/pieces.h"
#include "catalog/pictures/thumbcache.h"
#include "catalog/store/imagestore.h"
#include "catalog/tables.h"
#include "common/platform/nativefs.h"
#include "common/platform/volumes.h"
#include "common/settings.h"
#include "common/stoprequest.h"
#include "imaging/imageops.h"
#include "import/exiffixture.h"
#include "import/rescan.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

using test::Sandbox;
using test::writeAll;

class Recorder : public ImportObserver {
public:
    void logLine(const QString& line) override { lines << line; }
    void progressed(int position, int, double) override { positions << position; }
    void problem(const QString& message) override { problems << message; }
    QStringList lines, problems;
    QList<int> positions;
};

QByteArray jpeg(int w, int h, QColor color) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(color);
    QPainter p(&img);
    p.drawEllipse(img.rect().adjusted(5, 5, -5, -5));
    p.end();
    return encodeJpeg(img, 90);
}

ImportJob baseJob() {
    ImportJob job;
    job.masks = {"*.JPG"};
    job.workers = 1;
    job.seed = 7;
    job.settings.thumbSize = 60;
    return job;
}

// An album with four catalogued pictures, pic0.jpg to pic3.jpg, in a folder of the sandbox.
class Photos {
public:
    Photos() { init(); }

    void init() {
        QDir().mkpath(box.file("photos"));
        QDir().mkpath(box.file("album"));
        photos = QFileInfo(box.file("photos")).canonicalFilePath();
        album = box.file("album");
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(writeAll(pic(i), jpeg(200 + 20 * i, 150, Qt::blue)));
        catalog.openAlbum(album);
        ImportJob job = baseJob();
        job.folder = photos;
        StopRequest stop;
        Recorder rec;
        ASSERT_EQ(runImport(catalog, album, job, stop, rec).added, 4);
        for (int i = 0; i < 4; ++i) ids << idOf(QString("pic%1.jpg").arg(i));
        ready = !ids.contains(0);
    }

    [[nodiscard]] QString pic(int i) const { return photos + QString("/pic%1.jpg").arg(i); }

    int idOf(const QString& fileName) {
        Table& t = catalog.pictureTable();
        for (t.first(); !t.eof(); t.next())
            if (t.field(u"FileName").toText() == fileName)
                return static_cast<int>(t.field(u"FileID").toInt());
        return 0;
    }

    // A field of a picture's record, read afresh.
    Value field(int fileId, const char16_t* name) {
        Table& t = catalog.pictureTable();
        EXPECT_TRUE(gotoPicture(t, fileId));
        return t.field(QStringView(name));
    }

    void setField(int fileId, const char16_t* name, const Value& v) {
        Table& t = catalog.pictureTable();
        ASSERT_TRUE(gotoPicture(t, fileId));
        t.edit();
        t.setField(QStringView(name), v);
        t.post();
    }

    // Puts a picture on a volume of its own, with a drives record whose serial no mounted volume
    // has: its disc is not in the drive.
    void putOnAbsentDisc(int fileId) {
        Table& d = catalog.driveTable();
        d.append();
        d.setField(u"Serial", QStringLiteral("4000000001"));
        d.setField(u"DriveType", 5);
        d.setField(u"VolumeName", QStringLiteral("CD-ROM E"));
        d.setField(u"Letter", QStringLiteral("E"));
        d.post();
        setField(fileId, u"Drive", QStringLiteral("4000000001"));
    }

    const ThumbSettings shown = thumbs(true);

    [[nodiscard]] static ThumbSettings thumbs(bool store, int size = 60) {
        ThumbSettings s;
        s.store = store;
        s.size = size;
        return s;
    }

    Sandbox box;
    QString photos, album;
    Catalog catalog;
    Volumes volumes;
    QList<int> ids;
    bool ready = false;
};

class RescanTest : public ::testing::Test, public Photos {
protected:
    void SetUp() override { ASSERT_TRUE(ready); }
};

QList<int> idsOf(const std::vector<RescanFile>& files) {
    QList<int> out;
    for (const RescanFile& f : files) out << f.fileId;
    return out;
}

// Each way a chosen picture can be out of reach, and what the list says about it.
TEST(Rescan, UnreachablePicturesAreLeftOutWithTheirReason) {
    struct Case {
        const char* name;
        std::function<void(Photos&)> breakIt;  // done to picture 1
        RescanSkip why;
    };
    const std::vector<Case> cases = {
        {"vanished", [](Photos& t) { QFile::remove(t.pic(1)); }, RescanSkip::Missing},
        {"folder now",
         [](Photos& t) {
             QFile::remove(t.pic(1));
             ASSERT_TRUE(QDir().mkdir(t.pic(1)));
         },
         RescanSkip::Missing},
        {"pipe now",
         [](Photos& t) {
             QFile::remove(t.pic(1));
             ASSERT_EQ(mkfifo(nativeFromText(t.pic(1)).constData(), 0600), 0);
         },
         RescanSkip::Missing},
        {"disc not in drive", [](Photos& t) { t.putOnAbsentDisc(t.ids[1]); }, RescanSkip::NotMounted},
        {"drives record gone", [](Photos& t) { t.setField(t.ids[1], u"Drive", QStringLiteral("17")); },
         RescanSkip::NoDrive},
        {"picture record gone", [](Photos& t) { t.ids[1] = 999999; }, RescanSkip::NoRecord},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Photos p;
        ASSERT_TRUE(p.ready);
        c.breakIt(p);
        const QList<int>& ids = p.ids;
        Rescan rescan(p.catalog, p.volumes);
        const RescanList& list = rescan.choose(ids);
        EXPECT_EQ(idsOf(list.files), (QList<int>{ids[0], ids[2], ids[3]}));
        ASSERT_EQ(list.leftOut.size(), 1u);
        EXPECT_EQ(list.leftOut[0].fileId, ids[1]);
        EXPECT_EQ(list.leftOut[0].why, c.why);
        // Nothing out of reach is handed to the run, so nothing can block on a pipe.
        StopRequest stop;
        Recorder rec;
        const ImportOutcome o = rescan.run(p.album, baseJob(), stop, rec);
        EXPECT_EQ(o.total, 3);
        EXPECT_EQ(o.remade, 3);
        EXPECT_EQ(o.added, 0);
    }
}

// The run remakes each listed record where it stands: new sizes and sample, same FileID, nothing
// added; the log names each file.
TEST_F(RescanTest, RunRemakesTheListedRecordsOnly) {
    ASSERT_TRUE(writeAll(pic(2), jpeg(400, 300, Qt::red)));
    const Value untouchedWidth = field(ids[3], u"RealWidth");
    const int before = catalog.pictureTable().recordCount();
    Rescan rescan(catalog, volumes);
    rescan.choose({ids[2], ids[0]});
    StopRequest stop;
    Recorder rec;
    const ImportOutcome o = rescan.run(album, baseJob(), stop, rec);
    EXPECT_EQ(o.total, 2);
    EXPECT_EQ(o.processed, 2);
    EXPECT_EQ(o.remade, 2);
    EXPECT_EQ(o.added + o.moved + o.cancelled, 0);
    EXPECT_EQ(catalog.pictureTable().recordCount(), before);
    EXPECT_EQ(rec.lines, (QStringList{"Processing " + pic(2) + "...", "Rescaned " + pic(2),
                                      "Processing " + pic(0) + "...", "Rescaned " + pic(0)}));
    EXPECT_EQ(field(ids[2], u"RealWidth").toInt(), 400);
    EXPECT_EQ(field(ids[2], u"RealSize").toInt(), QFileInfo(pic(2)).size());
    EXPECT_EQ(field(ids[3], u"RealWidth"), untouchedWidth);
    ImageStore store;
    ASSERT_TRUE(store.open(album, ImageStore::Mode::ReadOnly));
    ASSERT_TRUE(gotoPicture(catalog.pictureTable(), ids[2]));
    const QImage sample = readSample(catalog.pictureTable(), store);
    ASSERT_FALSE(sample.isNull());
    EXPECT_GT(qRed(sample.pixel(2, 2)), 200);  // the red picture's sample, not the blue one's
}

// A rescan goes through the import: a file that now says it was taken sideways gets upright sizes,
// sample and thumbnail.
TEST_F(RescanTest, ASidewaysFileIsRemadeUpright) {
    ASSERT_TRUE(writeAll(pic(2), test::orientedJpeg(QSize(400, 300), "6")));
    Rescan rescan(catalog, volumes);
    rescan.choose({ids[2]});
    StopRequest stop;
    Recorder rec;
    ASSERT_EQ(rescan.run(album, baseJob(), stop, rec).remade, 1);
    EXPECT_EQ(field(ids[2], u"RealWidth").toInt(), 300);
    EXPECT_EQ(field(ids[2], u"RealHeight").toInt(), 400);
    EXPECT_LT(field(ids[2], u"SampleWidth").toInt(), field(ids[2], u"SampleHeight").toInt());
    ImageStore store;
    ASSERT_TRUE(store.open(album, ImageStore::Mode::ReadOnly));
    ASSERT_TRUE(gotoPicture(catalog.pictureTable(), ids[2]));
    EXPECT_EQ(test::quarterColours(readSample(catalog.pictureTable(), store)), QStringLiteral("BRYG"));
}

// A file gone after the list was made is passed over without a progress step; the rest go on.
TEST_F(RescanTest, FileGoneBeforeItsTurnIsSkippedWithoutAStep) {
    Rescan rescan(catalog, volumes);
    ASSERT_EQ(rescan.choose(ids).files.size(), 4u);
    QFile::remove(pic(1));
    StopRequest stop;
    Recorder rec;
    const ImportOutcome o = rescan.run(album, baseJob(), stop, rec);
    EXPECT_EQ(o.total, 4);
    EXPECT_EQ(o.processed, 3);
    EXPECT_EQ(rec.positions, (QList<int>{1, 2, 3}));
    EXPECT_FALSE(rec.lines.join('\n').contains("pic1.jpg"));
}

// Files that changed under the album: the run never crashes and the refresh gives each one its
// size now, whether or not its remake went through.
TEST_F(RescanTest, ChangedFilesGetTheirSizeWhateverTheRemakeDid) {
    const QByteArray whole = jpeg(200, 150, Qt::blue);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool remadeAsPicture;  // else "Canceled "
    };
    const std::vector<Case> cases = {
        {"truncated JPEG", whole.left(whole.size() / 2), true},  // the missing rows come grey
        {"shrunk to a stub", whole.left(40), false},
        {"grown into no picture", QByteArray(whole.size() * 3, 'x'), false},
    };
    Rescan rescan(catalog, volumes);
    for (size_t i = 0; i < cases.size(); ++i) ASSERT_TRUE(writeAll(pic(static_cast<int>(i)), cases[i].bytes));
    const Value oldWidth = field(ids[2], u"RealWidth");
    rescan.choose({ids[0], ids[1], ids[2]});
    StopRequest stop;
    Recorder rec;
    rescan.run(album, baseJob(), stop, rec);
    const std::vector<RescannedPicture> refreshed = rescan.refresh(album, &shown);
    ASSERT_EQ(refreshed.size(), 3u);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QString path = pic(static_cast<int>(i));
        EXPECT_EQ(rec.lines.contains("Rescaned " + path), cases[i].remadeAsPicture);
        EXPECT_EQ(rec.lines.contains("Canceled " + path), !cases[i].remadeAsPicture);
        EXPECT_EQ(refreshed[i].realSize, cases[i].bytes.size());
        EXPECT_EQ(field(ids[static_cast<int>(i)], u"RealSize").toInt(), cases[i].bytes.size());
    }
    // A cancelled remake leaves the rest of the record as it was.
    EXPECT_EQ(field(ids[2], u"RealWidth"), oldWidth);
}

// An unreadable file still has a size to read; its remake is cancelled. Permissions do not stop
// root, so there the case says nothing.
TEST_F(RescanTest, UnreadableFileIsCancelledAndSized) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
    ASSERT_TRUE(writeAll(pic(0), jpeg(300, 150, Qt::green)));
    ASSERT_EQ(chmod(nativeFromText(pic(0)).constData(), 0), 0);
    Rescan rescan(catalog, volumes);
    ASSERT_EQ(rescan.choose({ids[0]}).files.size(), 1u);
    StopRequest stop;
    Recorder rec;
    rescan.run(album, baseJob(), stop, rec);
    EXPECT_TRUE(rec.lines.contains("Canceled " + pic(0)));
    rescan.refresh(album, &shown);
    EXPECT_EQ(field(ids[0], u"RealSize").toInt(), QFileInfo(pic(0)).size());
    chmod(nativeFromText(pic(0)).constData(), 0600);
}

// "Cancel" in the dialog: no run, yet the chosen pictures that are there get their sizes now and
// their thumbnails; the one whose disc is away keeps its record as it was.
TEST_F(RescanTest, RefreshWithoutRunSizesReachablePicturesOnly) {
    putOnAbsentDisc(ids[3]);
    const Value absentSize = field(ids[3], u"RealSize");
    QByteArray grown = jpeg(200, 150, Qt::blue);
    grown.append(5000, '\0');  // after the picture's end: it still decodes
    ASSERT_TRUE(writeAll(pic(0), grown));
    Rescan rescan(catalog, volumes);
    rescan.choose({ids[0], ids[3]});
    const std::vector<RescannedPicture> refreshed = rescan.refresh(album, &shown);
    ASSERT_EQ(refreshed.size(), 1u);
    EXPECT_EQ(refreshed[0].fileId, ids[0]);
    EXPECT_EQ(field(ids[0], u"RealSize").toInt(), grown.size());
    EXPECT_FALSE(refreshed[0].thumbnail.isNull());
    EXPECT_EQ(field(ids[3], u"RealSize"), absentSize);
}

// The thumbnail shown after a refresh: the stored one when thumbnails are stored, else one made
// from the sample at the thumbnail size.
TEST_F(RescanTest, RefreshedThumbnailFollowsTheStoreSetting) {
    ImageStore store;
    ASSERT_TRUE(store.open(album, ImageStore::Mode::ReadOnly));
    Table& t = catalog.pictureTable();
    ASSERT_TRUE(gotoPicture(t, ids[3]));  // 260 x 150
    ASSERT_GT(t.field(u"IconSize").toInt(), 0);
    const QImage stored = readThumbnail(t, store);
    ASSERT_EQ(std::max(stored.width(), stored.height()), 60);  // made at import, not at 35
    EXPECT_EQ(refreshedThumbnail(t, store, thumbs(true, 35)), stored);
    const QImage made = refreshedThumbnail(t, store, thumbs(false, 35));
    EXPECT_EQ(std::max(made.width(), made.height()), 35);
    ThumbSettings fill = thumbs(false, 35);
    fill.fullFill = true;
    EXPECT_EQ(refreshedThumbnail(t, store, fill).size(), QSize(35, 35));
    // No stored thumbnail: the sample gives it even with the store on.
    t.edit();
    t.setField(u"IconSize", 0);
    t.post();
    const QImage fromSample = refreshedThumbnail(t, store, thumbs(true, 35));
    EXPECT_EQ(std::max(fromSample.width(), fromSample.height()), 35);
}

// Whatever the command did, the record current before is current after.
TEST_F(RescanTest, CurrentRecordIsKept) {
    Table& t = catalog.pictureTable();
    t.setIndex(u"ByFilename");
    ASSERT_TRUE(gotoPicture(t, ids[1]));
    t.setIndex(u"ByFilename");
    ASSERT_EQ(t.field(u"FileID").toInt(), ids[1]);
    {
        Rescan rescan(catalog, volumes);
        rescan.choose({ids[3], ids[2]});
        StopRequest stop;
        Recorder rec;
        rescan.run(album, baseJob(), stop, rec);
        rescan.refresh(album, &shown);
    }
    EXPECT_EQ(t.field(u"FileID").toInt(), ids[1]);
    EXPECT_EQ(t.indexName(), QStringLiteral("ByFilename"));
}

// The command line's settings come from what the Add images dialog saved.
TEST(RescanSettings, SavedSampleSettingsAreUsed) {
    Sandbox box;
    Settings s(box.file("pelorin.ini"));
    s.write(keys::SampleSizeType, 1);
    s.write(keys::SampleFixedWidth, QStringLiteral("320"));
    s.write(keys::SampleFixedHeight, QStringLiteral("abc"));
    s.write(keys::SampleResample, 99);  // no such filter: the plain stretch
    s.write(keys::ThumbSize, 77);
    const ImportSettings is = savedImportSettings(s);
    EXPECT_EQ(is.sizeType, 1);
    EXPECT_EQ(is.boxWidth, 320);
    EXPECT_EQ(is.boxHeight, 480);
    EXPECT_EQ(is.filter, 0);
    EXPECT_EQ(is.thumbSize, 77);
}

}  // namespace
}  // namespace pelorin
