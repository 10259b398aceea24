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
#include "common/ui/commandregistry.h"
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
    mCommands = new CommandRegistry(this);
    mCommands->setMenuOrder({QStringLiteral("&File"), QStringLiteral("&View"), QStringLiteral("&Image"),
                             QStringLiteral("&Help")});
    // A pass greys every command; the update pass gives them back their states after it.
    connect(mTasks, &TaskRunner::busyChanged, mCommands, &CommandRegistry::setBlocked);
    mContext = std::make_unique<AppContext>(
        AppContext{mSession, mPrompts, *mBrowse, *mCommands, *StatusBar1, *mTasks, *mEvents, this,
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
    createTreeEditing();
    createCommands();
    restoreBarLayout();

    FormCreate();
    // The empty-album question: asked a moment after creation, and again after every showing.
    mAlbums->emptyAlbumTimer()->start();
}

MainWindow::~MainWindow() {
    FormDestroy();
}

// The window's own commands; then the menus and the tool bar from every registered command.
void MainWindow::createCommands() {
    const QStringList file{QStringLiteral("&File")};
    aExit = mCommands->add({.id = QStringLiteral("aExit"),
                            .caption = QStringLiteral("Exit"),
                            .icon = style()->standardIcon(QStyle::SP_DialogCloseButton),
                            .menus = {{file, 1, 90}}},
                           [this] { close(); });
    aFullScreen = mCommands->add({.id = QStringLiteral("aFullScreen"),
                                  .caption = QStringLiteral("Full screen"),
                                  .shortcuts = {Qt::Key_F11},
                                  .icon = style()->standardIcon(QStyle::SP_TitleBarMaxButton),
                                  .menus = {{{QStringLiteral("&View")}, 0, 40}}},
                                 [this] { aFullScreenExecute(); });
    aHelp = mCommands->add({.id = QStringLiteral("aHelp"),
                            .caption = QStringLiteral("Help"),
                            .shortcuts = {Qt::Key_F1},
                            .icon = style()->standardIcon(QStyle::SP_DialogHelpButton),
                            .menus = {{{QStringLiteral("&Help")}, 0, 0}}},
                           [this] { aHelpExecute(); });

    mCommands->buildMenus(menuBar());
    FileMenu = mCommands->menu(file);
    ToolBar1 = addToolBar(QStringLiteral("Tool bar"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));  // saveState() finds bars by name
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    mCommands->buildToolBar(ToolBar1);
    mCommands->startUpdates(250);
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

// Editing the tree, given the panel's model and view.
void MainWindow::createTreeEditing() {
    mTreeEdits = new TreeEditController(*mContext, mTrees->model(), mTrees->view(), this);
    mTreeEdits->saveTree = [this] { mTrees->saveTree(); };
    mTreeEdits->showNode = [this](const QModelIndex& index) { mTrees->showNode(index); };
    mTreeEdits->pictureClicked = [this] { return mGridController->thumbClicked(); };
    mTreeEdits->progress = mTrees->progress();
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
