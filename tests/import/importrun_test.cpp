#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <unistd.h>

#include "catalog/tables.h"
#include "common/stoprequest.h"
#include "imaging/imageops.h"
#include "import/exif/exifreader.h"
#include "import/importrun.h"
#include "import/records.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

using test::readAll;
using test::Sandbox;
using test::writeAll;

class Recorder : public ImportObserver {
public:
    void logLine(const QString& line) override { lines << line; }
    void progressed(int position, int, double) override {
        if (stopAt > 0 && position >= stopAt && stop) stop->request();
    }
    void problem(const QString& message) override { problems << message; }
    QStringList lines, problems;
    int stopAt = 0;
    StopRequest* stop = nullptr;
};

// A small tree of pictures: JPEGs of different sizes in nested folders, a PNG, and files that
// are not what their names say.
void makeTree(const QString& root) {
    QDir(root).mkpath("a/b");
    QDir(root).mkpath("c");
    int n = 0;
    for (const QString& folder : {QString("a"), QString("a/b"), QString("c")}) {
        for (int i = 0; i < 4; ++i, ++n) {
            QImage img(300 + 37 * n, 200 + 11 * n, QImage::Format_RGB888);
            QPainter p(&img);
            p.fillRect(img.rect(), QColor::fromHsv((n * 40) % 360, 200, 200));
            p.drawEllipse(img.rect().adjusted(10, 10, -10, -10));
            p.end();
            writeAll(root + "/" + folder + QString("/pic%1.jpg").arg(i), encodeJpeg(img, 90));
        }
    }
    QImage png(64, 48, QImage::Format_RGB888);
    png.fill(Qt::red);
    png.save(root + "/c/red.png");
    writeAll(root + "/c/empty.jpg", "");
    writeAll(root + "/c/text.jpg", "this is no picture");
    writeAll(root + "/notes.txt", "not taken");
}

ImportJob jobFor(const QString& folder, int workers) {
    ImportJob job;
    job.folder = folder;
    job.masks = {"*.JPG", "*.PNG"};
    job.workers = workers;
    job.seed = 42;
    job.writeEvery = 5;
    return job;
}

std::vector<QString> dump(Table& t) {
    std::vector<QString> rows;
    t.setIndex(u"ByID");
    for (t.first(); !t.eof(); t.next()) {
        QString row;
        for (int f = 0; f < t.layout().fieldCount(); ++f) row += t.field(f).toText() + "|";
        rows.push_back(row);
    }
    return rows;
}

struct Imported {
    std::vector<QString> pictures;
    QByteArray store;
    QStringList lines;
    ImportOutcome outcome;
};

Imported importInto(const QString& album, const ImportJob& job) {
    QDir().mkpath(album);
    Catalog c;
    c.openAlbum(album);
    StopRequest stop;
    Recorder rec;
    Imported out;
    out.outcome = runImport(c, album, job, stop, rec);
    c.saveAll();
    out.pictures = dump(c.pictureTable());
    out.store = readAll(album + "/images.db");
    out.lines = rec.lines;
    return out;
}

// One worker or several: the same album, byte for byte.
TEST(ImportRun, WorkersLeaveTheSameAlbumAsOneThread) {
    Sandbox box;
    makeTree(box.file("photos"));
    const Imported one = importInto(box.file("one"), jobFor(box.file("photos"), 1));
    const Imported three = importInto(box.file("three"), jobFor(box.file("photos"), 3));
    EXPECT_EQ(one.outcome.total, 16);
    EXPECT_EQ(one.outcome.added, 15);  // every taken file, the unreadable ones with the icon sample
    EXPECT_EQ(one.outcome.cancelled, 2);
    EXPECT_EQ(one.pictures.size(), 15u);
    EXPECT_FALSE(one.store.isEmpty());
    EXPECT_EQ(three.store, one.store);
    EXPECT_EQ(three.pictures, one.pictures);
    EXPECT_EQ(three.lines, one.lines);
    EXPECT_TRUE(one.lines.contains("Canceled " + box.file("photos/c/text.jpg")));
    EXPECT_TRUE(one.lines.contains("Added " + box.file("photos/a/b/pic2.jpg")));
    EXPECT_FALSE(one.lines.join('\n').contains("notes.txt"));
}

// An album of its own in a fresh folder, with the run's stop request and a recording observer.
class ImportRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(album);
        c.openAlbum(album);
    }
    Sandbox box;
    const QString album = box.file("album");
    Catalog c;
    StopRequest stop;
    Recorder rec;
};

