// The temporary list of the main window and the dragging of thumbnails: onto the list, and onto
// the section tree to link pictures or move a category or person.
#include <QAction>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/shell.h"
#include "app/ui/mainwindow.h"
#include "app/ui/makecommand.h"
#include "browse/selection.h"
#include "browse/sizetext.h"
#include "browse/ui/dragimage.h"
#include "browse/ui/keyscrollbox.h"
#include "browse/ui/nativethumb.h"
#include "browse/ui/tempscrollbox.h"
#include "browse/ui/treenodes.h"
#include "catalog/tables.h"

namespace pelorin {

namespace {
constexpr int kShownHeight = 160;
constexpr int kInfoHeight = 20;
constexpr int kLabelTop = 3;
constexpr int kLabelLeft = 8;
constexpr int kCaptionGap = 10;  // a caption label after the value before it
constexpr int kValueGap = 5;     // a value label after its caption
constexpr int kUpdateMs = 250;
const char* const kDragFormat = "application/x-pelorin-fileid";

TKeyScrollBox* boxOfThumb(const QWidget* w) {
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* box = qobject_cast<TKeyScrollBox*>(p)) return box;
    return nullptr;
}

// Hands the watched object's events to a function, which says whether it took them.
class EventHook : public QObject {
public:
    EventHook(QObject* parent, std::function<bool(QEvent*)> handler) : QObject(parent), mHandler(std::move(handler)) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        return mHandler(e) || QObject::eventFilter(watched, e);
    }

private:
    std::function<bool(QEvent*)> mHandler;
};

// Our own drags offer a copy: neither the list nor the tree takes anything away from the source.
void acceptAsCopy(QDropEvent* e) {
    if (e->possibleActions() & Qt::CopyAction) e->setDropAction(Qt::CopyAction);
    e->accept();
}

}  // namespace

// ---- Commands, menus and tool bar

void TForm1::createTempCommands() {
    aShowTempList = makeCommand(this, QStringLiteral("aShowTempList"), QStringLiteral("Show temp list"),
                                QStringLiteral("Show temporary list"));
    aShowTempList->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    aShowTempList->setShortcut(Qt::Key_F3);
    aShowTempList->setCheckable(true);
    // The action has already toggled itself when this runs.
    connect(aShowTempList, &QAction::triggered, this, [this](bool checked) { showTempList(checked); });

    aInsertToTemp = makeCommand(this, QStringLiteral("aInsertToTemp"), QStringLiteral("Add to temp list"), {});
    aInsertToTemp->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    connect(aInsertToTemp, &QAction::triggered, this, &TForm1::aInsertToTempExecute);

    aRemoveFromTemp = makeCommand(this, QStringLiteral("aRemoveFromTemp"), QStringLiteral("Remove from temporary list"),
                                  QStringLiteral("Remove selected images  from temporary list"));
    aRemoveFromTemp->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    connect(aRemoveFromTemp, &QAction::triggered, this, &TForm1::aRemoveFromTempExecute);

    aClearTemp = makeCommand(this, QStringLiteral("aClearTemp"), QStringLiteral("Clear temporary list"),
                             QStringLiteral("Clear temporary list"));
    connect(aClearTemp, &QAction::triggered, this, &TForm1::aClearTempExecute);

    // Their shortcuts work wherever the focus is in the window, not only while a menu shows them.
    addActions({aInsertToTemp, aRemoveFromTemp, aClearTemp});

    // The update pass: before the menus show and now and then, as the active box changes.
    mTempUpdateTimer = new QTimer(this);
    mTempUpdateTimer->setInterval(kUpdateMs);
    connect(mTempUpdateTimer, &QTimer::timeout, this, &TForm1::updateTempCommands);
    mTempUpdateTimer->start();
    updateTempCommands();
}

