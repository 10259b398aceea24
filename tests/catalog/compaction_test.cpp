/*
 * Checks that compactAlbum rewrites the image store with only the live pieces of each picture
 * (sample, EXIF text, thumbnail) and points the pictures table at their new positions. It also
 * covers compactionPending and recoverCompaction, which see and finish an interrupted store
 * switch. The Compaction fixture builds an album in a Sandbox through AlbumBuilder and keeps the
 * built pieces by FileID in `built`. It then opens a Catalog over the album, and pieceOf reads a
 * picture's piece back from the file on disk. Parameterised suites feed damaged piece positions
 * and the four states a crash can leave.
 */
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <memory>

#include "catalog/engine/tablefile.h"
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

// Fills the image with one colour worked out from the seed, so different seeds give different
// bytes: seed 1 gives (37, 91, 53) and seed 0 gives black. The image is encoded at quality 90.
QByteArray tinyJpeg(int seed, QSize size) {
    QImage image(size, QImage::Format_RGB888);
    image.fill(QColor(seed * 37 % 256, seed * 91 % 256, seed * 53 % 256));
    return encodeJpeg(image, 90);
}

// Builds the Value from long long, so sizes and positions of any integer type reach the fields
// through the same constructor.
Value at(long long v) {
    return Value(v);
}

// The pieces of one picture as they were built.
struct Pieces {
    // sample is a 24x16 JPEG and thumb a 12x8 one; exif is empty for a picture without EXIF text.
    QByteArray sample, exif, thumb;
};

class Compaction : public ::testing::Test {
protected:
    // `count` pictures, each behind a dead piece; FileIDs run downwards in the store so that the
    // FileID order differs from the order of writing. Every other picture has an EXIF text.
    void build(int count) {
        // Each picture is written as dead bytes, then the EXIF text, then the sample, then the
        // thumbnail. The expected store orders them sample, EXIF, thumbnail, so compaction must
        // also reorder the pieces within each picture.
        AlbumBuilder b(box.path());
        for (int i = 0; i < count; ++i) {
            // build(5) writes ids 1000, 999, 998, 997, 996 in that order, so the ascending FileID
            // order is the reverse of the writing order.
            const int id = 1000 - i;
            // Even i gets the text "Model: X<i>\r\n"; odd i gets none.
            Pieces p{tinyJpeg(i, {24, 16}),
                     i % 2 ? QByteArray() : QByteArray("Model: X" + QByteArray::number(i) + "\r\n"),
                     tinyJpeg(i + 100, {12, 8})};
            // No field points at these 100 + i bytes, so compaction must drop them.
            b.storeBytes(QByteArray(100 + i, 'd'));
            test::Fields f{{"Size", at(p.sample.size())},
                           {"IconSize", at(p.thumb.size())},
                           {"IconMax", 12},
                           {"DateTime", Value::dateTime(40000 + i)},
                           {"EXIF_Exists", !p.exif.isEmpty()}};
            if (!p.exif.isEmpty()) {
                // storeBytes gives the position where the stored bytes begin, which becomes the
                // field value.
                f.emplace_back("EXIF_DescPosition", at(b.storeBytes(p.exif)));
                f.emplace_back("EXIF_DescSize", at(p.exif.size()));
            }
            f.emplace_back("StartPos", at(b.storeBytes(p.sample)));
            f.emplace_back("IconPos", at(b.storeBytes(p.thumb)));
            b.picture(id, QStringLiteral("p%1.jpg").arg(id), f);
            built[id] = p;
        }
        // write returns an error text; empty means the album files were written.
        ASSERT_TRUE(b.write().isEmpty());
        // The catalog is opened only after write, so it loads what is on disk.
        catalog = open();
    }
    std::unique_ptr<Catalog> open() {
        auto c = std::make_unique<Catalog>();
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions returning void.
        EXPECT_TRUE(c->openAlbum(box.path()).isEmpty());
        return c;
    }
    QString storePath() const { return box.file(QStringLiteral("images.db")); }
    // locate makes the picture current for readPiece. pos and len name the fields holding the
    // position and size. Each call opens the store file again, read-only, so it reads what
    // compaction left on disk.
    QByteArray pieceOf(Catalog& c, int id, const char* pos, const char* len) {
        Table& t = c.pictureTable();
        EXPECT_TRUE(t.locate(QStringLiteral("FileID"), {Value(id)}));
        ImageStore store;
        EXPECT_TRUE(store.open(box.path(), ImageStore::Mode::ReadOnly));
        QByteArray bytes;
        readPiece(t, store, pos, len, &bytes);
        return bytes;
    }
    // The store a compaction must write: per picture in FileID order, sample, EXIF text, thumbnail.
    QByteArray expectedStore(bool thumbs) const {
        QByteArray all;
        // std::map walks ids in ascending order, e.g. 996 to 1000 after build(5), matching the
        // FileID order compaction must use.
        for (const auto& [id, p] : built) all += p.sample + p.exif + (thumbs ? p.thumb : QByteArray());
        return all;
    }

