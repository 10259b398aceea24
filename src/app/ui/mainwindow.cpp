#include "app/ui/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include "annotate/ui/propertiescontroller.h"
#include "annotate/ui/treeeditcontroller.h"
#include "app/appsession.h"
#include "app/programfolder.h"
#include "app/ui/albumcontroller.h"
#include "app/ui/controlpanel.h"
#include "app/ui/fullscreenwindow.h"
#include "app/ui/logo.h"
#include "app/ui/navigationpane.h"
#include "app/ui/newalbumdialog.h"
#include "browse/browsestate.h"
#include "browse/ui/gridcontroller.h"
#include "browse/ui/sectiontreepanel.h"
#include "browse/ui/templistcontroller.h"
#include "browse/ui/thumbnailbox.h"
#include "browse/ui/thumbnaildrag.h"
#include "catalog/catalogevents.h"
#include "catalog/sections/ui/treeimages.h"
#include "common/prompts.h"
#include "common/ui/appcontext.h"
#include "common/ui/makecommand.h"
#include "common/ui/statusbar.h"
#include "common/ui/taskrunner.h"
#include "import/ui/importcontroller.h"

namespace pelorin {

namespace {
constexpr int kDesignWidth = 788;
constexpr int kDesignHeight = 596;
}  // namespace

int centredOffset(int available, int size) {
    const int d = available - size;
    int q = d / 2;  // towards zero
    if (d % 2 != 0 && q % 2 != 0) q += d > 0 ? 1 : -1;
    return q;
}

MainWindow::MainWindow(AppSession& shell, Prompts& prompts, QWidget* parent)
    : QMainWindow(parent),
      urlOpener(&QDesktopServices::openUrl),
      shippedFileFolders(shippedFolders(QCoreApplication::applicationDirPath())),
      mSession(shell),
      mPrompts(prompts) {
    setObjectName(QStringLiteral("Form1"));
    StatusBar1 = new StatusBar(this);
    setStatusBar(StatusBar1);
    mTasks = new TaskRunner(*this, this);
    mEvents = new CatalogEvents(this);
    mBrowse = new BrowseState(this);
    mContext = std::make_unique<AppContext>(
        AppContext{mSession, mPrompts, *mBrowse, *StatusBar1, *mTasks, *mEvents, this,
                   [this] { mAlbums->commandCompleted(); }, [this] { mAlbums->saveDatabases(); },
                   [this] { return mayAct(); }});
    mImport = new ImportController(*mContext, this);
    mAlbums = new AlbumController(*mContext, mSession, *mImport, this);
    mAlbums->switchTo = [this](const QString& name) { switchAlbum(name); };
    Panel1 = new QWidget(this);  // the grid panel, placed with the content
    mGridController = new GridController(*mContext, Panel1, this);
    connect(mGridController, &GridController::filtersChanged, this, [this] { mTrees->showCurrentNode(); });
    setWindowIcon(logoIcon());
    setMinimumSize(400, 450);
    resize(kDesignWidth, kDesignHeight);

    createContent();
    mTempList = new TempListController(*mContext, *mGridController, Splitter3, Panel66, this);
    // A drag leaves the floating control panel out of the way.
    connect(mTempList->drag(), &ThumbnailDrag::started, this, [this] {
        if (!mControl->docked()) mControl->hide();
    });
    createCommands();
    createMenus();
    createToolBar();
    createTreeEditing();
    restoreBarLayout();

    FormCreate();
    // The empty-album question: asked a moment after creation, and again after every showing.
    mAlbums->emptyAlbumTimer()->start();
}

MainWindow::~MainWindow() {
    FormDestroy();
}

// Commands of the main window. Each later command is created here with the others and put into
// the menus and the tool bar at its place below.
void MainWindow::createCommands() {
    aExit = makeCommand(this, QStringLiteral("aExit"), QStringLiteral("Exit"), {});
    aExit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    connect(aExit, &QAction::triggered, this, &MainWindow::aExitExecute);

    aHelp = makeCommand(this, QStringLiteral("aHelp"), QStringLiteral("Help"), {});
    aHelp->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    aHelp->setShortcut(Qt::Key_F1);
    connect(aHelp, &QAction::triggered, this, &MainWindow::aHelpExecute);

    aFullScreen = makeCommand(this, QStringLiteral("aFullScreen"), QStringLiteral("Full screen"), {});
    aFullScreen->setIcon(style()->standardIcon(QStyle::SP_TitleBarMaxButton));
    aFullScreen->setShortcut(Qt::Key_F11);
    connect(aFullScreen, &QAction::triggered, this, &MainWindow::aFullScreenExecute);
}

// The menu bar. The places of the commands still to come are named where they go.
void MainWindow::createMenus() {
    FileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    FileMenu->addMenu(mAlbums->albumsMenu());
    FileMenu->addSeparator();
    FileMenu->addAction(mImport->addCommand());
    // "Options" goes here.
    FileMenu->addAction(mAlbums->saveCommand());
    // "Rebuild thumbnails" and "Compact images" go here.
    FileMenu->addAction(aExit);

    ViewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    // "Show temp list", "Slide show", "Thumb style", "Private filter" and "Rate filter" go here.
    ViewMenu->addMenu(mGridController->thumbStyleMenu());
    ViewMenu->addAction(mGridController->privateFilterCommand());
    ViewMenu->addMenu(mGridController->rateFilterMenu());
    // "Show temp list" heads the View menu; in the thumbnails' menu the list's commands follow
    // "Preview", and "Add to temp list" opens a group of its own.
    ViewMenu->insertAction(ViewMenu->actions().value(0), mTempList->showCommand());
    connect(ViewMenu, &QMenu::aboutToShow, mTempList, &TempListController::updateCommands);
    QMenu* thumbs = mGridController->thumbnailMenu();
    thumbs->addAction(mTempList->clearCommand());
    thumbs->addAction(mTempList->removeCommand());
    thumbs->addSeparator();
    thumbs->addAction(mTempList->insertCommand());
    connect(thumbs, &QMenu::aboutToShow, mTempList, &TempListController::updateCommands);
    ViewMenu->addAction(aFullScreen);

    // The "Image" menu goes here, between "View" and "Help", with its first command.

    HelpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    HelpMenu->addAction(aHelp);
}

// The tool bar: "Add"; "Set category", "Set person", "Delete"; "Options", "Save databases";
// "Private filter", "Rate filter"; "Show temp list", "Simple", "Card". Groups are separated.
void MainWindow::createToolBar() {
    ToolBar1 = addToolBar(QStringLiteral("Tool bar"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));  // saveState() finds bars by name
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBar1->addAction(mImport->addCommand());
    ToolBar1->addSeparator();
    // "Set category", "Set person", "Delete"; then "Options" before "Save databases".
    ToolBar1->addAction(mAlbums->saveCommand());
    // "Private filter" and the "Rate filter" list; then "Show temp list", "Simple", "Card".
    ToolBar1->addSeparator();
    ToolBar1->addAction(mGridController->privateFilterCommand());
    QAction* rates = ToolBar1->addWidget(mGridController->makeRateList(ToolBar1));
    rates->setObjectName(QStringLiteral("RateFilterList"));
    ToolBar1->addSeparator();
    ToolBar1->addAction(mGridController->simpleStyleCommand());
    ToolBar1->addAction(mGridController->cardStyleCommand());
    ToolBar1->insertAction(mGridController->simpleStyleCommand(), mTempList->showCommand());
}

void MainWindow::createContent() {
    auto* holder = new QWidget(this);  // stays central while the content goes full screen
    holder->setObjectName(QStringLiteral("ContentHolder"));
    auto* holderLayout = new QHBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(holder);

    Content = new QWidget(holder);
    Content->setObjectName(QStringLiteral("Content"));
    holderLayout->addWidget(Content);
    auto* row = new QHBoxLayout(Content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    Panel8 = new QWidget(Content);
    Panel8->setObjectName(QStringLiteral("Panel8"));
    Panel8->setFixedWidth(5);
    row->addWidget(Panel8);

    Splitter1 = new QSplitter(Qt::Horizontal, Content);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    row->addWidget(Splitter1, 1);
    mControl = new ControlPanel(Content, Splitter1, Panel8);
    Splitter1->addWidget(mControl);
    fillControlPanel();

    Splitter3 = new QSplitter(Qt::Vertical, Splitter1);
    Splitter3->setObjectName(QStringLiteral("Splitter3"));
    Splitter1->addWidget(Splitter3);
    Splitter1->setStretchFactor(1, 1);

    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);
    Splitter3->addWidget(Panel1);

    Panel66 = new QWidget(Splitter3);
    Panel66->setObjectName(QStringLiteral("Panel66"));
    Splitter3->addWidget(Panel66);
    Splitter3->setStretchFactor(0, 1);
    Panel66->hide();

    mControl->setHideOver(Panel1);
    Splitter1->setSizes({mControl->keptWidth(), kDesignWidth - mControl->keptWidth()});
    // Splitters change the room of the grid many times in a row: it re-pages once.
    connect(Splitter1, &QSplitter::splitterMoved, mGridController, &GridController::roomChanged);
    connect(Splitter3, &QSplitter::splitterMoved, mGridController, &GridController::roomChanged);
}

// The navigation pane's pages: the section tree and the image properties.
void MainWindow::fillControlPanel() {
    PageControl1 = mControl->pages();
    connect(mControl, &ControlPanel::dockingChanged, this, [this](bool docked) {
        layOutGrid();
        mSession.settings().write(keys::Clip, docked);
    });
    auto* selection = new QVBoxLayout(PageControl1->page(NavigationPane::Selection));
    selection->setContentsMargins(0, 0, 0, 0);
    mTrees = new SectionTreePanel(*mContext, *mGridController, PageControl1->page(NavigationPane::Selection),
                                  this);
    mTrees->terminating = [this] { return mTerminating; };
    mTrees->showStartLogo = [this] { SetStartLogo(); };
    connect(mTrees, &SectionTreePanel::nodeChosen, mControl,
            [this](const QString& text, int image) { mControl->setTitle(text, treeImage(image)); });
    const auto propertiesShowing = [this] {
        return PageControl1->activePage() == NavigationPane::ImageProperties;
    };
    mProperties = new PropertiesController(*mContext, PageControl1->page(NavigationPane::ImageProperties),
                                           propertiesShowing, this);
    mGridController->propertiesShowing = propertiesShowing;
    connect(mGridController, &GridController::nodeChanging, PageControl1,
            [this] { PageControl1->setActivePage(NavigationPane::Selection); });
    connect(mGridController, &GridController::nodeShown, PageControl1,
            [this](int count) { PageControl1->setPageEnabled(NavigationPane::ImageProperties, count > 0); });
    connect(mGridController, &GridController::cleared, this, [this] {
        mControl->clearTitle();
        PageControl1->setActivePage(NavigationPane::Selection);
        PageControl1->setPageEnabled(NavigationPane::ImageProperties, false);
    });
    connect(
        mEvents, &CatalogEvents::picturesChanged, mGridController,
        [this](const QList<int>& ids, bool images, bool) { mGridController->refreshPictures(ids, images); });
    connect(PageControl1, &NavigationPane::activePageChanged, mProperties, [this](NavigationPane::Page page) {
        if (page == NavigationPane::ImageProperties) mProperties->pageShown();
    });
    // Never narrower than the section tabs side by side.
    mControl->setNeededWidth(mTrees->tabs()->sizeHint().width());
}

// The tree's editing commands in the tree's menu, the thumbnails' menu, the "Image" menu and the
// tool bar.
void MainWindow::createTreeEditing() {
    mTreeEdits = new TreeEditController(*mContext, mTrees->model(), mTrees->view(), this);
    mTreeEdits->saveTree = [this] { mTrees->saveTree(); };
    mTreeEdits->showNode = [this](const QModelIndex& index) { mTrees->showNode(index); };
    mTreeEdits->pictureClicked = [this] { return mGridController->thumbClicked(); };
    mTreeEdits->progress = mTrees->progress();
    mTreeEdits->addToTreeMenu(mTrees->menu());
    QAction* deletePictures = mTreeEdits->deletePicturesCommand();
    QMenu* thumbs = mGridController->thumbnailMenu();
    thumbs->addAction(deletePictures);
    connect(thumbs, &QMenu::aboutToShow, mTreeEdits, &TreeEditController::updateCommands);
    // The "Image" menu between "View" and "Help", made here when no other command made it.
    QMenu* image = menuBar()->findChild<QMenu*>(QStringLiteral("ImageMenu"));
    if (!image) {
        image = new QMenu(QStringLiteral("&Image"), menuBar());
        image->setObjectName(QStringLiteral("ImageMenu"));
        menuBar()->insertMenu(HelpMenu->menuAction(), image);
    }
    image->addAction(deletePictures);
    ToolBar1->insertAction(mAlbums->saveCommand(), deletePictures);
    ToolBar1->insertSeparator(mAlbums->saveCommand());
}

void MainWindow::aExitExecute() {
    close();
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

void MainWindow::aHelpExecute() {
    const QDir helpFolder(QDir(mSession.folder()).filePath(QStringLiteral("_Help")));
    const QString help = helpFolder.filePath(QStringLiteral("pelorin.chm"));
    if (QFileInfo(help).isFile()) {
        // The viewer starts in the help folder, as help files expect.
        QDir::setCurrent(helpFolder.path());
        urlOpener(QUrl::fromLocalFile(help));
        mSession.enterProgramFolder();
        return;
    }
    // The manual belongs to this version of the program: it is opened where it ships, never
    // copied into the program folder, where it would outlive an update.
    const QString manual = findShippedFile(shippedFileFolders, QLatin1String(kManualFileName));
    if (!manual.isEmpty()) urlOpener(QUrl::fromLocalFile(manual));
}

bool MainWindow::fullScreenShowing() const {
    return mFullScreen && mFullScreen->showing();
}

void MainWindow::aFullScreenExecute() {
    PageControl1->setActivePage(NavigationPane::Selection);
    const bool panelWasVisible = mControl->isVisible();
    if (fullScreenShowing()) {
        leaveFullScreen(true);
    } else {
        fullScreenWindow()->enter(*this, Content);
        layOutGrid();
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

void MainWindow::layOutGrid() {
    mGridController->roomChanged();
}

void MainWindow::FormShow() {
    mControl->placeFloating();
    mAlbums->armEmptyAlbumQuestion();
}

void MainWindow::SetStartLogo() {
    if (isVisible()) mTrees->view()->setFocus();
    mGridController->showStartLogo(QDir(mSession.folder()).filePath(QLatin1String(kStartLogoFileName)));
}

void MainWindow::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    mWasShown = true;
    // Coming back from the minimised state is no new showing of the window.
    if (!e->spontaneous()) FormShow();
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
    FormClose();
    QMainWindow::closeEvent(e);
    emit closed();
}

void MainWindow::mousePressEvent(QMouseEvent* e) {
    StatusBar1->setText(QStringLiteral("Mouse down..."));
    QMainWindow::mousePressEvent(e);
}

void MainWindow::mouseReleaseEvent(QMouseEvent* e) {
    StatusBar1->setText(QStringLiteral("Mouse up..."));
    QMainWindow::mouseReleaseEvent(e);
}

bool MainWindow::event(QEvent* e) {
    // Hints show as tool tips; the status bar's panels carry the program's own texts.
    if (e->type() == QEvent::StatusTip) return true;
    const bool handled = QMainWindow::event(e);
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return handled;
}

// The keys work the thumbnails as soon as the window comes to the front.
void MainWindow::FormActivate() {
    if (mayAct()) mGridController->focusGrid();
}

void MainWindow::showErrors(const QStringList& errors) {
    for (const QString& e : errors) mPrompts.message(e, Prompts::Icon::Error, Prompts::Ok);
}

}  // namespace pelorin
