#pragma once

#include <QStringList>
#include <cstdint>

#include "annotate/fields.h"

namespace pelorin {

// A save of the properties panel for one picture, as a script asks for it:
// FILEID [--subject S] [--comment C] [--date ISO] [--rate 0-5] [--private 0|1].
// Only the fields named are written (their marks); the others keep their values.
struct SetArguments {
    int32_t fileId = 0;
    FieldValues values;
    unsigned marks = 0;
};

// False, with the reason, for a missing or malformed FILEID, an unknown option, a missing value,
// or a value the panel could not hold (a rate outside 0 to 5, a private flag other than 0 or 1, a
// date that is not ISO 8601 or lies outside 0001-01-01 to 9999-12-31, a text longer than its
// field). Texts are taken as they are: blanks, quotes and apostrophes included.
bool parseSetArguments(const QStringList& args, SetArguments* out, QString* error);

}  // namespace pelorin