    Sandbox box;
    std::map<int, Pieces> built;
    std::unique_ptr<Catalog> catalog;
};

TEST_F(Compaction, TheNewStoreHoldsTheLivePiecesInFileIdOrderAndTheFilesPointIntoIt) {
    build(5);
    std::vector<std::pair<CompactionStep, int>> steps;
    const CompactionResult r =
        compactAlbum(*catalog, box.path(), {}, [&](CompactionStep s, int n) { steps.emplace_back(s, n); });
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_TRUE(r.problems.isEmpty());
    EXPECT_EQ(readAll(storePath()), expectedStore(true));
    EXPECT_EQ(r.newSize, expectedStore(true).size());
    // images_t.db is the temporary new store; after a successful switch it must be gone.
    EXPECT_FALSE(QFileInfo::exists(box.file(QStringLiteral("images_t.db"))));
    // Five copies, then the switch points in their order.
    ASSERT_EQ(steps.size(), 9u);
    EXPECT_EQ(steps[4], std::make_pair(CompactionStep::Copying, 5));
    EXPECT_EQ(steps[5].first, CompactionStep::StoreWritten);
    EXPECT_EQ(steps[6].first, CompactionStep::PositionsWritten);
    EXPECT_EQ(steps[7].first, CompactionStep::StoreSwitched);
    EXPECT_EQ(steps[8].first, CompactionStep::Finished);
    // The files on the disk already hold the new positions: no later save is needed.
    auto back = open();
    for (const auto& [id, p] : built) {
        EXPECT_EQ(pieceOf(*back, id, "StartPos", "Size"), p.sample) << id;
        EXPECT_EQ(pieceOf(*back, id, "IconPos", "IconSize"), p.thumb) << id;
        if (!p.exif.isEmpty()) {
            EXPECT_EQ(pieceOf(*back, id, "EXIF_DescPosition", "EXIF_DescSize"), p.exif) << id;
        }
    }
}

// The switch mark outlives the compaction until the folder is flushed by the next one or the
// next opening: a rewrite of the pictures file in between keeps it, and the second compaction of
// a session starts by clearing it.
TEST_F(Compaction, TheSwitchMarkLastsUntilTheNextCompactionOrOpening) {
    build(3);
    ASSERT_TRUE(compactAlbum(*catalog, box.path(), {}).ok);
    // The mark stays set after a successful compaction.
    EXPECT_TRUE(compactionPending(box.path()));
    catalog->pictureTable().markAllDirty();
    // Rewriting every record of the pictures file must carry the mark over.
    ASSERT_TRUE(catalog->pictures.write(nullptr));
    EXPECT_TRUE(compactionPending(box.path()));

    const CompactionResult again = compactAlbum(*catalog, box.path(), {});
    ASSERT_TRUE(again.ok) << again.message.toStdString();
    // The first run left no dead bytes, so a second run copies the same store size.
    EXPECT_EQ(again.oldSize, again.newSize);
    EXPECT_EQ(readAll(storePath()), expectedStore(true));

    QString note;
    // recoverCompaction clears the mark and leaves the already compacted store as it is.
    ASSERT_TRUE(recoverCompaction(box.path(), &note)) << note.toStdString();
    EXPECT_FALSE(compactionPending(box.path()));
    EXPECT_EQ(readAll(storePath()), expectedStore(true));
    auto back = open();
    for (const auto& [id, p] : built) EXPECT_EQ(pieceOf(*back, id, "StartPos", "Size"), p.sample) << id;
}