// "Show temp list" heads the View menu; in IconMenu the two list commands follow "Preview" and
// "Add to temp list" opens a group of its own.
void TForm1::addTempMenus() {
    const QList<QAction*> view = ViewMenu->actions();
    ViewMenu->insertAction(view.isEmpty() ? nullptr : view.first(), aShowTempList);
    connect(ViewMenu, &QMenu::aboutToShow, this, &TForm1::updateTempCommands);

    const QList<QAction*> items = IconMenu->actions();
    QAction* afterPreview = items.size() > 1 ? items.at(1) : nullptr;
    IconMenu->insertAction(afterPreview, aClearTemp);
    IconMenu->insertAction(afterPreview, aRemoveFromTemp);
    // "Add to temp list" opens the group that "Delete" closes.
    QAction* beforeDelete = IconMenu->actions().contains(aDelete) ? aDelete : nullptr;
    IconMenu->insertSeparator(beforeDelete);
    IconMenu->insertAction(beforeDelete, aInsertToTemp);
    connect(IconMenu, &QMenu::aboutToShow, this, &TForm1::updateTempCommands);
}

// "Show temp list" opens the last tool-bar group, before "Simple" and "Card".
void TForm1::addTempTools() {
    ToolBar1->insertAction(aThumbSimple, aShowTempList);
}

void TForm1::updateTempCommands() {
    if (!mayAct()) return;
    aInsertToTempUpdate();
    aRemoveFromTempUpdate();
    aClearTempUpdate();
}

void TForm1::aInsertToTempUpdate() {
    aInsertToTemp->setEnabled(mActiveBox && mActiveBox == mGridBox && mActiveBox->currentThumb());
}

void TForm1::aRemoveFromTempUpdate() {
    aRemoveFromTemp->setVisible(tempListActive());
}

void TForm1::aClearTempUpdate() {
    aClearTemp->setVisible(tempListActive());
}

// ---- The list panel

// Made on the first opening of an album and kept across album switches.
void TForm1::createTempListGrid() {
    if (!TempScroll) createTempPanel();
    TempScroll->fitToScreen = mGrid.fitToScreen;
}

void TForm1::createTempPanel() {
    auto* outer = new QVBoxLayout(Panel66);
    outer->setContentsMargins(0, 0, 0, 0);
    Panel6 = new QFrame(Panel66);
    Panel6->setObjectName(QStringLiteral("Panel6"));
    Panel6->setAutoFillBackground(true);
    QPalette info = Panel6->palette();
    info.setColor(QPalette::Window, info.color(QPalette::ToolTipBase));
    info.setColor(QPalette::WindowText, info.color(QPalette::ToolTipText));
    Panel6->setPalette(info);
    outer->addWidget(Panel6);
    auto* column = new QVBoxLayout(Panel6);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    TempScroll = new TTempScrollBox(Panel6);
    TempScroll->popupMenu = IconMenu;
    TempScroll->onThumbClick = [this](TNativeThumb* t) { IconPanelClick(t); };
    TempScroll->onDragStart = [this](TNativeThumb* t, QPoint hotSpot) { ScrollBox2MouseMove(t, hotSpot); };
    TempScroll->acceptsDrop = [this](QObject* source) { return ScrollBox2DragOver(dragSourceOf(source)); };
    TempScroll->onDrop = [this](QObject* source) {
        ScrollBox2DragDrop(qobject_cast<TNativeThumb*>(dragSourceOf(source)));
    };
    column->addWidget(TempScroll, 1);

    TempInfo = new QWidget(Panel6);
    TempInfo->setObjectName(QStringLiteral("TempInfo"));
    TempInfo->setFixedHeight(kInfoHeight);
    column->addWidget(TempInfo);
    auto label = [this](const char* name, const char* caption, bool bold) {
        auto* l = new QLabel(QString::fromLatin1(caption), TempInfo);
        l->setObjectName(QLatin1String(name));
        if (bold) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        l->adjustSize();
        return l;
    };
    lNum = label("lNum", "Quantity:", false);
    lNumVal = label("lNumVal", "000", true);
    lRealSize = label("lRealSize", "Files size:", false);
    lRealSizeVal = label("lRealSizeVal", "000", true);
    lSampleSize = label("lSampleSize", "Samples size:", false);
    lSampleSizeVal = label("lSampleSizeVal", "000", true);
    lDrive = label("lDrive", "Number of discs:", false);
    lDriveVal = label("lDriveVal", "000", true);
    lNum->move(kLabelLeft, kLabelTop);
    // The count keeps this place; the labels after it follow their texts.
    lNumVal->move(lNum->x() + lNum->width() + kValueGap, kLabelTop);

    connect(Splitter3, &QSplitter::splitterMoved, this, &TForm1::Splitter3Moved);
    setUpTreeDrops();
}

void TForm1::refreshTempListInfo() {
    RefreshTempInfo();
}

void TForm1::RefreshTempInfo() {
    if (!TempScroll) return;
    const int count = TempScroll->thumbCount();
    for (QLabel* l : {lNumVal, lRealSize, lRealSizeVal, lSampleSize, lSampleSizeVal, lDrive, lDriveVal})
        l->setVisible(count > 0);
    if (count == 0) {
        lNum->setText(QStringLiteral("No images selected"));
        lNum->adjustSize();
        return;
    }
    lNum->setText(QStringLiteral("Quantity:"));
    lNum->adjustSize();
    lNumVal->setText(QString::number(count));
    lRealSizeVal->setText(sizeText(TempScroll->realSizeTotal()));
    lSampleSizeVal->setText(sizeText(TempScroll->sampleSizeTotal()));
    lDriveVal->setText(QString::number(TempScroll->discs().size()));
    lNumVal->adjustSize();
    QLabel* before = lNumVal;
    for (auto [caption, value] : {std::pair{lRealSize, lRealSizeVal}, std::pair{lSampleSize, lSampleSizeVal},
                                  std::pair{lDrive, lDriveVal}}) {
        caption->adjustSize();
        value->adjustSize();
        caption->move(before->x() + before->width() + kCaptionGap, kLabelTop);
        value->move(caption->x() + caption->width() + kValueGap, kLabelTop);
        before = value;
    }
}

bool TForm1::tempListActive() const {
    return TempScroll && mActiveBox == TempScroll;
}

int TForm1::tempPanelHeight() const {
    if (!Panel66 || Panel66->isHidden()) return 0;
    return Splitter3->sizes().value(1);
}

void TForm1::aShowTempListExecute() {
    if (!mayAct()) return;
    aShowTempList->trigger();
}

void TForm1::showTempList(bool shown) {
    if (shown) {
        Panel66->show();
        const int room = Splitter3->height() - Splitter3->handleWidth();
        Splitter3->setSizes({std::max(0, room - kShownHeight), kShownHeight});
    } else {
        Splitter3->setSizes({Splitter3->height(), 0});
        Panel66->hide();
    }
    aShowTempList->setChecked(shown);
    RefreshThumbs(false);
}

void TForm1::Splitter3Moved(int, int) {
    aShowTempList->setChecked(tempPanelHeight() > 0);
    RefreshThumbs(false);
}

// Closing the window and switching albums: the list is emptied and hidden.
void TForm1::hideTempList() {
    if (TempScroll && TempScroll->thumbCount() > 0) {
        TempScroll->clearThumbs();
        RefreshTempInfo();
    }
    if (!Panel66->isHidden()) {
        Splitter3->setSizes({Splitter3->height(), 0});
        Panel66->hide();
    }
    if (aShowTempList) aShowTempList->setChecked(false);
}

// ---- Adding, removing, clearing

void TForm1::aInsertToTempExecute() {
    if (!mayAct()) return;
    TKeyScrollBox* box = mActiveBox;
    if (!box || box == TempScroll || !box->currentThumb()) return;
    ScrollBox2DragDrop(box->currentThumb());
}

bool TForm1::ScrollBox2DragOver(const QObject* source) {
    return qobject_cast<const TNativeThumb*>(source) != nullptr;
}

void TForm1::ScrollBox2DragDrop(TNativeThumb* dragged) {
    if (!mayAct()) return;
    if (!TempScroll || !dragged) return;
    TKeyScrollBox* source = boxOfThumb(dragged);
    std::vector<TNativeThumb*> adding;
    if (!source || source->selectedCount() < 2) {
        adding.push_back(dragged);
    } else {
        for (int i = 0; i < source->thumbCount(); ++i)
            if (TNativeThumb* t = source->thumbAt(i); t && t->isSelected()) adding.push_back(t);
    }
    Table& pictures = mShell.catalog().PicDataSet;
    {
        const ControlsOff quiet(pictures);
        const bool hadRecord = pictures.recNo() > 0;
        const Value current = hadRecord ? pictures.field(u"FileID") : Value();
        for (TNativeThumb* t : adding) TempScroll->addThumb(*t, pictures);
        selection().setPicIndex(QStringLiteral("ByID"));
        if (hadRecord) pictures.findKey({current});
    }
    RefreshTempInfo();
    updateTempCommands();
}

void TForm1::aRemoveFromTempExecute() {
    if (!tempListActive() || !TempScroll->currentThumb()) return;
    TempScroll->removeSelected();
    RefreshTempInfo();
}

void TForm1::aClearTempExecute() {
    if (!tempListActive()) return;
    TempScroll->clearThumbs();
    RefreshTempInfo();
}

void TForm1::ListSelectedImages(QStringList& list) const {
    list.clear();
    const TKeyScrollBox* box = mActiveBox;
    if (!box) return;
    for (int i = 0; i < box->thumbCount(); ++i)
        if (const TNativeThumb* t = box->thumbAt(i); t && t->isSelected()) list << QString::number(t->fileId());
}

// ---- Dragging

QObject* TForm1::dragSourceOf(QObject* source) const {
    return source == this ? static_cast<QObject*>(mDragThumb.data()) : source;
}

void TForm1::ScrollBox2MouseMove(TNativeThumb* thumb, QPoint hotSpot) {
    if (!thumb) return;
    if (!ClipButton->isChecked()) Panel9->hide();
    // The click that ends the gesture must not undo a selection of several.
    const TKeyScrollBox* box = boxOfThumb(thumb);
    if (box && box->selectedCount() > 1 && thumb->isSelected()) thumb->setDragging(true);

    // The window, not the thumbnail, owns the drag: a page may be replaced while it runs.
    mDragThumb = thumb;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setData(QLatin1String(kDragFormat), QByteArray::number(thumb->fileId()));
    drag->setMimeData(data);
    const QPixmap image = ScrollBox2StartDrag(thumb);
    if (!image.isNull()) {
        drag->setPixmap(image);
        drag->setHotSpot(hotSpot);
    }
    if (dragRunner) {
        dragRunner(*drag);
        drag->deleteLater();
    } else {
        drag->exec(Qt::CopyAction, Qt::CopyAction);  // Qt disposes of the drag
    }
    ScrollBox2EndDrag(mDragThumb);
    mDragThumb = nullptr;
}

QPixmap TForm1::ScrollBox2StartDrag(TNativeThumb* thumb) {
    TKeyScrollBox* box = mActiveBox;
    if (!thumb || !box) return {};
    const QImage image = drawDragImage(*thumb, box->selectedCount());
    thumb->setDragging(true);
    return QPixmap::fromImage(image);
}

void TForm1::ScrollBox2EndDrag(TNativeThumb* thumb) {
    if (thumb) thumb->setDragging(false);
}

// ---- Drops on the section tree

// The tree takes every drag while it is over it; the drop decides. Node drags end as copies, so
// the view never removes the dragged rows itself.
void TForm1::setUpTreeDrops() {
    TreeView->setDragDropMode(QAbstractItemView::DragDrop);
    TreeView->setDefaultDropAction(Qt::CopyAction);
    TreeView->viewport()->installEventFilter(new EventHook(TreeView, [this](QEvent* e) {
        switch (e->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove:
                acceptAsCopy(static_cast<QDragMoveEvent*>(e));
                return true;
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(e);
                acceptAsCopy(drop);
                TreeViewDragDrop(dragSourceOf(drop->source()), drop->position().toPoint());
                return true;
            }
            default:
                return false;
        }
    }));
}

void TForm1::TreeViewDragDrop(QObject* source, QPoint pos) {
    if (!mayAct()) return;
    if (!source) return;
    QTreeWidgetItem* node = TreeView->itemAt(pos);
    const Section section = currentSection();
    const bool named = section == Section::Categories || section == Section::Persons;
    if (source == TreeView) {
        QTreeWidgetItem* dragged = TreeView->currentItem();
        if (named && node && dragged) MoveNode(dragged, node);
        return;
    }
    if (!qobject_cast<TNativeThumb*>(source)) return;
    if (!node || isRootNode(node) || !named || !mActiveBox) return;
    // Linking the shown node's own pictures to it again means nothing; the list's may be new.
    if (node == TreeView->currentItem() && !tempListActive()) return;
    LinkImagesToNode(node);
}

}  // namespace pelorin
