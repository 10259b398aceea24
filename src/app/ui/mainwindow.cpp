#include "app/ui/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include "annotate/ui/propertiescontroller.h"
#include "annotate/ui/setcategorycontroller.h"
#include "annotate/ui/treeeditcontroller.h"
#include "annotate/ui/xmlimportcontroller.h"
#include "app/appsession.h"
#include "app/programfolder.h"
#include "app/ui/albumcontroller.h"
#include "app/ui/controlpanel.h"
#include "app/ui/fullscreenwindow.h"
#include "app/ui/helpcommand.h"
#include "app/ui/logo.h"
#include "app/ui/maintenancecontroller.h"
#include "app/ui/navigationpane.h"
#include "app/ui/optionscontroller.h"
#include "app/ui/windowplacement.h"
#include "browse/browsestate.h"
#include "browse/ui/gridcontroller.h"
#include "browse/ui/sectiontreepanel.h"
#include "browse/ui/templistcontroller.h"
#include "browse/ui/thumbnaildrag.h"
#include "catalog/catalogevents.h"
#include "catalog/sections/ui/treeimages.h"
#include "common/prompts.h"
#include "common/ui/appcontext.h"
#include "common/ui/commandregistry.h"
#include "common/ui/statusbar.h"
#include "common/ui/taskrunner.h"
#include "export/ui/exportcontroller.h"
#include "export/ui/fileactionscontroller.h"
#include "import/ui/importcontroller.h"
#include "search/ui/searchcontroller.h"
#include "transfer/ui/copycontroller.h"
#include "view/ui/exifinfocontroller.h"
#include "view/ui/previewcontroller.h"
#include "view/ui/slideshowcontroller.h"

