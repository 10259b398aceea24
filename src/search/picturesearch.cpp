#include "search/picturesearch.h"

#include <algorithm>
#include <optional>

#include "catalog/engine/tablestate.h"
#include "catalog/tables.h"
#include "search/idset.h"
#include "search/wordpattern.h"

namespace pelorin {

namespace {

// The IDs of the names (categories or persons) that match the words, in table order.
std::vector<int32_t> matchingNames(Table& names, QStringView nameField, QStringView idField,
                                   const WordList& words) {
    std::vector<int32_t> ids;
    const TableStateGuard keep(names);
    names.setFiltered(false);
    const int nameNo = names.fieldNo(nameField), idNo = names.fieldNo(idField);
    for (names.first(); !names.eof(); names.next())
        if (words.matchesUtf8(names.textField(nameNo)))
            ids.push_back(static_cast<int32_t>(names.intField(idNo)));
    return ids;
}

// The chosen IDs that still name a record, without repeats; the others go to `missing`.
std::vector<int32_t> existingIds(Table& names, const std::vector<int32_t>& chosen,
                                 std::vector<int32_t>& missing) {
    std::vector<int32_t> ids;
    for (int32_t id : chosen) {
        if (std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
        if (names.containsKey(u"ByID", {Value(id)}))
            ids.push_back(id);
        else
            missing.push_back(id);
    }
    return ids;
}

// The pictures linked to any of these categories or persons, from the links' ByDest index: a look-up
// per ID instead of a pass over every link.
void addLinked(Table& links, int type, const std::vector<int32_t>& ids, IdSet& pictures) {
    const int sourceNo = links.fieldNo(u"Source");
    const RecordLayout& layout = links.layout();
    for (int32_t id : ids)
        links.forEachWithKey(u"ByDest", {Value(type), Value(id)}, [&](const uint8_t* rec) {
            if (!layout.isNull(rec, sourceNo))
                pictures.insert(static_cast<int32_t>(layout.intAt(rec, sourceNo)));
        });
}

// The day keys (year * 10000 + month * 100 + day) whose event name matches the words.
IdSet matchingDays(Table& days, const WordList& words) {
    IdSet keys;
    const TableStateGuard keep(days);
    days.setFiltered(false);
    const int nameNo = days.fieldNo(u"Datename"), keyNo = days.fieldNo(u"CatID");
    for (days.first(); !days.eof(); days.next())
        if (!days.isNull(keyNo) && words.matchesUtf8(days.textField(nameNo)))
            keys.insert(static_cast<int32_t>(days.intField(keyNo)));
    return keys;
}

// The pictures whose links to the chosen IDs satisfy the condition; nullopt when it holds for every
// picture (off, or And over no IDs).
std::optional<IdSet> chosenPictures(Table& links, int type, const SearchQuery::Chosen& chosen,
                                    const std::vector<int32_t>& ids) {
    if (!chosen.on || (chosen.logic == SearchQuery::Logic::And && ids.empty())) return std::nullopt;
    IdSet pictures;
    if (chosen.logic == SearchQuery::Logic::Or) {
        addLinked(links, type, ids, pictures);
        return pictures;
    }
    addLinked(links, type, {ids.front()}, pictures);
    for (size_t i = 1; i < ids.size() && !pictures.empty(); ++i) {
        IdSet next, both;
        addLinked(links, type, {ids[i]}, next);
        next.forEach([&](int32_t id) {
            if (pictures.contains(id)) both.insert(id);
        });
        pictures = std::move(both);
    }
    return pictures;
}

}  // namespace

PictureSearch::PictureSearch(Catalog& catalog, CaseFold fold) : mCatalog(catalog), mFold(fold) {}

void PictureSearch::setProgress(Progress progress, int every) {
    mProgress = std::move(progress);
    mEvery = std::max(every, 1);
}

SearchOutcome PictureSearch::run(const SearchQuery& query) {
    SearchOutcome out;
    const bool simple = query.kind == SearchQuery::Kind::Simple;
    // The words first: a word that is no pattern ends the search before any table moves.
    std::optional<WordList> words =
        WordList::compile(simple ? query.words : QStringList(), mFold, &out.error);
    if (!words) return out;
    if (simple && words->isEmpty()) return out;  // no words: nothing matches

    Table& pics = mCatalog.pictureTable();
    Table& links = mCatalog.linkTable();
    const TableStateGuard keep(pics);
    pics.setIndex(u"ByDate");
    pics.cancelRange();
    if (query.dates) {
        const QDate from = query.dates->from, to = query.dates->to;
        if (!from.isValid() || !to.isValid() || from > to) return out;
        pics.setRange({Value(from.year()), Value(from.month()), Value(from.day())},
                      {Value(to.year()), Value(to.month()), Value(to.day())});
    }
    const int total = pics.recordCount();
    auto report = [&](int done) {
        if (mProgress) mProgress(done, total, static_cast<int>(out.found.size()));
    };

    if (!simple) {
        std::vector<int32_t> personIds, catIds;
        if (query.persons.on)
            personIds = existingIds(mCatalog.personTable(), query.persons.ids, out.missingPersons);
        if (query.categories.on)
            catIds = existingIds(mCatalog.categoryTable(), query.categories.ids, out.missingCategories);
        std::optional<IdSet> people = chosenPictures(links, kLinkPerson, query.persons, personIds);
        std::optional<IdSet> cats = chosenPictures(links, kLinkCategory, query.categories, catIds);
        if (people || cats) {
            // The linked pictures are few beside the pass: each is placed among the visible
            // pictures, and the places give the pass's order.
            std::vector<std::pair<int, int32_t>> placed;
            (people ? *people : *cats).forEach([&](int32_t id) {
                if (people && cats && !cats->contains(id)) return;
                const int pos = pics.visiblePos(pics.bookmarkOfKey(u"ByID", {Value(id)}));
                if (pos >= 0) placed.emplace_back(pos, id);
            });
            std::sort(placed.begin(), placed.end());
            for (const auto& [pos, id] : placed) out.found.push_back(id);
            report(total);
            return out;
        }
    }

    // The pass: every visible picture in the date order, its fields read in place.
    const SearchQuery::Fields& in = query.fields;
    IdSet linked, eventDays;
    if (simple) {
        if (in.categories)
            addLinked(links, kLinkCategory,
                      matchingNames(mCatalog.categoryTable(), u"Category", u"CatID", *words), linked);
        if (in.persons)
            addLinked(links, kLinkPerson,
                      matchingNames(mCatalog.personTable(), u"Person", u"PersonID", *words), linked);
        if (in.dayEvents) eventDays = matchingDays(mCatalog.dayEventTable(), *words);
    }
    const RecordLayout& row = pics.layout();
    const int idNo = pics.fieldNo(u"FileID"), subjectNo = pics.fieldNo(u"Subject"),
              commentNo = pics.fieldNo(u"Comment"), pathNo = pics.fieldNo(u"Path"),
              nameNo = pics.fieldNo(u"FileName"), yearNo = pics.fieldNo(u"Year"),
              monthNo = pics.fieldNo(u"Month"), dayNo = pics.fieldNo(u"Day");
    auto text = [&](const uint8_t* rec, int f) {
        return row.isNull(rec, f) ? QByteArrayView() : row.textAt(rec, f);
    };
    QByteArray path;
    auto found = [&](const uint8_t* rec, int32_t id) {
        if (!simple) return true;  // parameters with nothing chosen: the date range alone
        if (in.subjects && words->matchesUtf8(text(rec, subjectNo))) return true;
        if (in.comments && words->matchesUtf8(text(rec, commentNo))) return true;
        if (in.path) {
            path.clear();
            path.append(text(rec, pathNo)).append('\\').append(text(rec, nameNo));
            if (words->matchesUtf8(path)) return true;
        }
        if (linked.contains(id)) return true;
        if (!eventDays.empty()) {
            const int64_t day =
                row.intAt(rec, yearNo) * 10000 + row.intAt(rec, monthNo) * 100 + row.intAt(rec, dayNo);
            if (eventDays.contains(static_cast<int32_t>(day))) return true;
        }
        return false;
    };
    int done = 0;
    pics.forEachVisible([&](const uint8_t* rec) {
        const auto id = static_cast<int32_t>(row.intAt(rec, idNo));
        if (found(rec, id)) out.found.push_back(id);
        if (++done % mEvery == 0) report(done);
    });
    report(total);
    return out;
}

}  // namespace pelorin
