/*
 * Tests that tablefile writes and loads link and picture tables. They cover a round trip of every
 * field type, in-place writes of only the changed rows, refusal of damaged or foreign files,
 * failed or killed writers leaving one whole table, and the snapshot kept beside a table file. The
 * helpers addLinks and dump build link tables and turn their rows into text, so two tables compare
 * with plain vector equality. The Snapshot fixture writes a 3000-row link table before each of its
 * tests. Its load helper reports whether the table got a valid imageStamp, which those tests read
 * as "answered by the snapshot".
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include "catalog/engine/tablefile.h"
#include "catalog/tables.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

using test::readAll;
using test::Sandbox;
using test::writeAll;

// Appends count records whose Type alternates (even i category, odd i person), with Source i, Sort
// day 38000.5 + i and the same Dest on all of them, so within one call BySource and BySort give
// the same order.
void addLinks(Table& t, int count, int dest = 0) {
    t.disableControls();
    for (int i = 0; i < count; ++i) {
        t.append();
        t.setField(u"Type", i % 2 ? kLinkPerson : kLinkCategory);
        t.setField(u"Source", i);
        t.setField(u"Dest", dest);
        t.setField(u"Sort", Value::dateTime(38000.5 + i));
        t.post();
    }
    t.enableControls();
}

// Walks the table in its current index order, writing every field as text (null as <null>)
// followed by '|'. Two dumps are equal only if both content and order match, which is why the
// tests set the same index on both tables before comparing.
std::vector<QString> dump(Table& t) {
    std::vector<QString> rows;
    for (t.first(); !t.eof(); t.next()) {
        QString row;
        for (int f = 0; f < t.layout().fieldCount(); ++f) {
            const Value v = t.field(f);
            row += v.isNull() ? QStringLiteral("<null>") : v.toText();
            row += QLatin1Char('|');
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(TableFile, KeepsEveryFieldTypeAndNull) {
    Sandbox box;
    Table t(pictureSchema());
    t.append();
    t.setField(u"FileName", "O'Brien \"x\" \u00e9t\u00e9 \U0001F600.jpg");
    t.setField(u"Path", "a\\b\\c");
    // 5 * 1024^3 = 5368709120, which needs more than 32 bits.
    t.setField(u"RealSize", 5LL * 1024 * 1024 * 1024);  // past 32 bits
    t.setField(u"DateTime", Value::dateTime(38352.999305555555));
    t.setField(u"Private", true);
    t.setField(u"Rate", -3);
    t.setField(u"IconType", 65535);
    t.setField(u"FileID", 999999999);
    t.post();
    t.append();  // all null but the date parts the save rule sets
    t.post();
    const std::vector<QString> before = dump(t);
    QString err;
    ASSERT_TRUE(tablefile::write(t, box.file("picdata.db"), &err)) << err.toStdString();
    Table back(pictureSchema());
    ASSERT_TRUE(tablefile::load(back, box.file("picdata.db"), &err)) << err.toStdString();
    // Equality of the dumps covers the quoted, non-ASCII and backslash text, the large integer,
    // the date fraction and the all-null row.
    EXPECT_EQ(dump(back), before);
    // A freshly loaded table counts as unmodified.
    EXPECT_FALSE(back.modified());
}

TEST(TableFile, WritesOnlyTheChangedRowsInPlace) {
    Sandbox box;
    const QString path = box.file("condata.db");
    Table t(linkSchema());
    addLinks(t, 100);
    QString err;
    ASSERT_TRUE(tablefile::write(t, path, &err));
    // A write that builds a new file and renames it over the old one would give the path a new
    // inode, so an unchanged inode shows that the rows were updated in the existing file.
    auto inodeOf = [](const QString& p) {
        struct stat st {};
        ::stat(qPrintable(p), &st);
        return st.st_ino;
    };
    const auto inode = inodeOf(path);
    t.setIndex(u"BySource");
    t.findKey({10});
    t.remove();
    t.findKey({20});
    t.edit();
    t.setField(u"Dest", 77);
    t.post();
    addLinks(t, 1, 5);
    // One removal, one edit and one append make 3 changed rows.
    EXPECT_EQ(t.changedRowCount(), 3);
    ASSERT_TRUE(tablefile::write(t, path, &err)) << err.toStdString();
    EXPECT_EQ(inodeOf(path), inode);  // updated in place, not rewritten
    EXPECT_FALSE(t.modified());
    Table back(linkSchema());
    ASSERT_TRUE(tablefile::load(back, path, &err));
    back.setIndex(u"BySource");
    t.setIndex(u"BySource");
    EXPECT_EQ(dump(back), dump(t));
    // 100 rows, minus the removed Source 10, plus the appended record.
    EXPECT_EQ(back.recordCount(), 100);
}

// Files that are not a table of ours, or not the table asked for, are refused with their name.
TEST(TableFile, RefusesDamagedAndForeignFiles) {
    Sandbox box;
    Table good(linkSchema());
    // 2000 rows make the file run well past 4096 bytes, so the cut and the damage loop below land
    // in record data.
    addLinks(good, 2000);
    QString err;
    ASSERT_TRUE(tablefile::write(good, box.file("good.db"), &err));
    const QByteArray goodBytes = readAll(box.file("good.db"));

    Table cats(categorySchema());
    ASSERT_TRUE(tablefile::write(cats, box.file("cats.db"), &err));
    sqlite3* db = nullptr;
    sqlite3_open(qPrintable(box.file("foreign.db")), &db);
    sqlite3_exec(db, "CREATE TABLE records(x); INSERT INTO records VALUES(1);", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    struct Case {
        const char* name;
        QByteArray bytes;  // empty: the file is already made above
    };
    QByteArray garbage(4096, 'x');
    QByteArray damaged = goodBytes;
    // Keeps the first 4096 bytes as written and overwrites every seventh byte after them.
    for (qsizetype i = 4096; i < damaged.size(); i += 7) damaged[i] = static_cast<char>(i * 31);
    const Case cases[] = {
        {"garbage.db", garbage},
        {"truncated.db", goodBytes.left(goodBytes.size() / 2)},
        {"damaged.db", damaged},
        {"header-only.db", goodBytes.left(100)},
        {"foreign.db", {}},
        {"cats.db", {}},
    };
    for (const Case& c : cases) {
        if (!c.bytes.isEmpty()) {
            ASSERT_TRUE(writeAll(box.file(c.name), c.bytes));
        }
        // Each table starts with 3 rows, so the recordCount check shows that a refused load leaves
        // the table empty rather than with its old rows.
        Table t(linkSchema());
        addLinks(t, 3);
        err.clear();
        EXPECT_FALSE(tablefile::load(t, box.file(c.name), &err)) << c.name;
        EXPECT_TRUE(err.contains(QLatin1String(c.name))) << err.toStdString();
        EXPECT_EQ(t.recordCount(), 0) << c.name;
    }
}

// A write that fails half-way leaves the file with the old table, complete.
TEST(TableFile, AFailedWriteLeavesTheOldTable) {
    // Covers both write paths: changed rows written in place, and the whole file after
    // markAllDirty.
    for (const bool whole : {false, true}) {
        Sandbox box;
        const QString path = box.file("condata.db");
        Table t(linkSchema());
        addLinks(t, 500, 1);
        QString err;
        ASSERT_TRUE(tablefile::write(t, path, &err));
        const std::vector<QString> old = dump(t);
        for (t.first(); !t.eof(); t.next()) {
            t.edit();
            t.setField(u"Dest", 2);
            t.post();
        }
        if (whole) t.markAllDirty();
        // The hook answers true only for rows below 250, so the write of 500 rows fails partway
        // through.
        tablefile::setRowHook([](int row) { return row < 250; });
        EXPECT_FALSE(tablefile::write(t, path, &err));
        // Clearing the hook lets the later writes in this loop run normally.
        tablefile::setRowHook({});
        EXPECT_TRUE(err.contains(QLatin1String("condata.db")));
        EXPECT_TRUE(t.modified());  // still to be written
        Table back(linkSchema());
        ASSERT_TRUE(tablefile::load(back, path, &err)) << err.toStdString();
        EXPECT_EQ(dump(back), old) << (whole ? "whole" : "in place");
        // The failed whole-file attempt must not leave its side file behind.
        EXPECT_FALSE(QFile::exists(path + ".new"));
        // the next write succeeds
        ASSERT_TRUE(tablefile::write(t, path, &err));
        ASSERT_TRUE(tablefile::load(back, path, &err));
        EXPECT_EQ(dump(back), dump(t));
    }
}

// A writer killed at any moment leaves one complete generation of the table behind.
TEST(TableFile, AWriterKilledMidWriteLeavesACompleteTable) {
    Sandbox box;
    const QString path = box.file("condata.db");
    // A table this large makes each child write last long enough for the kill to land inside one.
    constexpr int kRows = 60000;
    {
        Table t(linkSchema());
        addLinks(t, kRows, 1);
        QString err;
        ASSERT_TRUE(tablefile::write(t, path, &err));
    }
    // Every row starts with Dest 1, which is generation 1.
    int64_t lastSeen = 1;
    for (int round = 0; round < 6; ++round) {
        QProcess child;
        // The child loads the file, sets every Dest to one more than the first row's Dest, writes,
        // prints that generation, and repeats.
        child.start(QStringLiteral(PELORIN_TABLE_WRITER_CHILD), {path});
        ASSERT_TRUE(child.waitForStarted());
        // let it get into a write: wait for a first generation, then a random moment more
        ASSERT_TRUE(child.waitForReadyRead(60000)) << child.readAllStandardError().toStdString();
        // bounded(50, 600) waits between 50 and 599 ms, so the kill falls at a different point of
        // a write in each round.
        QThread::msleep(QRandomGenerator::global()->bounded(50, 600));
        child.kill();
        child.waitForFinished();

        Table back(linkSchema());
        QString err;
        ASSERT_TRUE(tablefile::load(back, path, &err)) << err.toStdString();
        ASSERT_EQ(back.recordCount(), kRows);
        back.first();
        const int dest = back.fieldNo(u"Dest");
        const int64_t gen = back.intField(dest);
        int mixed = 0;
        // Counts rows whose Dest differs from the first row's; any count above zero means two
        // generations were mixed.
        for (; !back.eof(); back.next()) mixed += back.intField(dest) != gen;
        EXPECT_EQ(mixed, 0) << "round " << round;
        // Each child starts from what is on disk, so the generation never goes back.
        EXPECT_GE(gen, lastSeen);
        lastSeen = gen;
    }
    // Across all rounds at least one write must have completed.
    EXPECT_GT(lastSeen, 1);
}

// The snapshot beside a table file answers the next load only while the file is as it was; a
// changed file, a cut or damaged snapshot and a writer killed halfway all fall back to the file.
class Snapshot : public ::testing::Test {
protected:
    void SetUp() override {
        path = box.file("condata.db");
        Table t(linkSchema());
        addLinks(t, kRows, 1);
        QString err;
        ASSERT_TRUE(tablefile::write(t, path, &err)) << err.toStdString();
    }
    // Loads the file; true when the load came from the snapshot.
    bool load(Table& t) {
        QString err;
        EXPECT_TRUE(tablefile::load(t, path, &err)) << err.toStdString();
        // EXPECT rather than ASSERT lets the caller still get an answer after a failed load.
        return t.imageStamp().valid();
    }
    static std::vector<int64_t> dests(Table& t) {
        std::vector<int64_t> v;
        const int dest = t.fieldNo(u"Dest");
        for (t.first(); !t.eof(); t.next()) v.push_back(t.intField(dest));
        return v;
    }
    // Loads from the fixture's file and keeps a snapshot of exactly what that file holds.
    void keepSnapshotOfFile() {
        Table t(linkSchema());
        load(t);
        ASSERT_TRUE(tablefile::keepSnapshot(t, path));
    }
    static constexpr int kRows = 3000;
    Sandbox box;
    QString path;
};

TEST_F(Snapshot, AnswersTheNextLoadWithTheSameRecordsIndexesAndWrites) {
    Table t(linkSchema());
    // No snapshot exists yet, so this first load reads the file.
    EXPECT_FALSE(load(t));
    // The descending setting is made before the snapshot is kept, so the snapshot load must bring
    // it back (checked below).
    t.setIndexDescending(u"BySort", true);
    // Holes and a replaced record: the snapshot numbers records anew and keeps the file's rows.
    t.setIndex(u"BySource");
    ASSERT_TRUE(t.findKey({Value(10)}));
    t.remove();
    ASSERT_TRUE(t.findKey({Value(11)}));
    t.edit();
    t.setField(u"Dest", 77);
    t.post();
    QString err;
    ASSERT_TRUE(tablefile::write(t, path, &err));
    ASSERT_TRUE(tablefile::keepSnapshot(t, path));

    Table fromFile(linkSchema()), fromSnapshot(linkSchema());
    fromFile.setIndexDescending(u"BySort", true);
    ASSERT_TRUE(QFile::rename(path + ".snapshot", path + ".kept"));  // one load reads the file...
    EXPECT_FALSE(load(fromFile));
    ASSERT_TRUE(QFile::rename(path + ".kept", path + ".snapshot"));
    ASSERT_TRUE(load(fromSnapshot));  // ...the other the snapshot
    EXPECT_TRUE(fromSnapshot.indexDescending(u"BySort"));
    for (const char* index : {"ByType", "BySort", "BySource", "ByDest"}) {
        fromFile.setIndex(QString::fromLatin1(index));
        fromSnapshot.setIndex(QString::fromLatin1(index));
        EXPECT_EQ(dump(fromSnapshot), dump(fromFile)) << index;
    }
    // 3000 rows less the removed Source 10.
    EXPECT_EQ(fromSnapshot.recordCount(), kRows - 1);
    EXPECT_FALSE(fromSnapshot.containsKey(u"BySource", {Value(10)}));
    // A change after a snapshot load goes to the same file rows.
    fromSnapshot.setIndex(u"BySource");
    ASSERT_TRUE(fromSnapshot.findKey({Value(12)}));
    fromSnapshot.edit();
    fromSnapshot.setField(u"Dest", 88);
    fromSnapshot.post();
    fromSnapshot.append();
    fromSnapshot.setField(u"Source", 99999);
    fromSnapshot.post();
    ASSERT_TRUE(tablefile::write(fromSnapshot, path, &err)) << err.toStdString();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    // Reads the file directly with sqlite, bypassing tablefile.
    sqlite3_prepare_v2(db, "SELECT count(*), sum(Dest = 88), sum(Dest = 77), max(rowid) FROM records", -1, &q,
                       nullptr);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(q, 0), kRows);  // one deleted, one added
    EXPECT_EQ(sqlite3_column_int(q, 1), 1);
    EXPECT_EQ(sqlite3_column_int(q, 2), 1);
    // The appended record took rowid kRows + 1, so the existing rows kept their rowids and the
    // removed record's rowid was not given again.
    EXPECT_EQ(sqlite3_column_int(q, 3), kRows + 1);
    sqlite3_finalize(q);
    sqlite3_close(db);
}

TEST_F(Snapshot, IsIgnoredWhenAnotherProgramWroteTheFile) {
    keepSnapshotOfFile();
    QProcess sqlite;
    // The sqlite3 command-line tool changes one row behind tablefile's back, so the file no longer
    // matches the snapshot.
    sqlite.start(QStringLiteral("sqlite3"),
                 {path, QStringLiteral("UPDATE records SET Dest = 42 WHERE rowid = 5;")});
    ASSERT_TRUE(sqlite.waitForFinished());
    ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
    Table t(linkSchema());
    EXPECT_FALSE(load(t));
    const std::vector<int64_t> d = dests(t);
    // The fallback load sees the outside change in exactly one row.
    EXPECT_EQ(std::count(d.begin(), d.end(), 42), 1);
    // and a new snapshot is made of what the file holds now
    ASSERT_TRUE(tablefile::keepSnapshot(t, path));
    Table again(linkSchema());
    EXPECT_TRUE(load(again));
    EXPECT_EQ(dests(again), d);
}

// An album copied with its times kept (cp -a) holds the same file states: its snapshot still
// answers. A copy that takes a new time does not trust it.
TEST_F(Snapshot, FollowsACopyThatKeepsTheTimes) {
    keepSnapshotOfFile();
    const QString copyPath = box.file("copy/condata.db");
    ASSERT_TRUE(QDir().mkpath(box.file("copy")));
    for (const QString& suffix : {QString(), QStringLiteral(".snapshot")})
        ASSERT_TRUE(QFile::copy(path + suffix, copyPath + suffix));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Copies both access and modification times from the original onto the copy; flags 0 follows
    // symlinks.
    timespec times[2] = {st.st_atim, st.st_mtim};  // to the nanosecond, as cp -a keeps them
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(copyPath).constData(), times, 0), 0);
    Table kept(linkSchema());
    QString err;
    ASSERT_TRUE(tablefile::load(kept, copyPath, &err));
    EXPECT_TRUE(kept.imageStamp().valid());
    EXPECT_EQ(kept.recordCount(), kRows);
    // the same copy touched a second later
    times[1].tv_sec += 1;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(copyPath).constData(), times, 0), 0);
    Table touched(linkSchema());
    ASSERT_TRUE(tablefile::load(touched, copyPath, &err));
    // The copy still has its snapshot, but the time no longer matches, so the load reads the file.
    EXPECT_FALSE(touched.imageStamp().valid());
    // Both loads give the same data, since the bytes were never changed.
    EXPECT_EQ(dests(touched), dests(kept));
}

TEST_F(Snapshot, IsNotWrittenForAFileThatChangedSinceTheLoad) {
    Table t(linkSchema());
    load(t);
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {path, QStringLiteral("DELETE FROM records WHERE rowid = 7;")});
    ASSERT_TRUE(sqlite.waitForFinished());
    ASSERT_EQ(sqlite.exitCode(), 0);
    EXPECT_FALSE(tablefile::keepSnapshot(t, path));  // our records are not the file's any more
    // The refused snapshot leaves no file at the snapshot path.
    EXPECT_FALSE(QFile::exists(path + ".snapshot"));
}

TEST_F(Snapshot, CutOrDamagedIsIgnored) {
    keepSnapshotOfFile();
    const QByteArray good = readAll(path + ".snapshot");
    ASSERT_GT(good.size(), 1000);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QByteArray flipped = good;
    // Flips one bit in the middle byte.
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x10);
    // Appends 16 zero bytes to an otherwise whole snapshot.
    QByteArray lengthened = good + QByteArray(16, '\0');
    const Case cases[] = {{"cut in half", good.left(good.size() / 2)},
                          {"cut by one byte", good.left(good.size() - 1)},
                          {"empty", QByteArray()},
                          {"one byte changed", flipped},
                          {"bytes added", lengthened}};
    Table reference(linkSchema());
    // The untouched snapshot answers, giving the values that every fallback load must match.
    ASSERT_TRUE(load(reference));
    const std::vector<int64_t> expected = dests(reference);
    for (const Case& c : cases) {
        // Replaces the snapshot with each bad version in turn, and an empty file for the empty
        // case.
        writeAll(path + ".snapshot", c.bytes);
        Table t(linkSchema());
        EXPECT_FALSE(load(t)) << c.name;
        EXPECT_EQ(dests(t), expected) << c.name;
    }
}

TEST_F(Snapshot, AWriterKilledMidSnapshotLeavesTheFileInCharge) {
    keepSnapshotOfFile();  // of the first state
    {
        // Edits one row and writes it, so the snapshot kept above now describes an older state of
        // the file.
        Table t(linkSchema());
        load(t);
        t.first();
        t.edit();
        t.setField(u"Dest", 2);
        t.post();
        QString err;
        ASSERT_TRUE(tablefile::write(t, path, &err));
    }
    QProcess child;
    // With this argument the child loads the table and keeps a snapshot under a 20000-byte file
    // size limit; exceeding RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process.
    child.start(QStringLiteral(PELORIN_TABLE_WRITER_CHILD),
                {path, QStringLiteral("--snapshot-limit"), QStringLiteral("20000")});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);  // killed for the size limit, halfway
    // The child died after starting the snapshot under the .part name.
    EXPECT_TRUE(QFile::exists(path + ".snapshot.part"));
    Table t(linkSchema());
    // Neither the stale snapshot nor the partial one answers.
    EXPECT_FALSE(load(t));
    const std::vector<int64_t> d = dests(t);
    // The fallback load sees the one edited row.
    EXPECT_EQ(std::count(d.begin(), d.end(), 2), 1);
    ASSERT_TRUE(tablefile::keepSnapshot(t, path));
    // A completed snapshot leaves no partial file behind.
    EXPECT_FALSE(QFile::exists(path + ".snapshot.part"));
    Table again(linkSchema());
    EXPECT_TRUE(load(again));
    EXPECT_EQ(dests(again), d);
}

}  // namespace
}  // namespace pelorin