namespace pelorin {

namespace {
constexpr int kDesignWidth = 788;
constexpr int kDesignHeight = 596;
}  // namespace

MainWindow::MainWindow(AppSession& session, Prompts& prompts, QWidget* parent)
    : QMainWindow(parent), mSession(session), mPrompts(prompts) {
    setObjectName(QStringLiteral("Form1"));
    setWindowIcon(logoIcon());
    setMinimumSize(400, 450);
    resize(kDesignWidth, kDesignHeight);
    createControllers();
    createContent();
    mTempList = new TempListController(*mContext, *mGrid, mGridAndList, mTempPanel, this);
    // A drag leaves the floating control panel out of the way.
    connect(mTempList->drag(), &ThumbnailDrag::started, this, [this] {
        if (!mControl->docked()) mControl->hide();
    });
    mTreeEdits = new TreeEditController(*mContext, mTrees->model(), mTrees->view(), this);
    mTreeEdits->saveTree = [this] { mTrees->saveTree(); };
    mTreeEdits->showNode = [this](const QModelIndex& index) { mTrees->showNode(index); };
    mTreeEdits->pictureClicked = [this] { return mGrid->thumbClicked(); };
    mTreeEdits->progress = mTrees->progress();
    new FileActionsController(*mContext, this);
    new ExportController(*mContext, this);
    new XmlImportController(*mContext, this);
    new CopyController(*mContext, this);
    // The gallery templates go into the program folder, where the user may change them.
    const QStringList shipped = shippedFolders(QCoreApplication::applicationDirPath());
    for (const char* file : {kDefaultTemplateFileName, kViewerTemplateFileName})
        provideShippedFile(shipped, mSession.folder(), QLatin1String(file));
    new ExifInfoController(*mContext, this);
    auto* options = new OptionsController(*mContext, *mGrid, *mTrees, this);
    // After the options, a compaction or a thumbnail rebuild the grid is filled again.
    const auto refreshView = [this] {
        if (navigation()->activePage() == NavigationPane::Search)
            mSearch->showResult();
        else
            mTrees->showCurrentNode();
    };
    connect(options, &OptionsController::viewOutdated, this, refreshView);
    auto* maintenance = new MaintenanceController(*mContext, this);
    connect(maintenance, &MaintenanceController::picturesRewritten, this, refreshView);
    createSetCategoryWindow();
    createCommands();
    restoreBarLayout(*this, mSession.folder());

    openAlbum();
    // The empty-album question: asked a moment after creation, and again after every showing.
    mAlbums->emptyAlbumTimer()->start();
}

MainWindow::~MainWindow() {
    // The dock hides as the window goes; the grid it would tell is gone by then.
    mSetCategory->disconnect(this);
    // Closing the tables writes what changed since; after closing the album that is nothing.
    if (!mAlbums->closed()) mAlbums->commandCompleted();
    saveBarLayout(*this, mSession.folder());
    saveSettings();
}

// The Set category / Set person window docks at the right edge only, 250 pixels wide there.
void MainWindow::createSetCategoryWindow() {
    mSetCategory = new SetCategoryController(*mContext, this);
    QDockWidget* dock = mSetCategory->dock();
    addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->setFloating(true);
    dock->hide();
    connect(mSetCategory, &SetCategoryController::dockedRoomChanged, this, [this, dock] {
        if (!dock->isFloating() && dock->isVisible()) resizeDocks({dock}, {250}, Qt::Horizontal);
        mGrid->roomChanged();
    });
    // The Search page: the window leaves the dock, its content follows the page's current
    // picture, and the page's "..." buttons choose persons or categories in it.
    NavigationPane* pages = mControl->pages();
    mSetCategory->searchShowing = [pages] { return pages->activePage() == NavigationPane::Search; };
    connect(pages, &NavigationPane::activePageChanged, mSetCategory, [this](NavigationPane::Page page) {
        if (page == NavigationPane::Search) mSetCategory->leaveDock();
    });
    mSearch->setPicker([this](SearchController::PickKind kind, const QStringList& chosen) {
        return mSetCategory->pick(kind == SearchController::PickKind::Persons
                                      ? SetCategoryController::Kind::Persons
                                      : SetCategoryController::Kind::Categories,
                                  chosen);
    });
    // The shown tree gains the nodes of new records; its cache files are gone already.
    connect(mSetCategory, &SetCategoryController::recordsAdded, mTrees, &SectionTreePanel::addMissingNodes);
}

// The seams first, then the controllers that need no part of the frame.
void MainWindow::createControllers() {
    mStatus = new StatusBar(this);
    setStatusBar(mStatus);
    mTasks = new TaskRunner(*this, this);
    mEvents = new CatalogEvents(this);
    mBrowse = new BrowseState(this);
    mCommands = new CommandRegistry(this);
    mCommands->setMenuOrder({QStringLiteral("&File"), QStringLiteral("&View"), QStringLiteral("&Image"),
                             QStringLiteral("&Help")});
    // A pass greys every command; the update pass gives them back their states after it.
    connect(mTasks, &TaskRunner::busyChanged, mCommands, &CommandRegistry::setBlocked);
    mContext = std::make_unique<AppContext>(
        AppContext{mSession, mPrompts, *mBrowse, *mCommands, *mStatus, *mTasks, *mEvents, this,
                   [this] { mAlbums->commandCompleted(); }, [this] { mAlbums->saveDatabases(); },
                   [this] { return mayAct(); }});
    mImport = new ImportController(*mContext, this);
    mAlbums = new AlbumController(*mContext, mSession, *mImport, this);
    mAlbums->switchTo = [this](const QString& name) { switchAlbum(name); };
    mHelp = new HelpCommand(*mContext, mSession, this);
    mPreview = new PreviewController(*mContext, this);
    mSlideShow = new SlideShowController(*mContext, *mPreview, this);
    mGridPanel = new QWidget(this);  // placed with the content
    mGrid = new GridController(*mContext, mGridPanel, this);
    connect(mGrid, &GridController::filtersChanged, this, [this] {
        if (mSearch && mSearch->searchMode())
            mSearch->showResult();
        else
            mTrees->showCurrentNode();
    });
    // A saved picture's thumbnails show the saved record.
    connect(mEvents, &CatalogEvents::picturesChanged, mGrid,
            [this](const QList<int>& ids, bool images, bool) { mGrid->refreshPictures(ids, images); });
    // Rescanned pictures show their thumbnails as read afresh.
    connect(mImport, &ImportController::thumbnailsRefreshed, mGrid, &GridController::showThumbnails);
}

// The control panel beside the grid above the temporary list; all of it the content, which the
// full-screen window borrows.
void MainWindow::createContent() {
    auto* holder = new QWidget(this);  // stays central while the content goes full screen
    holder->setObjectName(QStringLiteral("ContentHolder"));
    auto* holderLayout = new QHBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(holder);

    mContent = new QWidget(holder);
    mContent->setObjectName(QStringLiteral("Content"));
    holderLayout->addWidget(mContent);
    auto* row = new QHBoxLayout(mContent);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    mCallStrip = new QWidget(mContent);
    mCallStrip->setObjectName(QStringLiteral("Panel8"));
    mCallStrip->setFixedWidth(5);
    row->addWidget(mCallStrip);

    mContentSplitter = new QSplitter(Qt::Horizontal, mContent);
    mContentSplitter->setObjectName(QStringLiteral("Splitter1"));
    mContentSplitter->setChildrenCollapsible(false);
    row->addWidget(mContentSplitter, 1);
    mControl = new ControlPanel(mContent, mContentSplitter, mCallStrip);
    mContentSplitter->addWidget(mControl);
    fillControlPanel();

    mGridAndList = new QSplitter(Qt::Vertical, mContentSplitter);
    mGridAndList->setObjectName(QStringLiteral("Splitter3"));
    mContentSplitter->addWidget(mGridAndList);
    mContentSplitter->setStretchFactor(1, 1);
    mGridAndList->addWidget(mGridPanel);
    mTempPanel = new QWidget(mGridAndList);
    mTempPanel->setObjectName(QStringLiteral("Panel66"));
    mGridAndList->addWidget(mTempPanel);
    mGridAndList->setStretchFactor(0, 1);
    mTempPanel->hide();

    mControl->setHideOver(mGridPanel);
    mContentSplitter->setSizes({mControl->keptWidth(), kDesignWidth - mControl->keptWidth()});
    // Splitters change the room of the grid many times in a row: it re-pages once.
    connect(mContentSplitter, &QSplitter::splitterMoved, mGrid, &GridController::roomChanged);
    connect(mGridAndList, &QSplitter::splitterMoved, mGrid, &GridController::roomChanged);
}

// The navigation pane's pages: the section tree and the image properties.
void MainWindow::fillControlPanel() {
    NavigationPane* pages = mControl->pages();
    connect(mControl, &ControlPanel::dockingChanged, this, [this](bool docked) {
        mGrid->roomChanged();
        mSession.settings().write(keys::Clip, docked);
    });
    QWidget* selection = pages->page(NavigationPane::Selection);
    (new QVBoxLayout(selection))->setContentsMargins(0, 0, 0, 0);
    mTrees = new SectionTreePanel(*mContext, *mGrid, selection, this);
    mTrees->terminating = [this] { return mTerminating; };
    mTrees->showStartLogo = [this] { showStartLogo(); };
    connect(mTrees, &SectionTreePanel::nodeChosen, mControl,
            [this](const QString& text, int image) { mControl->setTitle(text, treeImage(image)); });
    const auto propertiesShowing = [pages] { return pages->activePage() == NavigationPane::ImageProperties; };
    mProperties = new PropertiesController(*mContext, pages->page(NavigationPane::ImageProperties),
                                           propertiesShowing, this);
    mGrid->propertiesShowing = propertiesShowing;
    connect(mGrid, &GridController::nodeChanging, pages, [this, pages] {
        if (!mSearch || !mSearch->searchMode()) pages->setActivePage(NavigationPane::Selection);
    });
    connect(mGrid, &GridController::nodeShown, pages,
            [pages](int count) { pages->setPageEnabled(NavigationPane::ImageProperties, count > 0); });
    connect(mGrid, &GridController::cleared, this, [this, pages] {
        mControl->clearTitle();
        pages->setActivePage(NavigationPane::Selection);
        pages->setPageEnabled(NavigationPane::ImageProperties, false);
    });
    connect(pages, &NavigationPane::activePageChanged, mProperties, [this](NavigationPane::Page page) {
        if (page == NavigationPane::ImageProperties) mProperties->pageShown();
    });
    mSearch = new SearchController(*mContext, pages->page(NavigationPane::Search), this);
    connect(pages, &NavigationPane::activePageChanged, mSearch, [this](NavigationPane::Page page) {
        if (page == NavigationPane::Search) {
            if (mSearch->pageOpened()) mControl->setTitle(QStringLiteral("Search"), treeImage(19));
        } else if (mSearch->otherPageOpened(page == NavigationPane::Selection)) {
            mTrees->showCurrentNode();
        }
    });
    // Never narrower than the section tabs side by side.
    mControl->setNeededWidth(mTrees->tabs()->sizeHint().width());
}

// The window's own commands; then the menus and the tool bar from every registered command.
void MainWindow::createCommands() {
    mCommands->add({.id = QStringLiteral("aExit"),
                    .caption = QStringLiteral("Exit"),
                    .icon = style()->standardIcon(QStyle::SP_DialogCloseButton),
                    .menus = {{{QStringLiteral("&File")}, 1, 90}}},
                   [this] { close(); });
    mCommands->add({.id = QStringLiteral("aFullScreen"),
                    .caption = QStringLiteral("Full screen"),
                    .shortcuts = {Qt::Key_F11},
                    .icon = style()->standardIcon(QStyle::SP_TitleBarMaxButton),
                    .menus = {{{QStringLiteral("&View")}, 0, 40}}},
                   [this] { toggleFullScreen(); });
    mCommands->buildMenus(menuBar());
    mToolBar = addToolBar(QStringLiteral("Tool bar"));
    mToolBar->setObjectName(QStringLiteral("ToolBar1"));  // the saved bar layout finds it by this name
    mToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    mCommands->buildToolBar(mToolBar);
    mCommands->startUpdates(250);
}

NavigationPane* MainWindow::navigation() const {
    return mControl->pages();
}

// At creation and again on every album switch, so every step must work both on a new window and
// on one that shows another album.
void MainWindow::openAlbum() {
    if (!mAlbums->open()) requestTerminate();  // 1 to 8, 10, 11
    mGrid->resetForAlbum();                    // 9
    if (mSearch) mSearch->resetForAlbum();
    placeWindow(*this, mSession.settings());                             // 12
    readDisplaySettings();                                               // 13
    setWindowTitle(QStringLiteral("Pelorin: ") + mSession.albumName());  // 14
    navigation()->setActivePage(NavigationPane::Selection);
    mTempList->resetForAlbum();  // 15, 17: the list hidden and its summary, 9 on a switch
    // 16: no extension lists to fill; the decoders and the RAW loader hold their own.
    refreshView();                                                  // 18
    const int blind = mSession.settings().read(keys::SectionShow);  // 19
    if (blind == 1 || blind == 2) showStartLogo();
}

// The rest of start-up still runs, but the program leaves as soon as its loop begins, through the
// normal shutdown, so the settings are written and the album is left as it was.
void MainWindow::requestTerminate() {
    mTerminating = true;
    setEnabled(false);
    hide();
    emit terminateRequested();
}

void MainWindow::readDisplaySettings() {
    Settings& s = mSession.settings();
    mGrid->readSettings();  // the style commands "Simple" and "Card" follow it
    if (const int width = s.read(keys::PanelWidth); width > 0) mControl->setKeptWidth(width, this->width());
    const bool docked = s.read(keys::Clip);
    mControl->setDocked(docked);
    mGrid->roomChanged();
    s.write(keys::Clip, docked);
    mTrees->readSettings();
    navigation()->setToolsInBar(s.read(keys::NavPanToolsInBar));
    navigation()->setPositions(s.read(keys::NavPanSelectionIndex), s.read(keys::NavPanImageIndex),
                               s.read(keys::NavPanSearchIndex));
    mTrees->showStoredSection();  // opens its tree
}

void MainWindow::refreshView() {
    if (!isVisible()) return;
    if (mSession.catalog().pictureTable().isEmpty()) {
        // Nothing of the previous album may stay on screen: a thumbnail left there would open a
        // record this album does not have.
        mTrees->clear();
        mGrid->clear();
        mControl->placeFloating();
        mAlbums->armEmptyAlbumQuestion();
    } else {
        mTrees->reopen();
    }
}

void MainWindow::switchAlbum(const QString& name) {
    if (!mayAct()) return;
    mTempList->hideList();        // 1
    mSession.setAlbumName(name);  // 2: also the stored current album
    saveSettings();               // 3
    openAlbum();                  // 4
}

void MainWindow::saveSettings() {
    Settings& s = mSession.settings();
    s.write(keys::CurAlbum, mSession.albumName());
    s.write(keys::Index, mTrees->sectionIndex());
    s.write(keys::NavPanToolsInBar, navigation()->toolsInBar());
    s.write(keys::NavPanSelectionIndex, navigation()->position(NavigationPane::Selection));
    s.write(keys::NavPanImageIndex, navigation()->position(NavigationPane::ImageProperties));
    s.write(keys::NavPanSearchIndex, navigation()->position(NavigationPane::Search));
    mGrid->writeSettings();
    // A window never shown has no width of the user's to keep.
    if (mWasShown) s.write(keys::PanelWidth, mControl->keptWidth());
    saveWindowPlacement(*this, s);
}

void MainWindow::closeAlbum() {
    mSession.enterProgramFolder();
    if (fullScreenShowing()) leaveFullScreen(false);
    mTempList->hideList();
    mAlbums->close();
}

// The windows made after the main window, in this order: the preview, the Set category window,
// the import progress window, the Add images dialog, the Options dialog, the slide-show options,
// the HTML export options and the EXIF information window come before the full-screen backdrop;
// the progress dialog and the Copy files to dialog come between it and the New album dialog.
void MainWindow::createOtherWindows() {
    mImport->createWindows();
    mSlideShow->optionsWindow();
    fullScreenWindow();
    mTasks->progressDialog();
    mAlbums->newAlbumDialog();
}

bool MainWindow::busy() const {
    return mTasks && mTasks->busy();
}

void MainWindow::closeWhenIdle() {
    if (!busy()) {
        close();
        return;
    }
    mTasks->stopForClosing();
}

FullScreenWindow* MainWindow::fullScreenWindow() {
    if (!mFullScreen) {
        mFullScreen = new FullScreenWindow(this);
        connect(mFullScreen, &FullScreenWindow::closeRequested, this, &MainWindow::toggleFullScreen);
    }
    return mFullScreen;
}

bool MainWindow::fullScreenShowing() const {
    return mFullScreen && mFullScreen->showing();
}

void MainWindow::toggleFullScreen() {
    navigation()->setActivePage(NavigationPane::Selection);
    const bool panelWasVisible = mControl->isVisible();
    if (fullScreenShowing()) {
        leaveFullScreen(true);
    } else {
        fullScreenWindow()->enter(*this, mContent);
        mGrid->roomChanged();
        mControl->raise();
    }
    // Shown and hidden once, so that the floating panel takes its place in the new window.
    if (!panelWasVisible) mControl->placeAgain();
    // The grid is filled again for the new size.
    if (panelWasVisible) mTrees->showCurrentNode();
}

void MainWindow::leaveFullScreen(bool showMain) {
    if (!mFullScreen) return;
    mFullScreen->leave(*this, showMain);
    mControl->raise();
}

void MainWindow::showStartLogo() {
    if (isVisible()) mTrees->view()->setFocus();
    mGrid->showStartLogo(QDir(mSession.folder()).filePath(QLatin1String(kStartLogoFileName)));
}

void MainWindow::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    mWasShown = true;
    // Coming back from the minimised state is no new showing of the window.
    if (e->spontaneous()) return;
    mControl->placeFloating();
    mAlbums->armEmptyAlbumQuestion();
}

void MainWindow::closeEvent(QCloseEvent* e) {
    if (busy()) {
        // The pass still writes to the album: it ends first, and the window closes after it.
        e->ignore();
        if (mPrompts.message(kStopBeforeClosing, Prompts::Icon::Question, Prompts::Yes | Prompts::No) ==
            Prompts::Yes)
            closeWhenIdle();
        return;
    }
    closeAlbum();
    QMainWindow::closeEvent(e);
    emit closed();
}

void MainWindow::mousePressEvent(QMouseEvent* e) {
    mStatus->setText(QStringLiteral("Mouse down..."));
    QMainWindow::mousePressEvent(e);
}

void MainWindow::mouseReleaseEvent(QMouseEvent* e) {
    mStatus->setText(QStringLiteral("Mouse up..."));
    QMainWindow::mouseReleaseEvent(e);
}

bool MainWindow::event(QEvent* e) {
    // Hints show as tool tips; the status bar's panels carry the program's own texts.
    if (e->type() == QEvent::StatusTip) return true;
    const bool handled = QMainWindow::event(e);
    // The keys work the thumbnails as soon as the window comes to the front.
    if (e->type() == QEvent::WindowActivate && mayAct()) mGrid->focusGrid();
    return handled;
}

}  // namespace pelorin
