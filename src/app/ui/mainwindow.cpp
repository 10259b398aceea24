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
constexpr int kPanelWidth = 209;
constexpr int kPanelMinWidth = 200;
constexpr int kCallDistance = 10;  // the floating panel comes back this close to the left border

// The ClipButton's picture: a pin stuck in (docked) or lying flat (floating).
QIcon pinIcon() {
    QIcon icon;
    for (bool in : {true, false}) {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5));
        p.setBrush(QColor(0x5b, 0x9b, 0xd5));
        if (in) {
            p.drawRect(QRectF(5.5, 1.5, 5, 6));
            p.drawLine(QPointF(3, 7.5), QPointF(13, 7.5));
            p.drawLine(QPointF(8, 8), QPointF(8, 14.5));
        } else {
            p.drawRect(QRectF(8.5, 5.5, 6, 5));
            p.drawLine(QPointF(8.5, 3), QPointF(8.5, 13));
            p.drawLine(QPointF(1.5, 8), QPointF(8, 8));
        }
        p.end();
        icon.addPixmap(pm, QIcon::Normal, in ? QIcon::On : QIcon::Off);
    }
    return icon;
}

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
    mContext = std::make_unique<AppContext>(AppContext{
        mSession, mPrompts, *mBrowse, *StatusBar1, *mTasks, *mEvents, this, [this] { commandCompleted(); },
        [this] { aDBSaveExecute(); }, [this] { return mayAct(); }});
    mImport = new ImportController(*mContext, this);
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
        if (!ClipButton->isChecked()) Panel9->hide();
    });
    createCommands();
    createMenus();
    createToolBar();
    createTreeEditing();
    restoreBarLayout();

    // The empty-album prompt: armed at creation and again by FormShow.
    EmptyTimer = new QTimer(this);
    EmptyTimer->setSingleShot(true);
    EmptyTimer->setInterval(300);
    connect(EmptyTimer, &QTimer::timeout, this, &MainWindow::EmptyTimerTimer);

    // The floating control panel follows the mouse over the whole window, whichever control is
    // under it; only the application sees every move.
    qApp->installEventFilter(this);
    Content->installEventFilter(this);

    FormCreate();
    EmptyTimer->start();
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    FormDestroy();
}

// Commands of the main window. Each later command is created here with the others and put into
// the menus and the tool bar at its place below.
void MainWindow::createCommands() {
    aDBSave = makeCommand(this, QStringLiteral("aDBSave"), QStringLiteral("Save databases"),
                      QStringLiteral("Save databases to hard disk"));
    aDBSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    connect(aDBSave, &QAction::triggered, this, &MainWindow::aDBSaveExecute);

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

    aNewAlbum = makeCommand(this, QStringLiteral("aNewAlbum"), QStringLiteral("New..."), {});
    // Queued: the dialog and the album switch rebuild the menu that is still delivering the click.
    connect(aNewAlbum, &QAction::triggered, this, &MainWindow::aNewAlbumExecute, Qt::QueuedConnection);
}

// The menu bar. The places of the commands still to come are named where they go.
void MainWindow::createMenus() {
    FileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    AlbumsMenu = FileMenu->addMenu(QStringLiteral("Albums..."));
    AlbumsMenu->setObjectName(QStringLiteral("AlbumsMenu"));
    FileMenu->addSeparator();
    FileMenu->addAction(mImport->addCommand());
    // "Options" goes here.
    FileMenu->addAction(aDBSave);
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
    ToolBar1->addAction(aDBSave);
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
    Panel9 = createControlPanel();
    Splitter1->addWidget(Panel9);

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

    Splitter1->setSizes({mPanelWidth, kDesignWidth - mPanelWidth});
    // Splitters change the room of the grid many times in a row: it re-pages once.
    connect(Splitter1, &QSplitter::splitterMoved, mGridController, &GridController::roomChanged);
    connect(Splitter3, &QSplitter::splitterMoved, mGridController, &GridController::roomChanged);
}

