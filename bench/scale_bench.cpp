// The first node change after start on one section against the tenth, and the memory per
// picture record; prints one "name value" line per figure for bench/scale_bench.sh.
//
//   scale_bench ALBUM_DIR location|date|categories|persons|memory
//
// Each call is a process of its own, so that its first node change is the first query on the
// section's indexes since the album was opened. The album is opened as the program opens it
// (Catalog::openAlbum, then the sort options of a new user), and the start is done as the window
// does it with a new user's settings: the root of the Location section selected and its first
// page visited. One Location folder is then selected untimed, so that the first timed change
// does not also pay for the first run of the selection code (microseconds, against which the
// tenth would look fast); it sorts nothing the start has not sorted. For another section, its
// tab is then switched to as the window switches: its root selected and its first page visited,
// untimed; the section's tree is not opened. Then ten nodes of the
// section, of similar size, are each selected as a click selects them (RecordSelection, nested
// for categories and persons) and their first page is visited, each picture's record read; the
// first and the tenth are printed.
//
// The ten nodes are found by reading the tables in file order, through no index, so that picking
// them sorts nothing: the ten folders, years, categories or persons (full names, with what lies
// below them) whose picture or link counts lie nearest the section's median, taken in key order.
//
// memory: VmRSS before and after opening, and after the start and the first node change of every
// section, when every index that browsing uses has been in use; divided by the picture records.

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "benchtime.h"
#include "browse/selection.h"
#include "catalog/sections/sectiontree.h"
#include "catalog/tables.h"

using namespace pelorin;
using bench::Clock;
using bench::msSince;

namespace {

constexpr int kPage = 30;  // a new user's page
constexpr int kNodes = 10;

struct Node {
    QStringList keys;  // Location and Date: the range keys; Categories and Persons: the full name
    long long size = 0;
};

long rssKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

[[noreturn]] void die(const QString& why) {
    std::fprintf(stderr, "scale_bench: %s\n", qPrintable(why));
    std::exit(1);
}

// The `n` entries nearest the median count, in key order; none when there are fewer.
std::vector<Node> nearMedian(const std::map<QStringList, long long>& counts, size_t n) {
    std::vector<Node> all;
    for (const auto& [keys, n] : counts)
        if (n > 0) all.push_back({keys, n});
    if (all.size() < n) return {};
    std::sort(all.begin(), all.end(), [](const Node& a, const Node& b) { return a.size < b.size; });
    const size_t from = std::min(all.size() / 2 - std::min(all.size() / 2, n / 2), all.size() - n);
    std::vector<Node> picked(all.begin() + static_cast<std::ptrdiff_t>(from),
                             all.begin() + static_cast<std::ptrdiff_t>(from + n));
    std::sort(picked.begin(), picked.end(), [](const Node& a, const Node& b) { return a.keys < b.keys; });
    return picked;
}

// Link rows per full name, each counted for its own name and every name above it ("a\b" also
// for "a"), as a nested selection finds them.
std::map<QStringList, long long> nestedLinkCounts(Catalog& c, Section section) {
    const bool persons = section == Section::Persons;
    Table& names = persons ? c.personTable() : c.categoryTable();
    Table& links = c.linkTable();
    const int type = persons ? kLinkPerson : kLinkCategory;
    std::map<int64_t, long long> perId;
    const int fType = links.fieldNo(u"Type"), fDest = links.fieldNo(u"Dest");
    for (links.first(); !links.eof(); links.next())
        if (!links.isNull(fType) && links.intField(fType) == type) ++perId[links.intField(fDest)];
    std::map<QStringList, long long> nested;
    const int fName = names.fieldNo(persons ? u"Person" : u"Category");
    const int fId = names.fieldNo(persons ? u"PersonID" : u"CatID");
    for (names.first(); !names.eof(); names.next()) {
        const QString name = QString::fromUtf8(names.textField(fName));
        const auto it = perId.find(names.intField(fId));
        const long long n = it == perId.end() ? 0 : it->second;
        for (qsizetype i = 0; i <= name.size(); ++i)
            if (i == name.size() || name[i] == QLatin1Char('\\')) nested[{name.left(i)}] += n;
    }
    nested.erase({QString()});
    return nested;
}

std::vector<Node> pickNodes(Catalog& c, Section section, size_t n = kNodes) {
    if (section == Section::Categories || section == Section::Persons)
        return nearMedian(nestedLinkCounts(c, section), n);
    Table& t = c.pictureTable();
    std::map<QStringList, long long> counts;
    const int fDrive = t.fieldNo(u"Drive"), fPath = t.fieldNo(u"Path"), fYear = t.fieldNo(u"Year");
    for (t.first(); !t.eof(); t.next()) {
        if (section == Section::Location)
            ++counts[{QString::fromUtf8(t.textField(fDrive)), QString::fromUtf8(t.textField(fPath))}];
        else if (!t.isNull(fYear))
            ++counts[{QString::number(t.intField(fYear))}];
    }
    return nearMedian(counts, n);
}

// A click on the node: the selection, then its first page with each picture's record read.
// Returns the count; -1 when the page does not hold what the count says.
int changeNode(Catalog& c, RecordSelection& sel, Section section, const Node& node) {
    const int count = section == Section::Categories || section == Section::Persons
                          ? sel.selectLinks(section, node.keys.value(0), true)
                          : sel.selectRange(section, node.keys);
    Table& t = c.pictureTable();
    const int fName = t.fieldNo(u"FileName");
    qsizetype chars = 0;
    const int visited = sel.visitPage(0, kPage, [&](const PageItem&) { chars += t.textField(fName).size(); });
    return visited == std::min(count, kPage) && (visited == 0 || chars > 0) ? count : -1;
}

// What the window shows of a section when it starts on it or switches to its tab: the root and
// its first page, in the section's order.
void showRoot(Catalog& c, RecordSelection& sel, Section section) {
    sel.setPicIndex(sectionPicIndex(section));
    sel.selectRoot(section);
    int32_t shown = 0;
    sel.visitPage(0, kPage, [&](const PageItem& item) {
        if (shown == 0) shown = item.fileId;
    });
    // The grid makes the page's first picture current through ByID.
    sel.setPicIndex(QStringLiteral("ByID"));
    c.pictureTable().findKey({Value(shown)});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: scale_bench ALBUM_DIR location|date|categories|persons|memory\n");
        return 2;
    }
    const QString album = QString::fromLocal8Bit(argv[1]);
    const std::string what = argv[2];
    const std::map<std::string, Section> sections{{"location", Section::Location},
                                                  {"date", Section::Date},
                                                  {"categories", Section::Categories},
                                                  {"persons", Section::Persons}};
    if (what != "memory" && !sections.count(what)) die(QStringLiteral("unknown section %1").arg(argv[2]));

