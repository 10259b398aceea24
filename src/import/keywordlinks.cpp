#include "import/keywordlinks.h"

#include "catalog/namedlinks.h"
#include "catalog/tables.h"
#include "import/exif/keywordreader.h"

namespace pelorin {

namespace {

// The ID of the full name's record, its parents' records made first so that the tree shows
// every level as a record of its own. Nothing when a record could not be made.
std::optional<int32_t> recordOf(Catalog& catalog, Section section, const QString& fullName, bool& made,
                                QStringList& errors) {
    std::optional<NamedId> named;
    qsizetype at = 0;
    do {
        at = fullName.indexOf(QLatin1Char('\\'), at + 1);
        named = ensureNamedRecord(catalog, section, at < 0 ? fullName : fullName.left(at));
        if (!named) return std::nullopt;
        made = made || named->created;
        errors << named->errors;
    } while (at >= 0);
    return named->id;
}

void linkAll(Catalog& catalog, Section section, const QStringList& names, int32_t fileId, bool& changed,
             QStringList& errors) {
    const int type = section == Section::Persons ? kLinkPerson : kLinkCategory;
    for (const QString& name : names) {
        const std::optional<int32_t> id = recordOf(catalog, section, name, changed, errors);
        if (!id) continue;
        addLinks(catalog, type, *id, {fileId});
        changed = true;
    }
}

}  // namespace

void writeKeywords(Catalog& catalog, const FileKeywords& keywords, bool fillEmptyOnly,
                   KeywordsWritten& written) {
    Table& pics = catalog.pictureTable();
    if (pics.recNo() <= 0) return;
    const auto fileId = static_cast<int32_t>(pics.field(u"FileID").toInt());
    const bool subject =
        !keywords.subject.isEmpty() && !(fillEmptyOnly && !pics.field(u"Subject").toText().isEmpty());
    const bool comment =
        !keywords.comment.isEmpty() && !(fillEmptyOnly && !pics.field(u"Comment").toText().isEmpty());
    const Value oldRate = pics.field(u"Rate");
    const bool rated = !oldRate.isNull() && oldRate.toInt() >= 1 && oldRate.toInt() <= 5;
    const bool rate = keywords.rate > 0 && !(fillEmptyOnly && rated);
    if (subject || comment || rate) {
        pics.edit();
        if (subject) pics.setField(u"Subject", keywords.subject);
        if (comment) pics.setField(u"Comment", keywords.comment);
        if (rate) pics.setField(u"Rate", keywords.rate);
        pics.post();
    }
    // A new record's ID is drawn after seeding from the clock; the run's own draws of FileIDs
    // go on as if it had not been, so that a seeded import stays the same.
    const std::mt19937 draws = catalog.random();
    linkAll(catalog, Section::Categories, keywords.categories, fileId, written.categoriesChanged,
            written.errors);
    linkAll(catalog, Section::Persons, keywords.persons, fileId, written.personsChanged, written.errors);
    catalog.random() = draws;
}

}  // namespace pelorin
