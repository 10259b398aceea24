#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "catalog/sections/sectionnode.h"
#include "catalog/tables.h"

namespace pelorin::names_internal {

// For the life of the object: notifications off, filter lifted, no range. Afterwards the order,
// the filter switch and the current record are as they were (the range stays cancelled).
class KeepState {
public:
    explicit KeepState(Table& t);
    ~KeepState();
    KeepState(const KeepState&) = delete;
    KeepState& operator=(const KeepState&) = delete;

private:
    Table& mTable;
    QString mIndex;
    bool mFiltered;
    Table::Bookmark mMark;
};

// The categories or persons table of a section with its fields and link type.
struct NameTable {
    BoundTable& bound;
    Table& t;
    int fName;
    int fId;
    int type;
};
NameTable nameTable(Catalog& c, Section s);

// The records named `fullName` and, when `below`, those named below it ("fullName\...").
std::vector<Table::Bookmark> namedBookmarks(Table& t, int fName, const QString& fullName, bool below);

void writeTable(BoundTable& bt, QStringList* errors);

}  // namespace pelorin::names_internal
