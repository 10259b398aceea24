/*
 * Applies the Set category / Set person choices to a list of pictures. resolveChecked first turns
 * the checked entries into sorted, distinct record IDs, making records only in the two set modes.
 * applySetLinks then goes through each picture's links of the section's type, using a ByType range
 * from (type, FileID) to (type, FileID). It removes the links the mode drops, appends the checked
 * ones that are missing and recounts the picture. The changed tables are written once, after the
 * KeepState guards have gone out of scope.
 */
#include "annotate/setlinks.h"

#include <algorithm>
#include <unordered_set>

#include "catalog/namedlinks_p.h"
#include "catalog/tables.h"

namespace pelorin {

using names_internal::KeepState;
using names_internal::nameTable;
using names_internal::NameTable;

QString typedFullName(const QString& typed) {
    QStringList parts;
    for (const QString& part : typed.split(QLatin1Char('\\'))) {
        const QString p = part.trimmed();
        if (!p.isEmpty()) parts << p;
    }
    return parts.join(QLatin1Char('\\'));
}

// Example: "A\B\C" finds "\" at 1 and then at 3, giving "A" and "A\B", and stops when indexOf
// returns -1. A name that starts with "\" gives nothing, since the loop needs at > 0.
QStringList ancestorNames(const QString& fullName) {
    QStringList out;
    for (qsizetype at = fullName.indexOf(QLatin1Char('\\')); at > 0;
         at = fullName.indexOf(QLatin1Char('\\'), at + 1))
        out << fullName.left(at);
    return out;
}

std::vector<int32_t> linkedDests(Catalog& catalog, int type, int32_t fileId) {
    Table& links = catalog.linkTable();
    KeepState keep(links);
    links.setIndex(u"ByType");
    // The same key at both ends limits the walk to this picture's links of this type.
    links.setRange({Value(type), Value(fileId)}, {Value(type), Value(fileId)});
    const int fDest = links.fieldNo(u"Dest");
    std::vector<int32_t> out;
    for (links.first(); !links.eof(); links.next())
        out.push_back(static_cast<int32_t>(links.intField(fDest)));
    links.cancelRange();
    // Sorted here so the caller gets ascending Dest IDs, whatever order the range visits them in.
    std::sort(out.begin(), out.end());
    return out;
}

namespace {

// The IDs the checked entries stand for now, made or found; vanished and refused ones noted.
std::vector<int32_t> resolveChecked(Catalog& catalog, Section section, SetMode mode,
                                    const std::vector<CheckedEntry>& checked, SetLinksResult& r) {
    NameTable n = nameTable(catalog, section);
    std::vector<int32_t> ids;
    for (const CheckedEntry& e : checked) {
        // An entry with an ID was read from an existing record, so it is checked rather than made.
        if (e.id >= 0) {
            // A record deleted while the window was open: linking to its ID would leave a link
            // that no tree shows and that only the counters would tell of.
            if (n.t.containsKey(u"ByID", {Value(e.id)}))
                ids.push_back(e.id);
            else
                r.vanished << e.fullName;
            continue;
        }
        if (!validFullName(e.fullName)) {
            r.refused << e.fullName;
            continue;
        }
        if (mode == SetMode::ClearOnly) {
            // Nothing links to a name without a record; making one only to clear it is noise.
            if (const std::optional<int32_t> id = findNamedRecord(catalog, section, e.fullName))
                ids.push_back(*id);
            continue;
        }
        const std::optional<NamedId> made = ensureNamedRecord(catalog, section, e.fullName);
        if (!made) {
            r.refused << e.fullName;
            continue;
        }
        ids.push_back(made->id);
        if (made->created) r.created << e.fullName;
        r.errors << made->errors;
    }
    // Duplicates go, so a name checked twice, or made and also listed, adds only one link per
    // picture.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

}  // namespace

SetLinksResult applySetLinks(Catalog& catalog, Section section, SetMode mode,
                             const std::vector<CheckedEntry>& checked, const std::vector<int32_t>& fileIds) {
    SetLinksResult r;
    const int type = linkTypeOf(section);
    // Any section other than Categories or Persons returns an empty result and writes nothing.
    if (type == 0) return r;
    const std::vector<int32_t> ids = resolveChecked(catalog, section, mode, checked, r);
    const std::unordered_set<int32_t> checkedIds(ids.begin(), ids.end());
    {
        KeepState keepLinks(catalog.linkTable()), keepPics(catalog.pictureTable());
        Table& pics = catalog.pictureTable();
        Table& links = catalog.linkTable();
        pics.setIndex(u"ByID");
        const int fDate = pics.fieldNo(u"DateTime");
        const int fDest = links.fieldNo(u"Dest");
        std::unordered_set<int32_t> seen;
        for (int32_t fileId : fileIds) {
            // Repeated FileIDs and pictures not found are skipped, and do not appear in
            // r.pictures.
            if (!seen.insert(fileId).second || !pics.findKey({Value(fileId)})) continue;
            // The picture's DateTime becomes the Sort field of every link appended for it.
            const Value sort = pics.field(fDate);
            links.setIndex(u"ByType");
            links.setRange({Value(type), Value(fileId)}, {Value(type), Value(fileId)});
            // Bookmarks are gathered, then removed after cancelRange, so the range walk never
            // deletes under its own cursor.
            std::vector<Table::Bookmark> gone;
            std::unordered_set<int32_t> present;
            for (links.first(); !links.eof(); links.next()) {
                const auto dest = static_cast<int32_t>(links.intField(fDest));
                const bool isChecked = checkedIds.count(dest) > 0;
                // Example with checked {5} and existing links 5 and 7: SetAndClear drops 7,
                // SetOnly keeps both, ClearOnly drops 5.
                if ((mode == SetMode::SetAndClear && !isChecked) || (mode == SetMode::ClearOnly && isChecked))
                    gone.push_back(links.bookmark());
                else
                    present.insert(dest);
            }
            links.cancelRange();
            links.removeBookmarks(gone);
            if (mode != SetMode::ClearOnly) {
                for (int32_t dest : ids) {
                    // present holds the kept Dests, so a link that already exists is not appended
                    // a second time.
                    if (present.count(dest)) continue;
                    links.append();
                    links.setField(u"Type", type);
                    links.setField(u"Source", fileId);
                    links.setField(u"Dest", dest);
                    links.setField(u"Sort", sort);
                    links.post();
                }
            }
            LinkedPicture counts;
            recountPicture(catalog, fileId, &counts);
            r.pictures.push_back(counts);
            // The index is set again so the next findKey looks up by FileID, whatever the recount
            // left behind.
            pics.setIndex(u"ByID");
        }
    }
    // Written after the guarded block, so the tables are saved once for all the pictures.
    r.errors << catalog.writeChanged();
    return r;
}

}  // namespace pelorin
