// The record selection and the thumbnail grid of the main window: node changes, view filters,
// page tabs, the grid box and its thumbnails, re-paging and the thumbnail styles.
#include <QActionGroup>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/appsession.h"
#include "app/ui/mainwindow.h"
#include "app/ui/navigationpane.h"
#include "browse/paging.h"
#include "browse/selection.h"
#include "browse/ui/pagetabbar.h"
#include "browse/ui/sectiontreeitem.h"
#include "browse/ui/templistbox.h"
#include "browse/ui/thumbnailbox.h"
#include "browse/ui/thumbnailwidget.h"
#include "catalog/pictures/thumbcache.h"
#include "catalog/store/imagestore.h"
#include "common/prompts.h"
#include "common/ui/makecommand.h"
#include "common/ui/statusbar.h"
#include "imaging/imageops.h"

namespace pelorin {

namespace {
// Fixed height of the page tab bar. ShowImageClick subtracts it from the panel's height, so the
// new grid box fills exactly the room above the tabs.
constexpr int kTabSetHeight = 21;
// The longest stretch DrawIcons builds thumbnails before it forces a repaint of the progress
// panel; a page that is done sooner never repaints it.
constexpr qint64 kProgressRepaintMs = 100;
// Indexed by rate value 0 to 5. The same order fills the rate actions, both rate menus and the
// tool-bar list, so a list index, an action index and a rate are one number.
const char* const kRateCaptions[] = {"Unfiltered", "Rated only", "2 and more", "3 and more", "4 and more", "5 only"};

// Gives the index name handed to setPicIndex. Location and Date have their own; every other
// section, categories and persons included, uses "ByID".
QString sectionIndexName(Section s) {
    switch (s) {
        case Section::Location:
            return QStringLiteral("ByPath");
        case Section::Date:
            return QStringLiteral("ByDate");
        default:
            return QStringLiteral("ByID");
    }
}

// Starts at the widget's parent, not the widget, and returns the nearest ThumbnailBox above it.
// Thumbnails sit on the box's canvas, so the walk reaches the box; a null widget or one outside
// any box gives null, which IconPanelClick treats as a click to ignore.
ThumbnailBox* boxOf(const QWidget* w) {
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* box = qobject_cast<ThumbnailBox*>(p)) return box;
    return nullptr;
}

// Calls back when the watched widget changes size.
class ResizeWatch : public QObject {
public:
    ResizeWatch(QObject* parent, std::function<void()> resized) : QObject(parent), mResized(std::move(resized)) {}
    // Calls back and then lets the base filter decide, so the watched widget still receives and
    // handles its own resize.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Resize) mResized();
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> mResized;
};

}  // namespace

ThumbnailBox* MainWindow::gridBox() const {
    return mGridBox;
}

ThumbnailBox* MainWindow::activeBox() const {
    return mActiveBox;
}

// Made from the catalog on first use; every later call returns that same selection, so its filters
// and index stay in force from page to page.
RecordSelection& MainWindow::selection() {
    if (!mSelection) mSelection = std::make_shared<RecordSelection>(mSession.catalog());
    return *mSelection;
}

// ---- Commands, menus and tool bar

