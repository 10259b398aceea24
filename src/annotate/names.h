#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "catalog/namedlinks.h"
#include "catalog/sections/sectionnode.h"
#include "catalog/sections/sectiontree.h"

namespace pelorin {

class Catalog;

// Editing the section trees' data: categories and persons (new, rename, move, delete), volume
// names, day events, deleting pictures, and the links between pictures and categories or
// persons with the counters CatNum and PersNum. These work on the tables only; the caller keeps
// its tree in step with what they return. Every operation that changes a table writes the
// changed tables before it returns, so a crash right after loses nothing. UI thread only.
// Looking up and making records by full name, and linking without writing, are in
// catalog/namedlinks.h, which the import shares.

// What a completed operation reports: whether it did anything, and the table files that could
// not be written (the change is then only in memory until the next save).
struct NamesResult {
    bool done = false;
    QStringList errors;
};

// The first of `wanted` (trimmed), "wanted 2", "wanted 3", ... that no sibling text equals
// exactly (case included).
QString uniqueChildName(const QStringList& siblingTexts, const QString& wanted);

// Whether `typed` may become the text of a category or person node whose siblings (the node's
// own text included) are `siblingTexts`: not blank, no "\" (which would nest the name silently),
// no surrounding blanks, and taken by no sibling (its own unchanged text included).
bool acceptNodeText(const QStringList& siblingTexts, const QString& typed);

// The full name of a child node: the text alone below the root (empty parent), else
// parent + "\" + text.
QString childFullName(const QString& parentFullName, const QString& text);

// ---- Categories and persons (Section::Categories or Section::Persons)

struct NewNamedNode {
    QString text;           // "New category", "New category 2", ...
    TSectionNodeData data;  // level 1, key = full name, split, the new ID; single person for persons
    QStringList errors;
};
// "New node": appends a category or person record named under the parent (empty for the root)
// with a text unique among `siblingTexts` and a new ID that no record carries. Nothing when
// the full name would be too long or every ID is in use.
std::optional<NewNamedNode> addNamedNode(Catalog& catalog, Section section, const QString& parentFullName,
                                         const QStringList& siblingTexts);

// Renames `oldFullName` and every name below it ("old\...") to `newFullName` + the rest, and
// writes the table. Refused (done false) when a name would grow past kMaxFullName, when the new
// name or a name below it is already taken, or when the new name lies below the old one.
NamesResult renameNamed(Catalog& catalog, Section section, const QString& oldFullName, const QString& newFullName);

// Deletes the records named `fullName` or below it, their links of the section's type, and
// recounts the counters of every picture that lost a link; writes all tables and drops the
// Location and Date tree caches.
NamesResult deleteNamedNode(Catalog& catalog, Section section, const QString& fullName, const QString& albumFolder);

// ---- Volumes and day events

enum class VolumeRename { Renamed, NoRecord, Refused };
// Sets VolumeName of the drive with this serial to `typed` (cut to the field's width, which
// `stored` receives) and writes the drives table. Refused for a blank text.
VolumeRename renameVolume(Catalog& catalog, const QString& serial, const QString& typed, QString* stored,
                          QStringList* errors = nullptr);

// The event name in the text typed over a day node with key `dayKey`: the text after the day
// number and one more character when the number occurs, else the whole text; trimmed, a leading
// "." removed, trimmed again.
QString dayEventName(const QString& dayKey, const QString& typed);
// Stores the day event typed over the day node of year, month and day (keys as in the Date
// tree), or deletes the day's record when the name is blank; writes the day-events table and
// returns the node's new text: day + ". " + name, or the bare day.
QString renameDayEvent(Catalog& catalog, const QString& yearKey, const QString& monthKey, const QString& dayKey,
                       const QString& typed, QStringList* errors = nullptr);

// ---- Deleting pictures

// The root of any section: empties the pictures and links tables (categories, persons and day
// events stay), writes them and drops the Location and Date caches.
NamesResult deleteAllPictures(Catalog& catalog, const QString& albumFolder);

// One node whose own selection is deleted: its path for the status bar and its range keys.
struct NodeRange {
    QString path;
    QStringList keys;
};
// The ranges a Location or Date node's deletion visits, from a built tree: for Location each
// sub-node depth first, then the node; for Date the node alone (its range covers all below).
std::vector<NodeRange> nodeDeletionRanges(const TreeNode& node, Section section);
// The node path of the deletion messages: the texts below the root down to the node, joined by "\".
QString nodePath(const TreeNode& node);

// Deletes the pictures of each range in turn (as the view filters show them) with every link
// whose Source is one of them, found through the links' BySource index. `progress` gets
// "Delete " + path + "..." and the records done out of the range's count, then empty text and
// bar. Writes all tables and drops the Location and Date caches. Returns the pictures deleted.
int deleteNodePictures(Catalog& catalog, Section section, const std::vector<NodeRange>& ranges,
                       const QString& albumFolder, const TreeProgress& progress = {},
                       QStringList* errors = nullptr);

// Deletes the pictures with these FileIDs (those found); their links stay, as everything that
// resolves links skips a missing picture. Writes the pictures table and drops the Location and
// Date caches. Returns the FileIDs deleted.
std::vector<int32_t> deletePictures(Catalog& catalog, const std::vector<int32_t>& fileIds,
                                    const QString& albumFolder, QStringList* errors = nullptr);

// ---- Links

// The link type of a section: 10 for Categories, 20 for Persons, 0 otherwise.
int linkTypeOf(Section section);

// addLinks, then the changed tables are written. `linked` is told each picture found, in order.
NamesResult linkPictures(Catalog& catalog, int type, int32_t dest, const std::vector<int32_t>& fileIds,
                         const std::function<void(const LinkedPicture&)>& linked = {});
// Deletes the links (type, FileID, dest) of these pictures and recounts them; writes the tables.
NamesResult unlinkPictures(Catalog& catalog, int type, int32_t dest, const std::vector<int32_t>& fileIds);

}  // namespace pelorin
