#pragma once

#include <QString>
#include <functional>

namespace pelorin {

class Table;

// A table's file: an SQLite database with the table's records (one column per field, the file's
// row id kept with each record) and a small header that names the table, so that a file of
// another table or program is recognised and refused.
namespace tablefile {

// Loads the file into the table. On failure the table is left empty and the error names the file.
bool load(Table& table, const QString& path, QString* error);

// Writes what changed since the last load or write: in place, in one transaction, when the file
// is ours and the change is partial; otherwise a new file that replaces the old one in one rename.
// Either way the file holds the old or the new table, whatever happens during the write.
bool write(Table& table, const QString& path, QString* error);

// A value kept in the file's header beside the table's name, which readers of the table ignore.
// A write that replaces the file keeps the header values of the old one.
struct HeaderValue {
    QString key;
    QString value;  // empty: the key is removed
};
// write() that also sets one header value, in the same transaction (or the same new file): a
// reader sees the new records with the new value or the old records with the old one.
bool write(Table& table, const QString& path, const HeaderValue& header, QString* error);
// A header value of the file; empty when the key is absent or the file cannot be read. A write
// that a crash interrupted is rolled back first.
QString readHeader(const QString& path, const QString& key);
// Sets or removes one header value in a transaction of its own, flushed to the disk.
bool writeHeader(const QString& path, const HeaderValue& header, QString* error);

// Writes the snapshot beside the file (the file's name with ".snapshot") from which the next load
// reads the table in one pass, when the table has no pending changes, the file is as the table
// last read or wrote it, and the snapshot there is not already of this state. A snapshot is a
// cache: failing to write one is logged and loses nothing. Returns whether a current one exists.
bool keepSnapshot(Table& table, const QString& path);

// Test seam: called before each row is written; returning false makes the write fail there.
void setRowHook(std::function<bool(int row)> hook);

}  // namespace tablefile
}  // namespace pelorin