void MainWindow::createGridCommands() {
    // Both styles join one exclusive checkable group, so checking one unchecks the other. Simple
    // starts checked; gridRoomChanged later brings the pair in step with the stored style.
    aThumbSimple = makeCommand(this, QStringLiteral("aThumbSimple"), QStringLiteral("Simple"),
                               QStringLiteral("Apply simple style to thumbnails"));
    aThumbInfo = makeCommand(this, QStringLiteral("aThumbInfo"), QStringLiteral("Card"),
                             QStringLiteral("Apply card style to thumbnails"));
    auto* styles = new QActionGroup(this);
    for (QAction* a : {aThumbSimple, aThumbInfo}) {
        a->setCheckable(true);
        styles->addAction(a);
    }
    aThumbSimple->setChecked(true);
    connect(aThumbSimple, &QAction::triggered, this, &MainWindow::aThumbSimpleExecute);
    connect(aThumbInfo, &QAction::triggered, this, &MainWindow::aThumbInfoExecute);

    aPrivateFilter = makeCommand(this, QStringLiteral("aPrivateFilter"), QStringLiteral("Private filter"),
                                 QStringLiteral("Hide private images"));
    aPrivateFilter->setCheckable(true);
    connect(aPrivateFilter, &QAction::triggered, this, &MainWindow::aPrivateFilterExecute);

    auto* rates = new QActionGroup(this);
    // Addresses of the six member slots, so the loop fills aRate0 to aRate5 in order; r is at once
    // the rate passed to aRateExecute and the caption's index.
    QAction** places[] = {&aRate0, &aRate1, &aRate2, &aRate3, &aRate4, &aRate5};
    for (int r = 0; r < 6; ++r) {
        QAction* a = makeCommand(this, QStringLiteral("aRate%1").arg(r), QLatin1String(kRateCaptions[r]), {});
        a->setCheckable(true);
        rates->addAction(a);
        // r is captured by value, so each action reports its own rate.
        connect(a, &QAction::triggered, this, [this, r] { aRateExecute(r); });
        *places[r] = a;
    }
    aRate0->setChecked(true);
}

// View menu: "Thumb style", "Private filter", "Rate filter", before "Full screen".
void MainWindow::addGridMenus() {
    ThumbStyleMenu = ViewMenu->addMenu(QStringLiteral("Thumb style"));
    ThumbStyleMenu->setObjectName(QStringLiteral("ThumbStyleMenu"));
    ThumbStyleMenu->addAction(aThumbSimple);
    ThumbStyleMenu->addAction(aThumbInfo);
    ViewMenu->addAction(aPrivateFilter);
    RateFilterMenu = ViewMenu->addMenu(QStringLiteral("Rate filter"));
    RateFilterMenu->setObjectName(QStringLiteral("RateFilterMenu"));
    for (QAction* a : {aRate0, aRate1, aRate2, aRate3, aRate4, aRate5}) RateFilterMenu->addAction(a);

    // A second menu over the same actions, with Unfiltered set apart by a separator; because the
    // actions are shared, a check made in either menu shows in both.
    RateMenu = new QMenu(this);
    RateMenu->setObjectName(QStringLiteral("RateMenu"));
    RateMenu->addAction(aRate0);
    RateMenu->addSeparator();
    for (QAction* a : {aRate1, aRate2, aRate3, aRate4, aRate5}) RateMenu->addAction(a);

    // Only the commands that exist so far; the others take their places as they are built.
    IconMenu = new QMenu(this);
    IconMenu->setObjectName(QStringLiteral("IconMenu"));
    QAction* preview = IconMenu->addAction(QStringLiteral("Preview"));
    preview->setObjectName(QStringLiteral("IconMenuPreview"));
    preview->setEnabled(false);
    IconMenu->setDefaultAction(preview);
}

// Tool bar: "Private filter" and the "Rate filter" list; "Simple" and "Card".
void MainWindow::addGridTools() {
    ToolBar1->addSeparator();
    ToolBar1->addAction(aPrivateFilter);
    dxBarCombo2 = new QComboBox(ToolBar1);
    dxBarCombo2->setObjectName(QStringLiteral("dxBarCombo2"));
    dxBarCombo2->setToolTip(QStringLiteral("Filter imges through rate value"));
    for (const char* caption : kRateCaptions) dxBarCombo2->addItem(QLatin1String(caption));
    // activated is emitted only when the user picks an entry, not when checkRateCommand sets the
    // index, so keeping the list in step never re-runs the filter. Triggering the action takes the
    // same path as choosing from the menu.
    connect(dxBarCombo2, &QComboBox::activated, this, [this](int i) {
        QAction* rates[] = {aRate0, aRate1, aRate2, aRate3, aRate4, aRate5};
        if (i >= 0 && i < 6) rates[i]->trigger();
    });
    QAction* combo = ToolBar1->addWidget(dxBarCombo2);
    combo->setObjectName(QStringLiteral("RateFilterList"));
    ToolBar1->addSeparator();
    ToolBar1->addAction(aThumbSimple);
    ToolBar1->addAction(aThumbInfo);
}

