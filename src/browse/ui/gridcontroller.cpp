/*
 * Runs the main window's thumbnail grid: it registers the thumb style and view filter commands,
 * owns the RecordSelection (made on first use) and shows the selection one page at a time in a
 * ThumbnailBox above a PageTabBar. showNode selects and sizes the pages, then selectTab and
 * showPage reach replacePage, which swaps in a new box that fillPage fills by visiting the page's
 * records. The active box, grid or temporary list, and its current thumbnail decide the current
 * picture published to BrowseState; many passes move the pictures table's cursor, so
 * gotoCurrentPicture moves it back. mBuildingTabs keeps tab changes made in code from showing a
 * page, and mReplacingGrid holds off resizes and fills while the grid is swapped for the start
 * logo. Replaced boxes are hidden, lose their name and are deleted later by disposeReplacedBoxes.
 */
#include "browse/ui/gridcontroller.h"

#include <QAction>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "browse/browsestate.h"
#include "browse/paging.h"
#include "browse/selection.h"
#include "browse/ui/pagetabbar.h"
#include "browse/ui/thumbnailbox.h"
#include "browse/ui/thumbnailwidget.h"
#include "catalog/album.h"
#include "catalog/catalogevents.h"
#include "catalog/pictures/picturepath.h"
#include "catalog/pictures/thumbcache.h"
#include "catalog/store/imagestore.h"
#include "catalog/tables.h"
#include "common/datetime.h"
#include "common/prompts.h"
#include "common/settings.h"
#include "common/ui/appcontext.h"
#include "common/ui/commandregistry.h"
#include "common/ui/statusbar.h"
#include "imaging/imageops.h"

