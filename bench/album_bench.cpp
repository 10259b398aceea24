// Measures the catalog tables on an album made by make_album; prints one "name value" line per
// figure for bench/run.sh, which sets each beside its SQLite anchor.
//
//   album_bench ALBUMDIR [--scratch DIR] [--anchor-sql DIR] [--runs N]
//
// --scratch DIR     where the album is copied for the write test (default ALBUMDIR-scratch);
//                   the album itself is only read
// --anchor-sql DIR  also writes the same queries, with the same keys, as sqlite3 shell scripts
//
// How each figure is taken:
// - open: Catalog::openAlbum of all six tables, each sample in a fresh child process, so that no
//   sample reuses the heap or the indexes of an earlier one; one warm-up sample (which also fills
//   the system's file cache, as the anchor's warm-up does) is not counted. The open reads the
//   table files and sorts every index. open_snapshot is the same open of the scratch copy after
//   the program left its snapshots there (as it does when it closes an album).
// - queries: every index is sorted at open, so the first query should cost what the later ones
//   do; it is printed on its own (*_first_ms) and not counted. The figures are medians over runs of the warm
//   query: a run asks many different keys (per-query time = run / keys), or filters once.
// - write: one edited picture record, then writeChanged(); only that call is timed. One warm-up.
// - memory: VmRSS before and after opening, and after the indexes the queries used are sorted,
//   divided by the number of picture records (the other five tables' memory included).

#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "catalog/tables.h"
#include "benchtime.h"

using namespace pelorin;
using bench::Clock;
using bench::median;
using bench::msSince;

namespace {

const char* const kTableFiles[] = {"picdata.db", "catdata.db", "drivedata.db", "persondata.db", "condata.db",
                                   "datedata.db"};
const QString kFilter = QStringLiteral("(NOT Private) AND (Rate>=3)");

std::string joined(const std::vector<double>& v) {
    std::string s;
    for (double x : v) {
        if (!s.empty()) s += ',';
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.3f", x);
        s += buf;
    }
    return s;
}

long rssKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Counts without the cursor, which would sort the active index.
long rows(const Table& t) {
    long n = 0;
    t.forEachRecord([&](const uint8_t*) { ++n; });
    return n;
}

[[noreturn]] void die(const QString& msg) {
    std::fprintf(stderr, "album_bench: %s\n", qPrintable(msg));
    std::exit(1);
}

void openOrDie(Catalog& c, const QString& dir) {
    const QStringList errors = c.openAlbum(dir);
    if (!errors.isEmpty()) die(errors.join(QLatin1Char('\n')));
}

// One open in a fresh child process: its time in ms.
double openInChild(const QString& dir) {
    int fds[2];
    if (pipe(fds) != 0) die(QStringLiteral("pipe failed"));
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) die(QStringLiteral("fork failed"));
    if (pid == 0) {
        close(fds[0]);
        Catalog c;
        const auto t0 = Clock::now();
        const QStringList errors = c.openAlbum(dir);
        double ms = msSince(t0);
        if (!errors.isEmpty()) ms = -1;
        if (write(fds[1], &ms, sizeof ms) != sizeof ms) _exit(1);
        _exit(0);  // the tables are not freed: that is no part of opening
    }
    close(fds[1]);
    double ms = -1;
    const bool got = read(fds[0], &ms, sizeof ms) == sizeof ms;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!got || ms < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        die(QStringLiteral("the album could not be opened in the child process"));
    return ms;
}

QString sqlText(QByteArrayView utf8) {
    return QLatin1Char('\'') + QString::fromUtf8(utf8).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

void writeFile(const QString& path, const QString& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
        die(QStringLiteral("cannot write %1").arg(path));
}

void copyAlbum(const QString& from, const QString& to) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(to.toStdString(), ec);
    for (const char* name : kTableFiles) {
        const fs::path dst = fs::path(to.toStdString()) / name;
        fs::remove(dst.string() + "-journal", ec);
        fs::copy_file(fs::path(from.toStdString()) / name, dst, fs::copy_options::overwrite_existing, ec);
        if (ec) die(QStringLiteral("cannot copy %1 to %2: %3").arg(QString::fromLatin1(name), to,
                                                                     QString::fromStdString(ec.message())));
    }
}

