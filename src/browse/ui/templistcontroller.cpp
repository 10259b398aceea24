/*
 * Wires up the temporary list under the grid. The constructor makes one ThumbnailDrag for both
 * boxes, builds the commands and the panel, hands the box to the grid, and keeps the Show check in
 * step with the splitter. Adding to the list always goes through dropThumbs, whether it starts
 * from the command or from a drop. Each change to the box's contents is followed by refreshInfo,
 * which lays out the summary labels from left to right. Whether the list shows depends on both the
 * panel's visibility and the splitter's second size, and showList, hideList and resetForAlbum
 * change the two together.
 */
#include "browse/ui/templistcontroller.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include "browse/browsestate.h"
#include "browse/selection.h"
#include "browse/sizetext.h"
#include "browse/ui/gridcontroller.h"
#include "browse/ui/templistbox.h"
#include "browse/ui/thumbnaildrag.h"
#include "browse/ui/thumbnailwidget.h"
#include "catalog/album.h"
#include "catalog/catalogevents.h"
#include "catalog/tables.h"
#include "common/ui/appcontext.h"
#include "common/ui/commandregistry.h"

namespace pelorin {

namespace {
// Sizes in pixels: the list's height when shown, the summary bar's height, and the top and left of
// its labels.
constexpr int kShownHeight = 160;
constexpr int kInfoHeight = 20;
constexpr int kLabelTop = 3;
constexpr int kLabelLeft = 8;
constexpr int kCaptionGap = 10;  // a caption label after the value before it
constexpr int kValueGap = 5;     // a value label after its caption

}  // namespace

TempListController::TempListController(AppContext& context, GridController& grid, QSplitter* gridAndList,
                                       QWidget* panel, QObject* parent)
    : QObject(parent), mContext(context), mGrid(grid), mSplitter(gridAndList), mPanel(panel) {
    // One drag object serves both the grid and the list, so a drag started in either box is
    // recognised by the list's acceptsDrop.
    mDrag = new ThumbnailDrag(this);
    createCommands();
    createPanel(panel);
    // setTempBox needs mBox, so it comes after createPanel.
    mGrid.setTempBox(mBox);
    mGrid.onDragStart = [this](ThumbnailWidget* t, QPoint hotSpot) { mDrag->start(t, hotSpot); };
    // Dragging the handle down to the bottom unchecks Show, and any move re-pages the grid for its
    // new height.
    connect(mSplitter, &QSplitter::splitterMoved, this, [this] {
        mShow->setChecked(panelHeight() > 0);
        mGrid.refreshThumbs(false);
    });
    // A picture deleted from the album leaves the list too.
    connect(&mContext.events, &CatalogEvents::picturesRemoved, this, [this](const QList<int>& ids) {
        // The deleted thumbnails are gathered first; when none of the ids is in the list, the
        // summary is left as it is.
        std::vector<ThumbnailWidget*> gone;
        for (int i = 0; i < mBox->thumbCount(); ++i)
            if (ThumbnailWidget* t = mBox->thumbAt(i); t && ids.contains(t->fileId())) gone.push_back(t);
        if (gone.empty()) return;
        mBox->removeThumbs(gone);
        refreshInfo();
    });
    connect(&mContext.events, &CatalogEvents::linksCounted, this,
            [this](const QList<LinkCounts>& counts) { mBox->showLinkCounts(counts); });
}

// "Show temp list" heads the View menu and the tool bar's last group; in the thumbnails' menu the
// list's commands follow "Preview", and "Add to temp list" opens a group of its own.
void TempListController::createCommands() {
    CommandRegistry& commands = mContext.commands;
    const QStringList thumbs{QStringLiteral("IconMenu")};
    CommandSpec show{.id = QStringLiteral("aShowTempList"),
                     .caption = QStringLiteral("Show temp list"),
                     .hint = QStringLiteral("Show temporary list"),
                     .shortcuts = {Qt::Key_F3},
                     .checkable = true,
                     .menus = {{{QStringLiteral("&View")}, 0, 0}},
                     .tool = ToolPlace{4, 0}};
    // Without a window there is no style to take the icon from, so the command has no icon.
    if (mContext.window)
        show.icon = mContext.window->style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    mShow = commands.add(show, {});
    // The action has already toggled itself when this runs.
    connect(mShow, &QAction::triggered, this, [this](bool checked) { showList(checked); });

    // Insert is enabled only while the grid box, not the list, is active and has a current
    // thumbnail.
    const auto gridCurrent = [this] {
        ThumbnailBox* active = mGrid.activeBox();
        return active && active == mGrid.gridBox() && active->currentThumb();
    };
    // Remove and Clear are enabled only while the list is the active box, and their handlers test
    // this again.
    const auto listActive = [this] { return mGrid.tempListActive(); };
    mInsert = commands.add(
        {.id = QStringLiteral("aInsertToTemp"),
         .caption = QStringLiteral("Add to temp list"),
         .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_Insert)},
         .menus = {{thumbs, 1, 0}}},
        [this] { insertCurrent(); }, gridCurrent);
    mRemove = commands.add(
        {.id = QStringLiteral("aRemoveFromTemp"),
         .caption = QStringLiteral("Remove from temporary list"),
         .hint = QStringLiteral("Remove selected images  from temporary list"),
         .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_Delete)},
         .menus = {{thumbs, 0, 20}}},
        [this] { removeSelected(); }, {}, {}, listActive);
    mClear = commands.add(
        {.id = QStringLiteral("aClearTemp"),
         .caption = QStringLiteral("Clear temporary list"),
         .hint = QStringLiteral("Clear temporary list"),
         .menus = {{thumbs, 0, 10}}},
        [this] { clearList(); }, {}, {}, listActive);
    // Their shortcuts work wherever the focus is in the window, not only while a menu shows them.
    if (mContext.window) mContext.window->addActions({mInsert, mRemove, mClear});
}

