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
    mSession.enterProgramFolder();                       // 1
    mSession.ensureSettings();                           // 2
    mSession.readCurrentAlbum();                         // 3
    QStringList errors = mSession.prepareAlbumFolder();  // 4, 5
    errors << mSession.bindTables();                     // 6: writes the previous album's changes first
    showErrors(errors);
    if (mSession.passwordRequired() &&  // 7
        !mSession.checkPassword(mPrompts.password(kPasswordCaption, kPasswordLabel))) {
        mPrompts.message(kIncorrectPassword, Prompts::Icon::Error, Prompts::Ok);
        requestTerminate();
    }
    fillAlbumsMenu();                                                  // 8
    initBrowsingState();                                               // 9
    mSession.writeStructureVersion();                                  // 10
    mSession.applySortOptions();                                       // 11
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

// "Albums...": one item per sub-folder of "Albums", the current one checked, then "New...".
void MainWindow::fillAlbumsMenu() {
    AlbumsMenu->clear();
    const AlbumListing listing = listAlbums(mSession.folder());
    for (const QString& name : listing.names) {
        QString caption = name;
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));  // a name, not a mnemonic
        QAction* item = AlbumsMenu->addAction(caption);
        item->setCheckable(true);
        item->setChecked(name == mSession.albumName());
        // Queued: the switch rebuilds this menu, which is still delivering the click.
        connect(
            item, &QAction::triggered, this, [this, name] { switchAlbum(name); }, Qt::QueuedConnection);
    }
    if (!listing.error.isEmpty()) mPrompts.message(listing.error, Prompts::Icon::Error, Prompts::Ok);
    AlbumsMenu->addSeparator();
    AlbumsMenu->addAction(aNewAlbum);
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
    if (const int width = s.read(keys::PanelWidth); width > 0) {
        mPanelWidth = std::clamp(width, Panel9->minimumWidth(), kMaxWindowSide);
        if (Panel9->parentWidget() == Splitter1)
            Splitter1->setSizes(
                {mPanelWidth, std::max(1, std::max(Splitter1->width(), this->width()) - mPanelWidth)});
    }
    ClipButton->setChecked(s.read(keys::Clip));
    ClipButtonClick();  // applies the docking, and writes the same value back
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
    if (mSession.catalog().PicDataSet.isEmpty()) {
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

void MainWindow::aNewAlbumExecute() {
    if (!mayAct()) return;
    NewAlbumDialog* dlg = newAlbumDialog();
    if (dlg->exec() == QDialog::Accepted) switchAlbum(dlg->albumName());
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
    if (mWasShown)
        s.write(keys::PanelWidth, Panel9->parentWidget() == Splitter1 ? Panel9->width() : mPanelWidth);
    const Qt::WindowStates state = windowState();
    if (!(state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        s.write(keys::Height, height());
        s.write(keys::Width, width());
    }
    s.write(keys::WindowState, state & Qt::WindowMinimized ? 1 : state & Qt::WindowMaximized ? 2 : 0);
}

void MainWindow::commandCompleted() {
    if (!mTerminating) showErrors(mSession.writeChanged());
}

void MainWindow::FormClose() {
    mSession.enterProgramFolder();
    if (fullScreenShowing()) leaveFullScreen(false);
    mTempList->hideList();
    showErrors(mSession.close());  // pending changes merged, changed tables written
    // The working lists are released here.
    mClosed = true;
}

void MainWindow::FormDestroy() {
    // Closing the tables writes what changed since; after FormClose that is nothing.
    if (!mClosed) showErrors(mSession.writeChanged());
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
    newAlbumDialog();
}

FullScreenWindow* MainWindow::fullScreenWindow() {
    if (!mFullScreen) {
        mFullScreen = new FullScreenWindow(this);
        connect(mFullScreen, &FullScreenWindow::closeRequested, this, &MainWindow::aFullScreenExecute);
    }
    return mFullScreen;
}

NewAlbumDialog* MainWindow::newAlbumDialog() {
    if (!mNewAlbum) mNewAlbum = new NewAlbumDialog(mPrompts, this);
    return mNewAlbum;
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