TEST_F(ImportRunTest, ASecondRunAddsNothingAndMovedFilesKeepTheirRecord) {
    makeTree(box.file("photos"));
    ImportJob job = jobFor(box.file("photos"), 2);
    ASSERT_EQ(runImport(c, album, job, stop, rec).added, 15);
    const QByteArray storeAfterFirst = readAll(album + "/images.db");

    ImportOutcome again = runImport(c, album, job, stop, rec);
    EXPECT_EQ(again.added + again.remade + again.moved, 0);
    EXPECT_EQ(readAll(album + "/images.db").size(), storeAfterFirst.size());

    // give one picture a subject, then move its file: with "Replace path" the record follows it
    Table& pics = c.pictureTable();
    pics.setIndex(u"ByFilename");
    ASSERT_TRUE(pics.locate("FileName;Path", {"pic1.jpg", pics.field(u"Path")}));
    ASSERT_TRUE(pics.locate("FileName", {"pic1.jpg"}));
    const QString oldPath = pics.field(u"Path").toText();
    pics.edit();
    pics.setField(u"Subject", "kept");
    pics.post();
    const QString movedFrom = box.file("photos/") + QString(oldPath).section('\\', -1) ;
    ASSERT_TRUE(QDir().mkpath(box.file("photos/moved")));
    ASSERT_TRUE(QFile::rename(movedFrom + "/pic1.jpg", box.file("photos/moved/pic1.jpg")))
        << movedFrom.toStdString();
    again = runImport(c, album, job, stop, rec);
    EXPECT_EQ(again.moved, 1);
    EXPECT_EQ(again.added, 0);
    ASSERT_TRUE(pics.locate("Subject", {"kept"}));
    EXPECT_TRUE(pics.field(u"Path").toText().endsWith("\\moved"));

    // without "Replace path" a copy elsewhere is a picture of its own; the original keeps its record
    ASSERT_TRUE(QDir().mkpath(box.file("photos/copy")));
    ASSERT_TRUE(QFile::copy(box.file("photos/moved/pic1.jpg"), box.file("photos/copy/pic1.jpg")));
    job.replacePath = false;
    again = runImport(c, album, job, stop, rec);
    EXPECT_EQ(again.added, 1);
    EXPECT_EQ(again.moved, 0);
    EXPECT_EQ(pics.recordCount(), 16);
    ASSERT_TRUE(pics.locate("Subject", {"kept"}));
    EXPECT_TRUE(pics.field(u"Path").toText().endsWith("\\moved"));
    ASSERT_TRUE(QFile::remove(box.file("photos/copy/pic1.jpg")));
    job.replacePath = true;

    // "Rescan all images" remakes every record, keeping the annotations
    job.rescanAll = true;
    again = runImport(c, album, job, stop, rec);
    EXPECT_EQ(again.remade, 13);  // the two unreadable files are cancelled again
    EXPECT_EQ(pics.recordCount(), 16);  // the copy's record stays, its file gone
    EXPECT_TRUE(pics.locate("Subject", {"kept"}));
}

