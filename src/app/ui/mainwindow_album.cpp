// The main window's part in opening, switching and closing albums, and its settings.
#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "app/albums.h"
#include "app/appsession.h"
#include "app/ui/albumcontroller.h"
#include "app/ui/controlpanel.h"
#include "app/ui/fullscreenwindow.h"
#include "app/ui/mainwindow.h"
#include "app/ui/navigationpane.h"
#include "app/ui/newalbumdialog.h"
#include "browse/selection.h"
#include "browse/ui/gridcontroller.h"
#include "browse/ui/sectiontreepanel.h"
#include "browse/ui/templistcontroller.h"
#include "browse/ui/thumbnailbox.h"
#include "catalog/sections/sectionnode.h"
#include "common/prompts.h"
#include "common/ui/statusbar.h"
#include "common/ui/taskrunner.h"
#include "import/ui/importcontroller.h"

namespace pelorin {

namespace {
constexpr int kMaxWindowSide = 16384;
}  // namespace

// Opening the current album: at creation and again on every album switch, so every step must
// work both on a new window and on one that shows another album.
void MainWindow::FormCreate() {
    if (!mAlbums->open()) requestTerminate();                          // 1 to 8, 10, 11
    initBrowsingState();                                               // 9
    placeWindow();                                                     // 12
    readDisplaySettings();                                             // 13
    setWindowTitle(QStringLiteral("Pelorin: ") + mSession.albumName());  // 14
    PageControl1->setActivePage(NavigationPane::Selection);
    mTempList->resetForAlbum();  // 15, 17: the list hidden and its summary, 9 on a switch
    // 16: no extension lists to fill; the decoders and the RAW loader hold their own.
    refreshView();                                                // 18
    const int blind = mSession.settings().read(keys::SectionShow);  // 19
    if (blind == 1 || blind == 2) SetStartLogo();
}

// The rest of start-up still runs, but the program leaves as soon as its loop begins, through
// the normal shutdown, so the settings are written and the album is left as it was.
void MainWindow::requestTerminate() {
    mTerminating = true;
    setEnabled(false);
    hide();
    emit terminateRequested();
}

void MainWindow::initBrowsingState() {
    mGridController->resetForAlbum();
}

// Size from the settings, centred on the work area, then the stored window state.
void MainWindow::placeWindow() {
    Settings& s = mSession.settings();
    const int stored = s.read(keys::WindowState);
    // A maximised window that stays maximised keeps its place; moving it would only flicker.
    if (isVisible() && isMaximized() && stored == 2) return;
    const int h = std::clamp(s.read(keys::Height), minimumHeight(), kMaxWindowSide);
    const int w = std::clamp(s.read(keys::Width), minimumWidth(), kMaxWindowSide);
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, w, h);
    Qt::WindowStates state = windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    setWindowState(state);  // a maximised window would not take the size
    resize(w, h);
    move(work.left() + centredOffset(work.width(), w), work.top() + centredOffset(work.height(), h));
    switch (stored) {
        case 1:
            state |= Qt::WindowMinimized;
            break;
        case 2:
            state |= Qt::WindowMaximized;
            break;
        default:
            break;
    }
    setWindowState(state);
}

// The display settings, in the order the window applies them.
void MainWindow::readDisplaySettings() {
    Settings& s = mSession.settings();
    mGridController->readSettings();  // the style actions "Simple" and "Card" follow it
    if (const int width = s.read(keys::PanelWidth); width > 0) mControl->setKeptWidth(width, this->width());
    const bool docked = s.read(keys::Clip);
    mControl->setDocked(docked);
    layOutGrid();
    s.write(keys::Clip, docked);
    mTrees->readSettings();
    PageControl1->setToolsInBar(s.read(keys::NavPanToolsInBar));
    PageControl1->setPositions(s.read(keys::NavPanSelectionIndex), s.read(keys::NavPanImageIndex),
                               s.read(keys::NavPanSearchIndex));
    selectSectionTab();
}

