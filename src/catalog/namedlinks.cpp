/*
 * Finds or creates category and person records by full name, and links pictures to them while
 * keeping each picture's CatNum and PersNum in step with the links table. Each public function
 * holds a KeepState on every table it moves, so orders, filters and current records return to the
 * caller's state when it returns. Names are found through namedBookmarks on the ByName order, and
 * links are counted through ranges on ByType. Only ensureNamedRecord writes a table to disk.
 */
#include "catalog/namedlinks.h"

#include "catalog/namedlinks_p.h"
#include "catalog/tables.h"

namespace pelorin {

namespace names_internal {

// The caller's index, filter switch and bookmark are captured in the initializer list, before the
// body lifts the filter and the range.
KeepState::KeepState(Table& t)
    : mTable(t), mIndex(t.indexName()), mFiltered(t.filtered()), mMark(t.bookmark()) {
    mTable.disableControls();
    mTable.setFiltered(false);
    mTable.cancelRange();
}

// Pending changes are committed before the order changes back. An empty saved index keeps the
// present order, and a negative bookmark leaves the record where it is.
KeepState::~KeepState() {
    mTable.commitPending();
    mTable.cancelRange();
    if (!mIndex.isEmpty()) mTable.setIndex(mIndex);
    mTable.setFiltered(mFiltered);
    if (mMark >= 0) mTable.gotoBookmark(mMark);
    mTable.enableControls();
}

// Every section other than Persons gets the categories table.
NameTable nameTable(Catalog& c, Section s) {
    if (s == Section::Persons)
        return {c.persons, c.personTable(), c.personTable().fieldNo(u"Person"),
                c.personTable().fieldNo(u"PersonID"), kLinkPerson};
    return {c.categories, c.categoryTable(), c.categoryTable().fieldNo(u"Category"),
            c.categoryTable().fieldNo(u"CatID"), kLinkCategory};
}

// The table must be unfiltered and without range; its order becomes ByName.
std::vector<Table::Bookmark> namedBookmarks(Table& t, int fName, const QString& fullName, bool below) {
    std::vector<Table::Bookmark> marks;
    t.setIndex(u"ByName");
    // Equal low and high keys select only that exact name: "Trips" but not "Trips\Sea".
    t.setRange({Value(fullName)}, {Value(fullName)});
    for (t.first(); !t.eof(); t.next()) marks.push_back(t.bookmark());
    if (below) {
        // Every name that starts with name + "\" lies between that text and name + "]" (the
        // character after the backslash); only name + "]" itself lies there without the prefix.
        const QByteArray prefix = (fullName + QLatin1Char('\\')).toUtf8();
        t.setRange({Value(fullName + QLatin1Char('\\'))}, {Value(fullName + QLatin1Char(']'))});
        for (t.first(); !t.eof(); t.next())
            if (t.textField(fName).startsWith(prefix)) marks.push_back(t.bookmark());
    }
    t.cancelRange();
    return marks;
}

void writeTable(BoundTable& bt, QStringList* errors) {
    QString err;
    if (!bt.write(&err) && errors) *errors << err;
}

}  // namespace names_internal

using namespace names_internal;

// Length counts UTF-16 code units. A doubled, leading or trailing backslash gives an empty part,
// and "A \B" gives a part with a trailing blank; both fail.
bool validFullName(const QString& fullName) {
    if (fullName.isEmpty() || fullName.size() > kMaxFullName) return false;
    for (const QString& part : fullName.split(QLatin1Char('\\')))
        if (part.trimmed().isEmpty() || part.trimmed() != part) return false;
    return true;
}

std::optional<NamedId> ensureNamedRecord(Catalog& catalog, Section section, const QString& fullName) {
    if (!validFullName(fullName)) return std::nullopt;
    NameTable n = nameTable(catalog, section);
    NamedId out;
    {
        // The inner block ends the guard, committing the new record and restoring the table,
        // before writeTable runs.
        KeepState keep(n.t);
        const std::vector<Table::Bookmark> found = namedBookmarks(n.t, n.fName, fullName, false);
        if (!found.empty()) {
            n.t.gotoBookmark(found.front());
            out.id = static_cast<int32_t>(n.t.intField(n.fId));
            return out;
        }
        catalog.seedRandom();
        out.id = section == Section::Persons ? drawPersonId(catalog) : drawCategoryId(catalog);
        if (out.id < 0) return std::nullopt;  // every ID in use
        n.t.append();
        n.t.setField(n.fName, fullName);
        n.t.setField(n.fId, out.id);
        n.t.post();
        out.created = true;
    }
    // A failed write still returns the new ID, with its message in errors.
    writeTable(n.bound, &out.errors);
    return out;
}

std::optional<int32_t> findNamedRecord(Catalog& catalog, Section section, const QString& fullName) {
    NameTable n = nameTable(catalog, section);
    KeepState keep(n.t);
    const std::vector<Table::Bookmark> found = namedBookmarks(n.t, n.fName, fullName, false);
    if (found.empty() || !n.t.gotoBookmark(found.front())) return std::nullopt;
    return static_cast<int32_t>(n.t.intField(n.fId));
}

// The ByType keys start with Type and Source, so this two-value range counts the picture's links
// of that type whatever their Dest.
int countLinks(Catalog& catalog, int type, int32_t fileId) {
    Table& links = catalog.linkTable();
    KeepState keep(links);
    links.setIndex(u"ByType");
    links.setRange({Value(type), Value(fileId)}, {Value(type), Value(fileId)});
    return links.recordCount();
}

bool recountPicture(Catalog& catalog, int32_t fileId, LinkedPicture* counts) {
    Table& pics = catalog.pictureTable();
    KeepState keep(pics);
    pics.setIndex(u"ByID");
    if (!pics.findKey({Value(fileId)})) return false;
    const int cats = countLinks(catalog, kLinkCategory, fileId);
    const int persons = countLinks(catalog, kLinkPerson, fileId);
    static const int fCat = pics.fieldNo(u"CatNum"), fPers = pics.fieldNo(u"PersNum");
    // Null counters count as out of step. The record is edited only when a value differs, so an
    // unchanged picture is not posted.
    if (pics.isNull(fCat) || pics.intField(fCat) != cats || pics.isNull(fPers) ||
        pics.intField(fPers) != persons) {
        pics.edit();
        pics.setField(fCat, cats);
        pics.setField(fPers, persons);
        pics.post();
    }
    if (counts) *counts = {fileId, cats, persons};
    return true;
}

bool addLinks(Catalog& catalog, int type, int32_t dest, const std::vector<int32_t>& fileIds,
              const std::function<void(const LinkedPicture&)>& linked) {
    if (type != kLinkCategory && type != kLinkPerson) return false;
    KeepState keepCats(catalog.categoryTable()), keepPersons(catalog.personTable());
    KeepState keepLinks(catalog.linkTable()), keepPics(catalog.pictureTable());
    Table& pics = catalog.pictureTable();
    Table& links = catalog.linkTable();
    pics.setIndex(u"ByID");
    links.setIndex(u"ByType");
    const int fDate = pics.fieldNo(u"DateTime");
    for (int32_t id : fileIds) {
        if (!pics.findKey({Value(id)})) continue;
        // The full Type, Source, Dest key blocks a second identical link, so an ID that is listed
        // twice or already linked is only recounted and reported again.
        if (!links.containsKey(u"ByType", {Value(type), Value(id), Value(dest)})) {
            const Value sort = pics.field(fDate);
            links.append();
            links.setField(u"Type", type);
            links.setField(u"Source", id);
            links.setField(u"Dest", dest);
            links.setField(u"Sort", sort);
            links.post();
        }
        LinkedPicture counts;
        recountPicture(catalog, id, &counts);
        if (linked) linked(counts);
    }
    return true;
}

}  // namespace pelorin