TEST_F(Compaction, WithoutStoredThumbnailsEveryThumbnailIsDropped) {
    build(3);
    // With storeThumbnails off, thumbnails are left out of the new store and their fields are
    // cleared.
    const CompactionResult r = compactAlbum(*catalog, box.path(), {.storeThumbnails = false});
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(readAll(storePath()), expectedStore(false));
    auto back = open();
    Table& t = back->pictureTable();
    for (t.first(); !t.eof(); t.next()) {
        EXPECT_EQ(t.field(u"IconPos").toInt(), 0);
        EXPECT_EQ(t.field(u"IconSize").toInt(), 0);
    }
}

TEST_F(Compaction, OrphanLinksGoAndEveryLinkTakesItsPicturesDate) {
    {
        AlbumBuilder b(box.path());
        // Compaction must copy this date into the Sort field of every link whose source is picture
        // 1.
        b.picture(1, "a.jpg", {{"DateTime", Value::dateTime(41000.5)}});
        // Sort 1 differs from the picture's date, so this link must be rewritten to 41000.5.
        b.link(kLinkCategory, 1, 7, {{"Sort", Value::dateTime(1)}});
        b.link(kLinkPerson, 1, 8, {{"Sort", Value::dateTime(41000.5)}});
        b.link(kLinkCategory, 2, 7, {{"Sort", Value::dateTime(3)}});  // picture 2 is gone
        ASSERT_TRUE(b.write().isEmpty());
    }
    catalog = open();
    const CompactionResult r = compactAlbum(*catalog, box.path(), {});
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    // Only the link from the missing picture 2 counts as removed.
    EXPECT_EQ(r.linksRemoved, 1);
    auto back = open();
    Table& links = back->linkTable();
    ASSERT_EQ(links.recordCount(), 2);
    for (links.first(); !links.eof(); links.next()) {
        EXPECT_EQ(links.field(u"Source").toInt(), 1);
        EXPECT_EQ(links.field(u"Sort").toDateTime(), 41000.5);
    }
}

TEST_F(Compaction, AnEmptyAlbumIsRefusedWithTheMessageAndNothingChanges) {
    AlbumBuilder b(box.path());
    // The store holds only bytes that no picture points to, so the album has no live pieces.
    b.storeBytes("dead bytes");
    ASSERT_TRUE(b.write().isEmpty());
    catalog = open();
    const CompactionResult r = compactAlbum(*catalog, box.path(), {});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.empty);
    EXPECT_EQ(r.message, QStringLiteral("Database is empty. Compacting is unavailable."));
    // Refusal leaves the store untouched and creates no temporary store.
    EXPECT_EQ(readAll(storePath()), QByteArray("dead bytes"));
    EXPECT_FALSE(QFileInfo::exists(box.file(QStringLiteral("images_t.db"))));
}

TEST_F(Compaction, AFullDiskLeavesTheAlbumAsItWas) {
    build(4);
    // Snapshots of both files, to prove after the failure that neither changed on disk.
    const QByteArray store = readAll(storePath());
    const QByteArray pictures = readAll(box.file(QStringLiteral("picdata.db")));
    Table& t = catalog->pictureTable();
    // The ByID index makes first() land on the same record before and after the attempt.
    t.setIndex(u"ByID");
    t.first();
    const int64_t firstPos = t.field(u"StartPos").toInt();
    // The disk fills up inside the first picture's pieces.
    const int64_t cut = built.begin()->second.sample.size() + built.begin()->second.thumb.size() + 1;
    const CompactionResult r = compactAlbum(*catalog, box.path(), {.failAfterBytesForTest = cut});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.endsWith(QStringLiteral("The album is unchanged."))) << r.message.toStdString();
    EXPECT_EQ(readAll(storePath()), store);
    EXPECT_EQ(readAll(box.file(QStringLiteral("picdata.db"))), pictures);
    EXPECT_FALSE(QFileInfo::exists(box.file(QStringLiteral("images_t.db"))));
    // The in-memory table must also keep its old positions, since the old store is still the live
    // one.
    t.first();
    EXPECT_EQ(t.field(u"StartPos").toInt(), firstPos);
    // Every sample must still read through the open catalog, which proves its positions and the
    // store still agree.
    for (const auto& [id, p] : built) EXPECT_EQ(pieceOf(*catalog, id, "StartPos", "Size"), p.sample) << id;
}

