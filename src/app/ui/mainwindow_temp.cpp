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

#include "app/appsession.h"
#include "app/ui/mainwindow.h"
#include "browse/selection.h"
#include "browse/sizetext.h"
#include "browse/ui/dragimage.h"
#include "browse/ui/gridcontroller.h"
#include "browse/ui/sectiontreeitem.h"
#include "browse/ui/templistbox.h"
#include "browse/ui/thumbnailbox.h"
#include "browse/ui/thumbnailwidget.h"
#include "catalog/tables.h"
#include "common/ui/makecommand.h"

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

ThumbnailBox* boxOfThumb(const QWidget* w) {
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* box = qobject_cast<ThumbnailBox*>(p)) return box;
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

void MainWindow::createTempCommands() {
    aShowTempList = makeCommand(this, QStringLiteral("aShowTempList"), QStringLiteral("Show temp list"),
                                QStringLiteral("Show temporary list"));
    aShowTempList->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    aShowTempList->setShortcut(Qt::Key_F3);
    aShowTempList->setCheckable(true);
    // The action has already toggled itself when this runs.
    connect(aShowTempList, &QAction::triggered, this, [this](bool checked) { showTempList(checked); });

    aInsertToTemp = makeCommand(this, QStringLiteral("aInsertToTemp"), QStringLiteral("Add to temp list"), {});
    aInsertToTemp->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    connect(aInsertToTemp, &QAction::triggered, this, &MainWindow::aInsertToTempExecute);

    aRemoveFromTemp = makeCommand(this, QStringLiteral("aRemoveFromTemp"), QStringLiteral("Remove from temporary list"),
                                  QStringLiteral("Remove selected images  from temporary list"));
    aRemoveFromTemp->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    connect(aRemoveFromTemp, &QAction::triggered, this, &MainWindow::aRemoveFromTempExecute);

    aClearTemp = makeCommand(this, QStringLiteral("aClearTemp"), QStringLiteral("Clear temporary list"),
                             QStringLiteral("Clear temporary list"));
    connect(aClearTemp, &QAction::triggered, this, &MainWindow::aClearTempExecute);

    // Their shortcuts work wherever the focus is in the window, not only while a menu shows them.
    addActions({aInsertToTemp, aRemoveFromTemp, aClearTemp});

    // The update pass: before the menus show and now and then, as the active box changes.
    mTempUpdateTimer = new QTimer(this);
    mTempUpdateTimer->setInterval(kUpdateMs);
    connect(mTempUpdateTimer, &QTimer::timeout, this, &MainWindow::updateTempCommands);
    mTempUpdateTimer->start();
    updateTempCommands();
}

// "Show temp list" heads the View menu; in mGridController->thumbnailMenu() the two list commands follow
// "Preview" and "Add to temp list" opens a group of its own.
void MainWindow::addTempMenus() {
    const QList<QAction*> view = ViewMenu->actions();
    ViewMenu->insertAction(view.isEmpty() ? nullptr : view.first(), aShowTempList);
    connect(ViewMenu, &QMenu::aboutToShow, this, &MainWindow::updateTempCommands);

    const QList<QAction*> items = mGridController->thumbnailMenu()->actions();
    QAction* afterPreview = items.size() > 1 ? items.at(1) : nullptr;
    mGridController->thumbnailMenu()->insertAction(afterPreview, aClearTemp);
    mGridController->thumbnailMenu()->insertAction(afterPreview, aRemoveFromTemp);
    // "Add to temp list" opens the group that "Delete" closes.
    QAction* beforeDelete = mGridController->thumbnailMenu()->actions().contains(aDelete) ? aDelete : nullptr;
    mGridController->thumbnailMenu()->insertSeparator(beforeDelete);
    mGridController->thumbnailMenu()->insertAction(beforeDelete, aInsertToTemp);
    connect(mGridController->thumbnailMenu(), &QMenu::aboutToShow, this, &MainWindow::updateTempCommands);
}

// "Show temp list" opens the last tool-bar group, before "Simple" and "Card".
void MainWindow::addTempTools() {
    ToolBar1->insertAction(mGridController->simpleStyleCommand(), aShowTempList);
}

void MainWindow::updateTempCommands() {
    if (!mayAct()) return;
    aInsertToTempUpdate();
    aRemoveFromTempUpdate();
    aClearTempUpdate();
}

void MainWindow::aInsertToTempUpdate() {
    aInsertToTemp->setEnabled(mGridController->activeBox() &&
                              mGridController->activeBox() == mGridController->gridBox() &&
                              mGridController->activeBox()->currentThumb());
}

void MainWindow::aRemoveFromTempUpdate() {
    aRemoveFromTemp->setVisible(tempListActive());
}

void MainWindow::aClearTempUpdate() {
    aClearTemp->setVisible(tempListActive());
}

// ---- The list panel

// Made on the first opening of an album and kept across album switches.
void MainWindow::createTempListGrid() {
    if (!TempScroll) createTempPanel();
    TempScroll->fitToScreen = mGridController->settings().fitToScreen;
}

void MainWindow::createTempPanel() {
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

    TempScroll = new TempListBox(Panel6);
    TempScroll->popupMenu = mGridController->thumbnailMenu();
    TempScroll->onThumbClick = [this](ThumbnailWidget* t) { mGridController->activateThumbnail(t); };
    TempScroll->onDragStart = [this](ThumbnailWidget* t, QPoint hotSpot) { ScrollBox2MouseMove(t, hotSpot); };
    TempScroll->acceptsDrop = [this](QObject* source) { return ScrollBox2DragOver(dragSourceOf(source)); };
    TempScroll->onDrop = [this](QObject* source) {
        ScrollBox2DragDrop(qobject_cast<ThumbnailWidget*>(dragSourceOf(source)));
    };
    column->addWidget(TempScroll, 1);
    mGridController->setTempBox(TempScroll);
    mGridController->onDragStart = [this](ThumbnailWidget* t, QPoint hotSpot) {
        ScrollBox2MouseMove(t, hotSpot);
    };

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

    connect(Splitter3, &QSplitter::splitterMoved, this, &MainWindow::Splitter3Moved);
    setUpTreeDrops();
}

