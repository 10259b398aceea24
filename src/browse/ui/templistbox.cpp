/*
 * Implements the temporary list's thumbnail box on top of ThumbnailBox. addThumb copies a grid
 * thumbnail and reads its sizes and disc from the picture table. The totals and the disc list are
 * worked out again on each call by walking every thumbnail, so nothing is cached between adds and
 * removals. Each drag event is decided by the owner's acceptsDrop callback, checked again at the
 * drop itself, and an accepted drop is passed to onDrop as a copy.
 */
#include "browse/ui/templistbox.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QScrollBar>
#include <algorithm>

#include "catalog/engine/table.h"

namespace pelorin {

TempListBox::TempListBox(QWidget* parent) : ThumbnailBox(parent) {
    setObjectName(QStringLiteral("TempScroll"));
    // Base and Window both take the tooltip background colour, so the viewport and the frame share
    // one colour.
    QPalette info = palette();
    const QColor back = info.color(QPalette::ToolTipBase);
    info.setColor(QPalette::Base, back);
    info.setColor(QPalette::Window, back);
    setPalette(info);
    // Drags over the thumbnails reach the viewport, which hands them to this box.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

// Thumbnails that are not TempThumbnailWidgets come back as nullptr here, and every loop below
// skips them.
TempThumbnailWidget* TempListBox::tempAt(int index) const {
    return qobject_cast<TempThumbnailWidget*>(thumbAt(index));
}

TempThumbnailWidget* TempListBox::findFileId(int fileId) const {
    for (int i = 0; i < thumbCount(); ++i)
        if (TempThumbnailWidget* t = tempAt(i); t && t->fileId() == fileId) return t;
    return nullptr;
}

TempThumbnailWidget* TempListBox::addThumb(const ThumbnailWidget& source, Table& pictures) {
    const int fileId = source.fileId();
    // The duplicate test comes before any widget is made, so adding a FileID a second time leaves
    // both the list and the table untouched.
    if (findFileId(fileId)) return nullptr;
    // The new thumbnail goes at the current count, which is the end: with 3 thumbnails it is
    // placed at index 3.
    const int index = thumbCount();
    auto* t = new TempThumbnailWidget(canvas());
    t->setCellSize(kCellSize);
    t->setImage(source.image());  // a larger grid picture is scaled down to the cell
    t->setInfo(source.info());
    t->setFileId(fileId);
    t->setRecordNo(fileId);
    placeThumb(t, index);

    // This moves the table to another order and record, so a caller that needs its former position
    // must restore it, as dropThumbs does.
    pictures.setIndex(u"ByID");
    if (pictures.findKey({Value(fileId)})) {
        // Negative stored sizes are clamped to 0, so they cannot lower the totals.
        t->realSize = std::max<int64_t>(0, pictures.field(u"RealSize").toInt());
        t->sampleSize = std::max<int64_t>(0, pictures.field(u"Size").toInt());
        t->drive = pictures.field(u"Drive").toText().left(kMaxDriveLength);
    }
    // Only the first thumbnail sets the scroll step, to a thumbnail's height plus 5: for a
    // thumbnail 100 pixels high, one step moves 105 pixels.
    if (index == 0) verticalScrollBar()->setSingleStep(t->height() + 5);
    ensureWidgetVisible(t, 0, 0);
    return t;
}

int TempListBox::removeSelected() {
    // The selected thumbnails are gathered first and removed in one call, so the removal does not
    // shift the indices the loop is walking.
    std::vector<ThumbnailWidget*> gone;
    for (int i = 0; i < thumbCount(); ++i)
        if (ThumbnailWidget* t = thumbAt(i); t && t->isSelected()) gone.push_back(t);
    removeThumbs(gone);
    return static_cast<int>(gone.size());
}

void TempListBox::clearThumbs() {
    std::vector<ThumbnailWidget*> all;
    for (int i = 0; i < thumbCount(); ++i)
        if (ThumbnailWidget* t = thumbAt(i)) all.push_back(t);
    removeThumbs(all);
    // Once the list is emptied, the scroll position goes back to the top.
    verticalScrollBar()->setValue(0);
}

int64_t TempListBox::realSizeTotal() const {
    int64_t sum = 0;
    for (int i = 0; i < thumbCount(); ++i)
        if (const TempThumbnailWidget* t = tempAt(i)) sum += t->realSize;
    return sum;
}

int64_t TempListBox::sampleSizeTotal() const {
    int64_t sum = 0;
    for (int i = 0; i < thumbCount(); ++i)
        if (const TempThumbnailWidget* t = tempAt(i)) sum += t->sampleSize;
    return sum;
}

// A linear contains check keeps the first-seen order: drives A, B, A give [A, B], which
// refreshInfo counts as 2 discs.
QStringList TempListBox::discs() const {
    QStringList out;
    for (int i = 0; i < thumbCount(); ++i) {
        const TempThumbnailWidget* t = tempAt(i);
        if (t && !t->drive.isEmpty() && !out.contains(t->drive)) out << t->drive;
    }
    return out;
}

// Enter and move both ask acceptsDrop, so only accepted sources show the copy cursor; an unset
// callback refuses every drag.
void TempListBox::dragEnterEvent(QDragEnterEvent* e) {
    if (acceptsDrop && acceptsDrop(e->source())) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        e->ignore();
    }
}

void TempListBox::dragMoveEvent(QDragMoveEvent* e) {
    if (acceptsDrop && acceptsDrop(e->source())) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        e->ignore();
    }
}

// The source is checked again at the drop itself; when onDrop is unset, an accepted drop does
// nothing further.
void TempListBox::dropEvent(QDropEvent* e) {
    if (!acceptsDrop || !acceptsDrop(e->source())) {
        e->ignore();
        return;
    }
    e->setDropAction(Qt::CopyAction);
    e->accept();
    if (onDrop) onDrop(e->source());
}

}  // namespace pelorin
