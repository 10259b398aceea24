#pragma once

#include <QStringList>

namespace pelorin {

class Catalog;
struct FileKeywords;

// What the keywords of a run did to the categories and persons, so that the run knows which
// tree caches no longer hold.
struct KeywordsWritten {
    bool categoriesChanged = false;  // a category record made, or a picture linked to one
    bool personsChanged = false;
    QStringList errors;  // category or person table files that could not be written
};

// Writes what a file said into the current picture record and links it, on the thread that owns
// the tables: the categories and persons that have no record yet are made (a hierarchy parent
// first), the picture is linked to each (links it has stay) and CatNum and PersNum recounted as
// the annotation commands do. A new record (`fillEmptyOnly` false) takes the rating and the
// captions as they are; a remade one takes them only into a field that is empty, so that what
// was typed in the album is never overwritten. The tables other than categories and persons are
// left for the run to write; the pictures table's order and current record stay.
void writeKeywords(Catalog& catalog, const FileKeywords& keywords, bool fillEmptyOnly,
                   KeywordsWritten& written);

}  // namespace pelorin