// The page tabs under the grid; the grid box goes above them when the first page shows.
void MainWindow::createGridPanel() {
    DisplayTabSet = new PageTabBar(Panel1);
    DisplayTabSet->setObjectName(QStringLiteral("DisplayTabSet"));
    DisplayTabSet->setFixedHeight(kTabSetHeight);
    // Added to the end of the layout, so it stays at the bottom; ShowImageClick inserts each new
    // grid box at index 0, above it.
    Panel1->layout()->addWidget(DisplayTabSet);
    connect(DisplayTabSet, &PageTabBar::currentChanged, this, [this](int) {
        // While mBuildingTabs is set, code is rebuilding or moving the tabs itself; only a tab
        // change made by the user builds a page here.
        if (!mBuildingTabs) DisplayTabSetClick();
    });

    // Splitters and window sizes change the room of the grid many times in a row: re-page once.
    mRefreshTimer = new QTimer(this);
    // Single-shot with a zero interval: every start before the event loop runs again restarts the
    // same timer, so a burst of splitter moves and resizes ends in one RefreshThumbs(false).
    mRefreshTimer->setSingleShot(true);
    mRefreshTimer->setInterval(0);
    connect(mRefreshTimer, &QTimer::timeout, this, [this] { RefreshThumbs(false); });
    connect(Splitter1, &QSplitter::splitterMoved, mRefreshTimer, qOverload<>(&QTimer::start));
    connect(Splitter3, &QSplitter::splitterMoved, mRefreshTimer, qOverload<>(&QTimer::start));
    // Parented to Panel1, so the filter goes with the panel. Resizes while mReplacingGrid is set
    // schedule no repaging.
    Panel1->installEventFilter(new ResizeWatch(Panel1, [this] {
        if (!mReplacingGrid) mRefreshTimer->start();
    }));
}

// The grid's room changed (panel docked or floating, full screen, window size). Also brings the
// style commands in step with the style read from the settings.
void MainWindow::gridRoomChanged() {
    // setChecked goes through the exclusive group and does not emit triggered, so this only moves
    // the check mark and starts no refresh. The null test covers a call made before
    // createGridCommands.
    if (aThumbInfo) (mGrid.thumbMode == 1 ? aThumbInfo : aThumbSimple)->setChecked(true);
    if (mRefreshTimer && !mReplacingGrid) mRefreshTimer->start();
}

void MainWindow::releaseGrid() {
    // The box loses its name before it is hidden; an empty name is what disposeReplacedBoxes looks
    // for. Deletion is queued, so the box outlives the call path that may still be using it.
    if (mGridBox) {
        mGridBox->setObjectName(QString());
        mGridBox->hide();
        mGridBox = nullptr;
        QMetaObject::invokeMethod(this, &MainWindow::disposeReplacedBoxes, Qt::QueuedConnection);
    }
    mThumbClicked = false;
    if (DisplayTabSet) {
        // Clearing the tabs changes the current index and would emit currentChanged; the flag
        // keeps that from building a page.
        mBuildingTabs = true;
        DisplayTabSet->clear();
        mBuildingTabs = false;
    }
}

// An album without pictures: no thumbnails, tabs, title or count of the album shown before.
void MainWindow::clearGrid() {
    releaseGrid();
    // The box it pointed at is about to be deleted, so the pointer is dropped as well.
    mActiveBox = nullptr;
    mTotal = 0;
    lTitle->setText(QStringLiteral("No selection"));
    imTitle->clear();
    StatusBar1->setText(QString());
    PageControl1->setActivePage(NavigationPane::Selection);
    // Properties cannot be shown without a picture.
    PageControl1->setPageEnabled(NavigationPane::ImageProperties, false);
}

// ---- Record selection

