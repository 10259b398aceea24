#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <random>

#include "catalog/engine/table.h"

namespace pelorin {

Schema pictureSchema();   // "picdata.db"
Schema driveSchema();     // "drivedata.db"
Schema categorySchema();  // "catdata.db"
Schema personSchema();    // "persondata.db"
Schema linkSchema();      // "condata.db"
Schema dayEventSchema();  // "datedata.db"

// Link types of the links table.
inline constexpr int kLinkCategory = 10;
inline constexpr int kLinkPerson = 20;

// Serials of the drives record that holds the album password.
inline const QString kPasswordOnSerial = QStringLiteral("135790001");
inline const QString kPasswordOffSerial = QStringLiteral("135190001");

// One table bound to its file in the album folder.
struct BoundTable {
    Table table;
    QString fileName;  // "picdata.db" and so on
    QString path;      // empty while unbound
    // Set when the bound file exists but could not be read: the table then starts empty and is
    // never written over that file, so nothing of it is lost.
    QString unreadable;

    explicit BoundTable(Schema s, QString file) : table(std::move(s)), fileName(std::move(file)) {}
    bool write(QString* error);  // writes the changes to the bound file
};

// The album's six tables, loaded wholly into memory.
class Catalog {
public:
    Catalog();

    BoundTable pictures, categories, drives, persons, links, dayEvents;
    Table& pictureTable() { return pictures.table; }
    Table& categoryTable() { return categories.table; }
    Table& driveTable() { return drives.table; }
    Table& personTable() { return persons.table; }
    Table& linkTable() { return links.table; }
    Table& dayEventTable() { return dayEvents.table; }

    // Binds every table to its file in the album folder, in the order pictures, categories,
    // drives, persons, links, day events. A table whose file exists is first written to its
    // previous file (when changed) and then loaded; one whose file is missing writes its previous
    // contents likewise, starts empty and creates its file at the next write. Returns the
    // messages for files that could not be read or written.
    QStringList openAlbum(const QString& albumFolder);
    // Leaves beside each table file a snapshot of the table as it is, when the file holds just
    // that, so that the next open reads it in one pass (see tablefile::keepSnapshot).
    void keepSnapshots();

    // The tables in the order "Save databases" writes them: pictures, categories, links,
    // persons, day events, drives.
    [[nodiscard]] std::vector<BoundTable*> saveOrder();
    // Writes all six tables in that order (each only as far as it changed); `saving` is told each
    // file before it is written. Returns the errors.
    QStringList saveAll(const std::function<void(const QString& path)>& saving = {});
    // Writes the tables whose data changed since they were loaded or last written. This runs
    // after every completed command that changes a table, so a crash loses no saved edit.
    QStringList writeChanged();
    // Merges pending changes (ends edits) of every table, in the order of shutdown.
    void commitAll();
    [[nodiscard]] bool anyModified() const;

    // Sort options of the settings.
    void applySortOptions(bool dateDescending, bool linksDescending);

    std::mt19937& random() { return mRandom; }
    void seedRandom();  // from the clock, as an import or a new category does

private:
    std::mt19937 mRandom;
};

// A number from 0 to maxValue for which `taken` is false: random draws first, and once a few
// of them hit numbers in use, the first free number after the last draw (wrapping), so a crowded
// range still ends. -1 when every number is taken.
int32_t drawFreeId(std::mt19937& random, int32_t maxValue, const std::function<bool(int32_t)>& taken);

// New identifiers that no record of the table carries; -1 when the whole range is in use.
int32_t drawFileId(Catalog& c);     // 0 .. 999999999
int32_t drawCategoryId(Catalog& c); // 0 .. 999999
int32_t drawPersonId(Catalog& c);   // 0 .. 999999

// The catalog notation of an original file: Letter + ":\" + Path + "\" + FileName.
QString catalogNotationPath(const QString& letter, const QString& path, const QString& fileName);

}  // namespace pelorin
