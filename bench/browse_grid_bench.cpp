// Node change to the first page of thumbnails drawn, against decoding that page's 30 stored
// thumbnails with libjpeg-turbo in a loop, measured in the same run.
//
//   browse_grid_bench ALBUM_DIR PHOTOS_DIR [--runs N] [--keep-album DIR]
//
// --keep-album DIR copies the prepared album (tables and image store) to DIR before measuring, to
// be looked at in the program.
//
// ALBUM_DIR is an album of make_album. It is copied into a temporary program folder, where a
// thousand of its pictures move into one folder; the pictures of the measured first pages get,
// in a new image store, thumbnails that the import made of the photographs in PHOTOS_DIR.
// Measured: that folder, the year nearest 100,000 pictures and the root of the Location tree,
// each as the tree panel's showNode up to the grid box painted offscreen. Each run times the node change
// and then the anchor, so that both see the machine in the same state.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "app/appsession.h"
#include "app/ui/mainwindow.h"
#include "benchanchor.h"
#include "benchtime.h"
#include "browse/sectiontreemodel.h"
#include "browse/selection.h"
#include "browse/ui/gridcontroller.h"
#include "browse/ui/sectiontreepanel.h"
#include "browse/ui/thumbnailbox.h"
#include "catalog/store/imagestore.h"
#include "common/prompts.h"
#include "import/prepare.h"
#include "import/prepared.h"

using namespace pelorin;
using bench::decodeAnchor;
using bench::median;
using bench::SilentPrompts;

