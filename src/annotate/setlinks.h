#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "annotate/names.h"
#include "catalog/sections/sectionnode.h"

namespace pelorin {

class Catalog;

// The rule of the Set category / Set person window, shared with pelorin-cli setlinks: links the
// chosen pictures to the checked categories or persons, unlinks them from others, and makes
// records for checked names that have none yet. UI thread only.

// The "Set mode:" items, in their order.
enum class SetMode { SetAndClear, SetOnly, ClearOnly };

// A checked entry: its full name and the ID its record had when the entries were read, or -1
// for a name with no record (an intermediate level, or a name typed in).
struct CheckedEntry {
    QString fullName;
    int32_t id = -1;
};

struct SetLinksResult {
    std::vector<LinkedPicture> pictures;  // the pictures found, in order, with their new counters
    QStringList created;                  // the full names of the records made
    QStringList vanished;  // checked entries whose record was deleted since they were read: skipped
    QStringList refused;   // checked names that cannot be a full name (blank parts, too long)
    QStringList errors;    // table files that could not be written
};

// The full name of a path typed for "Add": each part trimmed, empty parts ("A\\B", a trailing
// "\") dropped. Empty when no part remains; the result may still be longer than kMaxFullName.
QString typedFullName(const QString& typed);

// The parent names of a full name, outermost first: "A\B\C" gives "A", "A\B".
QStringList ancestorNames(const QString& fullName);

// The Dest IDs of the picture's links of `type` (10 or 20), ascending.
std::vector<int32_t> linkedDests(Catalog& catalog, int type, int32_t fileId);

// Applies the checked entries to the pictures (those without a record are skipped), for the
// link type of `section` (Categories or Persons):
// - SetAndClear: each picture ends with links to exactly the checked entries;
// - SetOnly: links to the checked entries are added, the other links stay;
// - ClearOnly: links to the checked entries are removed, and no record is made.
// Checked entries without a record get one (a new ID that no record carries) in the two set
// modes. Counters CatNum and PersNum are recounted and the changed tables written.
SetLinksResult applySetLinks(Catalog& catalog, Section section, SetMode mode,
                             const std::vector<CheckedEntry>& checked, const std::vector<int32_t>& fileIds);

}  // namespace pelorin