    const long rss0 = rssKb();
    Catalog c;
    const QStringList errors = c.openAlbum(album);
    if (!errors.isEmpty()) die(errors.join(QLatin1Char('\n')));
    c.applySortOptions(false, false);
    const long rss1 = rssKb();
    const int pictures = c.pictureTable().recordCount();
    if (pictures == 0) die(QStringLiteral("no pictures in %1").arg(album));
    std::printf("pictures %d\nlinks %d\n", pictures, c.linkTable().recordCount());

    if (what == "memory") {
        std::vector<std::pair<Section, Node>> firsts;
        for (const auto& [name, section] : sections) {
            const std::vector<Node> nodes = pickNodes(c, section);
            if (!nodes.empty()) firsts.emplace_back(section, nodes.front());
        }
        RecordSelection sel(c);
        showRoot(c, sel, Section::Location);
        for (const auto& [section, node] : firsts)
            if (changeNode(c, sel, section, node) < 0) die(QStringLiteral("a page differs from its count"));
        const long rss2 = rssKb();
        std::printf("mem_open_bytes_per_picture %.1f\nmem_browsed_bytes_per_picture %.1f\n",
                    (rss1 - rss0) * 1024.0 / pictures, (rss2 - rss0) * 1024.0 / pictures);
        return 0;
    }

    const Section section = sections.at(what);
    // One Location folder more than the ten, to run the code once before the first is timed.
    std::vector<Node> folders = pickNodes(c, Section::Location, kNodes + 1);
    if (folders.empty()) die(QStringLiteral("fewer than %1 folders").arg(kNodes + 1));
    const Node warm = folders.front();
    folders.erase(folders.begin());
    const std::vector<Node> nodes = section == Section::Location ? folders : pickNodes(c, section);
    if (nodes.empty()) {
        std::printf("nodes 0\n");  // a section without ten nodes (an album without persons)
        return 0;
    }
    RecordSelection sel(c);
    showRoot(c, sel, Section::Location);
    if (changeNode(c, sel, Section::Location, warm) != warm.size)
        die(QStringLiteral("a folder's count differs"));
    // A click on another section's node comes after a switch to its tab, which shows its root.
    if (section != Section::Location) showRoot(c, sel, section);
    std::vector<double> ms;
    for (const Node& node : nodes) {
        const auto t0 = Clock::now();
        const int count = changeNode(c, sel, section, node);
        ms.push_back(msSince(t0));
        // A range holds exactly the pictures counted in file order; links may name a picture twice.
        const bool links = section == Section::Categories || section == Section::Persons;
        if (count < 0 || (links ? count == 0 || count > node.size : count != node.size))
            die(QStringLiteral("%1 selects %2 pictures, the tables hold %3")
                    .arg(node.keys.join(QLatin1Char('/')))
                    .arg(count)
                    .arg(node.size));
    }
    long long lo = nodes.front().size, hi = lo;
    for (const Node& n : nodes) lo = std::min(lo, n.size), hi = std::max(hi, n.size);
    std::printf("nodes %d\nsize_min %lld\nsize_max %lld\n", kNodes, lo, hi);
    std::printf("first_ms %.4f\ntenth_ms %.4f\n", ms.front(), ms.back());
    std::printf("all_ms");
    for (double x : ms) std::printf(" %.4f", x);
    std::printf("\n");
    return 0;
}