void TempListController::createPanel(QWidget* panel) {
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(panel);
    frame->setObjectName(QStringLiteral("Panel6"));
    frame->setAutoFillBackground(true);
    QPalette info = frame->palette();
    info.setColor(QPalette::Window, info.color(QPalette::ToolTipBase));
    info.setColor(QPalette::WindowText, info.color(QPalette::ToolTipText));
    frame->setPalette(info);
    outer->addWidget(frame);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    mBox = new TempListBox(frame);
    // The list shares the grid's thumbnail menu, so the list's commands appear there too.
    mBox->popupMenu = mGrid.thumbnailMenu();
    mBox->onThumbClick = [this](ThumbnailWidget* t) { mGrid.activateThumbnail(t); };
    mBox->onPreview = [this](ThumbnailWidget*) { mContext.browse.requestPreview(); };
    mBox->onDragStart = [this](ThumbnailWidget* t, QPoint hotSpot) { mDrag->start(t, hotSpot); };
    // A drop is taken only when mDrag->sourceOf gives a ThumbnailWidget; any other drag is
    // refused.
    mBox->acceptsDrop = [this](QObject* source) {
        return qobject_cast<const ThumbnailWidget*>(mDrag->sourceOf(source)) != nullptr;
    };
    // If the cast fails, dropThumbs gets nullptr and returns without doing anything.
    mBox->onDrop = [this](QObject* source) {
        dropThumbs(qobject_cast<ThumbnailWidget*>(mDrag->sourceOf(source)));
    };
    column->addWidget(mBox, 1);

    mInfo = new QWidget(frame);
    mInfo->setObjectName(QStringLiteral("TempInfo"));
    mInfo->setFixedHeight(kInfoHeight);
    column->addWidget(mInfo);
    auto label = [this](const char* name, const char* caption, bool bold) {
        auto* l = new QLabel(QString::fromLatin1(caption), mInfo);
        l->setObjectName(QLatin1String(name));
        if (bold) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        l->adjustSize();
        return l;
    };
    mCount = label("lNum", "Quantity:", false);
    // The "000" placeholders stay hidden until refreshInfo sets real values.
    mCountValue = label("lNumVal", "000", true);
    mRealSize = label("lRealSize", "Files size:", false);
    mRealSizeValue = label("lRealSizeVal", "000", true);
    mSampleSize = label("lSampleSize", "Samples size:", false);
    mSampleSizeValue = label("lSampleSizeVal", "000", true);
    mDiscs = label("lDrive", "Number of discs:", false);
    mDiscsValue = label("lDriveVal", "000", true);
    mCount->move(kLabelLeft, kLabelTop);
    // The count keeps this place; the labels after it follow their texts.
    mCountValue->move(mCount->x() + mCount->width() + kValueGap, kLabelTop);
}

void TempListController::resetForAlbum() {
    // The box takes fitToScreen from the grid's settings each time an album opens.
    mBox->fitToScreen = mGrid.settings().fitToScreen;
    mPanel->hide();  // the temporary list starts hidden, its information bar at its bottom
    // The grid gets the whole height and the panel 0, so panelHeight reads 0.
    mSplitter->setSizes({mSplitter->height(), 0});
    refreshInfo();
}