void MainWindow::TreeViewChange(QTreeWidgetItem* node) {
    // The node's data decides between three kinds of query: the whole section, a range along a
    // location or date path, or the links of one category or person.
    if (!node || !mayAct()) return;
    RecordSelection& sel = selection();
    const Section section = currentSection();
    PageControl1->setActivePage(NavigationPane::Selection);
    sel.setPicIndex(sectionIndexName(section));
    mThumbClicked = false;

    lTitle->setText(node->text(0));
    imTitle->clear();
    const TSectionNodeData* data = nodeData(node);
    // A node without data shows image 0.
    imTitle->setPixmap(treeImage(data ? data->image : 0));

    int count = 0;
    // The root, or any node without data, selects the whole section.
    if (isRootNode(node) || !data) {
        count = sel.selectRoot(section);
    } else if (section == Section::Location || section == Section::Date) {
        // Collected from the node up to, not including, the root: for a day under a month under a
        // year, the day's level and key come first, then the month's, then the year's. rangeKeys
        // turns the chain into the keys of the range.
        std::vector<std::pair<int, QString>> chain;
        for (const QTreeWidgetItem* item = node; item && !isRootNode(item); item = item->parent())
            if (const TSectionNodeData* d = nodeData(item)) chain.emplace_back(d->level, d->key);
        count = sel.selectRange(section, rangeKeys(chain));
    } else {
        // Categories read CategoriesNested; any other section reaching this branch reads
        // PersonsNested.
        const bool nested = mSession.settings().read(section == Section::Categories ? keys::CategoriesNested
                                                                                    : keys::PersonsNested);
        count = sel.selectLinks(section, data->key, nested);
    }

    Settings& s = mSession.settings();
    int pageSize = 0;
    if (mGrid.fitToScreen) {
        pageSize = fittedPageSize();
        // The first selection after start keeps the last paging: the window may not have its
        // final size yet.
        if (mFirstSelection && s.contains(QStringLiteral("Interface"), QLatin1String(keys::LastNumPerPage))) {
            // Only a positive stored size replaces the fitted one; zero or less keeps the fit.
            const int last = s.lastNumPerPage();
            if (last > 0) pageSize = last;
        }
    } else {
        // With fitting off and an empty PageFit, the stored NumPerPage decides; a result below 1
        // falls back to what fits the panel.
        pageSize = choosePageSize(false, s.read(keys::NumPerPage), PageFit{});
        if (pageSize < 1) pageSize = fittedPageSize();
    }
    // Cleared after one pass, so later selections always fit the current window.
    mFirstSelection = false;
    mGrid.numPerPage = pageSize;

    // Empties the tabs of the previous selection before the count is known. With count 0 they stay
    // empty, and ShowImageClick still replaces the old page with an empty box.
    buildPageTabs(0, pageSize);
    mTotal = count;
    if (mGridBox) mGridBox->total = count;

    PageControl1->setPageEnabled(NavigationPane::ImageProperties, count > 0);
    if (count > 0) {
        // Builds the tabs for the real count, then selectTab(0) builds the first page.
        buildPageTabs(count, pageSize);
        selectTab(0);
    } else {
        ShowImageClick();
    }
    StatusBar1->setText(QStringLiteral("Selected: %1").arg(count));
}

void MainWindow::SetPicFilter() {
    if (!mayAct()) return;
    PageControl1->setActivePage(NavigationPane::Selection);
    // Copied, changed and written back, so the rate filter stays as it was.
    ViewFilters f = selection().viewFilters();
    f.privateFilter = aPrivateFilter->isChecked();
    selection().setViewFilters(f);
    // Re-running the current node applies the new filters and starts again from the first page.
    if (QTreeWidgetItem* node = TreeView->currentItem()) TreeViewChange(node);
}

void MainWindow::aPrivateFilterExecute() {
    SetPicFilter();
}

void MainWindow::aRateExecute(int rate) {
    if (!mayAct()) return;
    // The clamp also keeps checkRateCommand inside its six-entry arrays.
    rate = std::clamp(rate, 0, 5);
    ViewFilters f = selection().viewFilters();
    f.rate = rate;
    selection().setViewFilters(f);
    // Brings the menus and the tool-bar list in step with the rate, whichever of them set it;
    // neither setChecked nor setCurrentIndex runs the filter again.
    checkRateCommand(rate);
    SetPicFilter();
}

