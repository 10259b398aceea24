// Measures a nested category selection on an album made by make_album; prints one "name value"
// line per figure for bench/browse_select_bench.sh, which sets it beside its SQLite anchor.
//
//   browse_select_bench ALBUMDIR [--links N] [--runs N] [--anchor-sql DIR]
//
// The category is the one whose nested link rows (its own and those of every category below it)
// come nearest to N (default: 100,000 for every 2,000,000 links of the album). The first
// selection sorts the links' BySort index and is printed apart; the figure is the median of the
// warm selections. --anchor-sql writes the same question as sqlite3 shell scripts.

#include <QDir>
#include <QFile>
#include <QHash>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "browse/selection.h"
#include "catalog/engine/filter.h"
#include "catalog/tables.h"
#include "benchtime.h"

using namespace pelorin;
using bench::Clock;
using bench::median;
using bench::msSince;

namespace {

// The category name whose nested category link rows come nearest to `target`.
QString pickCategory(Catalog& c, long long target, long long* rows) {
    QHash<int32_t, long long> perId;
    Table& links = c.linkTable();
    const int fType = links.fieldNo(u"Type"), fDest = links.fieldNo(u"Dest");
    for (links.first(); !links.eof(); links.next())
        if (links.intField(fType) == kLinkCategory) ++perId[static_cast<int32_t>(links.intField(fDest))];
    QHash<QString, long long> nested;  // every name and every parent of a name
    Table& cats = c.categoryTable();
    const int fName = cats.fieldNo(u"Category"), fId = cats.fieldNo(u"CatID");
    for (cats.first(); !cats.eof(); cats.next()) {
        const QString name = QString::fromUtf8(cats.textField(fName));
        const long long n = perId.value(static_cast<int32_t>(cats.intField(fId)));
        for (qsizetype i = 0; i <= name.size(); ++i)
            if (i == name.size() || name[i] == QLatin1Char('\\')) nested[name.left(i)] += n;
    }
    QString best;
    long long bestRows = -1;
    for (auto it = nested.cbegin(); it != nested.cend(); ++it)
        if (bestRows < 0 || std::llabs(it.value() - target) < std::llabs(bestRows - target) ||
            (std::llabs(it.value() - target) == std::llabs(bestRows - target) && it.key() < best))
            best = it.key(), bestRows = it.value();
    *rows = bestRows;
    return best;
}

bool writeText(const QString& path, const QString& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: browse_select_bench ALBUMDIR [--links N] [--runs N] [--anchor-sql DIR]\n");
        return 2;
    }
    const QString album = QString::fromLocal8Bit(argv[1]);
    long long target = -1;
    int runs = 7;
    QString sqlDir;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--links") target = std::atoll(argv[i + 1]);
        else if (opt == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        else if (opt == "--anchor-sql") sqlDir = QString::fromLocal8Bit(argv[i + 1]);
    }
    Catalog c;
    const QStringList errors = c.openAlbum(album);
    for (const QString& e : errors) std::fprintf(stderr, "%s\n", qPrintable(e));
    if (!errors.isEmpty() || c.pictureTable().recordCount() == 0) return 1;
    if (target < 0) target = std::max<long long>(1, c.linkTable().recordCount() / 20);

    long long rows = 0;
    const QString name = pickCategory(c, target, &rows);
    RecordSelection sel(c);
    auto t0 = Clock::now();
    const int count = sel.selectLinks(Section::Categories, name, true);
    const double first = msSince(t0);
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        t0 = Clock::now();
        if (sel.selectLinks(Section::Categories, name, true) != count) return 1;
        times.push_back(msSince(t0));
    }
    const auto listed = sel.listAll().size();

    std::printf("category %s\n", qPrintable(QString(name).replace(QLatin1Char(' '), QLatin1Char('_'))));
    std::printf("pictures %d\nlinks %d\nlink_rows %lld\nlisted %lld\nselected %d\n",
                c.pictureTable().recordCount(), c.linkTable().recordCount(), rows,
                static_cast<long long>(listed), count);
    std::printf("select_first_ms %.2f\nselect_ms %.2f\n", first, median(times));

    if (!sqlDir.isEmpty()) {
        QDir().mkpath(sqlDir);
        // The shell's prefix test: the name itself or anything below it, quoted for SQL.
        const QString exact = filterLiteral(name), prefix = filterLiteral(name + QLatin1Char('\\'));
        const QString from = QStringLiteral(
                                 "FROM records l JOIN cat.records c ON c.CatID = l.Dest WHERE l.Type = %1 AND "
                                 "(c.Category = %2 OR substr(c.Category, 1, %3) = %4)")
                                 .arg(kLinkCategory)
                                 .arg(exact)
                                 .arg(name.size() + 1)
                                 .arg(prefix);
        const QString attach = QStringLiteral("ATTACH 'cat.db' AS cat; ATTACH 'pic.db' AS pic;\n");
        writeText(QDir(sqlDir).filePath("select.sql"),
                  attach + QStringLiteral("SELECT l.Source ") + from +
                      QStringLiteral(" AND EXISTS (SELECT 1 FROM pic.records p WHERE p.FileID = l.Source) "
                                     "ORDER BY l.Sort;\n"));
        writeText(QDir(sqlDir).filePath("count.sql"),
                  attach + QStringLiteral("SELECT count(*) ") + from + QStringLiteral(" AND l.Source <> 0;\n"));
        writeText(QDir(sqlDir).filePath("base.sql"), attach + QStringLiteral("SELECT 1;\n"));
    }
    return 0;
}
