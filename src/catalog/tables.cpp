/*
 * Describes the album's six tables and binds each to its file. openAlbum writes every table to its
 * old file, rebinds it and loads the existing files on parallel threads. saveAll and writeChanged
 * write them in saveOrder, and BoundTable::write refuses to overwrite a file that could not be
 * read. New IDs are drawn at random from the clock-seeded generator and checked against each
 * table's ByID index.
 */
#include "catalog/tables.h"

#include <malloc.h>

#include <thread>

#include <QDir>
#include <QFileInfo>
#include <chrono>

#include "catalog/engine/tablefile.h"
#include "common/datetime.h"

namespace pelorin {

namespace {
FieldDef text(const char* name, int size) { return {QString::fromLatin1(name), FieldType::Text, size}; }
// Texts that repeat from picture to picture: kept once per album in memory.
FieldDef sharedText(const char* name, int size) {
    return {QString::fromLatin1(name), FieldType::Text, size, true};
}
FieldDef num(const char* name, FieldType t) { return {QString::fromLatin1(name), t, 0}; }

IndexDef index(const char* name, QStringList fields, int grouping = 1) {
    return {QString::fromLatin1(name), std::move(fields), grouping, false};
}

// Runs before each post of the picture table, as the constructor hooks it. It copies Year, Month
// and Day from the date part of DateTime, which is what ByDate sorts on first. The field numbers
// are looked up on the first call and kept in statics.
void setDateParts(Table& t) {
    static const int dt = t.fieldNo(u"DateTime");
    static const int y = t.fieldNo(u"Year"), m = t.fieldNo(u"Month"), d = t.fieldNo(u"Day");
    const QDate date = catalogDatePart(t.dateField(dt));
    t.setField(y, date.year());
    t.setField(m, date.month());
    t.setField(d, date.day());
}
}  // namespace

Schema pictureSchema() {
    using T = FieldType;
    Schema s;
    s.name = QStringLiteral("Pictures");
    // RealSize is 64 bits wide: original files of 2 GiB and more exist.
    s.fields = {sharedText("Drive", 128),
                text("FileName", 128),
                sharedText("Path", 256),
                num("RealWidth", T::Int32),
                num("RealHeight", T::Int32),
                num("SampleWidth", T::Int32),
                num("StartPos", T::Int64),
                num("SampleHeight", T::Int32),
                num("Size", T::Int64),
                text("Comment", 256),
                text("Subject", 128),
                num("DateTime", T::DateTime),
                num("FileID", T::Int32),
                num("RealSize", T::Int64),
                num("Year", T::Int32),
                num("Month", T::Int32),
                num("Day", T::Int32),
                num("Test", T::Word),
                num("IconPos", T::Int64),
                num("Private", T::Bool),
                num("IconMax", T::Int32),
                num("IconSize", T::Int64),
                num("EXIF_PhotoDate", T::DateTime),
                sharedText("EXIF_Model", 100),
                sharedText("EXIF_Exposure", 20),
                sharedText("EXIF_FocalLength", 20),
                sharedText("EXIF_FNumber", 20),
                num("EXIF_ISO", T::Int32),
                num("EXIF_Flash", T::Bool),
                num("EXIF_Exists", T::Bool),
                num("CatNum", T::Int32),
                num("PersNum", T::Int32),
                num("EXIF_DescPosition", T::Int64),
                num("EXIF_DescSize", T::Int64),
                num("Rate", T::Int16),
                num("IconFullFill", T::Bool),
                num("IconType", T::Word)};
    // ByPath orders by drive, folder and file name; ByDate orders by the day parts that
    // setDateParts fills, then by the full DateTime.
    s.indexes = {index("ByFilename", {"FileName"}), index("ByPath", {"Drive", "Path", "FileName"}, 2),
                 index("ByDate", {"Year", "Month", "Day", "DateTime"}, 3), index("ByID", {"FileID"})};
    s.activeIndex = QStringLiteral("ByFilename");
    return s;
}

Schema driveSchema() {
    Schema s;
    s.name = QStringLiteral("Drives");
    s.fields = {text("Serial", 128), text("VolumeName", 64), text("Comment", 265), num("DriveType", FieldType::Word),
                text("Letter", 1)};
    s.indexes = {index("BySerial", {"Serial"})};
    s.activeIndex = QStringLiteral("BySerial");
    return s;
}

Schema categorySchema() {
    Schema s;
    s.name = QStringLiteral("Categories");
    s.fields = {text("Category", 256), num("FileID", FieldType::Int32), text("Comment", 256),
                num("CatID", FieldType::Int32)};
    s.indexes = {index("ByID", {"CatID"}), index("ByName", {"Category"})};
    s.activeIndex = QStringLiteral("ByID");
    return s;
}

Schema personSchema() {
    Schema s;
    s.name = QStringLiteral("Persons");
    s.fields = {num("PersonID", FieldType::Int32), text("Person", 256), text("Comment", 256)};
    s.indexes = {index("ByID", {"PersonID"}), index("ByName", {"Person"})};
    s.activeIndex = QStringLiteral("ByID");
    return s;
}

Schema linkSchema() {
    Schema s;
    s.name = QStringLiteral("Links");
    s.fields = {num("Type", FieldType::Int32), num("Source", FieldType::Int32), num("Dest", FieldType::Int32),
                num("Sort", FieldType::DateTime)};
    s.indexes = {index("ByType", {"Type", "Source", "Dest"}), index("BySort", {"Sort"}),
                 index("BySource", {"Source"}),
                 // the pictures of a category or person, for the search; sorted on first use
                 index("ByDest", {"Type", "Dest", "Source"})};
    s.activeIndex = QStringLiteral("ByType");
    return s;
}

Schema dayEventSchema() {
    Schema s;
    s.name = QStringLiteral("DayEvents");
    s.fields = {text("Datename", 256), num("FileID", FieldType::Int32), text("Comment", 256),
                num("CatID", FieldType::Int32)};
    s.indexes = {index("ByID", {"CatID"}), index("ByName", {"Datename"})};
    s.activeIndex = QStringLiteral("ByID");
    return s;
}

bool BoundTable::write(QString* error) {
    // An unbound table has no file, so there is nothing to write and no failure.
    if (path.isEmpty()) return true;
    // A table whose file could not be read holds none of that file's records, and writing it would
    // replace the file. So it is refused once it has changes, and an untouched one counts as
    // written.
    if (!unreadable.isEmpty()) {
        table.commitPending();
        if (!table.modified()) return true;
        if (error)
            *error = QStringLiteral("%1: not written, because the file could not be read when the album was "
                                    "opened and would be lost")
                         .arg(QDir::toNativeSeparators(path));
        return false;
    }
    return tablefile::write(table, path, error);
}

Catalog::Catalog()
    : pictures(pictureSchema(), QStringLiteral("picdata.db")),
      categories(categorySchema(), QStringLiteral("catdata.db")),
      drives(driveSchema(), QStringLiteral("drivedata.db")),
      persons(personSchema(), QStringLiteral("persondata.db")),
      links(linkSchema(), QStringLiteral("condata.db")),
      dayEvents(dayEventSchema(), QStringLiteral("datedata.db")) {
    // Keeps the day fields of every posted picture in step with its DateTime.
    pictureTable().events().beforePost = setDateParts;
    seedRandom();
}

void Catalog::seedRandom() {
    mRandom.seed(static_cast<std::mt19937::result_type>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
}

QStringList Catalog::openAlbum(const QString& albumFolder) {
    QStringList errors;
    // Snapshots are taken while the tables are still bound to the previous album, before any is
    // rebound.
    keepSnapshots();  // of the album being left
    const std::vector<BoundTable*> all = {&pictures, &categories, &drives, &persons, &links, &dayEvents};
    std::vector<BoundTable*> toLoad;
    for (BoundTable* bt : all) {
        QString err;
        // The write goes to the table's previous path, so it must come before path is replaced; on
        // a first open path is empty and nothing is written.
        if (!bt->write(&err)) errors << err;
        const QString path = QDir(albumFolder).filePath(bt->fileName);
        bt->path = path;
        // Cleared so that the new file can be written, unless its own load fails below.
        bt->unreadable.clear();
        if (QFileInfo::exists(path)) {
            toLoad.push_back(bt);
        } else {
            // empty() leaves the table to be written whole: the next write creates its file
            bt->table.empty();
            bt->table.first();
        }
    }
    // The tables load side by side. Their bound controls hear of it afterwards, on this thread.
    std::vector<QString> loadErrors(toLoad.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < toLoad.size(); ++i) {
        // Bound controls are kept from reacting while another thread fills the table; they are
        // enabled again only after every load has joined.
        toLoad[i]->table.disableControls();
        threads.emplace_back([bt = toLoad[i], err = &loadErrors[i]] {
            // A failed load that gave no reason still gets a message, since an empty message would
            // leave the table marked readable.
            if (!tablefile::load(bt->table, bt->path, err) && err->isEmpty())
                *err = QStringLiteral("%1: cannot be read").arg(QDir::toNativeSeparators(bt->path));
        });
    }
    for (auto& t : threads) t.join();
    for (size_t i = 0; i < toLoad.size(); ++i) {
        if (!loadErrors[i].isEmpty()) {
            toLoad[i]->unreadable = loadErrors[i];
            errors << loadErrors[i];
        }
        toLoad[i]->table.enableControls();
    }
    // The loads' scratch (sort keys, whole index orders read before they were split) was freed
    // in several threads' heaps: hand it back now, or it stays part of the album's footprint.
    malloc_trim(0);
    return errors;
}

void Catalog::keepSnapshots() {
    // Tables never bound, or whose file could not be read, are skipped, because their file does
    // not hold what the table holds.
    for (BoundTable* bt : {&pictures, &categories, &drives, &persons, &links, &dayEvents})
        if (!bt->path.isEmpty() && bt->unreadable.isEmpty()) tablefile::keepSnapshot(bt->table, bt->path);
}

std::vector<BoundTable*> Catalog::saveOrder() {
    return {&pictures, &categories, &links, &persons, &dayEvents, &drives};
}

QStringList Catalog::saveAll(const std::function<void(const QString&)>& saving) {
    QStringList errors;
    for (BoundTable* bt : saveOrder()) {
        if (saving) saving(bt->path);
        // A table that did not change since its file was read or written is that file already.
        QString err;
        if (!bt->write(&err)) errors << err;
    }
    return errors;
}

QStringList Catalog::writeChanged() {
    QStringList errors;
    for (BoundTable* bt : saveOrder()) {
        // Pending edits are merged first so that they count as modifications and get written.
        bt->table.commitPending();
        if (!bt->table.modified()) continue;
        QString err;
        if (!bt->write(&err)) errors << err;
    }
    return errors;
}

void Catalog::commitAll() {
    for (BoundTable* bt : {&pictures, &categories, &persons, &links, &dayEvents, &drives}) bt->table.commitPending();
}

bool Catalog::anyModified() const {
    for (const BoundTable* bt : {&pictures, &categories, &persons, &links, &dayEvents, &drives})
        if (bt->table.modified()) return true;
    return false;
}

void Catalog::applySortOptions(bool dateDescending, bool linksDescending) {
    pictureTable().setIndexDescending(u"ByDate", dateDescending);
    linkTable().setIndexDescending(u"BySort", linksDescending);
}

// With maxValue 3, if all 32 draws hit taken numbers and the last one was 2, the scan tries 3, 0,
// 1 and returns the first free one; the last draw is not checked again. The sum is formed in 64
// bits, so id + step cannot overflow near the top of int32. With maxValue 0, only 0 can be drawn.
int32_t drawFreeId(std::mt19937& random, int32_t maxValue, const std::function<bool(int32_t)>& taken) {
    // A negative range holds no number.
    if (maxValue < 0) return -1;
    std::uniform_int_distribution<int32_t> dist(0, maxValue);
    int32_t id = 0;
    for (int tries = 0; tries < 32; ++tries) {
        id = dist(random);
        if (!taken(id)) return id;
    }
    for (int64_t step = 1; step <= maxValue; ++step) {
        const auto next = static_cast<int32_t>((id + step) % (int64_t(maxValue) + 1));
        if (!taken(next)) return next;
    }
    return -1;
}

namespace {
int32_t drawUnique(Table& t, const char* index, Catalog& c, int32_t maxValue) {
    // The index covers every record, filtered out or not.
    const QString name = QString::fromLatin1(index);
    // containsKey on the ByID index answers whether any record already carries id.
    return drawFreeId(c.random(), maxValue, [&](int32_t id) { return t.containsKey(name, {Value(id)}); });
}
}  // namespace

int32_t drawFileId(Catalog& c) {
    return drawUnique(c.pictureTable(), "ByID", c, 999999999);
}
int32_t drawCategoryId(Catalog& c) {
    return drawUnique(c.categoryTable(), "ByID", c, 999999);
}
int32_t drawPersonId(Catalog& c) {
    return drawUnique(c.personTable(), "ByID", c, 999999);
}

// Example: letter D, path Trips and file a.jpg give D:\Trips\a.jpg.
QString catalogNotationPath(const QString& letter, const QString& path, const QString& fileName) {
    return letter + QStringLiteral(":\\") + path + QLatin1Char('\\') + fileName;
}

}  // namespace pelorin