namespace {

constexpr int kPage = 30;

struct Target {
    const char* what;
    Section section;
    QStringList keys;  // none: the root
    int count = 0;
    std::vector<int32_t> page;
};

// Thumbnails of real photographs, made as the import makes them, to be handed out in turn.
std::vector<QByteArray> photoThumbnails(const QString& folder) {
    std::vector<QByteArray> thumbs;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.tiff")}, QDir::Files, QDir::Name)) {
        const PreparedPicture p = prepareFile(dir.filePath(name), QFileInfo(name).suffix(), ImportSettings{});
        if (!p.failed && !p.thumb.isEmpty()) thumbs.push_back(p.thumb);
    }
    return thumbs;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: browse_grid_bench ALBUM_DIR PHOTOS_DIR [--runs N]\n");
        return 2;
    }
    int runs = 7;
    QString keep;
    for (int i = 3; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--keep-album") == 0) keep = QString::fromLocal8Bit(argv[i + 1]);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir home;
    qputenv("PELORIN_HOME", home.path().toLocal8Bit());
    const QString album = QDir(home.path()).filePath(QStringLiteral("Albums/Main"));
    QDir().mkpath(album);
    for (const char* f : {"picdata.db", "catdata.db", "drivedata.db", "persondata.db", "condata.db", "datedata.db"})
        QFile::copy(QDir(QString::fromLocal8Bit(argv[1])).filePath(QLatin1String(f)), QDir(album).filePath(QLatin1String(f)));

    // ---- the measured nodes and their first pages, with real thumbnails
    std::vector<Target> targets;
    {
        Catalog c;
        if (!c.openAlbum(album).isEmpty() || c.pictureTable().isEmpty()) {
            std::fprintf(stderr, "browse_grid_bench: no album in %s\n", argv[1]);
            return 1;
        }
        Table& t = c.pictureTable();
        // The generator's folders hold about a hundred pictures: a thousand, spread over the
        // album, move into one folder of the first picture's disc.
        {
            t.setIndex(u"ByID");
            std::vector<int32_t> moved;
            const int step = std::max(1, t.recordCount() / 1000);
            for (int i = 0; i < 1000 && i * step < t.recordCount(); ++i) {
                t.setRecNo(i * step + 1);
                moved.push_back(static_cast<int32_t>(t.field(u"FileID").toInt()));
            }
            t.first();
            const Value drive = t.field(u"Drive");
            for (int32_t id : moved) {
                if (!t.findKey({Value(id)})) continue;
                t.edit();
                t.setField(u"Drive", drive);
                t.setField(u"Path", QStringLiteral("Bench\\Thousand"));
                t.post();
            }
        }
        std::map<std::pair<QString, QString>, int> folders;
        std::map<int, int> years;
        for (t.first(); !t.eof(); t.next()) {
            ++folders[{t.field(u"Drive").toText(), t.field(u"Path").toText()}];
            ++years[static_cast<int>(t.field(u"Year").toInt())];
        }
        auto nearest = [](const auto& counts, int goal) {
            auto best = counts.begin();
            for (auto it = counts.begin(); it != counts.end(); ++it)
                if (std::abs(it->second - goal) < std::abs(best->second - goal)) best = it;
            return best;
        };
        const auto folder = nearest(folders, 1000);
        const auto year = nearest(years, 100000);
        targets.push_back({"folder", Section::Location, {folder->first.first, folder->first.second}, 0, {}});
        targets.push_back({"year", Section::Date, {QString::number(year->first)}, 0, {}});
        targets.push_back({"root", Section::Location, {}, 0, {}});

        const std::vector<QByteArray> thumbs = photoThumbnails(QString::fromLocal8Bit(argv[2]));
        if (thumbs.empty()) {
            std::fprintf(stderr, "browse_grid_bench: no photographs in %s\n", argv[2]);
            return 1;
        }
        RecordSelection sel(c);
        ImageStore store;
        if (!store.open(album, ImageStore::Mode::Create)) return 1;
        int n = 0;
        // A stored thumbnail for the current picture.
        auto giveThumbnail = [&] {
            const QByteArray& jpeg = thumbs[static_cast<size_t>(n++) % thumbs.size()];
            const int64_t pos = store.append(jpeg);
            t.edit();
            t.setField(u"IconPos", Value(static_cast<long long>(pos)));
            t.setField(u"IconSize", Value(static_cast<long long>(jpeg.size())));
            t.setField(u"IconMax", 100);
            t.setField(u"IconType", 0);
            t.setField(u"IconFullFill", false);
            t.post();
        };
        for (Target& g : targets) {
            g.count = g.keys.isEmpty() ? sel.selectRoot(g.section) : sel.selectRange(g.section, g.keys);
            for (const PageItem& item : sel.page(0, kPage)) g.page.push_back(item.fileId);
            sel.setPicIndex(QStringLiteral("ByID"));
            for (int32_t id : g.page)
                if (t.findKey({Value(id)})) giveThumbnail();
        }
        // Switching to the Date section shows its root first: give that page thumbnails too.
        sel.selectRoot(Section::Date);
        sel.setPicIndex(QStringLiteral("ByID"));
        for (const PageItem& item : sel.page(0, kPage))
            if (t.findKey({Value(item.fileId)}) && t.field(u"IconMax").toInt() != 100) giveThumbnail();
        store.close();
        c.saveAll();
    }
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        for (const QString& f : QDir(album).entryList(QDir::Files))
            QFile::copy(QDir(album).filePath(f), QDir(keep).filePath(f));
    }

    // ---- the window
    QApplication app(argc, argv);
    AppSession shell(home.path());
    shell.settings().write(keys::FitToScreen, false);
    shell.settings().write(keys::NumPerPage, kPage);
    shell.settings().write(keys::SectionShow, 0);
    SilentPrompts prompts;
    MainWindow w(shell, prompts);
    w.resize(1280, 800);
    w.show();
    QApplication::processEvents();

    std::printf("%-8s %9s %12s %12s %7s\n", "node", "pictures", "grid ms", "anchor ms", "ratio");
    for (const Target& g : targets) {
        SectionTreePanel& trees = *w.trees();
        trees.showSection(static_cast<int>(g.section));  // builds the section's tree, untimed
        QApplication::processEvents();
        // The node whose range is the target's: of nested folders only the deepest one.
        const SectionTreeModel& model = trees.model();
        std::function<QModelIndex(const QModelIndex&)> find = [&](const QModelIndex& at) -> QModelIndex {
            if (model.data(at, SectionTreeModel::RangeKeysRole).toStringList() == g.keys) return at;
            for (int r = 0; r < model.rowCount(at); ++r)
                if (QModelIndex found = find(model.index(r, 0, at)); found.isValid()) return found;
            return {};
        };
        const QModelIndex node = g.keys.isEmpty() ? model.index(0, 0) : find(model.index(0, 0));
        if (!node.isValid()) {
            std::fprintf(stderr, "no node for the %s target\n", g.what);
            return 1;
        }
        // The anchor: the same page's stored thumbnails, read once, decoded in a loop.
        std::vector<QByteArray> blobs;
        {
            Catalog& c = shell.catalog();
            ImageStore store;
            store.open(album, ImageStore::Mode::ReadOnly);
            c.pictureTable().setIndex(u"ByID");
            for (int32_t id : g.page) {
                if (!c.pictureTable().findKey({Value(id)})) continue;
                QByteArray b;
                if (store.read(c.pictureTable().field(u"IconPos").toInt(),
                               c.pictureTable().field(u"IconSize").toInt(), &b))
                    blobs.push_back(b);
            }
        }
        std::vector<unsigned char> rgb;
        std::vector<double> grid, anchor;
        for (int r = 0; r < runs + 1; ++r) {
            QElapsedTimer timer;
            timer.start();
            trees.showNode(node);
            if (ThumbnailBox* box = w.grid()->gridBox()) (void)box->grab();
            const double ms = timer.nsecsElapsed() / 1e6;
            QApplication::processEvents();  // the disposal of the replaced page, off the measured path

            timer.restart();
            for (const QByteArray& b : blobs) decodeAnchor(b, rgb);
            const double anchorMs = timer.nsecsElapsed() / 1e6;
            // The first run warms the caches.
            if (r > 0) {
                grid.push_back(ms);
                anchor.push_back(anchorMs);
            }
        }
        const int shown = w.grid()->gridBox() ? w.grid()->gridBox()->thumbCount() : 0;
        const double gm = median(grid), am = median(anchor);
        std::printf("%-8s %9d %12.2f %12.2f %7.2f   (%d thumbnails shown, %zu decoded; goal <= 3.0)\n", g.what,
                    g.count, gm, am, am > 0 ? gm / am : 0.0, shown, blobs.size());
    }
    return 0;
}