void MainWindow::checkRateCommand(int rate) {
    // Expects 0 to 5; aRateExecute clamps before calling.
    QAction* rates[] = {aRate0, aRate1, aRate2, aRate3, aRate4, aRate5};
    rates[rate]->setChecked(true);
    if (dxBarCombo2) dxBarCombo2->setCurrentIndex(rate);
}

// ---- Pages

int MainWindow::fittedPageSize() const {
    // thumbMode 1 is the card style, anything else the simple one.
    const ThumbStyle style = mGrid.thumbMode == 1 ? ThumbStyle::Card : ThumbStyle::Simple;
    return fitPage(Panel1->size(), mGrid.size, style).pageSize();
}

void MainWindow::buildPageTabs(int total, int pageSize) {
    mBuildingTabs = true;
    // setPages may change the current index; the flag keeps that from building a page.
    DisplayTabSet->setPages(total, pageSize);
    mBuildingTabs = false;
}

void MainWindow::selectTab(int index) {
    mBuildingTabs = true;
    // The tab moves without building, then the page is built once below. That page is built even
    // when the index was already the same and currentChanged would not fire.
    DisplayTabSet->setCurrentIndex(index);
    mBuildingTabs = false;
    DisplayTabSetClick();
}

void MainWindow::DisplayTabSetClick() {
    if (!mayAct()) return;
    // The tab bar is disabled while a page builds, so a click arriving meanwhile returns here
    // instead of starting a second build.
    if (!DisplayTabSet->isEnabled()) return;
    // Paints the newly chosen tab before the long build begins.
    DisplayTabSet->repaint();
    DisplayTabSet->setEnabled(false);
    Table& pictures = mSession.catalog().PicDataSet;
    // The properties panel follows the page's first picture once, not every record on the way.
    const bool tracking = recordTracking, suppressed = panelPictureSuppressed;
    recordTracking = false;
    panelPictureSuppressed = true;
    {
        // Keeps the pictures table's controls off while ShowImageClick moves its cursor over the
        // page, restored when this scope ends.
        const ControlsOff quiet(pictures);
        ShowImageClick();
    }
    recordTracking = tracking;
    panelPictureSuppressed = suppressed;  // a shown preview keeps it on
    showCurrentPicture();
    while (pictures.controlsDisabled()) pictures.enableControls();
    DisplayTabSet->setEnabled(true);

    // With the properties page open, the first thumbnail is clicked when nothing is selected, so
    // the properties show a picture of the page just built.
    if (PageControl1->activePage() == NavigationPane::ImageProperties && mGridBox && !tempListActive()) {
        mActiveBox = mGridBox;
        if (mGridBox->thumbCount() > 0 && mGridBox->selectedCount() == 0) IconPanelClick(mGridBox->thumbAt(0));
    }
}

