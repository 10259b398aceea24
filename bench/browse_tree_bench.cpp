// Measures the Location and Date section trees on an album made by make_album; prints one
// "name value" line per figure for bench/browse_tree_bench.sh, which sets each beside its anchor.
//
//   browse_tree_bench ALBUMDIR [--scratch DIR] [--runs N]
//
// - build: InitTreeView of the section. The first build after opening sorts the section's index
//   and is printed apart (*_first_ms); the figure is the median of N warm builds.
// - load: LoadTreeNodes of the cache pair that SaveTreeNodes wrote into DIR (the album itself is
//   only read); one untimed warm-up, which also fills the file cache, then the median of N.
//   openSectionTree with both files present (the index already sorted) is printed for reference.
// The tree is emptied before each timed call: freeing the previous one is not counted.
// - groups: the number of distinct keys at the section's deepest grouping level, for the script
//   to compare with the rows of the anchor's GROUP BY.

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "benchtime.h"
#include "catalog/sections/sectiontree.h"
#include "catalog/tables.h"

using namespace pelorin;
using bench::Clock;
using bench::median;
using bench::msSince;

namespace {

[[noreturn]] void die(const QString& msg) {
    std::fprintf(stderr, "browse_tree_bench: %s\n", qPrintable(msg));
    std::exit(1);
}

// Distinct keys at `level` of the active index: what GROUP BY over its leading fields returns.
long groupsAt(Table& t, int level) {
    long n = 0;
    t.disableControls();
    for (t.first(); !t.eof(); t.next()) n += t.isFirstInGroup(level);
    t.enableControls();
    return n;
}

int usage() {
    std::fprintf(stderr, "usage: browse_tree_bench ALBUMDIR [--scratch DIR] [--runs N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QString album, scratch;
    int runs = 7;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--scratch") == 0 && hasValue) scratch = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--runs") == 0 && hasValue) runs = std::max(1, std::atoi(argv[++i]));
        else if (argv[i][0] != '-' && album.isEmpty()) album = QString::fromLocal8Bit(argv[i]);
        else return usage();
    }
    if (album.isEmpty()) return usage();
    album = QDir(album).absolutePath();
    if (scratch.isEmpty()) scratch = album + QStringLiteral("-treescratch");
    if (!QDir().mkpath(scratch)) die(QStringLiteral("cannot make %1").arg(scratch));

    Catalog c;
    const QStringList errors = c.openAlbum(album);
    if (!errors.isEmpty()) die(errors.join(QLatin1Char('\n')));
    const int pictures = c.pictureTable().recordCount();
    if (pictures == 0) die(QStringLiteral("the album has no pictures"));
    std::printf("pictures %d\n", pictures);

    // Month names do not depend on the machine's language.
    const QLocale locale = QLocale::c();
    for (const auto& [section, name, level] : {std::tuple{Section::Location, "location", 2},
                                               std::tuple{Section::Date, "date", 3}}) {
        SectionTree tree;
        auto t0 = Clock::now();
        InitTreeView(c, section, tree, {}, locale);
        const double firstMs = msSince(t0);
        const int nodes = tree.nodeCount();
        std::vector<double> buildMs;
        for (int r = 0; r < runs; ++r) {
            tree.clear();  // freeing the last tree is no part of building one
            t0 = Clock::now();
            InitTreeView(c, section, tree, {}, locale);
            buildMs.push_back(msSince(t0));
            if (tree.nodeCount() != nodes) die(QStringLiteral("the %1 tree changed between builds").arg(name));
        }
        const long groups = groupsAt(c.pictureTable(), level);

        QString error;
        if (SaveTreeNodes(tree, scratch, section, &error) != CacheResult::Done)
            die(QStringLiteral("the %1 tree was not cached: %2").arg(name, error));
        const QByteArray built = treeText(tree);
        SectionTree loaded;
        if (LoadTreeNodes(loaded, scratch, section) != CacheResult::Done || treeText(loaded) != built)
            die(QStringLiteral("the %1 tree does not load back as it was saved").arg(name));
        std::vector<double> loadMs, openMs;
        for (int r = 0; r < runs; ++r) {
            loaded.clear();
            t0 = Clock::now();
            const CacheResult res = LoadTreeNodes(loaded, scratch, section);
            loadMs.push_back(msSince(t0));
            if (res != CacheResult::Done) die(QStringLiteral("the %1 cache did not load").arg(name));
        }
        for (int r = 0; r < runs; ++r) {
            loaded.clear();
            t0 = Clock::now();
            const bool cached = openSectionTree(c, scratch, section, loaded, {}, locale);
            openMs.push_back(msSince(t0));
            if (!cached) die(QStringLiteral("the %1 section did not open from its cache").arg(name));
        }
        if (loaded.nodeCount() != nodes) die(QStringLiteral("the loaded %1 tree has other nodes").arg(name));

        const QString tre = treeFilePath(scratch, section), nds = nodesFilePath(scratch, section);
        std::printf("%s_build_first_ms %.3f\n%s_build_ms %.3f\n", name, firstMs, name, median(buildMs));
        std::printf("%s_nodes %d\n%s_groups %ld\n", name, nodes, name, groups);
        std::printf("%s_load_ms %.3f\n%s_open_cached_ms %.3f\n", name, median(loadMs), name, median(openMs));
        std::printf("%s_tre %s\n%s_nds %s\n%s_cache_bytes %lld\n", name, qPrintable(tre), name, qPrintable(nds),
                    name, static_cast<long long>(QFileInfo(tre).size() + QFileInfo(nds).size()));
        std::fflush(stdout);
    }
    return 0;
}
