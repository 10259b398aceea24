// The preview window, drawn offscreen in the program's own main window, against libjpeg-turbo
// decoding the same pictures in the same process and run:
//
//   Next       the Right key to the next picture painted, stepping through the grid at key-repeat
//              pace (one step per 33 ms), the neighbours decoded ahead; anchor: decoding that
//              picture's stored sample. Each step is checked to show the current picture's own
//              sample, never a stale one.
//   original   a large original shown in a 1280 x 800 window, its first paint (file read,
//              decode, scaling, painting); anchor: decoding its bytes at the DCT scale that fits
//              the window.
//
//   preview_bench PROGRAM_FOLDER [--steps N] [--runs N]
//
// PROGRAM_FOLDER holds the album "Albums/Main" imported by pelorin-cli (see preview_bench.sh).

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/appsession.h"
#include "app/ui/mainwindow.h"
#include "benchanchor.h"
#include "benchtime.h"
#include "browse/browsestate.h"
#include "browse/sectiontreemodel.h"
#include "browse/ui/gridcontroller.h"
#include "browse/ui/sectiontreepanel.h"
#include "browse/ui/thumbnailbox.h"
#include "catalog/pictures/picturepath.h"
#include "catalog/store/imagestore.h"
#include "catalog/tables.h"
#include "common/platform/volumes.h"
#include "common/prompts.h"
#include "common/settings.h"
#include "common/ui/appcontext.h"
#include "view/previewloader.h"
#include "view/previewtexts.h"
#include "view/ui/pictureview.h"
#include "view/ui/previewcontroller.h"
#include "view/ui/previewwindow.h"

using namespace pelorin;
using bench::decodeAnchor;
using bench::median;
using bench::SilentPrompts;