// Names are bytes: one that is not UTF-8 is imported from its own bytes; one with "\\" cannot be
// written in the catalog's notation and is skipped with a log line.
TEST_F(ImportRunTest, OddFileNames) {
    const QString photos = box.file("photos");
    QDir().mkpath(photos);
    QImage img(120, 80, QImage::Format_RGB888);
    img.fill(Qt::green);
    const QByteArray jpeg = encodeJpeg(img, 80);
    const QByteArray latin1 = QFile::encodeName(photos) + "/caf\xe9.jpg";
    const QByteArray slash = QFile::encodeName(photos) + "/a\\b.jpg";
    for (const QByteArray& name : {latin1, slash}) {
        FILE* f = std::fopen(name.constData(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(jpeg.constData(), 1, static_cast<size_t>(jpeg.size()), f);
        std::fclose(f);
    }
    const ImportOutcome out = runImport(c, album, jobFor(photos, 2), stop, rec);
    EXPECT_EQ(out.added, 1);
    EXPECT_EQ(out.cancelled, 0) << rec.lines.join('\n').toStdString();
    ASSERT_EQ(c.pictureTable().recordCount(), 1);
    c.pictureTable().first();
    EXPECT_EQ(c.pictureTable().field(u"RealWidth").toInt(), 120);
    EXPECT_TRUE(rec.lines.join('\n').contains("a\\b.jpg"));
    for (const QByteArray& name : {latin1, slash}) ::unlink(name.constData());  // Qt cannot remove the first
}

// A full disk stops the run; what was imported before stays, and no record points past the store.
TEST_F(ImportRunTest, AFullDiskStopsTheRunAndKeepsTheAlbum) {
    makeTree(box.file("photos"));
    ImportJob job = jobFor(box.file("photos"), 2);
    job.failAppendForTest = 10;  // the fifth picture's thumbnail: these have no EXIF, two appends each
    const ImportOutcome out = runImport(c, album, job, stop, rec);
    EXPECT_TRUE(out.storeFailed);
    EXPECT_FALSE(out.stopped);  // not "stopped by user"
    EXPECT_LT(out.processed, out.total);
    ASSERT_FALSE(rec.problems.isEmpty());
    EXPECT_EQ(out.added, 4);
    ASSERT_TRUE(c.saveAll().isEmpty());
    Catalog back;
    back.openAlbum(album);
    EXPECT_EQ(back.pictureTable().recordCount(), 4);
    const qint64 storeSize = QFileInfo(album + "/images.db").size();
    for (back.pictureTable().first(); !back.pictureTable().eof(); back.pictureTable().next()) {
        Table& p = back.pictureTable();
        EXPECT_LE(p.field(u"StartPos").toInt() + p.field(u"Size").toInt(), storeSize);
        EXPECT_LE(p.field(u"IconPos").toInt() + p.field(u"IconSize").toInt(), storeSize);
    }
}

TEST_F(ImportRunTest, StopKeepsWhatWasImported) {
    makeTree(box.file("photos"));
    rec.stop = &stop;
    rec.stopAt = 4;
    const ImportOutcome out = runImport(c, album, jobFor(box.file("photos"), 2), stop, rec);
    EXPECT_TRUE(out.stopped);
    EXPECT_LT(out.processed, 16);
    EXPECT_GE(c.pictureTable().recordCount(), 1);
    EXPECT_EQ(c.pictureTable().recordCount(), out.added);
    EXPECT_TRUE(importReport(out).startsWith("Process stopped by user.\n"));
    EXPECT_EQ(importReport(ImportOutcome{20, 20}), "20 files from 20 has been processed");
}

// A clip's record: the creation time is its date (in local time, as a camera's), the facts are in
// its description; a video without a creation time keeps the file's time; one without a video
// stream gets the icon and still its facts.
TEST_F(ImportRunTest, VideosGetTheirDateAndFacts) {
    QDir().mkpath(box.file("clips"));
    for (const char* name : {"Canon_40D_clip.mp4", "Canon_40D_rotated.mp4", "audio_only.mp4"})
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(PELORIN_TESTDATA "/photos/") + name, box.file("clips/") + name));
    ImportJob job = jobFor(box.file("clips"), 2);
    job.masks = {"*.MP4"};
    const ImportOutcome out = runImport(c, album, job, stop, rec);
    EXPECT_EQ(out.added, 3);
    EXPECT_EQ(out.cancelled, 1);
    EXPECT_TRUE(rec.lines.contains("Canceled " + box.file("clips/audio_only.mp4")));
    ASSERT_TRUE(c.saveAll().isEmpty());
    const QByteArray store = readAll(album + "/images.db");
    EXPECT_TRUE(
        store.contains("\r\nDuration: 0:00:02.00\r\nFrame Size: 96 x 64\r\nVideo Codec: h264\r\n"
                       "Audio Codec: aac\r\n"));
    EXPECT_TRUE(store.contains("\r\nFrame Size: 64 x 96\r\n"));
    EXPECT_TRUE(store.contains("\r\nVideo Codec: none\r\nAudio Codec: aac\r\n"));

    const QString taken = QDateTime(QDate(2021, 6, 15), QTime(10, 20, 30), Qt::UTC)
                              .toLocalTime()
                              .toString("yyyy:MM:dd hh:mm:ss");
    Table& t = c.pictureTable();
    int seen = 0;
    for (t.first(); !t.eof(); t.next(), ++seen) {
        const QString name = t.field(u"FileName").toText();
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(t.field(u"EXIF_Exists").toBool());
        const double date = t.field(u"DateTime").toDateTime();
        if (name == "Canon_40D_clip.mp4") {
            EXPECT_EQ(date, parseExifDateTime(taken));
            EXPECT_EQ(t.field(u"EXIF_PhotoDate").toDateTime(), date);
            EXPECT_EQ(t.field(u"Year").toInt(), 2021);
        } else {
            EXPECT_EQ(date, fileTimeStamp(QFileInfo(box.file("clips/") + name).lastModified()));
        }
    }
    EXPECT_EQ(seen, 3);
}

}  // namespace
}  // namespace pelorin