void TempListController::refreshInfo() {
    // With an empty list only the count caption shows, reading "No images selected"; every other
    // label is hidden.
    const int count = mBox->thumbCount();
    for (QLabel* l :
         {mCountValue, mRealSize, mRealSizeValue, mSampleSize, mSampleSizeValue, mDiscs, mDiscsValue})
        l->setVisible(count > 0);
    if (count == 0) {
        mCount->setText(QStringLiteral("No images selected"));
        mCount->adjustSize();
        return;
    }
    mCount->setText(QStringLiteral("Quantity:"));
    mCount->adjustSize();
    mCountValue->setText(QString::number(count));
    mRealSizeValue->setText(sizeText(mBox->realSizeTotal()));
    mSampleSizeValue->setText(sizeText(mBox->sampleSizeTotal()));
    mDiscsValue->setText(QString::number(mBox->discs().size()));
    mCountValue->adjustSize();
    // Each caption is placed kCaptionGap after the label before it, and its value kValueGap after
    // the caption, all at kLabelTop. adjustSize runs first so the widths fit the new texts.
    // Example: a count value ending at x 80 and a 60-wide "Files size:" put the caption at 90 and
    // its value at 155.
    QLabel* before = mCountValue;
    for (auto [caption, value] : {std::pair{mRealSize, mRealSizeValue},
                                  std::pair{mSampleSize, mSampleSizeValue}, std::pair{mDiscs, mDiscsValue}}) {
        caption->adjustSize();
        value->adjustSize();
        caption->move(before->x() + before->width() + kCaptionGap, kLabelTop);
        value->move(caption->x() + caption->width() + kValueGap, kLabelTop);
        before = value;
    }
}

int TempListController::panelHeight() const {
    // A hidden panel counts as 0 even if the splitter still gives it room, and value(1) gives 0
    // when the splitter has fewer than two parts.
    if (mPanel->isHidden()) return 0;
    return mSplitter->sizes().value(1);
}

void TempListController::updateCommands() {
    if (mContext.mayAct()) mContext.commands.updateStates();
}

void TempListController::showList(bool shown) {
    if (shown) {
        mPanel->show();
        // The list gets kShownHeight and the grid the rest, less the handle. A 700-pixel splitter
        // with a 5-pixel handle gives 535 and 160; a room under 160 leaves the grid 0.
        const int room = mSplitter->height() - mSplitter->handleWidth();
        mSplitter->setSizes({std::max(0, room - kShownHeight), kShownHeight});
    } else {
        mSplitter->setSizes({mSplitter->height(), 0});
        mPanel->hide();
    }
    // The check is set here too, so calls from code keep the command in step, not only clicks on
    // the action.
    mShow->setChecked(shown);
    mGrid.refreshThumbs(false);
}

void TempListController::hideList() {
    // The list is cleared only when it has thumbnails, and hidden only when it shows, but the Show
    // check is cleared every time.
    if (mBox->thumbCount() > 0) {
        mBox->clearThumbs();
        refreshInfo();
    }
    if (!mPanel->isHidden()) {
        mSplitter->setSizes({mSplitter->height(), 0});
        mPanel->hide();
    }
    mShow->setChecked(false);
}

void TempListController::insertCurrent() {
    if (!mContext.mayAct()) return;
    ThumbnailBox* box = mGrid.activeBox();
    // The list is never its own source: its current thumbnail is not added again.
    if (!box || box == mBox || !box->currentThumb()) return;
    dropThumbs(box->currentThumb());
}

void TempListController::dropThumbs(ThumbnailWidget* dragged) {
    if (!mContext.mayAct() || !dragged) return;
    ThumbnailBox* source = ThumbnailBox::of(dragged);
    std::vector<ThumbnailWidget*> adding;
    // When the dragged thumbnail's box has two or more selected thumbnails, all selected ones are
    // added in box order; otherwise only the dragged one is. In both cases addThumb skips FileIDs
    // the list already holds.
    if (!source || source->selectedCount() < 2) {
        adding.push_back(dragged);
    } else {
        for (int i = 0; i < source->thumbCount(); ++i)
            if (ThumbnailWidget* t = source->thumbAt(i); t && t->isSelected()) adding.push_back(t);
    }
    Table& pictures = mContext.album.catalog().pictureTable();
    {
        const ControlsOff quiet(pictures);
        // addThumb moves the table to other orders and records, so the current record is
        // remembered by its FileID. A recNo of 0 or less means there was no current record, and
        // none is restored.
        const bool hadRecord = pictures.recNo() > 0;
        const Value current = hadRecord ? pictures.field(u"FileID") : Value();
        for (ThumbnailWidget* t : adding) mBox->addThumb(*t, pictures);
        // The ByID order is set through the selection before the remembered FileID is looked up by
        // that key; ControlsOff stays in force until the closing brace, after the lookup.
        mGrid.selection().setPicIndex(QStringLiteral("ByID"));
        if (hadRecord) pictures.findKey({current});
    }
    // The summary and command states are refreshed even when every picture was already in the
    // list.
    refreshInfo();
    updateCommands();
}

void TempListController::removeSelected() {
    // Nothing is removed unless the list is active and has a current thumbnail.
    if (!mGrid.tempListActive() || !mBox->currentThumb()) return;
    mBox->removeSelected();
    refreshInfo();
}

void TempListController::clearList() {
    if (!mGrid.tempListActive()) return;
    mBox->clearThumbs();
    refreshInfo();
}

}  // namespace pelorin