namespace pelorin {

namespace {
// Fixed height of the page tab bar; replacePage takes it off the panel's height when it sizes a
// new box.
constexpr int kTabSetHeight = 21;
// While a page builds, the progress panel is repainted at most once per this many milliseconds.
constexpr qint64 kProgressRepaintMs = 100;
// Indexed by rate filter 0 to 5: the same index picks the rate command in mRates and the rate
// list's item, so the three must stay in this order.
const char* const kRateCaptions[] = {"Unfiltered", "Rated only", "2 and more",
                                     "3 and more", "4 and more", "5 only"};

// Whether the table's current record is the thumbnail's picture.
bool onPicture(Table& pictures, const ThumbnailWidget* thumb) {
    // A record number of 0 or less counts as no record, so an empty or unpositioned table never
    // matches.
    return pictures.recNo() > 0 && pictures.field(u"FileID").toInt() == thumb->fileId();
}

// Calls back when the watched widget changes size.
class ResizeWatch : public QObject {
public:
    ResizeWatch(QObject* parent, std::function<void()> resized)
        : QObject(parent), mResized(std::move(resized)) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Only observes: the event always goes on to the base filter, which lets it through.
        if (e->type() == QEvent::Resize) mResized();
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> mResized;
};

}  // namespace

GridController::GridController(AppContext& context, QWidget* gridPanel, QObject* parent)
    : QObject(parent), mContext(context), mPanel(gridPanel) {
    createCommands();
    createMenus();
    createPanel();
    BrowseState& browse = mContext.browse;
    // BrowseState asks back through these sources for the active box's selected pictures and for
    // the pictures ahead of the current one.
    browse.setSelectionSource([this] { return selectedPictures(); });
    browse.setAheadSource([this](int delta, int count) { return picturesAhead(delta, count); });
    // A negative delta steps back one thumbnail; zero or positive steps forward.
    connect(&browse, &BrowseState::stepRequested, this,
            [this](int delta) { delta < 0 ? stepBack() : stepForward(); });
    connect(&mContext.events, &CatalogEvents::picturesRemoved, this, &GridController::removePictures);
    connect(&browse, &BrowseState::picturesRequested, this, [this](const QList<int>& fileIds) {
        // Shown as a search result: no "Selected" status text, and an empty result still gets one
        // tab reading "0".
        showNode([&](RecordSelection& sel) { return sel.selectIds({fileIds.begin(), fileIds.end()}); }, true);
    });
    // The preview closed: the current thumbnail is clicked again, so that its picture shows where
    // it showed before.
    connect(&browse, &BrowseState::previewOpenChanged, this, [this](bool open) {
        if (ThumbnailWidget* current = shownCurrentThumb(); !open && current) activateThumbnail(current);
    });
    connect(&mContext.events, &CatalogEvents::allPicturesRemoved, this, &GridController::dropAll);
    connect(&mContext.events, &CatalogEvents::linksCounted, this, [this](const QList<LinkCounts>& counts) {
        if (mGridBox) mGridBox->showLinkCounts(counts);
    });
    connect(&browse, &BrowseState::captionPreviewed, this, [this](int fileId, const QString& caption) {
        // Only the active box's current thumbnail of that FileID takes the previewed caption; the
        // record itself is not read.
        if (ThumbnailWidget* thumb = currentThumbOf(fileId)) {
            ThumbInfo info = thumb->info();
            info.caption = caption;
            thumb->setInfo(info);
            thumb->refresh();
        }
    });
    connect(&browse, &BrowseState::ratePreviewed, this, [this](int fileId, int rate) {
        // As with the caption, only the current thumbnail shows the previewed rate.
        if (ThumbnailWidget* thumb = currentThumbOf(fileId)) {
            ThumbInfo info = thumb->info();
            info.rate = rate;
            thumb->setInfo(info);
            thumb->refresh();
        }
    });
}

GridController::~GridController() = default;

ThumbnailBox* GridController::gridBox() const {
    return mGridBox;
}

ThumbnailBox* GridController::activeBox() const {
    return mActiveBox;
}

RecordSelection& GridController::selection() {
    // Created once and registered with BrowseState as the node's pictures; later calls return the
    // same object.
    if (!mSelection) {
        mSelection = std::make_unique<RecordSelection>(mContext.album.catalog());
        mContext.browse.setNodePictures(mSelection.get());
    }
    return *mSelection;
}

void GridController::setTempBox(ThumbnailBox* box) {
    mTempBox = box;
}

bool GridController::tempListActive() const {
    // True only when a temporary list box is set and it is the box last clicked.
    return mTempBox && mActiveBox == mTempBox;
}

QAction* GridController::rateCommand(int rate) const {
    // Clamped, so any rate names a command: 7 gives "5 only", -1 gives "Unfiltered".
    return mRates[std::clamp(rate, 0, 5)];
}

// ---- Commands, menus and the panel

// View menu: "Thumb style", "Private filter", "Rate filter"; the tool bar: "Private filter" with
// the rate list, then "Simple" and "Card".
void GridController::createCommands() {
    CommandRegistry& commands = mContext.commands;
    const QStringList view{QStringLiteral("&View")};
    const QStringList styles{view.first(), QStringLiteral("Thumb style")};
    const QStringList rates{view.first(), QStringLiteral("Rate filter")};
    const QStringList ratePopup{QStringLiteral("RateMenu")};
    mThumbStyleMenu = commands.menu(styles);
    mThumbStyleMenu->setObjectName(QStringLiteral("ThumbStyleMenu"));
    commands.placeMenu(styles, 0, 10);
    mRateFilterMenu = commands.menu(rates);
    mRateFilterMenu->setObjectName(QStringLiteral("RateFilterMenu"));
    commands.placeMenu(rates, 0, 30);
    mRateMenu = commands.popupMenu(ratePopup.first());
    mRateMenu->setObjectName(QStringLiteral("RateMenu"));

    // Simple and Card share the ThumbStyle group, so checking one unchecks the other.
    mSimpleStyle = commands.add({.id = QStringLiteral("aThumbSimple"),
                                 .caption = QStringLiteral("Simple"),
                                 .hint = QStringLiteral("Apply simple style to thumbnails"),
                                 .checkable = true,
                                 .exclusiveGroup = QStringLiteral("ThumbStyle"),
                                 .menus = {{styles, 0, 0}},
                                 .tool = ToolPlace{4, 10}},
                                [this] { showSimpleStyle(); });
    mCardStyle = commands.add({.id = QStringLiteral("aThumbInfo"),
                               .caption = QStringLiteral("Card"),
                               .hint = QStringLiteral("Apply card style to thumbnails"),
                               .checkable = true,
                               .exclusiveGroup = QStringLiteral("ThumbStyle"),
                               .menus = {{styles, 0, 1}},
                               .tool = ToolPlace{4, 11}},
                              [this] { showCardStyle(); });
    // Simple is checked at start; roomChanged later checks the command that matches
    // mGrid.thumbMode.
    mSimpleStyle->setChecked(true);
    mPrivateFilter = commands.add({.id = QStringLiteral("aPrivateFilter"),
                                   .caption = QStringLiteral("Private filter"),
                                   .hint = QStringLiteral("Hide private images"),
                                   .checkable = true,
                                   .menus = {{view, 0, 20}},
                                   .tool = ToolPlace{3, 0}},
                                  [this] { applyPrivateFilter(); });
    // Six commands aRate0 to aRate5, each in the Rate filter menu and the rate popup, all in one
    // exclusive group.
    for (int r = 0; r < 6; ++r) {
        mRates[r] = commands.add({.id = QStringLiteral("aRate%1").arg(r),
                                  .caption = QLatin1String(kRateCaptions[r]),
                                  .checkable = true,
                                  .exclusiveGroup = QStringLiteral("Rate"),
                                  .menus = {{rates, 0, r}, {ratePopup, r == 0 ? 0 : 1, r}}},
                                 [this, r] { applyRateFilter(r); });
    }
    // Matches ViewFilters' default rate of 0.
    mRates[0]->setChecked(true);
    // The tool bar's rate list is made without a parent and handed to the tool bar.
    mContext.commands.addToolWidget(3, 1, makeRateList(nullptr))
        ->setObjectName(QStringLiteral("RateFilterList"));
}

void GridController::createMenus() {
    // The features put their commands in it, "Preview" first.
    mThumbnailMenu = mContext.commands.popupMenu(QStringLiteral("IconMenu"));
    mThumbnailMenu->setObjectName(QStringLiteral("IconMenu"));
}

QComboBox* GridController::makeRateList(QWidget* parent) {
    // Each call replaces mRateList; checkRateCommand keeps only this latest list in step.
    mRateList = new QComboBox(parent);
    mRateList->setObjectName(QStringLiteral("dxBarCombo2"));
    mRateList->setToolTip(QStringLiteral("Filter imges through rate value"));
    for (const char* caption : kRateCaptions) mRateList->addItem(QLatin1String(caption));
    connect(mRateList, &QComboBox::activated, this, [this](int i) {
        // Choosing an item triggers the matching command, so the list and the menus share one path
        // into applyRateFilter.
        if (i >= 0 && i < 6) mRates[i]->trigger();
    });
    return mRateList;
}

// The start logo and the page tabs; the grid box goes between them when the first page shows.
void GridController::createPanel() {
    mPanel->setObjectName(QStringLiteral("Panel1"));
    mPanel->setAutoFillBackground(true);
    QPalette white = mPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    mPanel->setPalette(white);
    // The logo and then the tabs; replacePage inserts each grid box at the top with all the
    // stretch.
    auto* layout = new QVBoxLayout(mPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    mStartLogo = new QLabel(mPanel);
    mStartLogo->setObjectName(QStringLiteral("StartLogo"));
    mStartLogo->setAlignment(Qt::AlignCenter);
    mStartLogo->setAttribute(Qt::WA_TranslucentBackground);
    mStartLogo->hide();
    layout->addWidget(mStartLogo);

    mTabs = new PageTabBar(mPanel);
    mTabs->setObjectName(QStringLiteral("DisplayTabSet"));
    mTabs->setFixedHeight(kTabSetHeight);
    layout->addWidget(mTabs);
    connect(mTabs, &PageTabBar::currentChanged, this, [this](int) {
        // Only a user's tab change shows a page; changes made in code set mBuildingTabs around
        // them.
        if (!mBuildingTabs) showPage();
    });

    // Splitters and window sizes change the room of the grid many times in a row: re-page once.
    mRefreshTimer = new QTimer(this);
    // A zero-interval single shot: every resize in one pass of the event loop restarts it, and
    // refreshThumbs(false) runs once afterwards.
    mRefreshTimer->setSingleShot(true);
    mRefreshTimer->setInterval(0);
    connect(mRefreshTimer, &QTimer::timeout, this, [this] { refreshThumbs(false); });
    // Parented to the panel, the watch lives as long as it; resizes caused by swapping in the
    // start logo start nothing.
    mPanel->installEventFilter(new ResizeWatch(mPanel, [this] {
        if (!mReplacingGrid) mRefreshTimer->start();
    }));
}

// ---- Settings

void GridController::readSettings() {
    // Reads the grid settings into mGrid; the page size is settled later by showNode and
    // refreshThumbs.
    Settings& s = mContext.album.settings();
    mGrid.thumbMode = s.read(keys::ThumbMode);
    mGrid.resample = s.read(keys::ThumbResample);
    mGrid.store = s.read(keys::ThumbStore);
    mGrid.size = s.read(keys::ThumbSize);
    mGrid.fitToScreen = s.read(keys::FitToScreen);
    // When fitting to the screen the grid starts with the number last used until it has
    // measured the window.
    mGrid.numPerPage = mGrid.fitToScreen ? s.lastNumPerPage() : s.read(keys::NumPerPage);
    mGrid.showInfo = s.read(keys::ShowInfo);
    mGrid.fullFill = s.read(keys::FullFill);
    // The temporary list pages by the same fit-to-screen setting as the grid.
    if (mTempBox) mTempBox->fitToScreen = mGrid.fitToScreen;
}

void GridController::takeSettings(const GridSettings& settings) {
    // The thumb mode survives the new settings: it changes only through readSettings and the style
    // commands.
    const int thumbMode = mGrid.thumbMode;
    mGrid = settings;
    mGrid.thumbMode = thumbMode;
    if (mTempBox) mTempBox->fitToScreen = mGrid.fitToScreen;
}

void GridController::showIndicators(bool on) {
    mGrid.showInfo = on;
    // Only the grid's thumbnails change; the temporary list's keep their indicators.
    ThumbnailBox* box = mGridBox;
    if (!box) return;
    for (int i = 0; i < box->thumbCount(); ++i) {
        ThumbnailWidget* t = box->thumbAt(i);
        ThumbInfo info = t->info();
        info.showIndicators = on;
        t->setInfo(info);
    }
}

void GridController::writeSettings() {
    // Read back by showNode and readSettings as the page size to start from when fitting to the
    // screen.
    mContext.album.settings().writeInt(QStringLiteral("Interface"), QLatin1String(keys::LastNumPerPage),
                                       mGrid.numPerPage);
}

// Every album opens unfiltered: a filter left on from the last album would hide pictures of this
// one with nothing on screen saying why.
void GridController::resetForAlbum() {
    selection().setViewFilters(ViewFilters{});
    // Unchecked in the command as well, so a later rate change does not turn the private filter
    // back on.
    mPrivateFilter->setChecked(false);
    // Also sets the tool bar list back to "Unfiltered".
    checkRateCommand(0);
    mActiveBox = nullptr;
    mContext.browse.setActiveBox(BrowseState::Box::None);
    mContext.browse.setThumbClicked(false);
    mContext.browse.setNodePath(std::nullopt);
    // A store that cannot be read is reported again, once, for the new album.
    mStoreProblemShown = false;
}

// ---- The grid's room and state

bool GridController::thumbClicked() const {
    return mContext.browse.thumbClicked();
}

void GridController::roomChanged() {
    (mGrid.thumbMode == 1 ? mCardStyle : mSimpleStyle)->setChecked(true);
    if (!mReplacingGrid) mRefreshTimer->start();
}

void GridController::releaseGrid() {
    if (mGridBox) {
        // An unnamed box counts as replaced; disposeReplacedBoxes deletes it.
        mGridBox->setObjectName(QString());
        mGridBox->hide();
        mGridBox = nullptr;
        // Queued, so the box is deleted from the event loop after the current call chain has
        // returned.
        QMetaObject::invokeMethod(this, &GridController::disposeReplacedBoxes, Qt::QueuedConnection);
    }
    mContext.browse.setThumbClicked(false);
    // Clearing the tabs changes their current index; the flag keeps that from showing a page.
    mBuildingTabs = true;
    mTabs->clear();
    mBuildingTabs = false;
}

void GridController::clear() {
    // Besides dropping the grid, forgets the active box, zeroes the count and empties the status
    // text; the selection stays.
    releaseGrid();
    mActiveBox = nullptr;
    mContext.browse.setActiveBox(BrowseState::Box::None);
    mTotal = 0;
    mContext.status.setText(QString());
    emit cleared();
}

void GridController::dropAll() {
    releaseGrid();
    // Unlike clear, empties the selection and keeps the active box and status text.
    selection().clear();
    mTotal = 0;
}

void GridController::showStartLogo(const QString& logoFile) {
    // While set, resizes start no re-paging and fillPage fills nothing.
    mReplacingGrid = true;
    releaseGrid();
    QPixmap picture;
    // A missing or unreadable file hides the logo, leaving the panel blank.
    if (QFileInfo(logoFile).isFile() && picture.load(logoFile)) {
        mStartLogo->setPixmap(picture);
        mStartLogo->show();
    } else {
        mStartLogo->clear();
        mStartLogo->hide();
    }
    mReplacingGrid = false;
}

void GridController::focusGrid() {
    // With the logo showing there is no grid to focus.
    if (!mStartLogo->isHidden()) return;
    if (ThumbnailBox* box = mGridBox; box && box->isVisible() && !box->hasFocus())
        box->setFocus(Qt::ActiveWindowFocusReason);
}

// ---- The node's pictures

void GridController::showNode(const std::function<int(RecordSelection&)>& select, bool searchResult) {
    RecordSelection& sel = selection();
    // nodeChanging goes out before the selection changes, and the thumbnail click state is reset
    // before selecting.
    emit nodeChanging();
    mContext.browse.setThumbClicked(false);
    const int count = select(sel);

    Settings& s = mContext.album.settings();
    int pageSize = 0;
    if (mGrid.fitToScreen) {
        pageSize = fittedPageSize();
        // The first selection after start keeps the last paging: the window may not have its
        // final size yet.
        if (mFirstSelection && s.contains(QStringLiteral("Interface"), QLatin1String(keys::LastNumPerPage))) {
            const int last = s.lastNumPerPage();
            if (last > 0) pageSize = last;
        }
    } else {
        // The stored NumPerPage decides unless it yields less than 1, then the fitted size does: a
        // NumPerPage of 0 pages by the room of the panel.
        pageSize = choosePageSize(false, s.read(keys::NumPerPage), PageFit{});
        if (pageSize < 1) pageSize = fittedPageSize();
    }
    // Only the very first selection may take the last page size; every later one is measured.
    mFirstSelection = false;
    mGrid.numPerPage = pageSize;

    // The tabs go empty before nodeShown and reportNodeChanged go out, and get their real pages
    // only after.
    buildPageTabs(0, pageSize);
    mTotal = count;
    // An existing box takes the new total now; replacePage copies it from the old box into the new
    // one.
    if (mGridBox) mGridBox->total = count;

    emit nodeShown(count);
    mContext.browse.reportNodeChanged();
    if (count > 0) {
        buildPageTabs(count, pageSize);
        // Shows the first page through showPage.
        selectTab(0);
    } else {
        // An empty selection skips showPage: replacePage puts up an empty box directly.
        if (searchResult) {
            mBuildingTabs = true;
            mTabs->setTexts({QStringLiteral("0")});
            mBuildingTabs = false;
        }
        replacePage();
    }
    if (!searchResult) mContext.status.setText(QStringLiteral("Selected: %1").arg(count));
}

void GridController::refilter() {
    // Only signals: re-selecting under the new filters is left to the receivers of filtersChanged.
    emit nodeChanging();
    emit filtersChanged();
}

void GridController::applyPrivateFilter() {
    if (!mContext.mayAct()) return;
    ViewFilters f = selection().viewFilters();
    f.privateFilter = mPrivateFilter->isChecked();
    selection().setViewFilters(f);
    refilter();
}

void GridController::applyRateFilter(int rate) {
    if (!mContext.mayAct()) return;
    rate = std::clamp(rate, 0, 5);
    ViewFilters f = selection().viewFilters();
    f.rate = rate;
    // The private filter is read again from its command, so the stored filters match both checks.
    f.privateFilter = mPrivateFilter->isChecked();
    selection().setViewFilters(f);
    checkRateCommand(rate);
    refilter();
}

void GridController::checkRateCommand(int rate) {
    // No clamp here: callers pass 0 to 5.
    mRates[rate]->setChecked(true);
    if (mRateList) mRateList->setCurrentIndex(rate);
}

// ---- Pages

int GridController::fittedPageSize() const {
    // Thumb mode 1 is the card style, any other value simple.
    const ThumbStyle style = mGrid.thumbMode == 1 ? ThumbStyle::Card : ThumbStyle::Simple;
    return fitPage(mPanel->size(), mGrid.size, style).pageSize();
}

void GridController::buildPageTabs(int total, int pageSize) {
    mBuildingTabs = true;
    // setPages changes the current tab; the flag keeps that from showing a page.
    mTabs->setPages(total, pageSize);
    mBuildingTabs = false;
}

void GridController::selectTab(int index) {
    mBuildingTabs = true;
    mTabs->setCurrentIndex(index);
    mBuildingTabs = false;
    // Shows the page exactly once, even when the index did not change.
    showPage();
}

void GridController::showPage() {
    if (!mContext.mayAct()) return;
    // Tabs are disabled while a page builds, so a second showPage meanwhile returns here.
    if (!mTabs->isEnabled()) return;
    mTabs->repaint();
    mTabs->setEnabled(false);
    Table& pictures = mContext.album.catalog().pictureTable();
    {
        // The table's controls are off while the page fills and come back when this scope ends.
        const ControlsOff quiet(pictures);
        replacePage();
    }
    while (pictures.controlsDisabled()) pictures.enableControls();
    mTabs->setEnabled(true);

    // With the properties showing, the grid becomes the active box and its first thumbnail is
    // clicked when nothing is selected, unless the temporary list is in use.
    const bool clickFirst = propertiesShowing && propertiesShowing() && mGridBox && !tempListActive();
    if (clickFirst) {
        mActiveBox = mGridBox;
        mContext.browse.setActiveBox(BrowseState::Box::Grid);
    }
    // The page's first picture is shown once, not every record on the way.
    publishCurrent();
    if (clickFirst && mGridBox->thumbCount() > 0 && mGridBox->selectedCount() == 0)
        activateThumbnail(mGridBox->thumbAt(0));
}

// Replaces the grid box by a new one filled with the selected tab's page; the old box is hidden
// at once and destroyed after the new page shows.
void GridController::replacePage() {
    int total = mTotal;
    // The new box inherits the old one's total and whether it was paged by keyboard.
    bool pagedByKeyboard = false;
    if (mGridBox) {
        total = mGridBox->total;
        pagedByKeyboard = mGridBox->pagedByKeyboard;
        mGridBox->setObjectName(QString());
        mGridBox->hide();
        // The old page's many controls go once the new page shows, off this path.
        QMetaObject::invokeMethod(this, &GridController::disposeReplacedBoxes, Qt::QueuedConnection);
    }

    auto* box = new ThumbnailBox(mPanel);
    box->setObjectName(QStringLiteral("ScrollBox1"));
    box->total = total;
    box->pageTabs = mTabs;
    box->fitToScreen = mGrid.fitToScreen;
    box->popupMenu = mThumbnailMenu;
    box->onThumbClick = [this](ThumbnailWidget* t) { activateThumbnail(t); };
    // Forwarded only when onDragStart is set when the drag begins.
    box->onDragStart = [this](ThumbnailWidget* t, QPoint hotSpot) {
        if (onDragStart) onDragStart(t, hotSpot);
    };
    box->onMultiSelect = [this] { mContext.browse.reportSelectionChanged(); };
    box->onPreview = [this](ThumbnailWidget*) { mContext.browse.requestPreview(); };
    auto* layout = static_cast<QVBoxLayout*>(mPanel->layout());
    // Index 0 puts the box above the tabs; stretch 1 gives it the room the tabs leave.
    layout->insertWidget(0, box, 1);
    mStartLogo->hide();
    // Laid out at once, so that the thumbnails are placed for the panel's width.
    box->setGeometry(0, 0, mPanel->width(), std::max(0, mPanel->height() - kTabSetHeight));
    box->show();
    mGridBox = box;
    box->relayOut();

    // Fills nothing while mReplacingGrid is set.
    fillPage(box);

    Table& pictures = mContext.album.catalog().pictureTable();
    if (!pictures.isEmpty() && box->thumbCount() > 0) {
        // Paging by keyboard clicks the first thumbnail, making it current; otherwise only the
        // table moves to the first picture, by ByID, and no thumbnail becomes current.
        if (pagedByKeyboard) {
            activateThumbnail(box->thumbAt(0));
        } else {
            selection().setPicIndex(QStringLiteral("ByID"));
            pictures.findKey({Value(box->thumbAt(0)->fileId())});
        }
    }
    // The new page takes focus only when it is visible, has thumbnails and the temporary list does
    // not hold the focus.
    if (mPanel->isVisible() && box->isVisible() && box->thumbCount() > 0 &&
        !(mTempBox && mTempBox->hasFocus()))
        box->setFocus();
}

ThumbSettings GridController::thumbSettings() const {
    // A fresh set built from mGrid on each call, so a changed setting reaches the next thumbnail
    // made.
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
void GridController::openStoreForGrid(ImageStore& store) {
    const QString folder = mContext.album.albumFolder();
    // Holds why the read-write open failed; the read-only retry reports no reason, so the message
    // shows the first failure.
    QString why;
    if (store.open(folder, ImageStore::Mode::ReadWrite, &why)) return;
    if (store.open(folder, ImageStore::Mode::ReadOnly)) return;
    qWarning().noquote() << "Image store not opened, thumbnails shown with type icons:" << why;
    if (mStoreProblemShown) return;
    // Reset by resetForAlbum, so each album reports at most once.
    mStoreProblemShown = true;
    const QString path =
        QDir::toNativeSeparators(QDir(folder).filePath(QLatin1String(ImageStore::kFileName)));
    mContext.prompts.message(
        QStringLiteral("The image store \"%1\" cannot be read: %2\nThe thumbnails show the icons of "
                       "their file types.")
            .arg(path, why),
        Prompts::Icon::Error, Prompts::Ok);
}

ThumbnailWidget* GridController::makeThumb(ThumbnailBox* box, int index, ImageStore& store) {
    Table& pictures = mContext.album.catalog().pictureTable();
    // Reads the pictures table's current record: the caller must have moved the table to the
    // picture first, as visitPage does.
    ThumbView v = GetThumb(pictures, store, thumbSettings());
    if (!v.error.isEmpty())
        qWarning().noquote() << "Thumbnail of picture" << v.fileId << "not remade:" << v.error;
    // Without a readable store the file type's icon says at least what the picture is.
    if (v.image.isNull() && !store.isOpen() && v.recNo > 0)
        v.image = typeIcon(pictures.field(u"FileName").toText());

    // Thumb mode 1 makes card widgets, any other simple ones.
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
    // An unrated picture shows rate 0.
    info.rate = v.rate.value_or(0);
    info.isPrivate = v.isPrivate;
    info.catNum = v.catNum;
    info.persNum = v.persNum;
    info.showIndicators = v.showInfo;
    info.fullFill = v.fullFill;
    t->setInfo(info);
    // The thumbnail's place in its box, counting from 0; position, set by the caller, is its place
    // in the whole selection.
    t->setIndex(index);
    return t;
}

// Fills a box with the selected tab's page of the selection, the image store open once.
void GridController::fillPage(ThumbnailBox* box) {
    if (!box || mReplacingGrid) return;
    Catalog& catalog = mContext.album.catalog();
    Table& pictures = catalog.pictureTable();
    // Both tables' controls stay off until the function returns.
    const ControlsOff quietLinks(catalog.linkTable());
    const ControlsOff quietPictures(pictures);

    // Example: 250 pictures, 100 a page, tab 2 gives first 200 and count 50; a tab past the end
    // gives count 0.
    const int pageSize = std::max(1, mGrid.numPerPage);
    const int first = mTabs->currentIndex() * pageSize;
    const int count = std::clamp(selection().count() - first, 0, pageSize);
    box->clearCurrentThumb();
    ImageStore store;
    // No store is opened for an empty page.
    if (count > 0) openStoreForGrid(store);

    StatusBar& status = mContext.status;
    // The progress runs from 0 up to the page's count.
    status.setProgress(count, 0);
    // A repaint now paints everything pending in the window, the half-built page included: on a
    // page that builds quickly the progress is not worth it.
    QElapsedTimer sinceShown;
    sinceShown.start();
    int k = 0;
    // A picture removed since the page was counted leaves no gap.
    selection().visitPage(mTabs->currentIndex(), pageSize, [&](const PageItem& item) {
        ThumbnailWidget* t = makeThumb(box, k, store);
        box->placeThumb(t, k);
        t->setPosition(item.position);
        // A scroll step is one thumbnail's height plus 5 pixels.
        if (k == 0) box->verticalScrollBar()->setSingleStep(t->height() + 5);
        ++k;
        // The progress shown never goes past the page's count.
        status.setProgress(count, std::min(k, count));
        if (sinceShown.elapsed() >= kProgressRepaintMs) {
            status.progressPanel()->repaint();
            sinceShown.restart();
        }
    });
    status.setProgress(0, 0);
    store.close();
    // The table is left ordered by ByID without a range, as the rest of the controller expects
    // before findKey.
    selection().setPicIndex(QStringLiteral("ByID"));
    if (pictures.hasRange()) pictures.cancelRange();
}

// Replaced boxes have lost their name; whichever are still here go now.
void GridController::disposeReplacedBoxes() {
    // Direct children only; each unnamed box that is not the current grid box is deleted later.
    const auto boxes = mPanel->findChildren<ThumbnailBox*>(QString(), Qt::FindDirectChildrenOnly);
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
        if ((*it)->objectName().isEmpty() && *it != mGridBox) (*it)->deleteLater();
}

void GridController::picturesGone(int n) {
    // Example: 101 pictures, 100 a page, on tab 1; removing 1 leaves 100 in one tab, so the tab
    // becomes 0 and, that page now empty, it is shown.
    mTotal = std::max(0, mTotal - n);
    if (mGridBox) mGridBox->total = mTotal;
    const int page = mTabs->currentIndex();
    buildPageTabs(mTotal, std::max(1, mGrid.numPerPage));
    mContext.status.setText(QStringLiteral("Selected: %1").arg(mTotal));
    // No pictures left means no tabs: nothing to show.
    if (mTabs->count() == 0) return;
    const int shown = std::min(std::max(page, 0), mTabs->count() - 1);
    if (mGridBox && mGridBox->thumbCount() == 0) {
        selectTab(shown);  // the page emptied: show the one that now has pictures
        return;
    }
    // A page that still has thumbnails is kept; only the tab index is set, without showing it
    // again.
    mBuildingTabs = true;
    mTabs->setCurrentIndex(shown);
    mBuildingTabs = false;
}

// The deleted pictures leave the page; the count, the tabs and the status text follow.
void GridController::removePictures(const QList<int>& fileIds) {
    // The current thumbnail is cleared first, whether or not it is one of the removed pictures.
    if (mActiveBox) mActiveBox->clearCurrentThumb();
    if (!mGridBox) return;
    std::vector<ThumbnailWidget*> gone;
    for (int i = 0; i < mGridBox->thumbCount(); ++i)
        if (ThumbnailWidget* t = mGridBox->thumbAt(i); t && fileIds.contains(t->fileId())) gone.push_back(t);
    if (gone.empty()) return;
    mGridBox->removeThumbs(gone);
    picturesGone(static_cast<int>(gone.size()));
}

// ---- The current picture

ThumbnailWidget* GridController::shownCurrentThumb() const {
    ThumbnailBox* box = mActiveBox;
    // An active box that is neither the grid nor the temporary list has been replaced and has no
    // current thumbnail.
    if (!box || (box != mGridBox && box != mTempBox)) return nullptr;
    return box->currentThumb();
}

// The table's cursor moves under many passes (a new page, a node change) while the active box
// keeps its current thumbnail; what is shown and saved is the picture that thumbnail stands for.
bool GridController::gotoCurrentPicture() {
    ThumbnailWidget* thumb = shownCurrentThumb();
    if (!thumb) return false;
    Table& pictures = mContext.album.catalog().pictureTable();
    // findKey runs only when the cursor is not already on the picture.
    if (onPicture(pictures, thumb)) return true;
    selection().setPicIndex(QStringLiteral("ByID"));
    return pictures.findKey({Value(thumb->fileId())});
}

// The current picture is the active box's current thumbnail's; without one, the record the
// table stands on (a new page's first picture).
void GridController::publishCurrent() {
    publishPlace(shownCurrentThumb());
    // After this the table stands on the current thumbnail's picture when there is one, else where
    // it was; FileID 0 is published when it stands on no record.
    gotoCurrentPicture();
    Table& pictures = mContext.album.catalog().pictureTable();
    mContext.browse.setCurrentPicture(pictures.recNo() > 0 ? pictures.field(u"FileID").toInt() : 0);
}

// The grid counts in the node's whole list, the temporary list in its own.
void GridController::publishPlace(const ThumbnailWidget* thumb) {
    ThumbnailBox* box = ThumbnailBox::of(thumb);
    if (!thumb || !box) return mContext.browse.setCurrentPlace(0, 0);
    // Example: the temporary list's third thumbnail of 12 gives place 3 of 12; a grid thumbnail at
    // position 215 of 480 gives 215 of 480.
    if (box == mTempBox) return mContext.browse.setCurrentPlace(thumb->index() + 1, box->thumbCount());
    mContext.browse.setCurrentPlace(thumb->position(), mGridBox ? mGridBox->total : mTotal);
}

QList<int> GridController::selectedPictures() const {
    QList<int> ids;
    const ThumbnailBox* box = mActiveBox;
    if (!box) return ids;
    for (int i = 0; i < box->thumbCount(); ++i)
        if (const ThumbnailWidget* t = box->thumbAt(i); t && t->isSelected()) ids << t->fileId();
    return ids;
}

// The way stepBack and stepForward go: along the box, then onto the neighbouring page.
QList<int> GridController::picturesAhead(int delta, int count) {
    QList<int> ids;
    ThumbnailBox* box = mActiveBox;
    if (!box || box->thumbCount() == 0 || count <= 0) return ids;
    const int step = delta < 0 ? -1 : 1;
    const ThumbnailWidget* current = box->currentThumb();
    // Starts one step past the current thumbnail; with none current, forward starts at index 1 and
    // backward finds nothing on this page.
    for (int i = (current ? current->index() : 0) + step;
         i >= 0 && i < box->thumbCount() && ids.size() < count; i += step)
        ids << box->thumbAt(i)->fileId();
    const int page = mTabs->currentIndex() + step;
    // Only the grid crosses onto the neighbouring page, and only when there is one.
    if (ids.size() == count || box != mGridBox || page < 0 || page >= mTabs->count()) return ids;
    // Paging moves the pictures table; it goes back to the current picture after.
    const std::vector<PageItem> items = selection().page(page, mGrid.numPerPage);
    gotoPicture(mContext.album.catalog().pictureTable(), mContext.browse.currentPicture());
    for (int n = 0; n < static_cast<int>(items.size()) && ids.size() < count; ++n)
        ids << items[step > 0 ? n : items.size() - 1 - n].fileId;
    return ids;
}

void GridController::activateThumbnail(ThumbnailWidget* thumb) {
    if (!mContext.mayAct()) return;
    ThumbnailBox* box = ThumbnailBox::of(thumb);
    if (!box) return;
    mContext.browse.setThumbClicked(true);
    mActiveBox = box;
    mContext.browse.setActiveBox(box == mTempBox ? BrowseState::Box::TempList : BrowseState::Box::Grid);
    // The box becomes active even when the click is not applied; the table and current picture
    // then stay as they were.
    if (!box->applyClick(thumb)) return;
    // The table moves to the clicked picture by ByID before the picture is published.
    selection().setPicIndex(QStringLiteral("ByID"));
    mContext.album.catalog().pictureTable().findKey({Value(thumb->fileId())});
    publishPlace(thumb);
    mContext.browse.setCurrentPicture(thumb->fileId());
    // A multiple selection is reported as changed.
    if (box->selectedCount() > 1) mContext.browse.reportSelectionChanged();
    if (!box->hasFocus()) box->setFocus();
}

ThumbnailWidget* GridController::currentThumbOf(int fileId) const {
    ThumbnailWidget* thumb = shownCurrentThumb();
    // Only the current thumbnail of the active box, and only when it shows this FileID.
    return thumb && thumb->fileId() == fileId ? thumb : nullptr;
}

void GridController::refreshPictures(const QList<int>& fileIds, bool images) {
    // Without a box in use (nothing clicked since the album opened) the grid shows the pictures.
    ThumbnailBox* box = mActiveBox ? mActiveBox : mGridBox;
    // A box replaced meanwhile (the Date tree followed a new date) shows fresh records already.
    if (!box || (box != mGridBox && box != mTempBox)) return;
    Table& pictures = mContext.album.catalog().pictureTable();
    ImageStore store;
    // The store is opened only when images are to be remade.
    if (images) openStoreForGrid(store);
    ThumbnailWidget* current = box->currentThumb();
    bool currentHidden = false;
    for (int i = 0; i < box->thumbCount(); ++i) {
        ThumbnailWidget* thumb = box->thumbAt(i);
        if (!thumb || !fileIds.contains(thumb->fileId())) continue;
        selection().setPicIndex(QStringLiteral("ByID"));
        // The picture cannot be found, as when it no longer passes the view filters; only the
        // current thumbnail is then removed, the others stay as they were.
        if (!pictures.findKey({Value(thumb->fileId())})) {
            currentHidden = currentHidden || thumb == current;
            continue;
        }
        ThumbInfo info = thumb->info();
        const QString subject = pictures.field(u"Subject").toText();
        info.caption = subject.isEmpty() ? pictures.field(u"FileName").toText() : subject;
        info.hint = subject;
        const Value rate = pictures.field(u"Rate");
        // A null Rate counts as 0; any value outside 1 to 5 shows as unrated.
        const int64_t r = rate.isNull() ? 0 : rate.toInt();
        info.rate = r >= 1 && r <= 5 ? static_cast<int>(r) : 0;
        info.isPrivate = pictures.field(u"Private").toBool();
        info.comment = pictures.field(u"Comment").toText();
        // Unlike makeThumb, the date text is set in both styles.
        info.dateText = catalogDateText(pictures.field(u"DateTime").toDateTime());
        thumb->setInfo(info);
        if (images) {
            const ThumbView v = GetThumb(pictures, store, thumbSettings());
            if (!v.error.isEmpty())
                qWarning().noquote() << "Thumbnail of picture" << v.fileId << "not remade:" << v.error;
            if (!v.image.isNull()) thumb->setImage(v.image);
        }
        thumb->refresh();
    }
    store.close();
    // A removed current thumbnail ends the pass without moving back to the current picture.
    if (currentHidden) return removeHiddenThumb(box, current);
    gotoCurrentPicture();
}

void GridController::showThumbnails(const QHash<int, QImage>& images) {
    // The same box as refreshPictures picks; each thumbnail whose FileID is in the hash takes that
    // image.
    ThumbnailBox* box = mActiveBox ? mActiveBox : mGridBox;
    if (!box || (box != mGridBox && box != mTempBox)) return;
    for (int i = 0; i < box->thumbCount(); ++i) {
        ThumbnailWidget* thumb = box->thumbAt(i);
        const auto it = thumb ? images.constFind(thumb->fileId()) : images.cend();
        if (it == images.cend()) continue;
        thumb->setImage(*it);
        thumb->refresh();
    }
}

// The saved picture no longer passes the view filters: its thumbnail goes.
void GridController::removeHiddenThumb(ThumbnailBox* box, ThumbnailWidget* thumb) {
    box->removeThumbs({thumb});
    // The grid's count and tabs follow through picturesGone; the temporary list only lowers its
    // own total, never below 0.
    if (box == mGridBox)
        picturesGone(1);
    else if (box->total > 0)
        --box->total;
    // The first remaining thumbnail is clicked, then the grid is re-paged by force.
    if (ThumbnailWidget* first = box->thumbAt(0)) box->click(first);
    refreshThumbs(true);
}

// ---- Re-paging and styles

void GridController::refreshThumbs(bool force) {
    if (!mContext.mayAct()) return;
    ThumbnailBox* box = mGridBox;
    // Nothing is re-paged without thumbnails or while the start logo shows.
    if (!box || box->thumbCount() == 0 || !mStartLogo->isHidden()) return;
    const int next = choosePageSize(
        mGrid.fitToScreen, mContext.album.settings().read(keys::NumPerPage),
        fitPage(mPanel->size(), mGrid.size, mGrid.thumbMode == 1 ? ThumbStyle::Card : ThumbStyle::Simple));
    const int total = box->total;
    // Nothing leaves the grid as it is; any other decision scrolls to the top, and only Rebuild
    // pages anew.
    const Repage what = repageDecision(next, mGrid.numPerPage, total, mGrid.fitToScreen, force);
    if (what == Repage::Nothing) return;
    box->verticalScrollBar()->setValue(0);
    box->horizontalScrollBar()->setValue(0);
    if (what != Repage::Rebuild) return;

    mGrid.numPerPage = next;
    const ThumbnailWidget* current = box->currentThumb();
    // The page that holds the current thumbnail's position, or the first thumbnail's, is shown
    // after re-paging.
    const int anchor = current ? current->position() : box->thumbAt(0) ? box->thumbAt(0)->position() : 0;
    const bool anySelected = box->selectedCount() > 0;
    buildPageTabs(total, next);
    selectTab(tabForPosition(anchor, total, next));
    // The anchor picture is clicked again only when something was selected before.
    if (!anySelected || !mGridBox) return;
    for (int i = 0; i < mGridBox->thumbCount(); ++i) {
        ThumbnailWidget* t = mGridBox->thumbAt(i);
        if (t && t->position() == anchor) {
            activateThumbnail(t);
            break;
        }
    }
}

void GridController::showSimpleStyle() {
    if (!mContext.mayAct()) return;
    mSimpleStyle->setChecked(true);
    mGrid.thumbMode = 0;
    // Stored at once, and forced re-paging rebuilds the thumbnails in the new style.
    mContext.album.settings().write(keys::ThumbMode, 0);
    refreshThumbs(true);
}

void GridController::showCardStyle() {
    if (!mContext.mayAct()) return;
    mCardStyle->setChecked(true);
    mGrid.thumbMode = 1;
    // As showSimpleStyle, with card mode 1.
    mContext.album.settings().write(keys::ThumbMode, 1);
    refreshThumbs(true);
}

// ---- Page turning

void GridController::stepBack() {
    ThumbnailBox* box = mActiveBox;
    if (!box || box->thumbCount() == 0) return;
    ThumbnailWidget* current = box->currentThumb();
    if (!current) {
        // With none current, the first thumbnail is clicked and nothing else happens.
        box->click(box->thumbAt(0));
        return;
    }
    if (current->index() == 0) {
        // Only the grid goes back onto the previous page; the temporary list stops at its first
        // thumbnail.
        if (box != mGridBox || mTabs->currentIndex() <= 0) return;
        selectTab(mTabs->currentIndex() - 1);
        ThumbnailBox* page = mGridBox;
        if (!page || page->thumbCount() == 0) return;
        // On the previous page the last thumbnail is clicked and scrolled into view.
        ThumbnailWidget* last = page->thumbAt(page->thumbCount() - 1);
        page->click(last);
        page->ensureWidgetVisible(last, 0, 0);
        return;
    }
    ThumbnailWidget* before = box->thumbAt(current->index() - 1);
    box->click(before);
    box->ensureWidgetVisible(before, 0, 0);
}

void GridController::stepForward() {
    ThumbnailBox* box = mActiveBox;
    // Unlike stepBack, also does nothing while the start logo shows.
    if (!box || box->thumbCount() == 0 || !mStartLogo->isHidden()) return;
    ThumbnailWidget* current = box->currentThumb();
    // With none current, the first counts as current without being clicked.
    const int at = current ? current->index() : 0;
    if (ThumbnailWidget* after = box->thumbAt(at + 1)) {
        box->click(after);
        box->ensureWidgetVisible(after, 0, 0);
        return;
    }
    // Past the last thumbnail only the grid moves on to the next page, and only when there is one.
    if (box != mGridBox || mTabs->currentIndex() + 1 >= mTabs->count()) return;
    selectTab(mTabs->currentIndex() + 1);
    ThumbnailBox* page = mGridBox;
    if (!page || page->thumbCount() == 0) return;
    page->click(page->thumbAt(0));
    page->ensureWidgetVisible(page->thumbAt(0), 0, 0);
}

}  // namespace pelorin