QFrame* MainWindow::createControlPanel() {
    auto* panel = new QFrame(Splitter1);
    panel->setObjectName(QStringLiteral("Panel9"));
    panel->setMinimumWidth(kPanelMinWidth);
    panel->setAutoFillBackground(true);  // it floats over the grid when undocked

    auto* title = new QWidget(panel);
    title->setObjectName(QStringLiteral("TitlePanel"));
    title->setAutoFillBackground(true);
    QPalette titleColours = title->palette();
    titleColours.setColor(QPalette::Window, QColor(0xdb, 0xe7, 0xf3));
    titleColours.setColor(QPalette::WindowText, QColor(0x1f, 0x4e, 0x79));
    title->setPalette(titleColours);
    imTitle = new QLabel(title);
    imTitle->setObjectName(QStringLiteral("imTitle"));
    imTitle->setPixmap(style()->standardIcon(QStyle::SP_DirIcon).pixmap(16, 16));
    lTitle = new QLabel(QStringLiteral("No selection"), title);
    lTitle->setObjectName(QStringLiteral("lTitle"));
    QFont bold = lTitle->font();
    bold.setBold(true);
    lTitle->setFont(bold);
    ClipButton = new QToolButton(title);
    ClipButton->setObjectName(QStringLiteral("ClipButton"));
    ClipButton->setCheckable(true);
    ClipButton->setChecked(true);
    ClipButton->setAutoRaise(true);
    ClipButton->setIcon(pinIcon());
    ClipButton->setToolTip(QStringLiteral("Hide control panel"));
    connect(ClipButton, &QToolButton::clicked, this, &MainWindow::ClipButtonClick);
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(4, 2, 2, 2);
    titleRow->addWidget(imTitle);
    titleRow->addWidget(lTitle, 1);
    titleRow->addWidget(ClipButton);

    PageControl1 = new NavigationPane(panel);
    auto* selection = new QVBoxLayout(PageControl1->page(NavigationPane::Selection));
    selection->setContentsMargins(0, 0, 0, 0);
    mTrees = new SectionTreePanel(*mContext, *mGridController, PageControl1->page(NavigationPane::Selection),
                                  this);
    mTrees->terminating = [this] { return mTerminating; };
    mTrees->showStartLogo = [this] { SetStartLogo(); };
    connect(mTrees, &SectionTreePanel::nodeChosen, this, [this](const QString& text, int image) {
        lTitle->setText(text);
        imTitle->clear();
        imTitle->setPixmap(treeImage(image));
    });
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
        lTitle->setText(QStringLiteral("No selection"));
        imTitle->clear();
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
    panel->setMinimumWidth(
        std::max(kPanelMinWidth, mTrees->tabs()->sizeHint().width() + 2 * panel->frameWidth() + 4));
    mPanelWidth = std::max(kPanelWidth, panel->minimumWidth());
    // The section tabs go under the tree; the "Image properties" and "Search" pages get their
    // controls in their own pages.

    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(title);
    column->addWidget(PageControl1, 1);
    return panel;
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
    ToolBar1->insertAction(aDBSave, deletePictures);
    ToolBar1->insertSeparator(aDBSave);
}

// "Save databases": every table to its file, the file being written named in the status bar.
void MainWindow::aDBSaveExecute() {
    const QStringList errors = mSession.saveDatabases([this](const QString& path) {
        StatusBar1->setText(QStringLiteral("Saving ") + QDir::toNativeSeparators(path));
        StatusBar1->repaint();
    });
    StatusBar1->setText(QString());
    showErrors(errors);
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
    return mFullScreen && mFullScreen->isVisible();
}

