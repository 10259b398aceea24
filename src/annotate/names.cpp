/*
 * Edits the named tree sections (categories and persons), volume names, day events and the set of
 * pictures, each followed by writing what it changed. Name records are found by full names whose
 * levels are joined by backslashes. Renames and deletions gather bookmarks first and change
 * records in a second pass. Most functions keep a table's state through KeepState or ControlsOff
 * while scanning it. Deletions that remove pictures or links also drop the picture tree caches.
 */
#include "annotate/names.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <unordered_set>

#include "catalog/namedlinks_p.h"
#include "catalog/tables.h"

namespace pelorin {

using namespace names_internal;

// Trims the wanted text, then appends " 2", " 3" and so on until no sibling matches exactly and
// case-sensitively. Example: siblings "Anna" and "Anna 2" with wanted " Anna" give "Anna 3".
QString uniqueChildName(const QStringList& siblingTexts, const QString& wanted) {
    const QString base = wanted.trimmed();
    QString candidate = base;
    for (int n = 2; siblingTexts.contains(candidate, Qt::CaseSensitive); ++n)
        candidate = base + QLatin1Char(' ') + QString::number(n);
    return candidate;
}

bool acceptNodeText(const QStringList& siblingTexts, const QString& typed) {
    // A text is accepted only if it is not blank, holds no backslash (the level separator), has no
    // leading or trailing blanks and matches no sibling. Only then does the trimmed unique name
    // equal it.
    if (typed.trimmed().isEmpty() || typed.contains(QLatin1Char('\\'))) return false;
    return uniqueChildName(siblingTexts, typed) == typed;
}

QString childFullName(const QString& parentFullName, const QString& text) {
    // A top-level node has an empty parent name, so it gets no leading backslash.
    return parentFullName.isEmpty() ? text : parentFullName + QLatin1Char('\\') + text;
}

std::optional<NewNamedNode> addNamedNode(Catalog& catalog, Section section, const QString& parentFullName,
                                         const QStringList& siblingTexts) {
    const bool persons = section == Section::Persons;
    NewNamedNode node;
    node.text = uniqueChildName(siblingTexts, persons ? QStringLiteral("New person") : QStringLiteral("New category"));
    const QString full = childFullName(parentFullName, node.text);
    // The length is checked before any ID is drawn or any record written, so a too-deep parent
    // adds nothing.
    if (full.size() > kMaxFullName) return std::nullopt;
    NameTable n = nameTable(catalog, section);
    catalog.seedRandom();
    const int32_t id = persons ? drawPersonId(catalog) : drawCategoryId(catalog);
    if (id < 0) return std::nullopt;  // every ID in use
    {
        // The new record is posted inside the KeepState scope, so the name table's position and
        // order are restored before the table is written.
        KeepState keep(n.t);
        n.t.append();
        n.t.setField(n.fName, full);
        n.t.setField(n.fId, id);
        n.t.post();
    }
    // Write errors go into node.errors, and the node is still returned when writing failed.
    writeTable(n.bound, &node.errors);
    node.data.level = 1;
    node.data.key = full;
    node.data.split = true;
    node.data.singlePerson = persons;
    node.data.id = id;
    node.data.image = persons ? treeimage::SinglePerson : treeimage::BookClosed;
    node.data.selectedImage = persons ? treeimage::SinglePerson : treeimage::BookOpen;
    return node;
}

NamesResult renameNamed(Catalog& catalog, Section section, const QString& oldFullName, const QString& newFullName) {
    NamesResult r;
    // Refused with done false: an empty name, a name too long, no change, or a move below itself,
    // such as A renamed to A\B.
    if (oldFullName.isEmpty() || newFullName.isEmpty() || newFullName.size() > kMaxFullName ||
        newFullName == oldFullName || newFullName.startsWith(oldFullName + QLatin1Char('\\')))
        return r;
    NameTable n = nameTable(catalog, section);
    {
        KeepState keep(n.t);
        // Names already below the new one would merge with the renamed ones.
        if (!namedBookmarks(n.t, n.fName, newFullName, true).empty()) return r;
        const std::vector<Table::Bookmark> marks = namedBookmarks(n.t, n.fName, oldFullName, true);
        std::vector<QString> renamed;
        renamed.reserve(marks.size());
        for (Table::Bookmark m : marks) {
            n.t.gotoBookmark(m);
            const QString name = QString::fromUtf8(n.t.textField(n.fName));
            // Each found name keeps everything after the old prefix. Example: renaming A\B turns
            // A\B\C into X\C when the new name is X.
            renamed.push_back(newFullName + name.mid(oldFullName.size()));
            if (renamed.back().size() > kMaxFullName) return r;  // would be cut and so lose its place
        }
        // All new names were computed and length-checked before this loop, so a refusal leaves the
        // table untouched.
        for (size_t i = 0; i < marks.size(); ++i) {
            n.t.gotoBookmark(marks[i]);
            n.t.edit();
            n.t.setField(n.fName, renamed[i]);
            n.t.post();
        }
        r.done = true;
        // With no records, done is true but no table is written.
        if (marks.empty()) return r;  // an entry without records: the tree alone changes
    }
    writeTable(n.bound, &r.errors);
    return r;
}

NamesResult deleteNamedNode(Catalog& catalog, Section section, const QString& fullName, const QString& albumFolder) {
    NamesResult r;
    NameTable n = nameTable(catalog, section);
    std::unordered_set<int32_t> ids;
    std::vector<int32_t> sources;
    {
        KeepState keepNames(n.t);
        // The node's name records are removed first, and their IDs are kept to find the links that
        // pointed at them.
        const std::vector<Table::Bookmark> marks = namedBookmarks(n.t, n.fName, fullName, true);
        for (Table::Bookmark m : marks) {
            n.t.gotoBookmark(m);
            ids.insert(static_cast<int32_t>(n.t.intField(n.fId)));
        }
        n.t.removeBookmarks(marks);
    }
    if (!ids.empty()) {
        Table& links = catalog.linkTable();
        KeepState keepLinks(links);
        const int fType = links.fieldNo(u"Type"), fSource = links.fieldNo(u"Source"), fDest = links.fieldNo(u"Dest");
        std::vector<Table::Bookmark> gone;
        // Links are matched on this section's Type and on Dest. Bookmarks are gathered and removed
        // after the loop, so the scan is not disturbed.
        for (links.first(); !links.eof(); links.next()) {
            if (links.intField(fType) != n.type || !ids.count(static_cast<int32_t>(links.intField(fDest)))) continue;
            gone.push_back(links.bookmark());
            sources.push_back(static_cast<int32_t>(links.intField(fSource)));
        }
        links.removeBookmarks(gone);
    }
    // Every picture that lost a link, whether or not the node's selection showed it.
    std::sort(sources.begin(), sources.end());
    // Duplicates are dropped, so a picture linked more than once is recounted once.
    sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
    for (int32_t s : sources) recountPicture(catalog, s);
    r.done = true;
    // done is true even when saving reports errors, which are returned.
    r.errors = catalog.saveAll();
    dropPictureTreeCaches(albumFolder);
    return r;
}

VolumeRename renameVolume(Catalog& catalog, const QString& serial, const QString& typed, QString* stored,
                          QStringList* errors) {
    // A blank name is refused before the table is touched. A non-blank name is stored untrimmed.
    if (typed.trimmed().isEmpty()) return VolumeRename::Refused;
    Table& drives = catalog.driveTable();
    {
        KeepState keep(drives);
        drives.setIndex(u"BySerial");
        if (!drives.findKey({Value(serial)})) return VolumeRename::NoRecord;
        drives.edit();
        drives.setField(u"VolumeName", typed);
        drives.post();
        // The value is read back from the record after post, not copied from typed.
        if (stored) *stored = drives.field(u"VolumeName").toText();
    }
    writeTable(catalog.drives, errors);
    return VolumeRename::Renamed;
}

// Finds dayKey anywhere in typed, skips two characters from the match, trims, and drops one
// leading dot; any text before the match is lost. Example: dayKey "07" in "Trip 07. Party" gives
// "Party".
QString dayEventName(const QString& dayKey, const QString& typed) {
    const qsizetype p = dayKey.isEmpty() ? -1 : typed.indexOf(dayKey);
    QString e = (p >= 0 ? typed.mid(p + 2) : typed).trimmed();
    if (e.startsWith(QLatin1Char('.'))) e = e.mid(1).trimmed();
    return e;
}

QString renameDayEvent(Catalog& catalog, const QString& yearKey, const QString& monthKey, const QString& dayKey,
                       const QString& typed, QStringList* errors) {
    // The day event's ID packs the date: year 2004, month 12 and day 31 give 20041231. Non-numeric
    // keys count as 0.
    const int id = yearKey.toInt() * 10000 + monthKey.toInt() * 100 + dayKey.toInt();
    const QString name = dayEventName(dayKey, typed);
    Table& events = catalog.dayEventTable();
    QString text = dayKey;
    {
        KeepState keep(events);
        events.setIndex(u"ByID");
        // A name left after stripping updates the day's record or appends one. Otherwise every
        // record with this ID is removed, looping in case there are several.
        if (!name.isEmpty() && !typed.trimmed().isEmpty()) {
            if (events.findKey({Value(id)})) {
                events.edit();
            } else {
                events.append();
                events.setField(u"CatID", id);
            }
            events.setField(u"Datename", name);
            events.post();
            // The returned node text is the dayKey alone when the event was cleared, else "dayKey.
            // name" as stored.
            text = dayKey + QStringLiteral(". ") + events.field(u"Datename").toText();
        } else {
            while (events.findKey({Value(id)})) events.remove();
        }
    }
    writeTable(catalog.dayEvents, errors);
    return text;
}

NamesResult deleteAllPictures(Catalog& catalog, const QString& albumFolder) {
    NamesResult r;
    // Pictures and links are emptied together, so no link is left pointing at a removed picture.
    catalog.pictureTable().empty();
    catalog.linkTable().empty();
    r.done = true;
    r.errors = catalog.saveAll();
    dropPictureTreeCaches(albumFolder);
    return r;
}

QString nodePath(const TreeNode& node) {
    QStringList texts;
    // Joins the texts from the top level down to this node, leaving out the parentless root. The
    // root itself gives an empty path.
    for (const TreeNode* n = &node; n && n->parent(); n = n->parent()) texts.prepend(n->text);
    return texts.join(QLatin1Char('\\'));
}

namespace {
QStringList keysOf(const TreeNode& node) {
    std::vector<std::pair<int, QString>> chain;
    // Collects level and key of the node and each ancestor below the root, nearest first, and
    // passes them to rangeKeys.
    for (const TreeNode* n = &node; n && n->parent(); n = n->parent()) chain.emplace_back(n->data.level, n->data.key);
    return rangeKeys(chain);
}

void addDepthFirst(const TreeNode& node, std::vector<NodeRange>& out) {
    // Children come before the node itself, so nested locations are listed before their parent.
    for (const auto& child : node.children()) addDepthFirst(*child, out);
    out.push_back({nodePath(node), keysOf(node)});
}
}  // namespace

std::vector<NodeRange> nodeDeletionRanges(const TreeNode& node, Section section) {
    std::vector<NodeRange> out;
    // The root gives no ranges. Only Location lists every descendant separately; the other
    // sections give the node's own range alone.
    if (!node.parent()) return out;
    if (section == Section::Location)
        addDepthFirst(node, out);
    else
        out.push_back({nodePath(node), keysOf(node)});
    return out;
}

int deleteNodePictures(Catalog& catalog, Section section, const std::vector<NodeRange>& ranges,
                       const QString& albumFolder, const TreeProgress& progress, QStringList* errors) {
    Table& pics = catalog.pictureTable();
    Table& links = catalog.linkTable();
    std::vector<Table::Bookmark> picMarks;
    std::vector<int32_t> fileIds;
    {
        // This pass only gathers bookmarks and FileIDs. No picture is removed until the links of
        // every gathered picture are gone.
        ControlsOff quiet(pics);
        pics.cancelRange();
        pics.setIndex(section == Section::Date ? u"ByDate" : u"ByPath");
        const int fId = pics.fieldNo(u"FileID");
        for (const NodeRange& range : ranges) {
            if (range.keys.isEmpty()) continue;  // never the whole table through a node
            std::vector<Value> key;
            for (const QString& k : range.keys) key.emplace_back(k);
            pics.setRange(key, key);
            const int total = pics.recordCount();
            if (progress.status) progress.status(QStringLiteral("Delete ") + range.path + QStringLiteral("..."));
            if (progress.progress) progress.progress(total, 0);
            // Progress is reported about 256 times per range: 1000 records give step 3, and the
            // last record always reports. Because step is at least 1, small ranges never divide by
            // zero.
            const int step = std::max(1, total / 256);
            int done = 0;
            for (pics.first(); !pics.eof(); pics.next()) {
                picMarks.push_back(pics.bookmark());
                fileIds.push_back(static_cast<int32_t>(pics.intField(fId)));
                if (progress.progress && (++done % step == 0 || done == total)) progress.progress(total, done);
            }
        }
        pics.cancelRange();
    }
    // A picture found in more than one range, as with nested locations, is kept once.
    std::sort(fileIds.begin(), fileIds.end());
    fileIds.erase(std::unique(fileIds.begin(), fileIds.end()), fileIds.end());
    {
        KeepState keep(links);
        links.setIndex(u"BySource");
        const int fSource = links.fieldNo(u"Source");
        std::vector<Table::Bookmark> linkMarks;
        for (int32_t id : fileIds) {
            if (!links.findKey({Value(id)})) continue;
            // From the found link, the walk continues only while Source still equals this
            // picture's ID.
            for (; !links.eof() && links.intField(fSource) == id; links.next()) linkMarks.push_back(links.bookmark());
        }
        links.removeBookmarks(linkMarks);
    }
    int deleted = 0;
    {
        ControlsOff quiet(pics);
        // The returned count comes from removeBookmarks, not from the number of gathered
        // bookmarks.
        deleted = pics.removeBookmarks(picMarks);
    }
    if (progress.status) progress.status(QString());
    // Status and progress are cleared before the tables are saved.
    if (progress.progress) progress.progress(0, 0);
    const QStringList errs = catalog.saveAll();
    if (errors) *errors << errs;
    dropPictureTreeCaches(albumFolder);
    return deleted;
}

std::vector<int32_t> deletePictures(Catalog& catalog, const std::vector<int32_t>& fileIds,
                                    const QString& albumFolder, QStringList* errors) {
    Table& pics = catalog.pictureTable();
    std::vector<int32_t> deleted;
    {
        // Only pictures are removed here, not their links. IDs that are not found are skipped and
        // left out of the result, and if none is found nothing is written.
        KeepState keep(pics);
        pics.setIndex(u"ByID");
        std::vector<Table::Bookmark> marks;
        for (int32_t id : fileIds) {
            if (!pics.findKey({Value(id)})) continue;
            marks.push_back(pics.bookmark());
            deleted.push_back(id);
        }
        pics.removeBookmarks(marks);
    }
    if (deleted.empty()) return deleted;
    writeTable(catalog.pictures, errors);
    dropPictureTreeCaches(albumFolder);
    return deleted;
}

int linkTypeOf(Section section) {
    // Sections other than Categories and Persons give 0.
    return section == Section::Categories ? kLinkCategory : section == Section::Persons ? kLinkPerson : 0;
}

NamesResult linkPictures(Catalog& catalog, int type, int32_t dest, const std::vector<int32_t>& fileIds,
                         const std::function<void(const LinkedPicture&)>& linked) {
    NamesResult r;
    // The tables are written only when addLinks reports a change. linked is passed through to
    // addLinks.
    r.done = addLinks(catalog, type, dest, fileIds, linked);
    if (r.done) r.errors = catalog.writeChanged();
    return r;
}

NamesResult unlinkPictures(Catalog& catalog, int type, int32_t dest, const std::vector<int32_t>& fileIds) {
    NamesResult r;
    {
        KeepState keepLinks(catalog.linkTable());
        Table& links = catalog.linkTable();
        links.setIndex(u"ByType");
        std::vector<Table::Bookmark> gone;
        // Each FileID is looked up by the full ByType key (type, picture, dest), so at most one
        // link per ID is removed.
        for (int32_t id : fileIds)
            if (links.findKey({Value(type), Value(id), Value(dest)})) gone.push_back(links.bookmark());
        r.done = links.removeBookmarks(gone) > 0;
    }
    // Every given picture is recounted, found or not, and the changed tables are written even when
    // nothing was removed.
    for (int32_t id : fileIds) recountPicture(catalog, id);
    r.errors = catalog.writeChanged();
    return r;
}

}  // namespace pelorin
