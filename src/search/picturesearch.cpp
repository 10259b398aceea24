#include "search/picturesearch.h"

#include <algorithm>
#include <unordered_set>

#include "catalog/engine/tablestate.h"
#include "catalog/tables.h"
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

// The pictures linked to any of the categories or persons: one pass over the links table for both
// instead of a look-up per picture and ID.
std::unordered_set<int32_t> linkedPictures(Table& links, const std::vector<int32_t>& categories,
                                           const std::vector<int32_t>& persons) {
    std::unordered_set<int32_t> pictures;
    if (categories.empty() && persons.empty()) return pictures;
    const std::unordered_set<int32_t> cats(categories.begin(), categories.end()),
        people(persons.begin(), persons.end());
    const TableStateGuard keep(links);
    links.setFiltered(false);
    const int typeNo = links.fieldNo(u"Type"), sourceNo = links.fieldNo(u"Source"),
              destNo = links.fieldNo(u"Dest");
    for (links.first(); !links.eof(); links.next()) {
        // A null field reads 0: the null test is left for the rows that would count.
        const int64_t type = links.intField(typeNo);
        const std::unordered_set<int32_t>* wanted = type == kLinkCategory ? &cats
                                                    : type == kLinkPerson ? &people
                                                                          : nullptr;
        if (!wanted || wanted->empty() || !wanted->count(static_cast<int32_t>(links.intField(destNo))))
            continue;
        if (links.isNull(typeNo) || links.isNull(destNo)) continue;
        pictures.insert(static_cast<int32_t>(links.intField(sourceNo)));
    }
    return pictures;
}

// The day keys (year * 10000 + month * 100 + day) whose event name matches the words.
std::unordered_set<int64_t> matchingDays(Table& days, const WordList& words) {
    std::unordered_set<int64_t> keys;
    const TableStateGuard keep(days);
    days.setFiltered(false);
    const int nameNo = days.fieldNo(u"Datename"), keyNo = days.fieldNo(u"CatID");
    for (days.first(); !days.eof(); days.next())
        if (!days.isNull(keyNo) && words.matchesUtf8(days.textField(nameNo)))
            keys.insert(days.intField(keyNo));
    return keys;
}

// Whether the picture's links to the chosen IDs satisfy the condition: one key look-up on the links'
// ByType index per ID, the picture's whole cost in the pass.
bool chosenHolds(Table& links, int type, const SearchQuery::Chosen& chosen, const std::vector<int32_t>& ids,
                 int32_t fileId) {
    if (!chosen.on) return true;
    const bool all = chosen.logic == SearchQuery::Logic::And;
    for (int32_t id : ids)
        if (links.containsKey(u"ByType", {Value(type), Value(fileId), Value(id)}) != all) return !all;
    return all;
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

    const SearchQuery::Fields& in = query.fields;
    std::unordered_set<int32_t> linked;
    std::unordered_set<int64_t> eventDays;
    std::vector<int32_t> personIds, catIds;
    if (simple) {
        if (words->isEmpty()) return out;  // no words: nothing matches
        linked = linkedPictures(
            mCatalog.linkTable(),
            in.categories ? matchingNames(mCatalog.categoryTable(), u"Category", u"CatID", *words)
                          : std::vector<int32_t>(),
            in.persons ? matchingNames(mCatalog.personTable(), u"Person", u"PersonID", *words)
                       : std::vector<int32_t>());
        if (in.dayEvents) eventDays = matchingDays(mCatalog.dayEventTable(), *words);
    } else {
        if (query.persons.on)
            personIds = existingIds(mCatalog.personTable(), query.persons.ids, out.missingPersons);
        if (query.categories.on)
            catIds = existingIds(mCatalog.categoryTable(), query.categories.ids, out.missingCategories);
    }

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
    const int idNo = pics.fieldNo(u"FileID"), subjectNo = pics.fieldNo(u"Subject"),
              commentNo = pics.fieldNo(u"Comment"), pathNo = pics.fieldNo(u"Path"),
              nameNo = pics.fieldNo(u"FileName"), yearNo = pics.fieldNo(u"Year"),
              monthNo = pics.fieldNo(u"Month"), dayNo = pics.fieldNo(u"Day");
    QByteArray path;
    auto found = [&](int32_t id) {
        if (!simple)
            return chosenHolds(links, kLinkPerson, query.persons, personIds, id) &&
                   chosenHolds(links, kLinkCategory, query.categories, catIds, id);
        if (in.subjects && words->matchesUtf8(pics.textField(subjectNo))) return true;
        if (in.comments && words->matchesUtf8(pics.textField(commentNo))) return true;
        if (in.path) {
            path.clear();
            path.append(pics.textField(pathNo)).append('\\').append(pics.textField(nameNo));
            if (words->matchesUtf8(path)) return true;
        }
        if (!linked.empty() && linked.count(id)) return true;
        if (!eventDays.empty()) {
            const int64_t day =
                pics.intField(yearNo) * 10000 + pics.intField(monthNo) * 100 + pics.intField(dayNo);
            if (eventDays.count(day)) return true;
        }
        return false;
    };
    int done = 0;
    for (pics.first(); !pics.eof(); pics.next()) {
        const auto id = static_cast<int32_t>(pics.intField(idNo));
        if (found(id)) out.found.push_back(id);
        if (mProgress && ++done % mEvery == 0) mProgress(done, total, static_cast<int>(out.found.size()));
    }
    if (mProgress) mProgress(total, total, static_cast<int>(out.found.size()));
    return out;
}

}  // namespace pelorin
