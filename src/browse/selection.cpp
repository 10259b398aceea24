#include "browse/selection.h"

#include <algorithm>

#include "catalog/engine/tablestate.h"
#include "catalog/sections/sectiontree.h"
#include "catalog/tables.h"

namespace pelorin {

namespace {

// The pictures table's ordering for range selections and their pages: the Location section
// pages in path order, every other section (and the Categories and Persons roots) by date.
QString rangeIndexName(Section s) {
    return s == Section::Location ? QStringLiteral("ByPath") : QStringLiteral("ByDate");
}

// The IDs of the names equal to `name` and, when nested, of those below it ("name\..."), in
// name order. Two index ranges on ByName instead of a filter: no name is ever parsed as part
// of an expression, and only the matching records are visited.
std::vector<int32_t> matchingNameIds(Table& names, QStringView nameField, QStringView idField,
                                     const QString& name, bool nested) {
    std::vector<int32_t> ids;
    // The names' filter stays off: a link selection turns it off.
    const TableStateGuard keep(names, TableStateGuard::Order | TableStateGuard::Position);
    names.setFiltered(false);
    names.setIndex(u"ByName");
    const int idNo = names.fieldNo(idField);
    const int nameNo = names.fieldNo(nameField);

    names.setRange({Value(name)}, {Value(name)});
    for (names.first(); !names.eof(); names.next()) ids.push_back(static_cast<int32_t>(names.intField(idNo)));

    if (nested) {
        // Every name that starts with name + "\" lies between that text and name + "]" (the
        // character after the backslash); only name + "]" itself lies there without the prefix.
        const QString prefix = name + QLatin1Char('\\');
        const QByteArray prefixBytes = prefix.toUtf8();
        names.setRange({Value(prefix)}, {Value(name + QLatin1Char(']'))});
        for (names.first(); !names.eof(); names.next())
            if (names.textField(nameNo).startsWith(prefixBytes))
                ids.push_back(static_cast<int32_t>(names.intField(idNo)));
    }
    return ids;
}

}  // namespace

QString ViewFilters::text() const {
    QStringList parts;
    if (privateFilter) parts << QStringLiteral("(NOT Private)");
    if (rate >= 1) parts << QStringLiteral("(Rate>=%1)").arg(std::min(rate, 5));
    return parts.join(QLatin1String(" AND "));
}

RecordSelection::RecordSelection(Catalog& catalog) : mCatalog(catalog) {}

void RecordSelection::setViewFilters(const ViewFilters& filters) {
    mFilters = filters;
    mFilters.rate = std::clamp(mFilters.rate, 0, 5);
    Table& pics = mCatalog.pictureTable();
    const QString text = mFilters.text();
    if (text.isEmpty()) {
        // Off: no filter text and no filtered view stays behind.
        pics.setFiltered(false);
        pics.setFilter(QString());
    } else {
        pics.setFilter(text);
        pics.setFiltered(true);
    }
}

void RecordSelection::setPicIndex(const QString& indexName) {
    Table& pics = mCatalog.pictureTable();
    // The named index orders by the same fields as its field list and also keeps its grouping
    // levels and descending option, so it is used whether a view filter is on or not.
    if (!indexName.isEmpty() && !pics.indexFields(indexName).isEmpty()) {
        pics.setIndex(indexName);
        return;
    }
    if (pics.filtered()) pics.setIndexFields({});
}

void RecordSelection::clear() {
    mKind = Kind::None;
    mCount = 0;
    mKeys.clear();
    mLinksFilter.clear();
    mLinkType = 0;
    mLinkDests.clear();
    mIds.clear();
}

int RecordSelection::selectRoot(Section section) {
    clear();
    mKind = Kind::Range;
    mSection = section;
    Table& pics = mCatalog.pictureTable();
    {
        ControlsOff quiet(pics);
        pics.cancelRange();
        for (Table* t : {&mCatalog.categoryTable(), &mCatalog.personTable(), &mCatalog.linkTable()}) {
            ControlsOff q(*t);
            t->setFiltered(false);
            t->cancelRange();
        }
        mCount = pics.recordCount();
    }
    return mCount;
}

void RecordSelection::applyRange() {
    Table& pics = mCatalog.pictureTable();
    setPicIndex(rangeIndexName(mSection));
    if (mKeys.isEmpty()) {
        pics.cancelRange();
        return;
    }
    std::vector<Value> key;
    key.reserve(static_cast<size_t>(mKeys.size()));
    for (const QString& k : mKeys) key.emplace_back(k);
    pics.setRange(key, key);
}

int RecordSelection::selectRange(Section section, const QStringList& keys) {
    clear();
    mKind = Kind::Range;
    mSection = section;
    Table& pics = mCatalog.pictureTable();
    const qsizetype fields = pics.indexFields(rangeIndexName(section)).size();
    mKeys = keys.mid(0, std::min<qsizetype>(fields, kMaxRangeKeys));
    ControlsOff quiet(pics);
    applyRange();
    mCount = pics.recordCount();
    return mCount;
}

bool RecordSelection::pictureVisible(int32_t fileId) {
    Table& pics = mCatalog.pictureTable();
    // Without a view filter every record is visible and the index answers without moving the
    // cursor; with one, the look-up runs over the filtered view.
    if (!pics.filtered()) return pics.containsKey(u"ByID", {Value(fileId)});
    return pics.findKey({Value(fileId)});
}

int RecordSelection::selectLinks(Section section, const QString& fullName, bool nested) {
    clear();
    mKind = Kind::Links;
    mSection = section;
    const bool persons = section == Section::Persons;
    Table& names = persons ? mCatalog.personTable() : mCatalog.categoryTable();
    Table& pics = mCatalog.pictureTable();

    const std::vector<int32_t> dests =
        persons ? matchingNameIds(names, u"Person", u"PersonID", fullName, nested)
                : matchingNameIds(names, u"Category", u"CatID", fullName, nested);
    QStringList terms;
    for (int32_t id : dests) terms << QStringLiteral("Dest=%1").arg(id);
    if (terms.isEmpty()) terms << QStringLiteral("Dest=0");
    mLinksFilter = QStringLiteral("Type=%1 AND (%2)")
                       .arg(persons ? kLinkPerson : kLinkCategory)
                       .arg(terms.join(QLatin1String(" OR ")));

    mLinkType = persons ? kLinkPerson : kLinkCategory;
    mLinkDests = dests.empty() ? std::vector<int32_t>{0} : dests;
    std::sort(mLinkDests.begin(), mLinkDests.end());

    ControlsOff quietPics(pics);
    const Table::Bookmark mark = pics.bookmark();
    setPicIndex(QStringLiteral("ByID"));
    pics.cancelRange();
    int32_t last = 0;
    if (pics.filtered()) {
        forEachLinkSource([&](int32_t source) {
            if (source != last && pictureVisible(source)) {
                mIds.push_back(source);
                last = source;
            }
        });
    } else {
        // Every record is visible: the sources are looked up all at once, in FileID order, which
        // for a large category reads the ID index once instead of searching it per link.
        std::vector<int32_t> sources;
        forEachLinkSource([&](int32_t source) { sources.push_back(source); });
        std::vector<int64_t> ids(sources.begin(), sources.end());
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        const std::vector<bool> present = pics.containsKeys(u"ByID", ids);
        for (const int32_t source : sources) {
            if (source == last) continue;
            if (present[static_cast<size_t>(std::lower_bound(ids.begin(), ids.end(), source) -
                                            ids.begin())]) {
                mIds.push_back(source);
                last = source;
            }
        }
    }
    if (mark >= 0) pics.gotoBookmark(mark);
    mCount = static_cast<int>(mIds.size());
    return mCount;
}

int RecordSelection::selectIds(std::vector<int32_t> ids) {
    clear();
    mKind = Kind::Search;
    mIds = std::move(ids);
    mCount = static_cast<int>(mIds.size());
    return mCount;
}

// The rows that the links filter text describes, tested against the sorted IDs: one lookup per
// row instead of an OR chain as long as the number of matching names.
template <typename Fn>
void RecordSelection::forEachLinkSource(Fn fn) {
    Table& links = mCatalog.linkTable();
    ControlsOff quiet(links);
    links.setIndex(u"BySort");
    links.cancelRange();
    links.setFiltered(false);
    const int typeNo = links.fieldNo(u"Type"), destNo = links.fieldNo(u"Dest"), sourceNo = links.fieldNo(u"Source");
    const RecordLayout& L = links.layout();
    // One read-only pass instead of a cursor walk: the links are a few per picture.
    links.forEachVisible([&](const uint8_t* rec) {
        if (L.isNull(rec, typeNo) || L.intAt(rec, typeNo) != mLinkType || L.isNull(rec, destNo)) return;
        if (std::binary_search(mLinkDests.begin(), mLinkDests.end(),
                               static_cast<int32_t>(L.intAt(rec, destNo))))
            fn(static_cast<int32_t>(L.intAt(rec, sourceNo)));
    });
}

void RecordSelection::leaveByIdWithoutRange() {
    Table& pics = mCatalog.pictureTable();
    setPicIndex(QStringLiteral("ByID"));
    pics.cancelRange();
}

std::vector<PageItem> RecordSelection::page(int p, int s) {
    std::vector<PageItem> items;
    if (s <= 0 || mKind == Kind::None) return items;
    const int64_t first = static_cast<int64_t>(std::max(p, 0)) * s;
    Table& pics = mCatalog.pictureTable();
    ControlsOff quiet(pics);
    if (mKind == Kind::Range) {
        applyRange();
        const int n = pics.recordCount();
        if (first < n) {
            const int idNo = pics.fieldNo(u"FileID");
            pics.setRecNo(static_cast<int>(first) + 1);
            for (int i = 0; i < s && !pics.eof(); ++i, pics.next())
                items.push_back({static_cast<int32_t>(pics.intField(idNo)), static_cast<int>(first) + i + 1});
        }
    } else {
        setPicIndex(QStringLiteral("ByID"));
        pics.cancelRange();
        for (size_t i = static_cast<size_t>(first); i < mIds.size() && static_cast<int>(items.size()) < s; ++i)
            if (pictureVisible(mIds[i])) items.push_back({mIds[i], static_cast<int>(i) + 1});
    }
    leaveByIdWithoutRange();
    return items;
}

int RecordSelection::visitPage(int p, int s, const std::function<void(const PageItem&)>& visit) {
    if (s <= 0 || mKind == Kind::None) return 0;
    const int64_t first = static_cast<int64_t>(std::max(p, 0)) * s;
    Table& pics = mCatalog.pictureTable();
    ControlsOff quiet(pics);
    int visited = 0;
    if (mKind == Kind::Range) {
        // In the range the place is known: no look-up per picture.
        applyRange();
        const int n = pics.recordCount();
        const int idNo = pics.fieldNo(u"FileID");
        for (int64_t i = first; i < n && visited < s; ++i) {
            pics.setRecNo(static_cast<int>(i) + 1);
            if (pics.eof()) break;
            visit({static_cast<int32_t>(pics.intField(idNo)), static_cast<int>(i) + 1});
            ++visited;
        }
    } else {
        setPicIndex(QStringLiteral("ByID"));
        pics.cancelRange();
        for (size_t i = static_cast<size_t>(first); i < mIds.size() && visited < s; ++i) {
            // Over the filtered view when a view filter is on: only visible pictures are found.
            if (!pics.findKey({Value(mIds[i])})) continue;
            visit({mIds[i], static_cast<int>(i) + 1});
            ++visited;
        }
    }
    leaveByIdWithoutRange();
    return visited;
}

QStringList RecordSelection::listAll() {
    QStringList out;
    Table& pics = mCatalog.pictureTable();
    ControlsOff quiet(pics);
    switch (mKind) {
        case Kind::None: break;
        case Kind::Range: {
            const Table::Bookmark mark = pics.bookmark();
            applyRange();
            const int idNo = pics.fieldNo(u"FileID");
            out.reserve(pics.recordCount());
            for (pics.first(); !pics.eof(); pics.next()) out << QString::number(pics.intField(idNo));
            leaveByIdWithoutRange();
            if (mark >= 0) pics.gotoBookmark(mark);
            return out;
        }
        case Kind::Links: {
            forEachLinkSource([&](int32_t source) {
                if (source != 0) out << QString::number(source);
            });
            break;
        }
        case Kind::Search:
            out.reserve(static_cast<qsizetype>(mIds.size()));
            for (int32_t id : mIds) out << QString::number(id);
            break;
    }
    leaveByIdWithoutRange();
    return out;
}

int selectTreeNode(RecordSelection& selection, Section section, const TreeNode& node, bool nested) {
    if (!node.parent()) return selection.selectRoot(section);
    if (section == Section::Categories || section == Section::Persons)
        return selection.selectLinks(section, node.data.key, nested);
    std::vector<std::pair<int, QString>> chain;
    for (const TreeNode* n = &node; n->parent(); n = n->parent()) chain.emplace_back(n->data.level, n->data.key);
    return selection.selectRange(section, rangeKeys(chain));
}

}  // namespace pelorin