int usage() {
    std::fprintf(stderr, "usage: album_bench ALBUMDIR [--scratch DIR] [--anchor-sql DIR] [--runs N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QString album, scratch, anchorDir;
    int runs = 7;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--scratch") == 0 && hasValue) scratch = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--anchor-sql") == 0 && hasValue) anchorDir = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--runs") == 0 && hasValue) runs = std::max(1, std::atoi(argv[++i]));
        else if (argv[i][0] != '-' && album.isEmpty()) album = QString::fromLocal8Bit(argv[i]);
        else return usage();
    }
    if (album.isEmpty()) return usage();
    album = QDir(album).absolutePath();
    if (scratch.isEmpty()) scratch = album + QStringLiteral("-scratch");
    for (const char* name : kTableFiles)
        if (!QFile::exists(QDir(album).filePath(QString::fromLatin1(name))))
            die(QStringLiteral("%1 has no %2").arg(album, QString::fromLatin1(name)));

    // ---- open: before this process allocates anything for a catalog
    std::vector<double> openMs;
    openInChild(album);
    for (int i = 0; i < std::min(runs, 5); ++i) openMs.push_back(openInChild(album));
    std::printf("open_ms %.3f\nopen_runs_ms %s\n", median(openMs), joined(openMs).c_str());

    // ---- memory and queries on one open catalog
    Catalog cat;
    const long rss0 = rssKb();
    openOrDie(cat, album);
    const long rss1 = rssKb();
    Table& P = cat.pictureTable();
    const long pictures = rows(P);
    if (pictures == 0) die(QStringLiteral("the album has no pictures"));
    std::printf("pictures %ld\nlinks %ld\n", pictures, rows(cat.linkTable()));

    // Keys, taken from the records in file order so that no index is sorted before it is timed.
    const int fDrive = P.fieldNo(u"Drive"), fPath = P.fieldNo(u"Path"), fId = P.fieldNo(u"FileID");
    std::vector<std::pair<QByteArray, QByteArray>> folders;
    std::vector<int32_t> ids;
    {
        std::unordered_set<std::string> seen;
        const RecordLayout& L = P.layout();
        P.forEachRecord([&](const uint8_t* rec) {
            const QByteArrayView d = L.textAt(rec, fDrive), p = L.textAt(rec, fPath);
            std::string k(d.data(), d.size());
            k += '\x1f';
            k.append(p.data(), p.size());
            if (seen.insert(k).second) folders.emplace_back(d.toByteArray(), p.toByteArray());
            ids.push_back(static_cast<int32_t>(L.intAt(rec, fId)));
        });
    }
    auto spread = [](size_t have, size_t want) {  // evenly spaced positions
        std::vector<size_t> at;
        want = std::min(have, want);
        for (size_t i = 0; i < want; ++i) at.push_back(i * have / want);
        return at;
    };
    std::vector<std::vector<Value>> rangeKeys, idKeys;
    std::vector<std::pair<QByteArray, QByteArray>> rangeFolders;
    std::vector<int32_t> findIds;
    for (size_t i : spread(folders.size(), 2000)) {
        rangeFolders.push_back(folders[i]);
        rangeKeys.push_back({Value(QString::fromUtf8(folders[i].first)), Value(QString::fromUtf8(folders[i].second))});
    }
    for (size_t i : spread(ids.size(), 20000)) {
        findIds.push_back(ids[i]);
        idKeys.push_back({Value(ids[i])});
    }

    // First queries: each sorts its index.
    auto t0 = Clock::now();
    P.setIndex(u"ByPath");
    P.setRange(rangeKeys[0], rangeKeys[0]);
    const int rangeFirstCount = P.recordCount();
    const double rangeFirstMs = msSince(t0);
    P.cancelRange();

    t0 = Clock::now();
    P.setIndex(u"ByID");
    const bool firstFound = P.findKey(idKeys[0]);
    const double findFirstMs = msSince(t0);
    if (!firstFound) die(QStringLiteral("FileID %1 not found").arg(findIds[0]));

    t0 = Clock::now();
    P.setIndex(u"ByFilename");
    QString filterError;
    if (!P.setFilter(kFilter, &filterError)) die(filterError);
    P.setFiltered(true);
    const int filterCount = P.recordCount();
    const double filterFirstMs = msSince(t0);
    const long rss2 = rssKb();

    // Warm queries.
    std::vector<double> rangeUs, findUs, filterMs, filterByPathMs;
    long long rangeSum = 0;
    long findHits = 0;
    P.setFiltered(false);
    P.setIndex(u"ByPath");
    for (int r = 0; r < runs; ++r) {
        long long sum = 0;
        t0 = Clock::now();
        for (const auto& k : rangeKeys) {
            P.setRange(k, k);
            sum += P.recordCount();
        }
        rangeUs.push_back(msSince(t0) * 1000.0 / static_cast<double>(rangeKeys.size()));
        rangeSum = sum;
    }
    P.cancelRange();
    P.setIndex(u"ByID");
    for (int r = 0; r < runs; ++r) {
        long hits = 0;
        t0 = Clock::now();
        for (const auto& k : idKeys) hits += P.findKey(k);
        findUs.push_back(msSince(t0) * 1000.0 / static_cast<double>(idKeys.size()));
        findHits = hits;
    }
    // The filter runs in the order the table opens with; the folder order (close to the order of
    // the records in memory) is shown for comparison.
    for (auto [ix, out] : {std::pair{u"ByFilename", &filterMs}, std::pair{u"ByPath", &filterByPathMs}}) {
        P.setFiltered(false);
        P.setIndex(QStringView(ix));
        for (int r = 0; r < runs; ++r) {
            t0 = Clock::now();
            P.setFiltered(false);
            P.setFilter(kFilter);
            P.setFiltered(true);
            const int n = P.recordCount();
            out->push_back(msSince(t0));
            if (n != filterCount) die(QStringLiteral("filter count changed: %1 then %2").arg(filterCount).arg(n));
        }
    }
    P.setFiltered(false);

    std::printf("range_first_ms %.3f\nrange_first_count %d\nrange_us %.3f\nrange_keys %zu\nrange_count_sum %lld\n",
                rangeFirstMs, rangeFirstCount, median(rangeUs), rangeKeys.size(), rangeSum);
    std::printf("find_first_ms %.3f\nfind_us %.3f\nfind_keys %zu\nfind_hits %ld\n", findFirstMs, median(findUs),
                idKeys.size(), findHits);
    std::printf("filter_first_ms %.3f\nfilter_ms %.3f\nfilter_bypath_ms %.3f\nfilter_count %d\n", filterFirstMs,
                median(filterMs), median(filterByPathMs), filterCount);
    std::printf("rss_before_kb %ld\nrss_open_kb %ld\nrss_indexed_kb %ld\n", rss0, rss1, rss2);
    std::printf("mem_open_bytes_per_picture %.1f\nmem_indexed_bytes_per_picture %.1f\n",
                (rss1 - rss0) * 1024.0 / static_cast<double>(pictures),
                (rss2 - rss0) * 1024.0 / static_cast<double>(pictures));
    std::fflush(stdout);

    // ---- anchor scripts: the same queries and keys for the sqlite3 shell
    if (!anchorDir.isEmpty()) {
        QDir().mkpath(anchorDir);
        QString all, one;
        for (size_t i = 0; i < rangeFolders.size(); ++i) {
            const QString q = QStringLiteral("SELECT count(*) FROM records WHERE Drive = %1 AND Path = %2;\n")
                                  .arg(sqlText(rangeFolders[i].first), sqlText(rangeFolders[i].second));
            all += q;
            if (i == 0) one = q;
        }
        writeFile(QDir(anchorDir).filePath(QStringLiteral("range_all.sql")), all);
        writeFile(QDir(anchorDir).filePath(QStringLiteral("range_one.sql")), one);
        all.clear();
        for (size_t i = 0; i < findIds.size(); ++i) {
            const QString q = QStringLiteral("SELECT rowid FROM records WHERE FileID = %1;\n").arg(findIds[i]);
            all += q;
            if (i == 0) one = q;
        }
        writeFile(QDir(anchorDir).filePath(QStringLiteral("find_all.sql")), all);
        writeFile(QDir(anchorDir).filePath(QStringLiteral("find_one.sql")), one);
        // Private is never null in these albums, so "= 0" is the filter's NOT and lets the index help.
        one = QStringLiteral("SELECT count(*) FROM records WHERE Private = 0 AND Rate >= 3;\n");
        all = one.repeated(10);
        writeFile(QDir(anchorDir).filePath(QStringLiteral("filter_all.sql")), all);
        writeFile(QDir(anchorDir).filePath(QStringLiteral("filter_one.sql")), one);
        std::printf("anchor_range_statements %zu\nanchor_find_statements %zu\nanchor_filter_statements 10\n",
                    rangeFolders.size(), findIds.size());
    }

    // ---- write after one edit, on a copy
    copyAlbum(album, scratch);
    {
        Catalog w;
        openOrDie(w, scratch);
        Table& W = w.pictureTable();
        W.setIndex(u"ByID");
        const int fComment = W.fieldNo(u"Comment");
        std::vector<double> writeMs;
        for (int r = 0; r <= runs; ++r) {
            if (!W.findKey(idKeys[(static_cast<size_t>(r) * 7919) % idKeys.size()]))
                die(QStringLiteral("record to edit not found"));
            W.edit();
            W.setField(fComment, QStringLiteral("bench edit %1").arg(r));
            W.post();
            t0 = Clock::now();
            const QStringList errors = w.writeChanged();
            const double ms = msSince(t0);
            if (!errors.isEmpty()) die(errors.join(QLatin1Char('\n')));
            if (W.modified()) die(QStringLiteral("the edit was not written"));
            if (r > 0) writeMs.push_back(ms);  // the first is the warm-up
        }
        std::printf("write_ms %.3f\nwrite_runs_ms %s\n", median(writeMs), joined(writeMs).c_str());
        // What the program leaves beside the files when it closes the album.
        w.keepSnapshots();
    }

    // ---- open again, from those snapshots
    std::vector<double> snapshotMs;
    openInChild(scratch);
    for (int i = 0; i < std::min(runs, 5); ++i) snapshotMs.push_back(openInChild(scratch));
    std::printf("open_snapshot_ms %.3f\nopen_snapshot_runs_ms %s\n", median(snapshotMs),
                joined(snapshotMs).c_str());
    return 0;
}