namespace {

// Keeps the event loop running for ms milliseconds, so timers, workers' results and paints get
// handled; each pass handles events for at most 5 ms and then sleeps 1 ms.
void pause(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// Reads the picture's stored sample bytes, or returns an empty array if the picture is not found
// or the store cannot be opened; as a side effect it leaves the picture table on that picture.
QByteArray storedSample(Catalog& c, const QString& album, int fileId) {
    QByteArray bytes;
    if (!gotoPicture(c.pictureTable(), fileId)) return bytes;
    ImageStore store;
    if (store.open(album, ImageStore::Mode::ReadOnly))
        store.read(c.pictureTable().field(u"StartPos").toInt(), c.pictureTable().field(u"Size").toInt(),
                   &bytes);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: preview_bench PROGRAM_FOLDER [--steps N] [--runs N]\n");
        return 2;
    }
    int steps = 200, runs = 5;
    // Options are read as name and value pairs after the folder; unknown names are ignored, there
    // are at least 2 steps and at least 1 run.
    for (int i = 2; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--steps") == 0) steps = std::max(2, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    }
    // This must be set before QApplication is built, so that the window is drawn without a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString home = QString::fromLocal8Bit(argv[1]);
    AppSession shell(home);
    // These settings are written before the main window exists.
    shell.settings().write(keys::FitToScreen, false);
    shell.settings().write(keys::NumPerPage, 30);
    shell.settings().write(keys::SectionShow, 0);
    shell.settings().write(keys::ViewRealFile, false);
    shell.settings().write(keys::Stretch, false);
    SilentPrompts prompts;
    MainWindow w(shell, prompts);
    w.resize(1280, 800);
    w.show();
    QApplication::processEvents();
    const QString album = shell.albumFolder();
    Catalog& catalog = shell.catalog();
    // Needs one picture more than the steps, so that every Right key press can move on.
    if (catalog.pictureTable().recordCount() < steps + 1) {
        std::fprintf(stderr, "preview_bench: the album in %s has fewer than %d pictures\n", argv[1],
                     steps + 1);
        return 1;
    }

    // ---- the root of the Location tree, its first thumbnail clicked, the preview opened
    SectionTreePanel& trees = *w.trees();
    trees.showSection(0);
    trees.showNode(trees.model().index(0, 0));
    QApplication::processEvents();
    ThumbnailBox* box = w.grid()->gridBox();
    if (!box || box->thumbCount() == 0) {
        std::fprintf(stderr, "preview_bench: no thumbnails in the grid\n");
        return 1;
    }
    // Clicking the first thumbnail gives a current picture before the preview opens.
    box->click(box->thumbAt(0));
    BrowseState& browse = w.context().browse;
    PreviewController* preview = w.preview();
    preview->open();
    PreviewWindow* window = preview->window();
    PictureView* view = window->pictureView();
    // Gives the preview time to load and paint the first picture before timing starts.
    pause(300);

    // ---- Next at key-repeat pace
    std::vector<double> next, painted, nextAnchor;
    QElapsedTimer sincePress;
    double paintedAt = -1;
    // Keeps only the first paint after each key press; sincePress is invalidated between steps, so
    // paints during the pause are ignored.
    QObject::connect(view, &PictureView::painted, [&] {
        if (paintedAt < 0 && sincePress.isValid()) paintedAt = sincePress.nsecsElapsed() / 1e6;
    });
    std::vector<unsigned char> rgb;
    int stale = 0, pages = 0;
    for (int i = 0; i < steps; ++i) {
        const int before = browse.currentPicture();
        QElapsedTimer timer;
        paintedAt = -1;
        sincePress.start();
        timer.start();
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        // sendEvent handles the key at once, and repaint() paints at once, so the timer covers
        // both the step and the paint.
        QCoreApplication::sendEvent(window, &right);
        view->repaint();
        next.push_back(timer.nsecsElapsed() / 1e6);
        painted.push_back(paintedAt);
        sincePress.invalidate();
        const int now = browse.currentPicture();
        // The picture did not change, which means the end of the list was reached.
        if (now == before) break;  // the end of the list
        // A new grid box after a step counts as one page turn.
        if (w.grid()->gridBox() != box) {
            box = w.grid()->gridBox();
            ++pages;
        }
        // The picture painted is the current picture's own sample.
        const QByteArray sample = storedSample(catalog, album, now);
        // StartPos and Size are read from the record storedSample just moved to, so this call has
        // to come after it.
        const QImage expected =
            PreviewLoader::decode(album,
                                  PreviewSource{now,
                                                catalog.pictureTable().field(u"StartPos").toInt(),
                                                catalog.pictureTable().field(u"Size").toInt(),
                                                {},
                                                {}},
                                  {})
                .image;
        // Compares pixels with the picture decoded directly from the store; a mismatch or a failed
        // decode counts as stale.
        if (expected.isNull() || view->picture() != expected) ++stale;
        timer.restart();
        decodeAnchor(sample, rgb);
        nextAnchor.push_back(timer.nsecsElapsed() / 1e6);
        gotoPicture(catalog.pictureTable(), now);
        // 33 ms between presses gives the key-repeat pace, and it also gives the loader time to
        // decode the neighbours ahead.
        pause(33);
    }
    const double nm = median(next), np = median(painted), na = median(nextAnchor);
    std::printf("%-10s %8s %12s %12s %7s\n", "figure", "count", "ours ms", "anchor ms", "ratio");
    std::printf(
        "%-10s %8zu %12.3f %12.3f %7.3f   (goal <= 0.5: key press to the new picture painted; %d page "
        "turns; %d stale pictures)\n",
        "next", painted.size(), np, na, na > 0 ? np / na : 0.0, pages, stale);
    std::printf(
        "%-10s %8zu %12.3f %12.3f %7.3f   (for reference: the whole step, the main window's properties "
        "page and grid included)\n",
        "step", next.size(), nm, na, na > 0 ? nm / na : 0.0);

    // ---- large originals in a 1280 x 800 window
    shell.settings().write(keys::ViewRealFile, true);
    window->setGeometry(0, 0, 1280, 800);
    pause(300);
    const QSize area = window->pictureAreaSize();
    std::vector<int> originals;
    Table& pictures = catalog.pictureTable();
    // Only pictures of at least 20 million pixels count: 5616 × 3744 does, while 4928 × 3264 does
    // not.
    for (pictures.first(); !pictures.eof(); pictures.next())
        if (pictures.field(u"RealWidth").toInt() * pictures.field(u"RealHeight").toInt() >= 20'000'000)
            originals.push_back(static_cast<int>(pictures.field(u"FileID").toInt()));
    std::vector<double> first, firstAnchor;
    int shownOriginals = 0;
    for (int r = 0; r < runs; ++r) {
        for (int id : originals) {
            if (!gotoPicture(pictures, id)) continue;
            Volumes volumes;
            const QString path = picturePathText(catalog, volumes);
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QByteArray bytes = f.readAll();
            const QSize full(static_cast<int>(pictures.field(u"RealWidth").toInt()),
                             static_cast<int>(pictures.field(u"RealHeight").toInt()));
            const QSize fitted = fittedSize(full, area);
            // Picks the largest of 8, 4, 2 and 1 that still gives at least the fitted size: 6000 ×
            // 4000 fitted to 1200 × 800 fails at 8 (750 wide), so 4 is used.
            unsigned denom = 8;
            while (denom > 1 && (full.width() / double(denom) < fitted.width() ||
                                 full.height() / double(denom) < fitted.height()))
                denom /= 2;
            // Emptying the loader makes the timed paint read and decode the original again.
            preview->loaderInUse()->clear();
            pause(200);  // the worker idle again
            QElapsedTimer timer;
            timer.start();
            browse.setCurrentPicture(id);
            view->repaint();
            const double ms = timer.nsecsElapsed() / 1e6;
            if (window->showsOriginal()) ++shownOriginals;
            timer.restart();
            decodeAnchor(bytes, rgb, denom);
            const double anchorMs = timer.nsecsElapsed() / 1e6;
            if (r > 0) {  // the first round warms the file cache
                first.push_back(ms);
                firstAnchor.push_back(anchorMs);
            }
        }
    }
    const double fm = median(first), fa = median(firstAnchor);
    std::printf(
        "%-10s %8zu %12.3f %12.3f %7.3f   (goal <= 1.2; %zu originals of 20 MP or more, %d shown "
        "from the file; area %dx%d)\n",
        "original", first.size(), fm, fa, fa > 0 ? fm / fa : 0.0, originals.size(),
        shownOriginals / std::max(1, runs), area.width(), area.height());
    window->close();
    // Any stale picture makes the exit code 1, whatever the timings were.
    return stale == 0 ? 0 : 1;
}