TEST_F(Compaction, ASavedEditNotYetWrittenReachesTheFileFirst) {
    build(2);
    Table& t = catalog->pictureTable();
    ASSERT_TRUE(t.locate(QStringLiteral("FileID"), {Value(1000)}));
    // The posted edit is in the table but not yet in the pictures file; compaction must write it
    // before the file is rewritten with new positions.
    t.edit();
    t.setField(u"Subject", "kept");
    t.post();
    ASSERT_TRUE(compactAlbum(*catalog, box.path(), {}).ok);
    auto back = open();
    ASSERT_TRUE(back->pictureTable().locate(QStringLiteral("FileID"), {Value(1000)}));
    EXPECT_EQ(back->pictureTable().field(u"Subject").toText(), QStringLiteral("kept"));
}

TEST_F(Compaction, TheFilterOfThePicturesTableIsKept) {
    build(3);
    Table& t = catalog->pictureTable();
    // Only FileID 999 passes the filter.
    ASSERT_TRUE(t.setFilter(QStringLiteral("FileID = 999")));
    t.setFiltered(true);
    ASSERT_EQ(t.recordCount(), 1);
    ASSERT_TRUE(compactAlbum(*catalog, box.path(), {}).ok);
    EXPECT_TRUE(t.filtered());
    EXPECT_EQ(t.recordCount(), 1);
    // The filter must not limit the copy: all three pictures are still in the new store.
    EXPECT_EQ(readAll(storePath()), expectedStore(true));
}

// Damaged records: where each sample points, and whether compaction must report it.
enum class From { StoreEnd, OwnSample, FirstSample };

// A case name, a base position with an offset, a size (0 takes the length of the sample pointed
// at), and whether compaction must report the damage.
struct DamageCase {
    const char* name;
    From from;
    long long offset;  // added to the position `from` names
    long long size;    // 0: the length of the sample pointed at
    bool reported;
};