void MainWindow::ShowImageClick() {
    // The new box takes the total and the keyboard-paging flag from the box it replaces; without
    // one, mTotal.
    int total = mTotal;
    bool pagedByKeyboard = false;
    if (mGridBox) {
        total = mGridBox->total;
        pagedByKeyboard = mGridBox->pagedByKeyboard;
        mGridBox->setObjectName(QString());
        mGridBox->hide();
        // The old page's many controls go once the new page shows, off this path.
        QMetaObject::invokeMethod(this, &MainWindow::disposeReplacedBoxes, Qt::QueuedConnection);
    }

    auto* box = new ThumbnailBox(Panel1);
    box->setObjectName(QStringLiteral("ScrollBox1"));
    box->total = total;
    box->pageTabs = DisplayTabSet;
    box->fitToScreen = mGrid.fitToScreen;
    box->popupMenu = IconMenu;
    box->onThumbClick = [this](ThumbnailWidget* t) { IconPanelClick(t); };
    box->onDragStart = [this](ThumbnailWidget* t, QPoint hotSpot) { ScrollBox2MouseMove(t, hotSpot); };
    box->onMultiSelect = [this] {
        if (PageControl1->activePage() == NavigationPane::ImageProperties) LoadFields(FieldsMode::Cleared);
    };
    auto* layout = static_cast<QVBoxLayout*>(Panel1->layout());
    // Index 0 places the box above the tab bar, and stretch 1 gives it all the spare height.
    layout->insertWidget(0, box, 1);
    StartLogo->hide();
    // Laid out at once, so that the thumbnails are placed for the panel's width.
    box->setGeometry(0, 0, Panel1->width(), std::max(0, Panel1->height() - kTabSetHeight));
    box->show();
    mGridBox = box;
    box->ScrollBox2Resize();

    DrawIcons(box);

    Table& pictures = mSession.catalog().PicDataSet;
    if (!pictures.isEmpty() && box->thumbCount() > 0) {
        // After keyboard paging, the first thumbnail is clicked and so selected; otherwise only
        // the table's cursor moves to its record, by file ID, and nothing is selected.
        if (pagedByKeyboard) {
            IconPanelClick(box->thumbAt(0));
        } else {
            selection().setPicIndex(QStringLiteral("ByID"));
            pictures.findKey({Value(box->thumbAt(0)->fileId())});
        }
    }
    // Focus moves to the grid unless the temporary list holds it.
    if (isVisible() && box->isVisible() && box->thumbCount() > 0 && !(TempScroll && TempScroll->hasFocus()))
        box->setFocus();
}

ThumbSettings MainWindow::gridThumbSettings() const {
    ThumbSettings ts;
    ts.size = mGrid.size;
    ts.fullFill = mGrid.fullFill;
    ts.filter = mGrid.resample;
    ts.store = mGrid.store;
    ts.showInfo = mGrid.showInfo;
    return ts;
}

// For writing, so that thumbnails out of step with the settings are made anew and kept; a store
// that cannot be written (a read-only album) still shows what it holds. One that cannot be read
// at all is reported once an album: every page would say the same.
void MainWindow::openStoreForGrid(ImageStore& store) {
    QString why;
    // Read-write first, then read-only; why keeps the reason given by the first attempt.
    if (store.open(mSession.albumFolder(), ImageStore::Mode::ReadWrite, &why)) return;
    if (store.open(mSession.albumFolder(), ImageStore::Mode::ReadOnly)) return;
    qWarning().noquote() << "Image store not opened, thumbnails shown with type icons:" << why;
    // The warning is logged on every page; the message box appears once.
    if (mStoreProblemShown) return;
    mStoreProblemShown = true;
    const QString path =
        QDir::toNativeSeparators(QDir(mSession.albumFolder()).filePath(QLatin1String(ImageStore::kFileName)));
    mPrompts.message(
        QStringLiteral("The image store \"%1\" cannot be read: %2\nThe thumbnails show the icons of "
                       "their file types.")
            .arg(path, why),
        Prompts::Icon::Error, Prompts::Ok);
}

ThumbnailWidget* MainWindow::makeThumb(ThumbnailBox* box, int index, ImageStore& store) {
    Table& pictures = mSession.catalog().PicDataSet;
    ThumbView v = GetThumb(pictures, store, gridThumbSettings());
    // An error is logged, but the thumbnail is still built from whatever v holds.
    if (!v.error.isEmpty()) qWarning().noquote() << "Thumbnail of picture" << v.fileId << "not remade:" << v.error;
    // Without a readable store the file type's icon says at least what the picture is.
    if (v.image.isNull() && !store.isOpen() && v.recNo > 0)
        v.image = typeIcon(pictures.field(u"FileName").toText());

    // thumbMode 1 makes the card widget, any other mode the plain one.
    ThumbnailWidget* t =
        mGrid.thumbMode == 1 ? new CardThumbnailWidget(box->canvas()) : new ThumbnailWidget(box->canvas());
    t->setCellSize(v.size);
    t->setRecordNo(v.recNo);
    t->setFileId(v.fileId);
    t->setImage(v.image);
    ThumbInfo info;
    info.caption = v.caption;
    info.hint = v.hint;
    // Only the card shows the date, and its formatting costs as much as the rest of the texts.
    if (mGrid.thumbMode == 1) info.dateText = catalogDateText(v.dateTime);
    info.comment = v.comment;
    // A picture without a rate shows 0.
    info.rate = v.rate.value_or(0);
    info.isPrivate = v.isPrivate;
    info.catNum = v.catNum;
    info.persNum = v.persNum;
    info.showIndicators = v.showInfo;
    info.fullFill = v.fullFill;
    t->setInfo(info);
    t->setIndex(index);
    return t;
}

