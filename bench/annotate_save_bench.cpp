// Measures the properties panel's Save of a comment for 100 selected pictures, the write of the
// changed tables included, on a copy of an album made by make_album; prints one "name value" line
// per figure for bench/annotate_save_bench.sh, which sets it beside its SQLite anchor.
//
//   annotate_save_bench ALBUMDIR [--count N] [--runs N] [--anchor-sql DIR]
//
// ALBUMDIR is changed: pass a copy. The pictures are N FileIDs spread evenly over the ByID order.
// Each run saves a new comment into each (find by FileID, save the marked field, post) and then
// writes the changed tables as a completed command does; the figure is the median of the runs.
// --anchor-sql writes the same change as sqlite3 shell scripts: one UPDATE per picture in one
// transaction, and a script that opens the file and changes nothing.

#include <QDir>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "annotate/fields.h"
#include "catalog/tables.h"
#include "benchtime.h"

using namespace pelorin;
using bench::Clock;
using bench::median;
using bench::msSince;

namespace {
bool writeText(const QString& path, const QString& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: annotate_save_bench ALBUMDIR [--count N] [--runs N] [--anchor-sql DIR]\n");
        return 2;
    }
    const QString album = QString::fromLocal8Bit(argv[1]);
    int count = 100, runs = 7;
    QString sqlDir;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--count") count = std::max(1, std::atoi(argv[i + 1]));
        else if (opt == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        else if (opt == "--anchor-sql") sqlDir = QString::fromLocal8Bit(argv[i + 1]);
    }
    Catalog c;
    const QStringList errors = c.openAlbum(album);
    for (const QString& e : errors) std::fprintf(stderr, "%s\n", qPrintable(e));
    Table& pics = c.pictureTable();
    if (!errors.isEmpty() || pics.recordCount() < count) return 1;

    // The selected pictures: spread over the album, as a selection of a large node would be.
    pics.setIndex(u"ByID");
    std::vector<int32_t> ids;
    const int step = pics.recordCount() / count;
    for (int k = 0; k < count; ++k) {
        pics.setRecNo(1 + k * step);
        ids.push_back(static_cast<int32_t>(pics.field(u"FileID").toInt()));
    }

    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        FieldValues v;
        v.comment = QStringLiteral("bench comment, run %1").arg(r);
        const auto t0 = Clock::now();
        for (int32_t id : ids) {
            pics.setIndex(u"ByID");
            if (!pics.findKey({Value(id)})) return 1;
            if (!saveCurrentFields(c, v, MarkComment).saved) return 1;
        }
        const QStringList failed = finishFieldsSave(c, album, false);
        times.push_back(msSince(t0));
        for (const QString& e : failed) std::fprintf(stderr, "%s\n", qPrintable(e));
        if (!failed.isEmpty()) return 1;
    }
    std::printf("pictures %d\nsaved %d\nsave_ms %.2f\n", pics.recordCount(), count, median(times));

    if (!sqlDir.isEmpty()) {
        QDir().mkpath(sqlDir);
        QString update = QStringLiteral("BEGIN;\n");
        for (int32_t id : ids)
            update += QStringLiteral("UPDATE records SET Comment = 'anchor comment' || random() WHERE FileID = %1;\n").arg(id);
        update += QStringLiteral("COMMIT;\n");
        writeText(QDir(sqlDir).filePath("update.sql"), update);
        writeText(QDir(sqlDir).filePath("base.sql"), QStringLiteral("BEGIN;\nCOMMIT;\n"));
        QString check = QStringLiteral("SELECT count(*) FROM records WHERE Comment LIKE 'anchor comment%' AND FileID IN (");
        for (size_t k = 0; k < ids.size(); ++k) check += (k ? QStringLiteral(",") : QString()) + QString::number(ids[k]);
        writeText(QDir(sqlDir).filePath("check.sql"), check + QStringLiteral(");\n"));
    }
    return 0;
}