// Selecting the stored section's tab opens its tree.
void MainWindow::selectSectionTab() {
    mTrees->showStoredSection();
}

// Only on an album switch: the window is already showing the previous album.
void MainWindow::refreshView() {
    if (!isVisible()) return;
    if (mSession.catalog().pictureTable().isEmpty()) {
        // Nothing of the previous album may stay on screen: a thumbnail left there would open
        // a record this album does not have.
        mTrees->clear();
        mGridController->clear();
        FormShow();
    } else {
        mTrees->reopen();
    }
}

void MainWindow::switchAlbum(const QString& name) {
    if (!mayAct()) return;
    mTempList->hideList();        // 1
    mSession.setAlbumName(name);  // 2: also the stored current album
    SaveIni();                  // 3
    FormCreate();               // 4
}

void MainWindow::SaveIni() {
    Settings& s = mSession.settings();
    s.write(keys::CurAlbum, mSession.albumName());
    s.write(keys::Index, mTrees->sectionIndex());
    s.write(keys::NavPanToolsInBar, PageControl1->toolsInBar());
    s.write(keys::NavPanSelectionIndex, PageControl1->position(NavigationPane::Selection));
    s.write(keys::NavPanImageIndex, PageControl1->position(NavigationPane::ImageProperties));
    s.write(keys::NavPanSearchIndex, PageControl1->position(NavigationPane::Search));
    mGridController->writeSettings();
    // A window never shown has no width of the user's to keep.
    if (mWasShown) s.write(keys::PanelWidth, mControl->keptWidth());
    const Qt::WindowStates state = windowState();
    if (!(state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        s.write(keys::Height, height());
        s.write(keys::Width, width());
    }
    s.write(keys::WindowState, state & Qt::WindowMinimized ? 1 : state & Qt::WindowMaximized ? 2 : 0);
}

void MainWindow::FormClose() {
    mSession.enterProgramFolder();
    if (fullScreenShowing()) leaveFullScreen(false);
    mTempList->hideList();
    mAlbums->close();
}

void MainWindow::FormDestroy() {
    // Closing the tables writes what changed since; after FormClose that is nothing.
    if (!mAlbums->closed()) mAlbums->commandCompleted();
    saveBarLayout();
    SaveIni();
}

// The windows made after the main window, in this order: the preview, the Set category window,
// the import progress window, the Add images dialog, the Options dialog, the slide-show options,
// the HTML export options and the EXIF information window come before the full-screen backdrop;
// the progress dialog and the Copy files to dialog come between it and the New album dialog.
void MainWindow::createOtherWindows() {
    mImport->createWindows();
    fullScreenWindow();
    mTasks->progressDialog();
    mAlbums->newAlbumDialog();
}

FullScreenWindow* MainWindow::fullScreenWindow() {
    if (!mFullScreen) {
        mFullScreen = new FullScreenWindow(this);
        connect(mFullScreen, &FullScreenWindow::closeRequested, this, &MainWindow::aFullScreenExecute);
    }
    return mFullScreen;
}

// The layout of the menu bar and the tool bar lives in "peltb.ini" beside the settings, as the
// state QMainWindow saves, in an ini line of its own.
void MainWindow::restoreBarLayout() {
    IniFile layout(QDir(mSession.folder()).filePath(QLatin1String(kToolbarLayoutFileName)));
    const QByteArray state =
        QByteArray::fromBase64(layout.readText(QStringLiteral("Layout"), QStringLiteral("State")).toLatin1());
    if (!state.isEmpty()) restoreState(state);  // a damaged state is refused and changes nothing
}

void MainWindow::saveBarLayout() {
    IniFile layout(QDir(mSession.folder()).filePath(QLatin1String(kToolbarLayoutFileName)));
    layout.writeText(QStringLiteral("Layout"), QStringLiteral("State"),
                     QString::fromLatin1(saveState().toBase64()));
}

}  // namespace pelorin
