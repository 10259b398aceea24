#pragma once

// Rows added straight to an open catalog's tables, for tests that need no album on disk.

#include <QString>
#include <cstdint>

#include "catalog/sections/sectiontree.h"
#include "catalog/tables.h"

namespace pelorin::test {

// A category (Section::Categories) or person (Section::Persons) record.
inline void addName(Catalog& c, Section s, const QString& name, int32_t id) {
    Table& t = s == Section::Persons ? c.personTable() : c.categoryTable();
    t.append();
    t.setField(s == Section::Persons ? u"Person" : u"Category", name);
    t.setField(s == Section::Persons ? u"PersonID" : u"CatID", id);
    t.post();
}

// A link of `type` (kLinkCategory or kLinkPerson) from picture `source` to `dest`.
inline void addLink(Catalog& c, int type, int32_t source, int32_t dest) {
    Table& t = c.linkTable();
    t.append();
    t.setField(u"Type", type);
    t.setField(u"Source", source);
    t.setField(u"Dest", dest);
    t.post();
}

}  // namespace pelorin::test
