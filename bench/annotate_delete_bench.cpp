// Deleting a Location node with its pictures and their links, for bench/annotate_delete_bench.sh.
//
//   annotate_delete_bench prepare ALBUMDIR OUTDIR [--pictures N]
//       copies the album and puts its first N pictures in path order (default 100,000) on one
//       new disc, so that one disc node stands for them; prints the disc's serial and counts
//   annotate_delete_bench run ALBUMDIR
//       opens the prepared album, builds the Location tree and deletes the disc node as the
//       tree's "Delete" does (the pictures, their links, and writing the tables); prints
//       "delete_ms", "pictures", "links" and what is left

#include <QDir>
#include <QFile>
#include <cstdio>

#include "annotate/names.h"
#include "benchtime.h"
#include "browse/selection.h"
#include "catalog/tables.h"

using namespace pelorin;

namespace {

const QString kSerial = QStringLiteral("4000000001");

bool copyAlbum(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QString& f : QDir(from).entryList({QStringLiteral("*.db")}, QDir::Files)) {
        QFile::remove(QDir(to).filePath(f));
        if (!QFile::copy(QDir(from).filePath(f), QDir(to).filePath(f))) return false;
    }
    return true;
}

int prepare(const QString& album, const QString& out, int count) {
    if (!copyAlbum(album, out)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(album));
        return 1;
    }
    Catalog c;
    if (!c.openAlbum(out).isEmpty()) return 1;
    Table& pics = c.pictureTable();
    pics.setIndex(u"ByPath");
    std::vector<Table::Bookmark> marks;
    for (pics.first(); !pics.eof() && static_cast<int>(marks.size()) < count; pics.next()) marks.push_back(pics.bookmark());
    const int fDrive = pics.fieldNo(u"Drive");
    for (Table::Bookmark m : marks) {
        pics.gotoBookmark(m);
        pics.edit();
        pics.setField(fDrive, kSerial);
        pics.post();
    }
    c.driveTable().append();
    c.driveTable().setField(u"Serial", kSerial);
    c.driveTable().setField(u"VolumeName", "Bench disc");
    c.driveTable().setField(u"DriveType", 3);
    c.driveTable().post();
    if (!c.saveAll().isEmpty()) return 1;
    std::printf("serial %s\nmoved %zu\n", qPrintable(kSerial), marks.size());
    return 0;
}

int run(const QString& album) {
    Catalog c;
    if (!c.openAlbum(album).isEmpty()) return 1;
    const int picsBefore = c.pictureTable().recordCount();
    const int linksBefore = c.linkTable().recordCount();
    SectionTree tree;
    InitTreeView(c, Section::Location, tree);
    const TreeNode* disc = nullptr;
    for (const auto& child : tree.root()->children())
        if (child->data.key == kSerial) disc = child.get();
    if (!disc) {
        std::fprintf(stderr, "no disc %s in the album\n", qPrintable(kSerial));
        return 1;
    }
    // The links' BySource index is sorted on first use, as any earlier deletion would have done.
    (void)c.linkTable().containsKey(u"BySource", {Value(0)});
    const auto t0 = bench::Clock::now();
    const std::vector<NodeRange> ranges = nodeDeletionRanges(*disc, Section::Location);
    QStringList errors;
    const int deleted = deleteNodePictures(c, Section::Location, ranges, album, {}, &errors);
    const double ms = bench::msSince(t0);
    for (const QString& e : errors) std::fprintf(stderr, "%s\n", qPrintable(e));
    std::printf("delete_ms %.1f\npictures %d\nlinks %d\npictures_left %d\nlinks_left %d\n", ms, deleted,
                linksBefore - c.linkTable().recordCount(), c.pictureTable().recordCount(),
                c.linkTable().recordCount());
    return errors.isEmpty() && picsBefore - deleted == c.pictureTable().recordCount() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && QByteArray(argv[1]) == "prepare") {
        const int n = argc >= 6 && QByteArray(argv[4]) == "--pictures" ? std::atoi(argv[5]) : 100000;
        return prepare(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), n);
    }
    if (argc == 3 && QByteArray(argv[1]) == "run") return run(QString::fromLocal8Bit(argv[2]));
    std::fprintf(stderr, "usage: annotate_delete_bench prepare ALBUMDIR OUTDIR [--pictures N] | run ALBUMDIR\n");
    return 2;
}
