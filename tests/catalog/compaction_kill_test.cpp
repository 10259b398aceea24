/*
 * Checks that a compaction killed at any reported step leaves an album that, after
 * recoverCompaction, opens whole with either the old or the new store. The test builds one album
 * and compacts a copy of it once to record both states. Then, for each kill point, it copies the
 * original and runs the child program, which posts an edit and compacts until SIGKILL at step k.
 * After recovery it compares the store bytes and every picture's piece positions with the expected
 * state, decodes every picture and looks for the edit.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <array>
#include <map>

#include "catalog/maintenance/compaction.h"
#include "catalog/pictures/pieces.h"
#include "catalog/store/imagestore.h"
#include "catalog/tables.h"
#include "imaging/imageops.h"
#include "support/albumbuilder.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

using test::AlbumBuilder;
using test::readAll;
using test::Sandbox;

constexpr int kPictures = 240;
// Picture IDs are 5000 + (i * 37) % 240, and 37 shares no factor with 240, so the IDs 5000 to 5239
// each occur once, in shuffled order; 5017 is one of them.
constexpr int kEditedId = 5017;
// The six position and size columns, in the order stateOf stores them in each Places array.
const char* const kPlaceFields[] = {"StartPos",      "Size",    "EXIF_DescPosition",
                                    "EXIF_DescSize", "IconPos", "IconSize"};

using Places = std::map<int64_t, std::array<int64_t, 6>>;  // by FileID

// What an album holds on the disk: its store and where every picture's pieces are.
struct AlbumState {
    QByteArray store;
    Places places;
};

AlbumState stateOf(Catalog& c, const QString& folder) {
    // The raw store bytes and the positions are taken together, so a store from one state with
    // positions from the other fails the comparison.
    AlbumState s{readAll(QDir(folder).filePath(QStringLiteral("images.db"))), {}};
    Table& t = c.pictureTable();
    for (t.first(); !t.eof(); t.next()) {
        auto& p = s.places[t.field(u"FileID").toInt()];
        for (int i = 0; i < 6; ++i)
            p[static_cast<size_t>(i)] = t.field(QString::fromLatin1(kPlaceFields[i])).toInt();
    }
    return s;
}

void copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files)) {
        // QFile::copy does not overwrite an existing file, so the target is removed first.
        QFile::remove(QDir(to).filePath(name));
        ASSERT_TRUE(QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name))) << name.toStdString();
    }
}

// A few hundred tiny pictures, each with a sample, a thumbnail and an EXIF text, and a dead piece
// (a replaced thumbnail) between every two, so that compaction moves every piece.
void buildAlbum(const QString& folder) {
    AlbumBuilder b(folder);
    for (int i = 0; i < kPictures; ++i) {
        QImage image(8 + i % 5, 6, QImage::Format_RGB888);
        image.fill(QColor(i % 256, (i * 7) % 256, (i * 13) % 256));
        const QByteArray sample = encodeJpeg(image, 90), thumb = encodeJpeg(image.scaled(4, 3), 60);
        const QByteArray exif = "Model: " + QByteArray::number(i) + "\r\n";
        const long long exifAt = b.storeBytes(exif), sampleAt = b.storeBytes(sample);
        // A dead piece between each picture's sample and its thumbnail, which compaction must
        // drop, moving the thumbnail.
        b.storeBytes(encodeJpeg(image, 30));  // the thumbnail that was replaced
        const long long thumbAt = b.storeBytes(thumb);
        b.picture(5000 + (i * 37) % kPictures, QStringLiteral("p%1.jpg").arg(i),
                  {{"StartPos", Value(sampleAt)},
                   {"Size", Value(static_cast<long long>(sample.size()))},
                   {"EXIF_Exists", true},
                   {"EXIF_DescPosition", Value(exifAt)},
                   {"EXIF_DescSize", Value(static_cast<long long>(exif.size()))},
                   {"IconPos", Value(thumbAt)},
                   {"IconSize", Value(static_cast<long long>(thumb.size()))},
                   {"IconMax", 4},
                   {"DateTime", Value::dateTime(42000 + i)}});
        b.link(kLinkCategory, 5000 + (i * 37) % kPictures, 1);
    }
    ASSERT_TRUE(b.write().isEmpty());
}

// Kills at every stage: while pieces are copied, and at each point of the switch.
std::vector<int> killPoints() {
    std::vector<int> ks = {1, 2, 30, 60, 90, 120, 150, 180, 200, 220, 235, kPictures - 1, kPictures};
    // Steps 241 to 244 are the four switch points after the 240 pieces.
    for (int after = 1; after <= 4; ++after) ks.push_back(kPictures + after);  // the four switch points
    ks.insert(ks.end(), {17, 111, 239});
    return ks;
}

TEST(CompactionKill, AfterAKillAtAnyStepTheAlbumOpensWithTheOldOrTheNewStoreWhole) {
    Sandbox box;
    const QString original = box.file(QStringLiteral("original"));
    buildAlbum(original);
    if (HasFatalFailure()) return;

    AlbumState before, after;
    {
        Catalog c;
        ASSERT_TRUE(c.openAlbum(original).isEmpty());
        before = stateOf(c, original);
        const QString reference = box.file(QStringLiteral("reference"));
        copyFolder(original, reference);
        Catalog r;
        ASSERT_TRUE(r.openAlbum(reference).isEmpty());
        // The uncut reference compaction gives the after state, and must shrink the store, since
        // the dead pieces go.
        ASSERT_TRUE(compactAlbum(r, reference, {}).ok);
        Catalog back;
        ASSERT_TRUE(back.openAlbum(reference).isEmpty());
        after = stateOf(back, reference);
        ASSERT_LT(after.store.size(), before.store.size());
    }

    const std::vector<int> ks = killPoints();
    ASSERT_GE(ks.size(), 20u);
    for (const int k : ks) {
        SCOPED_TRACE(k);
        const QString album = box.file(QStringLiteral("album"));
        QDir(album).removeRecursively();
        copyFolder(original, album);
        QProcess child;
        child.start(QStringLiteral(PELORIN_COMPACTION_KILL_CHILD),
                    {album, QString::number(k), QString::number(kEditedId)});
        ASSERT_TRUE(child.waitForFinished(60000));
        // Every kill point must end in a crash, so compaction reports at least 244 steps.
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();

        // The next opening, as the program does it.
        QString note;
        ASSERT_TRUE(recoverCompaction(album, &note)) << note.toStdString();
        Catalog c;
        ASSERT_TRUE(c.openAlbum(album).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(QDir(album).filePath(QStringLiteral("images_t.db"))));
        EXPECT_FALSE(compactionPending(album));
        const AlbumState now = stateOf(c, album);
        // Up to the written positions the old album, from there on the new one, never a mix.
        const bool switched = k >= kPictures + 2;
        const AlbumState& expected = switched ? after : before;
        EXPECT_TRUE(now.store == expected.store) << (switched ? "new store expected" : "old store expected");
        EXPECT_TRUE(now.places == expected.places);

        ImageStore store;
        ASSERT_TRUE(store.open(album, ImageStore::Mode::ReadOnly));
        Table& t = c.pictureTable();
        int decoded = 0;
        for (t.first(); !t.eof(); t.next()) {
            QString why;
            // A picture counts only when its sample and thumbnail decode and its description gives
            // exactly one item.
            decoded += !readSample(t, store, &why).isNull() && !readThumbnail(t, store, &why).isNull() &&
                       readExifDescription(t, store, &why).size() == 1;
        }
        EXPECT_EQ(decoded, kPictures);
        ASSERT_TRUE(t.locate(QStringLiteral("FileID"), {Value(kEditedId)}));
        // The Subject posted by the child before compacting must be there whatever the kill point.
        EXPECT_EQ(t.field(u"Subject").toText(), QStringLiteral("edited before compacting"));
    }
}

}  // namespace
}  // namespace pelorin
