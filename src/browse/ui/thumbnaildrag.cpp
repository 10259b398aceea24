/*
 * Builds and runs a thumbnail drag: start collects file IDs, puts them in mime data with the drag
 * image, runs the drag through runner or QDrag::exec, then clears the dragging mark. sourceOf lets
 * a drop target map this object, the drag's source, back to the dragged thumbnail while mDragged
 * still holds it.
 */
#include "browse/ui/thumbnaildrag.h"

#include <QDrag>
#include <QMimeData>

#include "browse/ui/dragimage.h"
#include "browse/ui/thumbnailbox.h"
#include "browse/ui/thumbnailwidget.h"

namespace pelorin {

QObject* ThumbnailDrag::sourceOf(QObject* source) const {
    // Any other source passes through unchanged; once start has returned, mDragged is null, so
    // this object then maps to nullptr.
    return source == this ? static_cast<QObject*>(mDragged.data()) : source;
}

QPixmap ThumbnailDrag::dragImage(ThumbnailWidget* thumb) {
    const ThumbnailBox* box = ThumbnailBox::of(thumb);
    if (!thumb || !box) return {};
    return QPixmap::fromImage(drawDragImage(*thumb, box->selectedCount()));
}

void ThumbnailDrag::start(ThumbnailWidget* thumb, QPoint hotSpot) {
    if (!thumb) return;
    emit started();
    const ThumbnailBox* box = ThumbnailBox::of(thumb);
    // The click that ends the gesture must not undo a selection of several.
    if (box && box->selectedCount() > 1 && thumb->isSelected()) thumb->setDragging(true);

    mDragged = thumb;
    QByteArray ids;
    if (box && box->selectedCount() > 1) {
        // The decimal fileIds of the selected thumbnails in page order, each followed by a space;
        // trimmed() below drops the last one, as in "12 7 30".
        for (int i = 0; i < box->thumbCount(); ++i)
            if (const ThumbnailWidget* t = box->thumbAt(i); t && t->isSelected())
                ids += QByteArray::number(t->fileId()) + ' ';
    } else {
        ids = QByteArray::number(thumb->fileId());
    }
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setData(QLatin1String(kFormat), ids.trimmed());
    drag->setMimeData(data);
    const QPixmap image = dragImage(thumb);
    if (!image.isNull()) {
        thumb->setDragging(true);
        drag->setPixmap(image);
        drag->setHotSpot(hotSpot);
    }
    if (runner) {
        runner(*drag);
        drag->deleteLater();
    } else {
        drag->exec(Qt::CopyAction, Qt::CopyAction);  // Qt disposes of the drag
    }
    // Whether or not anything was dropped: the thumbnail is no longer being dragged.
    if (mDragged) mDragged->setDragging(false);
    mDragged = nullptr;
}

}  // namespace pelorin