void MainWindow::aFullScreenExecute() {
    PageControl1->setActivePage(NavigationPane::Selection);
    const bool panelWasVisible = Panel9->isVisible();
    if (fullScreenShowing()) {
        leaveFullScreen(true);
    } else {
        FullScreenWindow* backdrop = fullScreenWindow();
        // The main window and its menus are hidden while full screen: every shortcut of its
        // commands lives on the backdrop then, those of commands made since the last time too.
        for (QAction* a : findChildren<QAction*>())
            if (!a->shortcuts().isEmpty() && !backdrop->actions().contains(a)) backdrop->addAction(a);
        QScreen* here = screen();
        hide();
        backdrop->hold(Content);
        // Without a window manager "maximised" means nothing: give it the work area outright.
        if (here) backdrop->setGeometry(here->availableGeometry());
        backdrop->showMaximized();
        backdrop->raise();
        backdrop->activateWindow();
        layOutGrid();
        Panel9->raise();
    }
    if (!panelWasVisible) {
        // Shown and hidden once, so that the floating panel takes its place in the new window.
        Panel9->show();
        placeFloatingPanel();
        Panel9->hide();
    }
    // The grid is filled again for the new size.
    if (panelWasVisible) mTrees->showCurrentNode();
}

void MainWindow::leaveFullScreen(bool showMain) {
    if (!mFullScreen) return;
    if (QWidget* c = mFullScreen->release()) centralWidget()->layout()->addWidget(c);
    mFullScreen->hide();
    Panel9->raise();
    if (showMain) show();
}

// Docked (down): the panel sits in the splitter. Up: it floats over the content's left edge,
// hidden while the mouse is over the grid and called back at the left border.
void MainWindow::ClipButtonClick() {
    dockControlPanel(ClipButton->isChecked());
    Panel9->raise();
    layOutGrid();
    mSession.settings().write(keys::Clip, ClipButton->isChecked());
}

void MainWindow::dockControlPanel(bool docked) {
    const bool inSplitter = Panel9->parentWidget() == Splitter1;
    if (docked && !inSplitter) {
        Splitter1->insertWidget(0, Panel9);
        Panel9->setFrameShape(QFrame::NoFrame);
        Panel9->show();
        const int total = Splitter1->width();
        Splitter1->setSizes({mPanelWidth, std::max(0, total - mPanelWidth)});
    } else if (!docked && inSplitter) {
        mPanelWidth = std::max(Panel9->minimumWidth(), Panel9->width());
        Panel9->setParent(Content);            // out of the splitter, over the content
        Panel9->setFrameShape(QFrame::Panel);  // an edge against the grid it covers
        placeFloatingPanel();
        Panel9->show();
    }
    Panel8->setVisible(!docked);  // the strip serves only the floating panel
}

void MainWindow::placeFloatingPanel() {
    if (Panel9->parentWidget() != Content) return;
    Panel9->setGeometry(0, 0, mPanelWidth, Content->height());
    Panel9->raise();
}

void MainWindow::layOutGrid() {
    mGridController->roomChanged();
}

void MainWindow::FormShow() {
    placeFloatingPanel();
    if (mSession.catalog().PicDataSet.isEmpty()) EmptyTimer->start();
}

void MainWindow::EmptyTimerTimer() {
    EmptyTimer->stop();
    if (!mayAct() || !mSession.catalog().PicDataSet.isEmpty()) return;
    const int answer =
        mPrompts.message(kEmptyAlbumQuestion, Prompts::Icon::Information, Prompts::Yes | Prompts::No);
    if (answer == Prompts::Yes) mImport->addImages();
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

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == Content && e->type() == QEvent::Resize) {
        placeFloatingPanel();
    } else if (e->type() == QEvent::MouseMove && !ClipButton->isChecked() && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w != Content && !Content->isAncestorOf(w)) return false;
        const QPoint at = Content->mapFromGlobal(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
        if (at.x() >= 0 && at.x() < kCallDistance) {
            if (!Panel9->isVisible()) {
                placeFloatingPanel();
                Panel9->show();
            }
        } else if ((w == Panel1 || Panel1->isAncestorOf(w)) && Panel9->isVisible()) {
            Panel9->hide();
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void MainWindow::showErrors(const QStringList& errors) {
    for (const QString& e : errors) mPrompts.message(e, Prompts::Icon::Error, Prompts::Ok);
}

}  // namespace pelorin