void MainWindow::refreshTempListInfo() {
    RefreshTempInfo();
}

void MainWindow::RefreshTempInfo() {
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

bool MainWindow::tempListActive() const {
    return mGridController->tempListActive();
}

int MainWindow::tempPanelHeight() const {
    if (!Panel66 || Panel66->isHidden()) return 0;
    return Splitter3->sizes().value(1);
}

void MainWindow::aShowTempListExecute() {
    if (!mayAct()) return;
    aShowTempList->trigger();
}

void MainWindow::showTempList(bool shown) {
    if (shown) {
        Panel66->show();
        const int room = Splitter3->height() - Splitter3->handleWidth();
        Splitter3->setSizes({std::max(0, room - kShownHeight), kShownHeight});
    } else {
        Splitter3->setSizes({Splitter3->height(), 0});
        Panel66->hide();
    }
    aShowTempList->setChecked(shown);
    mGridController->refreshThumbs(false);
}

void MainWindow::Splitter3Moved(int, int) {
    aShowTempList->setChecked(tempPanelHeight() > 0);
    mGridController->refreshThumbs(false);
}

// Closing the window and switching albums: the list is emptied and hidden.
void MainWindow::hideTempList() {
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

void MainWindow::aInsertToTempExecute() {
    if (!mayAct()) return;
    ThumbnailBox* box = mGridController->activeBox();
    if (!box || box == TempScroll || !box->currentThumb()) return;
    ScrollBox2DragDrop(box->currentThumb());
}

bool MainWindow::ScrollBox2DragOver(const QObject* source) {
    return qobject_cast<const ThumbnailWidget*>(source) != nullptr;
}

void MainWindow::ScrollBox2DragDrop(ThumbnailWidget* dragged) {
    if (!mayAct()) return;
    if (!TempScroll || !dragged) return;
    ThumbnailBox* source = boxOfThumb(dragged);
    std::vector<ThumbnailWidget*> adding;
    if (!source || source->selectedCount() < 2) {
        adding.push_back(dragged);
    } else {
        for (int i = 0; i < source->thumbCount(); ++i)
            if (ThumbnailWidget* t = source->thumbAt(i); t && t->isSelected()) adding.push_back(t);
    }
    Table& pictures = mSession.catalog().PicDataSet;
    {
        const ControlsOff quiet(pictures);
        const bool hadRecord = pictures.recNo() > 0;
        const Value current = hadRecord ? pictures.field(u"FileID") : Value();
        for (ThumbnailWidget* t : adding) TempScroll->addThumb(*t, pictures);
        mGridController->selection().setPicIndex(QStringLiteral("ByID"));
        if (hadRecord) pictures.findKey({current});
    }
    RefreshTempInfo();
    updateTempCommands();
}

void MainWindow::aRemoveFromTempExecute() {
    if (!tempListActive() || !TempScroll->currentThumb()) return;
    TempScroll->removeSelected();
    RefreshTempInfo();
}

void MainWindow::aClearTempExecute() {
    if (!tempListActive()) return;
    TempScroll->clearThumbs();
    RefreshTempInfo();
}

void MainWindow::ListSelectedImages(QStringList& list) const {
    list.clear();
    const ThumbnailBox* box = mGridController->activeBox();
    if (!box) return;
    for (int i = 0; i < box->thumbCount(); ++i)
        if (const ThumbnailWidget* t = box->thumbAt(i); t && t->isSelected())
            list << QString::number(t->fileId());
}

// ---- Dragging

QObject* MainWindow::dragSourceOf(QObject* source) const {
    return source == this ? static_cast<QObject*>(mDragThumb.data()) : source;
}

void MainWindow::ScrollBox2MouseMove(ThumbnailWidget* thumb, QPoint hotSpot) {
    if (!thumb) return;
    if (!ClipButton->isChecked()) Panel9->hide();
    // The click that ends the gesture must not undo a selection of several.
    const ThumbnailBox* box = boxOfThumb(thumb);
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

QPixmap MainWindow::ScrollBox2StartDrag(ThumbnailWidget* thumb) {
    ThumbnailBox* box = mGridController->activeBox();
    if (!thumb || !box) return {};
    const QImage image = drawDragImage(*thumb, box->selectedCount());
    thumb->setDragging(true);
    return QPixmap::fromImage(image);
}

void MainWindow::ScrollBox2EndDrag(ThumbnailWidget* thumb) {
    if (thumb) thumb->setDragging(false);
}

// ---- Drops on the section tree

// The tree takes every drag while it is over it; the drop decides. Node drags end as copies, so
// the view never removes the dragged rows itself.
void MainWindow::setUpTreeDrops() {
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

void MainWindow::TreeViewDragDrop(QObject* source, QPoint pos) {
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
    if (!qobject_cast<ThumbnailWidget*>(source)) return;
    if (!node || isRootNode(node) || !named || !mGridController->activeBox()) return;
    // Linking the shown node's own pictures to it again means nothing; the list's may be new.
    if (node == TreeView->currentItem() && !tempListActive()) return;
    LinkImagesToNode(node);
}

}  // namespace pelorin
