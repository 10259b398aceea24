// Measures the search on an album made by make_album; prints one "name value" line per figure for
// bench/search_bench.sh, which sets them beside their SQLite anchors.
//
//   search_bench ALBUMDIR [--runs N] [--anchor-sql DIR]
//
// Figures: a simple search for two words in all six fields; a parameter search for three persons
// with AND within one year (the persons of the first picture that has three, and its year); the
// simple search again with the page's progress reporting (a count text made at most every
// 100 ms), beside the same search without it. The first search sorts the date index and is
// printed apart; the figures are medians of the warm runs.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "benchtime.h"
#include "catalog/engine/filter.h"
#include "catalog/tables.h"
#include "search/picturesearch.h"

using namespace pelorin;
using bench::Clock;
using bench::median;
using bench::msSince;

namespace {

const QStringList kWords = {QStringLiteral("beach"), QStringLiteral("anna")};

bool writeText(const QString& path, const QString& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}

// Three persons of one picture and the picture's year; false when no picture has three.
bool pickPersons(Catalog& c, std::vector<int32_t>* persons, int* year) {
    Table& links = c.linkTable();
    links.setIndex(u"ByType");
    const int fType = links.fieldNo(u"Type"), fSource = links.fieldNo(u"Source"),
              fDest = links.fieldNo(u"Dest");
    int32_t source = -1;
    std::vector<int32_t> dests;
    for (links.first(); !links.eof(); links.next()) {
        if (links.intField(fType) != kLinkPerson) continue;
        const auto s = static_cast<int32_t>(links.intField(fSource));
        if (s != source) source = s, dests.clear();
        dests.push_back(static_cast<int32_t>(links.intField(fDest)));
        if (dests.size() == 3) break;
    }
    if (dests.size() < 3) return false;
    *persons = dests;
    Table& pics = c.pictureTable();
    pics.setIndex(u"ByID");
    if (!pics.findKey({Value(source)})) return false;
    *year = static_cast<int>(pics.intField(pics.fieldNo(u"Year")));
    return true;
}

template <typename Fn>
double medianMs(int runs, Fn fn) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = Clock::now();
        fn();
        times.push_back(msSince(t0));
    }
    return median(times);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: search_bench ALBUMDIR [--runs N] [--anchor-sql DIR]\n");
        return 2;
    }
    const QString album = QString::fromLocal8Bit(argv[1]);
    int runs = 7;
    QString sqlDir;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (opt == "--anchor-sql")
            sqlDir = QString::fromLocal8Bit(argv[i + 1]);
    }
    Catalog c;
    const QStringList errors = c.openAlbum(album);
    for (const QString& e : errors) std::fprintf(stderr, "%s\n", qPrintable(e));
    if (!errors.isEmpty() || c.pictureTable().recordCount() == 0) return 1;

    SearchQuery simple;
    simple.words = kWords;
    SearchQuery params;
    params.kind = SearchQuery::Kind::Parameters;
    int year = 0;
    if (!pickPersons(c, &params.persons.ids, &year)) return 1;
    params.persons.on = true;
    params.dates = SearchQuery::Dates{QDate(year, 1, 1), QDate(year, 12, 31)};

    PictureSearch search(c);
    auto t0 = Clock::now();
    const size_t simpleFound = search.run(simple).found.size();
    const double first = msSince(t0);
    const double simpleMs = medianMs(runs, [&] { search.run(simple); });
    const size_t paramsFound = search.run(params).found.size();
    const double paramsMs = medianMs(runs, [&] { search.run(params); });

    // The page's reporting: the count text is made and shown at most every 100 ms.
    PictureSearch reported(c);
    QElapsedTimer since;
    QString text;
    reported.setProgress([&](int, int, int found) {
        if (since.isValid() && since.elapsed() < 100) return;
        since.start();
        text = QStringLiteral("Found %1 images").arg(found);
    });
    const double reportedMs = medianMs(runs, [&] { reported.run(simple); });
    const double plainMs = medianMs(runs, [&] { search.run(simple); });

    std::printf("pictures %d\nlinks %d\n", c.pictureTable().recordCount(), c.linkTable().recordCount());
    std::printf("simple_found %zu\nparams_found %zu\nyear %d\n", simpleFound, paramsFound, year);
    std::printf("persons %d_%d_%d\n", params.persons.ids[0], params.persons.ids[1], params.persons.ids[2]);
    std::printf("first_ms %.2f\nsimple_ms %.2f\nparams_ms %.2f\nreported_ms %.2f\nplain_ms %.2f\n", first,
                simpleMs, paramsMs, reportedMs, plainMs);

    if (!sqlDir.isEmpty()) {
        QDir().mkpath(sqlDir);
        const QString attach = QStringLiteral(
            "ATTACH 'con.db' AS con; ATTACH 'cat.db' AS cat; ATTACH 'per.db' AS per; ATTACH 'day.db' AS "
            "day;\n");
        auto like = [](const QString& field) {
            QStringList terms;
            for (const QString& w : kWords)
                terms << QStringLiteral("%1 LIKE %2").arg(field, filterLiteral("%" + w + "%"));
            return QStringLiteral("(") + terms.join(QLatin1String(" OR ")) + QStringLiteral(")");
        };
        const QString order = QStringLiteral(" ORDER BY p.Year, p.Month, p.Day, p.DateTime;\n");
        const QString simpleWhere =
            QStringLiteral(
                "FROM records p WHERE %1 OR %2 OR %3"
                " OR p.FileID IN (SELECT l.Source FROM con.records l JOIN cat.records c ON c.CatID = l.Dest"
                " WHERE l.Type = 10 AND %4)"
                " OR p.FileID IN (SELECT l.Source FROM con.records l JOIN per.records c ON c.PersonID = "
                "l.Dest WHERE l.Type = 20 AND %5)"
                " OR p.Year * 10000 + p.Month * 100 + p.Day IN (SELECT CatID FROM day.records WHERE %6)")
                .arg(like("p.Subject"), like("p.Comment"), like("p.Path || '\\' || p.FileName"),
                     like("c.Category"), like("c.Person"), like("Datename"));
        QString exists;
        for (int32_t id : params.persons.ids)
            exists += QStringLiteral(
                          " AND EXISTS (SELECT 1 FROM con.records l WHERE l.Type = 20 AND l.Source = "
                          "p.FileID AND l.Dest = %1)")
                          .arg(id);
        const QString paramsWhere =
            QStringLiteral(
                "FROM records p WHERE (p.Year, p.Month, p.Day) BETWEEN (%1, 1, 1) AND (%1, 12, 31)")
                .arg(year) +
            exists;
        writeText(QDir(sqlDir).filePath("simple.sql"),
                  attach + QStringLiteral("SELECT p.FileID ") + simpleWhere + order);
        writeText(QDir(sqlDir).filePath("simple_count.sql"),
                  attach + QStringLiteral("SELECT count(*) ") + simpleWhere + ";\n");
        writeText(QDir(sqlDir).filePath("params.sql"),
                  attach + QStringLiteral("SELECT p.FileID ") + paramsWhere + order);
        writeText(QDir(sqlDir).filePath("params_count.sql"),
                  attach + QStringLiteral("SELECT count(*) ") + paramsWhere + ";\n");
        writeText(QDir(sqlDir).filePath("base.sql"), attach + QStringLiteral("SELECT 1;\n"));
    }
    return 0;
}