// Lets gtest print a case by its name.
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class CompactionDamage : public Compaction, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(CompactionDamage, APieceOutsideTheStoreIsReportedAndTheAlbumStaysUsable) {
    const DamageCase c = GetParam();
    build(3);
    // After build(3) the ids are 1000, 999 and 998, written in that order.
    const int victim = 999;  // the second picture
    Table& t = catalog->pictureTable();
    // By default the base is the store's end, so StoreEnd cases start relative to the file size:
    // past_the_end begins 10 bytes beyond it, and running_over_the_end begins 5 bytes before it
    // with 200 bytes.
    long long pos = QFileInfo(storePath()).size();
    long long size = built[victim].sample.size();
    if (c.from != From::StoreEnd) {
        const int owner = c.from == From::OwnSample ? victim : 1000;
        ASSERT_TRUE(t.locate(QStringLiteral("FileID"), {Value(owner)}));
        pos = t.field(u"StartPos").toInt();
        size = t.field(u"Size").toInt();
        // The victim now points at the owner's sample, so that is what must come back if the
        // damage is not reported.
        built[victim].sample = built[owner].sample;
    }
    ASSERT_TRUE(t.locate(QStringLiteral("FileID"), {Value(victim)}));
    t.edit();
    t.setField(u"StartPos", Value(pos + c.offset));
    // A zero size in the case means the length of the sample pointed at; negative_length instead
    // stores -7.
    t.setField(u"Size", Value(c.size ? c.size : size));
    t.post();

    const CompactionResult r = compactAlbum(*catalog, box.path(), {});
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    // Two pictures sharing bytes is not damage, so the overlap case expects no problem; each
    // reported case gives exactly one.
    ASSERT_EQ(r.problems.size(), c.reported ? 1 : 0);
    if (c.reported) {
        EXPECT_TRUE(r.problems[0].startsWith(QStringLiteral("p999.jpg: the sample")))
            << r.problems[0].toStdString();
    }
    auto back = open();
    // A damaged record stays in the table; only its sample is dropped.
    EXPECT_EQ(back->pictureTable().recordCount(), 3);
    for (const auto& [id, p] : built) {
        if (id == victim && c.reported) {
            // A reported sample is dropped and its Size set to 0, while the thumbnail, checked
            // below, survives.
            EXPECT_TRUE(pieceOf(*back, id, "StartPos", "Size").isEmpty());
            EXPECT_EQ(back->pictureTable().field(u"Size").toInt(), 0);
        } else {
            EXPECT_EQ(pieceOf(*back, id, "StartPos", "Size"), p.sample) << id;
        }
        EXPECT_EQ(pieceOf(*back, id, "IconPos", "IconSize"), p.thumb) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Records, CompactionDamage,
                         ::testing::Values(DamageCase{"past_the_end", From::StoreEnd, 10, 500, true},
                                           DamageCase{"running_over_the_end", From::StoreEnd, -5, 200, true},
                                           DamageCase{"negative_length", From::OwnSample, 0, -7, true},
                                           DamageCase{"overlapping_another_sample", From::FirstSample, 0, 0,
                                                      false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Compaction, PiecesAboveFourGibibytesAreCopiedFromTheirTruePositions) {
    // A sparse store: a sample at 4 GiB + 100 and, at 100, a different one that a position cut
    // to 32 bits would read instead.
    const QByteArray low = tinyJpeg(1, {16, 16}), high = tinyJpeg(2, {16, 16});
    // 4294967396. Cut to 32 bits this becomes 100, where the other sample lies.
    const long long highPos = (1LL << 32) + 100;
    {
        QFile f(storePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Seeking past the end and writing leaves holes, so the file reaches 4 GiB without writing
        // that much data.
        ASSERT_TRUE(f.seek(100));
        ASSERT_EQ(f.write(low), low.size());
        ASSERT_TRUE(f.seek(highPos));
        ASSERT_EQ(f.write(high), high.size());
    }
    {
        AlbumBuilder b(box.path());
        b.picture(1, "low.jpg", {{"StartPos", at(100)}, {"Size", at(low.size())}});
        b.picture(2, "high.jpg", {{"StartPos", at(highPos)}, {"Size", at(high.size())}});
        ASSERT_TRUE(b.write().isEmpty());
    }
    catalog = open();
    const CompactionResult r = compactAlbum(*catalog, box.path(), {});
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_TRUE(r.problems.isEmpty());
    // The old size runs to the end of the high sample.
    EXPECT_EQ(r.oldSize, highPos + high.size());
    // The new store holds just the two samples end to end; the holes are gone.
    EXPECT_EQ(readAll(storePath()), low + high);
    auto back = open();
    EXPECT_EQ(pieceOf(*back, 2, "StartPos", "Size"), high);
}

// The four states a crash can leave, and what opening the album must make of them.
struct RecoveryCase {
    const char* name;
    bool pending;
    bool newStore;
    bool storeReplaced;  // "images.db" ends as the new store
};

// Lets gtest print a case by its name.
void PrintTo(const RecoveryCase& c, std::ostream* os) {
    *os << c.name;
}

class CompactionRecovery : public ::testing::TestWithParam<RecoveryCase> {};

TEST_P(CompactionRecovery, OpeningEndsAnInterruptedSwitch) {
    const RecoveryCase c = GetParam();
    Sandbox box;
    {
        AlbumBuilder b(box.path());
        b.storeBytes("old store");
        b.picture(1, "a.jpg");
        ASSERT_TRUE(b.write().isEmpty());
    }
    const QString pictures = box.file(QStringLiteral("picdata.db"));
    if (c.pending) {
        // Writes the mark that compactionPending looks for into the header of picdata.db.
        ASSERT_TRUE(tablefile::writeHeader(pictures, {QStringLiteral("store_switch"), "pending"}, nullptr));
    }
    if (c.newStore) {
        ASSERT_TRUE(test::writeAll(box.file(QStringLiteral("images_t.db")), "new store"));
    }
    ASSERT_EQ(compactionPending(box.path()), c.pending);

    QString note;
    // recoverCompaction must succeed in all four states, leaving no mark and no temporary store.
    EXPECT_TRUE(recoverCompaction(box.path(), &note)) << note.toStdString();
    EXPECT_FALSE(compactionPending(box.path()));
    EXPECT_FALSE(QFileInfo::exists(box.file(QStringLiteral("images_t.db"))));
    EXPECT_EQ(readAll(box.file(QStringLiteral("images.db"))), c.storeReplaced ? "new store" : "old store");
    // The table itself still loads, with the mark gone or not.
    Catalog back;
    // The pictures file still opens after its header was rewritten with the mark.
    EXPECT_TRUE(back.openAlbum(box.path()).isEmpty());
    EXPECT_EQ(back.pictureTable().recordCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(States, CompactionRecovery,
                         ::testing::Values(RecoveryCase{"nothing_pending", false, false, false},
                                           RecoveryCase{"unfinished_copy", false, true, false},
                                           RecoveryCase{"positions_written", true, true, true},
                                           RecoveryCase{"renamed_mark_left", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelorin
