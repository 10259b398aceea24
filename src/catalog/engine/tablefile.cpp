/*
 * Stores a Table in an SQLite file and reads it back, with a binary snapshot file beside it for
 * faster reloads. load tries the snapshot first. The snapshot counts only when its recorded stamp
 * equals the file's current size, nanosecond modification time and SQLite change counter;
 * otherwise load reads every row after checkHeader has checked the format, table name and columns.
 * write goes through writeTable, which either rebuilds the whole file under a ".new" name and
 * renames it over the original, or applies only the table's change set in one immediate
 * transaction. After a successful write, or a load during which the file stood still, the table
 * records the file's stamp, and keepSnapshot compares against that stamp.
 */
#include "catalog/engine/tablefile.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <bit>
#include <cstdio>
#include <cstring>
#include <vector>

#include "catalog/engine/table.h"
#include "common/platform/filesync.h"

namespace pelorin::tablefile {

namespace {

// Stored under the key 'format' in the meta table; checkHeader rejects any file whose format value
// differs.
constexpr const char* kFormat = "pelorin-table 1";
// Optional per-row callback for both write paths, given a counter that starts at 0; returning
// false abandons the write with "the write was interrupted".
std::function<bool(int)> gRowHook;

// Owns one connection; closes it on every path.
class Db {
public:
    ~Db() {
        if (mDb) sqlite3_close_v2(mDb);
    }
    // Any handle from an earlier open is closed first, so load and readHeader can retry a failed
    // read-write open read-only on the same object.
    bool open(const QString& path, int flags) {
        if (mDb) sqlite3_close_v2(mDb);  // a failed open still hands out a handle
        mDb = nullptr;
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &mDb, flags, nullptr);
        if (rc != SQLITE_OK) {
            // When SQLite could not even allocate a handle, only the result code can be turned
            // into text.
            mError = mDb ? QString::fromUtf8(sqlite3_errmsg(mDb)) : QString::fromUtf8(sqlite3_errstr(rc));
            return false;
        }
        // Waits up to two seconds for another connection's lock instead of failing at once with
        // SQLITE_BUSY.
        sqlite3_busy_timeout(mDb, 2000);
        return true;
    }
    // Runs one or more statements; on failure it keeps SQLite's message, or the connection's last
    // error when none was returned, and frees the message buffer.
    bool exec(const char* sql) {
        char* msg = nullptr;
        if (sqlite3_exec(mDb, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
        mError = QString::fromUtf8(msg ? msg : sqlite3_errmsg(mDb));
        sqlite3_free(msg);
        return false;
    }
    // Returns an unowned statement, or nullptr with the error kept; callers hand it to a Stmt so
    // that it is finalized.
    sqlite3_stmt* prepare(const QByteArray& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(mDb, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            mError = QString::fromUtf8(sqlite3_errmsg(mDb));
            return nullptr;
        }
        return st;
    }
    // Records the connection's latest error after a failed step, which neither prepare nor exec
    // sees.
    void fail() { mError = QString::fromUtf8(sqlite3_errmsg(mDb)); }
    sqlite3* handle() const { return mDb; }
    QString error() const { return mError; }

private:
    sqlite3* mDb = nullptr;
    QString mError;
};

// Finalizes its statement when it leaves scope; sqlite3_finalize on nullptr does nothing, so a
// Stmt whose prepare failed is harmless.
struct Stmt {
    sqlite3_stmt* st = nullptr;
    ~Stmt() { sqlite3_finalize(st); }
};

// Dates are declared as floating-point columns and every other non-text type as integer, the same
// split that bindRecord and load use.
const char* sqlType(FieldType t) {
    switch (t) {
        case FieldType::Text: return "TEXT";
        case FieldType::DateTime: return "REAL";
        default: return "INTEGER";
    }
}

// Double-quotes each field name, in schema order; fields title and year give "title", "year", and
// an empty schema gives an empty list.
QByteArray columnList(const Schema& s) {
    QByteArray cols;
    for (const FieldDef& f : s.fields) {
        if (!cols.isEmpty()) cols += ", ";
        cols += '"' + f.name.toUtf8() + '"';
    }
    return cols;
}

// There is one more placeholder than there are fields, because the first '?' is the rowid: three
// fields give "?,?,?,?".
QByteArray upsertSql(const Schema& s) {
    QByteArray marks = "?";
    for (size_t i = 0; i < s.fields.size(); ++i) marks += ",?";
    return "INSERT OR REPLACE INTO records(rowid, " + columnList(s) + ") VALUES(" + marks + ")";
}

// Rows that exist are updated in place: cheaper than INSERT OR REPLACE, which deletes the row
// and inserts it again.
QByteArray updateSql(const Schema& s) {
    QByteArray sets;
    for (size_t i = 0; i < s.fields.size(); ++i) {
        if (i) sets += ", ";
        // Numbered placeholders give the rowid ?1 and field i ?(i+2), the positions bindRecord
        // binds, so this statement and the upsert share one binder; fields a and b give "a"=?2,
        // "b"=?3.
        sets += '"' + s.fields[i].name.toUtf8() + "\"=?" + QByteArray::number(static_cast<int>(i) + 2);
    }
    return "UPDATE records SET " + sets + " WHERE rowid=?1";
}

// Binds one record to a statement whose parameter 1 is the rowid and parameter f+2 is field f,
// then runs it; the result is true only when the step ends with SQLITE_DONE.
bool bindRecord(sqlite3_stmt* st, const RecordLayout& L, const uint8_t* rec) {
    // The reset clears the previous step so the same prepared statement serves row after row;
    // every parameter is bound again below, nulls included.
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, RecordLayout::rowId(rec));
    for (int f = 0; f < L.fieldCount(); ++f) {
        const int col = f + 2;
        if (L.isNull(rec, f)) {
            sqlite3_bind_null(st, col);
            continue;
        }
        switch (L.type(f)) {
            case FieldType::Text: {
                const QByteArrayView t = L.textAt(rec, f);
                // With SQLITE_STATIC, SQLite does not copy the text, so the record's bytes must
                // stay in place until the step at the end of this function.
                sqlite3_bind_text(st, col, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
                break;
            }
            case FieldType::DateTime: sqlite3_bind_double(st, col, L.dateAt(rec, f)); break;
            default: sqlite3_bind_int64(st, col, L.intAt(rec, f)); break;
        }
    }
    return sqlite3_step(st) == SQLITE_DONE;
}

QString describe(const QString& path, const QString& why) {
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why);
}

// Accepts the file only when its meta table holds the expected format and this schema's table
// name, and when the records columns match the schema's fields in name, order and number;
// otherwise it fills why with the reason.
bool checkHeader(Db& db, const Schema& s, QString* why) {
    Stmt q;
    // Ordering by key puts 'format' before 'table', so vals[0] is the format and vals[1] the table
    // name.
    q.st = db.prepare("SELECT value FROM pelorin_meta WHERE key = 'format' OR key = 'table' ORDER BY key");
    if (!q.st) {
        *why = QStringLiteral("not a Pelorin table file (%1)").arg(db.error());
        return false;
    }
    QStringList vals;
    while (sqlite3_step(q.st) == SQLITE_ROW)
        vals << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q.st, 0)));
    // Anything but exactly two values means that one of the keys is missing.
    if (vals.size() != 2 || vals[0] != QLatin1String(kFormat)) {
        *why = QStringLiteral("not a Pelorin table file");
        return false;
    }
    if (vals[1] != s.name) {
        *why = QStringLiteral("holds the table \"%1\", not \"%2\"").arg(vals[1], s.name);
        return false;
    }
    Stmt info;
    // table_info lists the columns in declared order, with the name in result column 1; an extra,
    // renamed or reordered column fails the comparison below.
    info.st = db.prepare("PRAGMA table_info(records)");
    if (!info.st) {
        *why = db.error();
        return false;
    }
    size_t n = 0;
    while (sqlite3_step(info.st) == SQLITE_ROW) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.st, 1)));
        if (n >= s.fields.size() || name != s.fields[n].name) {
            *why = QStringLiteral("its fields do not match the table \"%1\"").arg(s.name);
            return false;
        }
        ++n;
    }
    // Catches a file with fewer columns than the schema, which the loop alone would accept.
    if (n != s.fields.size()) {
        *why = QStringLiteral("its fields do not match the table \"%1\"").arg(s.name);
        return false;
    }
    return true;
}

// Sets or removes one header value inside the transaction that is open on `db`.
bool putHeader(Db& db, const HeaderValue& header) {
    // The format and table keys make up the file's identity and cannot be changed here; returning
    // false fails the caller's write.
    if (header.key == QLatin1String("format") || header.key == QLatin1String("table")) return false;
    Stmt st;
    // An empty value deletes the key instead of storing it.
    st.st = db.prepare(header.value.isEmpty() ? "DELETE FROM pelorin_meta WHERE key = ?1"
                                              : "INSERT OR REPLACE INTO pelorin_meta VALUES(?1, ?2)");
    if (!st.st) return false;
    // The UTF-8 copies outlive the step below, as SQLITE_STATIC binding requires.
    const QByteArray key = header.key.toUtf8(), value = header.value.toUtf8();
    sqlite3_bind_text(st.st, 1, key.constData(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (!header.value.isEmpty())
        sqlite3_bind_text(st.st, 2, value.constData(), static_cast<int>(value.size()), SQLITE_STATIC);
    if (sqlite3_step(st.st) == SQLITE_DONE) return true;
    db.fail();
    return false;
}

// The stale journal of an interrupted write must be played back into the file it belongs to
// before that file is replaced; left beside a new file it would corrupt it.
void settleJournal(const QString& path) {
    if (!QFileInfo::exists(path + QStringLiteral("-journal"))) return;
    Db db;
    // Opening read-write and reading the schema is enough for SQLite to roll a hot journal back
    // into the file; the result is not checked.
    if (db.open(path, SQLITE_OPEN_READWRITE)) db.exec("SELECT count(*) FROM sqlite_master");
}

// The header values of a file beside the format and the table name: a new file that replaces it
// keeps them.
std::vector<HeaderValue> keptHeaders(const QString& path) {
    // The list is empty when the file is absent, cannot be opened or has no meta table.
    std::vector<HeaderValue> kept;
    if (!QFileInfo::exists(path)) return kept;
    Db db;
    // Read-write comes first so that a pending journal is played back; read-only is the fallback
    // for a file that cannot be written.
    if (!db.open(path, SQLITE_OPEN_READWRITE) && !db.open(path, SQLITE_OPEN_READONLY)) return kept;
    Stmt q;
    q.st = db.prepare("SELECT key, value FROM pelorin_meta WHERE key <> 'format' AND key <> 'table'");
    if (!q.st) return kept;
    while (sqlite3_step(q.st) == SQLITE_ROW)
        kept.push_back({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q.st, 0))),
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q.st, 1)))});
    return kept;
}

// Builds a complete new file at path + ".new" and renames it over path, so path holds either the
// old file or the whole new one. Header values from the old file are copied in first, and the
// given header is applied after them.
bool writeWhole(Table& table, const QString& path, const HeaderValue* header, QString* error) {
    const Schema& s = table.schema();
    const std::vector<HeaderValue> kept = keptHeaders(path);
    const QString tmp = path + QStringLiteral(".new");
    // A leftover from an earlier failed attempt would otherwise be opened as an existing database.
    QFile::remove(tmp);
    QFile::remove(tmp + QStringLiteral("-journal"));
    bool ok = false;
    {
        Db db;
        if (!db.open(tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) {
            *error = describe(path, db.error());
            return false;
        }
        QByteArray create = "CREATE TABLE records(";
        for (size_t i = 0; i < s.fields.size(); ++i) {
            if (i) create += ", ";
            create += '"' + s.fields[i].name.toUtf8() + "\" " + sqlType(s.fields[i].type);
        }
        create += ")";
        const QByteArray meta = "INSERT INTO pelorin_meta VALUES('format', '" + QByteArray(kFormat) +
                                "'), ('table', '" + s.name.toUtf8() + "')";
        // No journal and no syncing inside SQLite: the file is private under its temporary name, a
        // failed write discards it, and syncFile makes it durable before the rename.
        ok = db.exec("PRAGMA journal_mode=OFF") && db.exec("PRAGMA synchronous=OFF") && db.exec("BEGIN") &&
             db.exec("CREATE TABLE pelorin_meta(key TEXT PRIMARY KEY, value TEXT)") &&
             db.exec(meta.constData()) && db.exec(create.constData());
        // Kept values go in before the new header, so a header with the same key replaces the kept
        // value.
        for (const HeaderValue& h : kept) ok = ok && putHeader(db, h);
        ok = ok && (!header || putHeader(db, *header));
        if (ok) {
            Stmt ins;
            ins.st = db.prepare(upsertSql(s));
            ok = ins.st != nullptr;
            int row = 0;
            table.forEachRecord([&](const uint8_t* rec) {
                // The callback cannot stop the walk, so after a failure it only returns for each
                // remaining record.
                if (!ok) return;
                if (gRowHook && !gRowHook(row++)) {
                    ok = false;
                    *error = describe(path, QStringLiteral("the write was interrupted"));
                    return;
                }
                if (!bindRecord(ins.st, table.layout(), rec)) {
                    db.fail();
                    ok = false;
                }
            });
        }
        // COMMIT is skipped after a failure; the connection then closes with the transaction open,
        // and the temporary file is removed below.
        ok = ok && db.exec("COMMIT");
        // A message already set, such as the one for an interruption, is not overwritten.
        if (!ok && error->isEmpty()) *error = describe(path, db.error());
    }
    // The temporary file is flushed before it takes path's name, so after a crash path holds
    // either the old data or the complete new data.
    if (ok && !syncFile(tmp)) {
        ok = false;
        *error = describe(path, QStringLiteral("cannot flush the new file to the disk"));
    }
    if (ok) {
        // A stale journal left beside path would be applied to the new file on its next open;
        // playing it into the old file and then deleting it prevents that. The folder is synced
        // only after a successful replace.
        settleJournal(path);
        QFile::remove(path + QStringLiteral("-journal"));
        QString why;
        ok = replaceFile(tmp, path, &why);
        if (!ok) *error = describe(path, why);
        else syncFolder(QFileInfo(path).absolutePath());
    }
    // The temporary file never outlives a failed write.
    if (!ok) QFile::remove(tmp);
    return ok;
}

// Applies only the change set, in one transaction on the existing file: deletions first, then
// updates or inserts, then the optional header. COMMIT runs only when every step succeeded, and
// any failure rolls all of it back.
bool writeChanges(Table& table, const Table::ChangeSet& cs, const QString& path, const HeaderValue* header,
                  QString* error) {
    Db db;
    if (!db.open(path, SQLITE_OPEN_READWRITE)) {
        *error = describe(path, db.error());
        return false;
    }
    QString why;
    // FULL sync with the rollback journal makes the commit durable; IMMEDIATE takes the write lock
    // at the start, so a busy file fails here, after the busy wait, rather than midway.
    if (!db.exec("PRAGMA synchronous=FULL") || !db.exec("BEGIN IMMEDIATE")) {
        *error = describe(path, db.error());
        return false;
    }
    // The file may have been replaced since it was loaded; changes are written only into a file
    // holding the same table with the same columns.
    if (!checkHeader(db, table.schema(), &why)) {
        db.exec("ROLLBACK");
        *error = describe(path, why);
        return false;
    }
    Stmt del, upd, ins;
    del.st = db.prepare("DELETE FROM records WHERE rowid = ?");
    upd.st = db.prepare(updateSql(table.schema()));
    ins.st = db.prepare(upsertSql(table.schema()));
    // If any of the three statements failed to prepare, no row is touched and the transaction is
    // rolled back below.
    bool ok = del.st && upd.st && ins.st;
    // Deleting a rowid that is not present still finishes with SQLITE_DONE, so it is not an error.
    for (size_t i = 0; ok && i < cs.deletedRows.size(); ++i) {
        sqlite3_reset(del.st);
        sqlite3_bind_int64(del.st, 1, cs.deletedRows[i]);
        if (sqlite3_step(del.st) != SQLITE_DONE) ok = false, db.fail();
    }
    int row = 0;
    // Each record is tried as an UPDATE first; only when that changed no row is the record new,
    // and it then goes through INSERT OR REPLACE.
    for (const uint8_t* rec : cs.upserts) {
        if (!ok) break;
        if (gRowHook && !gRowHook(row++)) {
            ok = false;
            why = QStringLiteral("the write was interrupted");
            break;
        }
        // sqlite3_changes counts the rows changed by the most recent statement, which here is the
        // update just run.
        if (!bindRecord(upd.st, table.layout(), rec)) ok = false, db.fail();
        else if (sqlite3_changes(db.handle()) == 0 && !bindRecord(ins.st, table.layout(), rec)) ok = false, db.fail();
    }
    // A header that cannot be written fails the whole commit, so the records and the header change
    // together.
    ok = ok && (!header || putHeader(db, *header)) && db.exec("COMMIT");
    if (!ok) {
        *error = describe(path, why.isEmpty() ? db.error() : why);
        // The error text is taken before ROLLBACK, because a failing exec would replace the kept
        // message.
        db.exec("ROLLBACK");
    }
    return ok;
}

// ---------------------------------------------------------------- snapshots

// A snapshot beside the table file holds the table as the program had it in memory, with the
// stamp of the file it matched: read back in one pass instead of row by row, and trusted only
// while the file still shows that stamp. SQLite's change counter moves with every committed
// write, whoever makes it; the size and the time to the nanosecond catch a file replaced by
// another. The inode is left out on purpose: an album copied with its times kept (cp -a, rsync
// -a) holds the same states, and its snapshots stay good.
constexpr char kSnapshotMagic[16] = "pelorin-snap 2\n";
const QString kSnapshotSuffix = QStringLiteral(".snapshot");

// Written raw at the start of the snapshot: the magic, the stamp it matches, and the size of the
// payload, which is filled in after the image is written. The file ends with the payload's 64-bit
// checksum.
struct SnapshotHeader {
    char magic[16];
    FileStamp stamp;
    uint64_t payload;
};

// Four independent lanes of multiply-rotate over 32-byte strides: it reads as fast as memory
// and catches a torn or cut file; it is no defence against someone who can write the album,
// who could change the table files as well.
class Checksum {
public:
    // Bytes are buffered until 32 are at hand, so the result depends only on the byte sequence and
    // not on how it was split across calls.
    void add(const void* data, size_t size) {
        if (size == 0) return;  // an empty table's orders come with no bytes and no pointer
        const auto* p = static_cast<const uint8_t*>(data);
        // A partial stride held from an earlier call is topped up first; if even that does not
        // reach 32 bytes, the input is held and nothing is mixed yet.
        if (mHeld > 0) {
            const size_t take = std::min(size, sizeof mTail - mHeld);
            std::memcpy(mTail + mHeld, p, take);
            mHeld += take;
            p += take;
            size -= take;
            if (mHeld < sizeof mTail) return;
            stride(mTail);
            mHeld = 0;
        }
        // Example: adding 40 bytes mixes one stride and holds 8; adding 30 more takes 24 to finish
        // a stride and leaves 6 held.
        for (; size >= 32; p += 32, size -= 32) stride(p);
        std::memcpy(mTail, p, size);
        mHeld = size;
    }
    // Folds in the count of mixed bytes, the four lanes in order and then the held tail bytes one
    // at a time; the state is not changed.
    [[nodiscard]] uint64_t value() const {
        uint64_t h = mTotal * kPrime;
        for (uint64_t lane : mLane) h = (h ^ lane) * kPrime;
        for (size_t i = 0; i < mHeld; ++i) h = (h ^ mTail[i]) * kPrime;
        return h ^ (h >> 29);
    }

private:
    static constexpr uint64_t kPrime = 0x9E3779B185EBCA87ull;
    // Each lane takes one 8-byte word of the stride, read in host byte order.
    void stride(const uint8_t* p) {
        for (int i = 0; i < 4; ++i) {
            uint64_t w;
            std::memcpy(&w, p + 8 * i, 8);
            mLane[i] = std::rotl(mLane[i] ^ (w * kPrime), 31) * 0xC2B2AE3D27D4EB4Full;
        }
        mTotal += 32;
    }
    uint64_t mLane[4] = {1, 2, 3, 4};
    uint64_t mTotal = 0;
    uint8_t mTail[32] = {};
    size_t mHeld = 0;
};

// The file's stamp now; invalid while a journal or log beside it means SQLite has changes that
// the file itself does not show yet.
FileStamp stampOf(const QString& path) {
    // A journal or WAL file makes the stamp invalid, so neither load nor keepSnapshot trusts a
    // snapshot at that moment.
    if (QFileInfo::exists(path + QStringLiteral("-journal")) ||
        QFileInfo::exists(path + QStringLiteral("-wal")))
        return {};
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    FileStamp stamp;
    struct stat st {};
    uint8_t head[100];
    // Only a regular file whose first 100 bytes can be read and begin with SQLite's 16-byte header
    // string, including its terminating zero, gets a stamp; anything else returns the default
    // stamp.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::pread(fd, head, sizeof head, 0) == sizeof head &&
        std::memcmp(head, "SQLite format 3", 16) == 0) {
        stamp.size = static_cast<uint64_t>(st.st_size);
        // Seconds and nanoseconds are combined into one count: 1 s and 500 ns give 1000000500.
        stamp.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        // Bytes 24 to 27 of the SQLite header hold the file change counter, big-endian: bytes 00
        // 00 01 02 give 258.
        stamp.changeCounter = static_cast<uint32_t>(head[24]) << 24 | static_cast<uint32_t>(head[25]) << 16 |
                              static_cast<uint32_t>(head[26]) << 8 | head[27];
    }
    ::close(fd);
    return stamp;
}

// Fills the table only from a snapshot whose magic and stamp match and whose declared payload
// equals the file size minus the header and the 8-byte checksum. source stops at the declared
// payload and checksums everything it reads; whole then confirms that all of it was read and that
// the stored checksum matches.
bool loadSnapshot(Table& table, const QString& path, const FileStamp& stamp) {
    QFile f(path + kSnapshotSuffix);
    if (!f.open(QIODevice::ReadOnly)) return false;
    SnapshotHeader head{};
    if (f.read(reinterpret_cast<char*>(&head), sizeof head) != sizeof head ||
        std::memcmp(head.magic, kSnapshotMagic, sizeof head.magic) != 0 || !(head.stamp == stamp) ||
        head.payload != static_cast<uint64_t>(f.size()) - sizeof head - sizeof(uint64_t))
        return false;
    Checksum sum;
    uint64_t taken = 0;
    const auto source = [&](void* data, size_t size) {
        // Written as payload - taken so that the comparison cannot overflow; a request past the
        // payload fails instead of reading into the checksum.
        if (size > head.payload - taken) return false;
        if (f.read(static_cast<char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
            return false;
        sum.add(data, size);
        taken += size;
        return true;
    };
    const auto whole = [&] {
        uint64_t stored = 0;
        return taken == head.payload &&
               f.read(reinterpret_cast<char*>(&stored), sizeof stored) == sizeof stored &&
               stored == sum.value();
    };
    // load falls back to reading the SQLite file whenever this returns false.
    return table.readImage(source, head.payload, whole);
}

}  // namespace

// Writes a snapshot only for an unmodified table whose recorded stamp is valid and still matches
// the file. It also returns true when a snapshot with that stamp is already in place.
bool keepSnapshot(Table& table, const QString& path) {
    table.commitPending();
    if (table.modified() || !table.fileStamp().valid()) return false;
    // A file that changed since the records matched it may hold other records: no snapshot then.
    const FileStamp now = stampOf(path);
    if (!(now == table.fileStamp())) return false;
    const QString snapshot = path + kSnapshotSuffix;
    // An imageStamp equal to now means a snapshot with this stamp was already loaded or written,
    // so it is not written again.
    if (table.imageStamp() == now && QFileInfo::exists(snapshot)) return true;
    // Written beside and renamed over: a snapshot cut short by a crash is never under the name.
    const QString part = snapshot + QStringLiteral(".part");
    QFile f(part);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning().noquote() << QStringLiteral("%1: no snapshot written: %2")
                                    .arg(QDir::toNativeSeparators(snapshot), f.errorString());
        return false;
    }
    // payload starts at zero and grows as the image is written; the header is written first as a
    // placeholder and written again with the final size once the checksum follows the payload.
    SnapshotHeader head{};
    std::memcpy(head.magic, kSnapshotMagic, sizeof head.magic);
    head.stamp = now;
    Checksum sum;
    bool ok = f.write(reinterpret_cast<const char*>(&head), sizeof head) == sizeof head;
    ok = ok && table.writeImage([&](const void* data, size_t size) {
        sum.add(data, size);
        head.payload += size;
        return f.write(static_cast<const char*>(data), static_cast<qint64>(size)) ==
               static_cast<qint64>(size);
    });
    const uint64_t value = sum.value();
    ok = ok && f.write(reinterpret_cast<const char*>(&value), sizeof value) == sizeof value;
    ok = ok && f.seek(0) && f.write(reinterpret_cast<const char*>(&head), sizeof head) == sizeof head;
    ok = ok && f.flush();
    const QString why = f.errorString();
    f.close();
    // On POSIX, std::rename replaces an existing snapshot in a single step.
    ok = ok && std::rename(QFile::encodeName(part).constData(), QFile::encodeName(snapshot).constData()) == 0;
    if (!ok) {
        qWarning().noquote()
            << QStringLiteral("%1: no snapshot written: %2").arg(QDir::toNativeSeparators(snapshot), why);
        QFile::remove(part);
        return false;
    }
    // Set only after the rename, so imageStamp never names a snapshot that is not in place.
    table.setImageStamp(now);
    return true;
}

// An empty function removes the hook, since both write paths test it before calling it.
void setRowHook(std::function<bool(int row)> hook) { gRowHook = std::move(hook); }

// Tries the snapshot first and otherwise reads every record between loadBegin and loadEnd; after a
// failed row read, loadBegin and loadEnd are called again with no records between them.
bool load(Table& table, const QString& path, QString* error) {
    const FileStamp before = stampOf(path);
    // A snapshot is tried only when the stamp is valid: a regular SQLite file with no journal or
    // WAL beside it.
    if (before.valid() && loadSnapshot(table, path, before)) {
        table.setFileStamp(before);
        table.setImageStamp(before);
        return true;
    }
    // Both stamps are cleared before the read, so a failed load leaves neither one for
    // keepSnapshot to trust.
    table.setFileStamp({});
    table.setImageStamp({});
    const Schema& s = table.schema();
    table.loadBegin();
    Db db;
    // Read-write so that SQLite can play back the journal of an interrupted write; a file in a
    // folder that cannot be written is still read.
    // No connection mutex: the connection never leaves this function, and locking on every
    // column read costs a tenth of the load.
    if (!db.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX) &&
        !db.open(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX)) {
        *error = describe(path, db.error());
        table.loadEnd();
        return false;
    }
    QString why;
    if (!checkHeader(db, s, &why)) {
        *error = describe(path, why);
        table.loadEnd();
        return false;
    }
    Stmt q;
    // Reading in rowid order lets the loop check that rowids strictly increase.
    q.st = db.prepare("SELECT rowid, " + columnList(s) + " FROM records ORDER BY rowid");
    if (!q.st) {
        *error = describe(path, db.error());
        table.loadEnd();
        return false;
    }
    const RecordLayout& L = table.layout();
    RecordBuilder& b = table.builder();
    int rc;
    int64_t lastRow = 0;
    while ((rc = sqlite3_step(q.st)) == SQLITE_ROW) {
        const int64_t rowId = sqlite3_column_int64(q.st, 0);
        // Rowids must be positive, strictly increasing and no larger than UINT32_MAX - 1 so that
        // they fit loadRecord's 32-bit id; because lastRow starts at 0, a rowid of 0 fails, and so
        // do a repeated 3 or 4294967295, each reported as a damaged file.
        if (rowId <= lastRow || rowId > UINT32_MAX - 1) {
            rc = SQLITE_CORRUPT;
            break;
        }
        lastRow = rowId;
        b.clear();
        for (int f = 0; f < L.fieldCount(); ++f) {
            const int col = f + 1;
            const int ct = sqlite3_column_type(q.st, col);
            // A NULL column leaves the field unset in the builder, which was cleared above.
            if (ct == SQLITE_NULL) continue;
            switch (L.type(f)) {
                case FieldType::Text: {
                    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q.st, col));
                    b.setText(f, QByteArrayView(t, sqlite3_column_bytes(q.st, col)));
                    break;
                }
                case FieldType::DateTime: b.setDate(f, sqlite3_column_double(q.st, col)); break;
                default: b.setInt(f, sqlite3_column_int64(q.st, col)); break;
            }
        }
        table.loadRecord(static_cast<uint32_t>(rowId));
    }
    if (rc != SQLITE_DONE) {
        *error = describe(path, rc == SQLITE_CORRUPT ? QStringLiteral("the file is damaged")
                                                     : QString::fromUtf8(sqlite3_errmsg(db.handle())));
        table.loadBegin();
        table.loadEnd();
        return false;
    }
    table.loadEnd();
    // Only a file that stood still while it was read is known to hold these records.
    const FileStamp after = stampOf(path);
    // If the file changed while it was read, no stamp is recorded, and keepSnapshot then declines
    // to write a snapshot.
    if (after == before) table.setFileStamp(after);
    return true;
}

namespace {
// Returns at once when there is no header, no change, and the file exists. A whole rewrite is
// chosen when the change set asks for one or the file does not exist yet; otherwise only the
// changes are written. error may be null and is set only on failure.
bool writeTable(Table& table, const QString& path, const HeaderValue* header, QString* error) {
    table.commitPending();
    if (!header && !table.modified() && QFileInfo::exists(path)) return true;
    QString err;
    const Table::ChangeSet cs = table.changes();
    const bool ok = cs.whole || !QFileInfo::exists(path) ? writeWhole(table, path, header, &err)
                                                         : writeChanges(table, cs, path, header, &err);
    if (ok) {
        table.markWritten();
        // The new stamp lets keepSnapshot write a snapshot of the table just written without
        // reloading it.
        table.setFileStamp(stampOf(path));
    } else if (error) {
        *error = err;
    }
    return ok;
}
}  // namespace

bool write(Table& table, const QString& path, QString* error) {
    return writeTable(table, path, nullptr, error);
}

bool write(Table& table, const QString& path, const HeaderValue& header, QString* error) {
    return writeTable(table, path, &header, error);
}

// Returns a null string when the file, its meta table or the key is absent, or when the file
// cannot be opened.
QString readHeader(const QString& path, const QString& key) {
    if (!QFileInfo::exists(path)) return {};
    Db db;
    // Read-write, so that the journal of an interrupted write is played back before we look.
    if (!db.open(path, SQLITE_OPEN_READWRITE) && !db.open(path, SQLITE_OPEN_READONLY)) return {};
    Stmt q;
    q.st = db.prepare("SELECT value FROM pelorin_meta WHERE key = ?1");
    if (!q.st) return {};
    const QByteArray k = key.toUtf8();
    sqlite3_bind_text(q.st, 1, k.constData(), static_cast<int>(k.size()), SQLITE_STATIC);
    // key is the meta table's primary key, so at most one row comes back.
    if (sqlite3_step(q.st) != SQLITE_ROW) return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q.st, 0)));
}

// Changes one header value in its own immediate, fully synced transaction; the format and table
// keys are refused.
bool writeHeader(const QString& path, const HeaderValue& header, QString* error) {
    Db db;
    if (!db.open(path, SQLITE_OPEN_READWRITE)) {
        if (error) *error = describe(path, db.error());
        return false;
    }
    const bool ok = db.exec("PRAGMA synchronous=FULL") && db.exec("BEGIN IMMEDIATE") &&
                    putHeader(db, header) && db.exec("COMMIT");
    if (!ok) {
        if (error) *error = describe(path, db.error());
        // Rolls back a transaction that was begun but not committed; when none is open, this only
        // fails quietly.
        db.exec("ROLLBACK");
    }
    return ok;
}

}  // namespace pelorin::tablefile
