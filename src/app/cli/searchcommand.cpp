/*
 * The search command turns command-line options into a SearchQuery and view filters, then resolves
 * person and category names to IDs. It runs PictureSearch and prints the found FileIDs through a
 * RecordSelection, so the view filters and the grid order apply. Options are read as pairs of name
 * and value, except the lone --private-filter flag. An unknown option or a missing or bad value
 * gives code 2. The selection's view filters are reset to empty before returning, both after a
 * search error and on success.
 */
#include <QTextStream>
#include <cstdio>

#include "app/appsession.h"
#include "app/cli/commands.h"
#include "browse/selection.h"
#include "catalog/engine/tablestate.h"
#include "catalog/tables.h"
#include "search/picturesearch.h"

namespace pelorin::cli {

namespace {

// The IDs of full names as the tree shows them (parts joined by "\"); false with a message at the
// first name that no record holds.
bool idsOfNames(Table& names, QStringView nameField, QStringView idField, const QStringList& wanted,
                std::vector<int32_t>* ids) {
    // The guard is held for the whole lookup, while filtering is switched off and the ByName index
    // chosen so that findKey searches all records by name.
    const TableStateGuard keep(names);
    names.setFiltered(false);
    names.setIndex(u"ByName");
    // The ID field's number is looked up once, outside the loop.
    const int idNo = names.fieldNo(idField);
    for (const QString& name : wanted) {
        if (!names.findKey({Value(name)})) {
            // nameField only picks the word in the message: "Person" gives "person", anything else
            // "category".
            std::fprintf(stderr, "no %s named %s\n", nameField == u"Person" ? "person" : "category",
                         qPrintable(name));
            return false;
        }
        // IDs are appended in the order the names were given; on a failure the IDs found before it
        // stay in *ids.
        ids->push_back(static_cast<int32_t>(names.intField(idNo)));
    }
    return true;
}

// Matching ignores case, so "AND" and "Or" are accepted; any other text leaves *logic unchanged
// and returns false.
bool readLogic(const QString& text, SearchQuery::Logic* logic) {
    if (text.compare(QLatin1String("and"), Qt::CaseInsensitive) == 0)
        *logic = SearchQuery::Logic::And;
    else if (text.compare(QLatin1String("or"), Qt::CaseInsensitive) == 0)
        *logic = SearchQuery::Logic::Or;
    else
        return false;
    return true;
}

// All fields start off, so only the listed ones are searched; e.g. "Path, comments" turns on path
// and comments, and "events" turns on dayEvents.
bool readFields(const QString& text, SearchQuery::Fields* in) {
    *in = {false, false, false, false, false, false};
    // Empty parts are skipped, so "path,,events" is accepted, and an empty text leaves every field
    // off yet returns true.
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString p = part.trimmed().toLower();
        if (p == QLatin1String("path"))
            in->path = true;
        else if (p == QLatin1String("categories"))
            in->categories = true;
        else if (p == QLatin1String("persons"))
            in->persons = true;
        else if (p == QLatin1String("subjects"))
            in->subjects = true;
        else if (p == QLatin1String("comments"))
            in->comments = true;
        else if (p == QLatin1String("events"))
            in->dayEvents = true;
        else
            return false;
    }
    return true;
}

}  // namespace

// search [--words TEXT] [--in FIELDS] [--persons NAMES --persons-logic and|or]
// [--categories NAMES --categories-logic and|or] [--from DATE --to DATE] [--private-filter]
// [--rate N]: the FileIDs found, one a line, in the order the grid shows them. With --words the
// simple search runs, otherwise the search by persons and categories. NAMES are full names
// separated by commas; the option may be repeated.
int search(AppSession& shell, QStringList& args) {
    SearchQuery query;
    ViewFilters filters;
    std::optional<QString> words;
    QStringList persons, categories;
    bool personsOn = false, categoriesOn = false;
    QDate from, to;
    bool hasFrom = false, hasTo = false;
    // Every option but --private-filter takes the next argument as its value, so "--words --in"
    // reads "--in" as the words.
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--private-filter")) {
            filters.privateFilter = true;
            continue;
        }
        if (args.isEmpty()) {
            std::fprintf(stderr, "%s needs a value\n", qPrintable(a));
            return 2;
        }
        const QString v = args.takeFirst();
        bool ok = true;
        if (a == QLatin1String("--words")) {
            words = v;
        } else if (a == QLatin1String("--in")) {
            ok = readFields(v, &query.fields);
        } else if (a == QLatin1String("--persons")) {
            personsOn = true;
            // Repeated options add up; e.g. "--persons A,B --persons C" gives A, B and C.
            persons += v.split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (a == QLatin1String("--categories")) {
            categoriesOn = true;
            categories += v.split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (a == QLatin1String("--persons-logic")) {
            ok = readLogic(v, &query.persons.logic);
        } else if (a == QLatin1String("--categories-logic")) {
            ok = readLogic(v, &query.categories.logic);
        } else if (a == QLatin1String("--from")) {
            from = QDate::fromString(v, Qt::ISODate);
            // A date that is not ISO (yyyy-MM-dd) is invalid, which makes the value bad.
            ok = hasFrom = from.isValid();
        } else if (a == QLatin1String("--to")) {
            to = QDate::fromString(v, Qt::ISODate);
            ok = hasTo = to.isValid();
        } else if (a == QLatin1String("--rate")) {
            filters.rate = v.toInt(&ok);
            // The rate must parse as a number and lie from 0 to 5.
            ok = ok && filters.rate >= 0 && filters.rate <= 5;
        } else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(a));
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "bad value for %s: %s\n", qPrintable(a), qPrintable(v));
            return 2;
        }
    }
    // The dates form one range, so a single bound alone is refused.
    if (hasFrom != hasTo) {
        std::fprintf(stderr, "--from and --to go together\n");
        return 2;
    }
    // The two search kinds cannot be mixed.
    if (words && (personsOn || categoriesOn)) {
        std::fprintf(stderr, "--words does not go with --persons or --categories\n");
        return 2;
    }
    Catalog& catalog = shell.catalog();
    if (words) {
        query.words = splitSearchWords(*words);
    } else {
        // Without --words the parameter search runs even when no names were given; each part is on
        // only if its option appeared.
        query.kind = SearchQuery::Kind::Parameters;
        query.persons.on = personsOn;
        query.categories.on = categoriesOn;
        // An unknown name ends with code 1 rather than 2, since the arguments themselves were well
        // formed.
        if (!idsOfNames(catalog.personTable(), u"Person", u"PersonID", persons, &query.persons.ids) ||
            !idsOfNames(catalog.categoryTable(), u"Category", u"CatID", categories, &query.categories.ids))
            return 1;
    }
    // hasFrom equals hasTo here, so both bounds are valid.
    if (hasFrom) query.dates = SearchQuery::Dates{from, to};

    RecordSelection selection(catalog);
    selection.setViewFilters(filters);
    const SearchOutcome out = PictureSearch(catalog).run(query);
    if (!out.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(out.error));
        selection.setViewFilters({});
        return 1;
    }
    // selectIds takes the found IDs under the view filters and returns how many remain; the page
    // asks for all of them in grid order, and max keeps its size at least 1 when nothing was
    // found.
    const int count = selection.selectIds(out.found);
    QTextStream stream(stdout);
    for (const PageItem& item : selection.page(0, std::max(count, 1))) stream << item.fileId << '\n';
    selection.setViewFilters({});
    return 0;
}

}  // namespace pelorin::cli