void MainWindow::DrawIcons(ThumbnailBox* box) {
    // Nothing is built while the grid is being replaced, nor for a null box.
    if (!box || mReplacingGrid) return;
    Catalog& catalog = mSession.catalog();
    Table& pictures = catalog.PicDataSet;
    // Both tables stay quiet for the whole build; the ControlsOff objects restore them when the
    // function returns.
    const ControlsOff quietLinks(catalog.ConDataSet);
    const ControlsOff quietPictures(pictures);

    // At least 1. With 50 per page on the third tab, first is 100; with 130 selected, count is
    // clamp(30, 0, 50) = 30.
    const int pageSize = std::max(1, mGrid.numPerPage);
    const int first = DisplayTabSet->currentIndex() * pageSize;
    const int count = std::clamp(selection().count() - first, 0, pageSize);
    box->clearCurrentThumb();
    ImageStore store;
    // The store is opened only when the page has something to show.
    if (count > 0) openStoreForGrid(store);

    StatusBar1->setProgress(count, 0);
    // A repaint now paints everything pending in the window, the half-built page included: on a
    // page that builds quickly the progress is not worth it.
    QElapsedTimer sinceShown;
    sinceShown.start();
    int k = 0;
    // A picture removed since the page was counted leaves no gap.
    selection().visitPage(DisplayTabSet->currentIndex(), pageSize, [&](const PageItem& item) {
        ThumbnailWidget* t = makeThumb(box, k, store);
        box->SetIconPosition(t, k);
        t->setPosition(item.position);
        // Scrolling moves one thumbnail's height plus 5 per step.
        if (k == 0) box->verticalScrollBar()->setSingleStep(t->height() + 5);
        ++k;
        StatusBar1->setProgress(count, std::min(k, count));
        if (sinceShown.elapsed() >= kProgressRepaintMs) {
            StatusBar1->progressPanel()->repaint();
            sinceShown.restart();
        }
    });
    // Zero clears the progress display.
    StatusBar1->setProgress(0, 0);
    store.close();
    // The table is left indexed by ID with no range set.
    selection().setPicIndex(QStringLiteral("ByID"));
    if (pictures.hasRange()) pictures.cancelRange();
}

// Replaced boxes have lost their name; whichever are still here go now.
void MainWindow::disposeReplacedBoxes() {
    // Direct children only, visited in reverse; the box now shown is kept even if it has no name.
    const auto boxes = Panel1->findChildren<ThumbnailBox*>(QString(), Qt::FindDirectChildrenOnly);
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
        if ((*it)->objectName().isEmpty() && *it != mGridBox) (*it)->deleteLater();
}

// Pictures of the shown page were deleted: the count, the tabs and the status text follow, and
// the page stays where it is.
void MainWindow::gridPicturesGone(int n) {
    // Never below 0. With 51 selected, 50 per page and the second tab shown, losing 1 leaves 50:
    // one tab, and the shown page is clamped to 0.
    mTotal = std::max(0, mTotal - n);
    if (mGridBox) mGridBox->total = mTotal;
    const int page = DisplayTabSet->currentIndex();
    buildPageTabs(mTotal, std::max(1, mGrid.numPerPage));
    StatusBar1->setText(QStringLiteral("Selected: %1").arg(mTotal));
    if (DisplayTabSet->count() == 0) return;
    const int shown = std::min(std::max(page, 0), DisplayTabSet->count() - 1);
    // If the box shown has no thumbnails left, the clamped page is built anew.
    if (mGridBox && mGridBox->thumbCount() == 0) {
        selectTab(shown);  // the page emptied: show the one that now has pictures
        return;
    }
    // Otherwise only the tab marker moves; the flag keeps the pictures on screen from being
    // rebuilt.
    mBuildingTabs = true;
    DisplayTabSet->setCurrentIndex(shown);
    mBuildingTabs = false;
}

