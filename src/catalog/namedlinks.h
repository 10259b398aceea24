#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "catalog/sections/sectionnode.h"

namespace pelorin {

class Catalog;

// The category and person records looked up or made by full name, and the links of pictures to
// them with the counters CatNum and PersNum. Shared by the annotation commands and the import,
// which reads keywords from the files. Thread that owns the tables only.

// The longest full name of a category or person: a node key holds at most 255 characters.
inline constexpr int kMaxFullName = 255;

// Whether `fullName` is a well-formed full name: components neither blank nor with surrounding
// blanks, at most kMaxFullName characters.
bool validFullName(const QString& fullName);

// The ID of the record named exactly `fullName` (the first in name order); when there is none,
// a record is made for it with a new ID. Nothing for a blank, malformed or too long name, or
// when every ID is in use.
struct NamedId {
    int32_t id = 0;
    bool created = false;
    QStringList errors;
};
std::optional<NamedId> ensureNamedRecord(Catalog& catalog, Section section, const QString& fullName);
// The ID of the record named exactly `fullName` (the first in name order); nothing when none.
std::optional<int32_t> findNamedRecord(Catalog& catalog, Section section, const QString& fullName);

// What linking did to one picture: its counters after the pass.
struct LinkedPicture {
    int32_t fileId = 0;
    int catNum = 0;
    int persNum = 0;
};

// The number of links of `type` whose Source is the picture.
int countLinks(Catalog& catalog, int type, int32_t fileId);
// Recounts CatNum and PersNum of the picture from the links table and posts it when they
// changed. False when the picture has no record. Writes nothing.
bool recountPicture(Catalog& catalog, int32_t fileId, LinkedPicture* counts = nullptr);

// Links each picture found by FileID to `dest` with `type` (10 or 20) unless that link exists,
// with Sort = the picture's DateTime, and recounts the picture's counter of that type. Pictures
// without a record are skipped. Table states (filters, orders, current records) are restored.
// Writes nothing: the caller writes the tables when its command is complete. False for a type
// that is neither. `linked` is told each picture found, in order.
bool addLinks(Catalog& catalog, int type, int32_t dest, const std::vector<int32_t>& fileIds,
              const std::function<void(const LinkedPicture&)>& linked = {});

}  // namespace pelorin