// ---- Clicks and re-paging

void MainWindow::IconPanelClick(ThumbnailWidget* thumb) {
    if (!mayAct()) return;
    // A thumbnail outside any box is ignored.
    ThumbnailBox* box = boxOf(thumb);
    if (!box) return;
    mThumbClicked = true;
    mActiveBox = box;
    // When applyClick returns false the click goes no further: the cursor does not move and no
    // properties load.
    if (!box->applyClick(thumb)) return;
    const bool tracking = recordTracking;
    // Tracking is off while the cursor moves, so the move is not taken for a record scroll;
    // PicDataSetAfterScroll then runs once, on the final record.
    recordTracking = false;
    selection().setPicIndex(QStringLiteral("ByID"));
    mSession.catalog().PicDataSet.findKey({Value(thumb->fileId())});
    recordTracking = tracking;
    PicDataSetAfterScroll();
    // With several selected, the properties panel is cleared rather than showing one picture.
    if (box->selectedCount() > 1 && PageControl1->activePage() == NavigationPane::ImageProperties)
        LoadFields(FieldsMode::Cleared);
    if (!box->hasFocus()) box->setFocus();
}

void MainWindow::RefreshThumbs(bool force) {
    if (!mayAct()) return;
    ThumbnailBox* box = mGridBox;
    // Nothing is repaged while the start logo shows, nor for a missing or empty grid.
    if (!box || box->thumbCount() == 0 || !StartLogo->isHidden()) return;
    const int next = choosePageSize(
        mGrid.fitToScreen, mSession.settings().read(keys::NumPerPage),
        fitPage(Panel1->size(), mGrid.size, mGrid.thumbMode == 1 ? ThumbStyle::Card : ThumbStyle::Simple));
    const int total = box->total;
    // Nothing leaves all as it is; any other answer scrolls to the top, and only Rebuild builds
    // new tabs and a new page.
    const Repage what = repageDecision(next, mGrid.numPerPage, total, mGrid.fitToScreen, force);
    if (what == Repage::Nothing) return;
    box->verticalScrollBar()->setValue(0);
    box->horizontalScrollBar()->setValue(0);
    if (what != Repage::Rebuild) return;

    mGrid.numPerPage = next;
    const ThumbnailWidget* current = box->currentThumb();
    // The current thumbnail's place in the whole selection, else the first thumbnail's, else 0;
    // the page holding that picture is shown after the new paging.
    const int anchor = current ? current->position() : box->thumbAt(0) ? box->thumbAt(0)->position() : 0;
    const bool anySelected = box->selectedCount() > 0;
    buildPageTabs(total, next);
    selectTab(tabForPosition(anchor, total, next));
    // The picture is clicked again only if something was selected before. mGridBox is now the box
    // selectTab built.
    if (!anySelected || !mGridBox) return;
    for (int i = 0; i < mGridBox->thumbCount(); ++i) {
        ThumbnailWidget* t = mGridBox->thumbAt(i);
        if (t && t->position() == anchor) {
            IconPanelClick(t);
            break;
        }
    }
}

void MainWindow::aThumbSimpleExecute() {
    if (!mayAct()) return;
    aThumbSimple->setChecked(true);
    mGrid.thumbMode = 0;
    // Stored, so the next album or start uses the same style; force rebuilds even when the page
    // size has not changed.
    mSession.settings().write(keys::ThumbMode, 0);
    RefreshThumbs(true);
}

void MainWindow::aThumbInfoExecute() {
    if (!mayAct()) return;
    aThumbInfo->setChecked(true);
    mGrid.thumbMode = 1;
    mSession.settings().write(keys::ThumbMode, 1);
    RefreshThumbs(true);
}

}  // namespace pelorin
