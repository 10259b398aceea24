#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <functional>

#include "browse/browsestate.h"

class QDrag;

namespace pelorin {

class ThumbnailWidget;

// The drag of thumbnails out of the grid or the temporary list. It, not the thumbnail, owns the
// drag and is its source: a page may be replaced while the drag runs. The dragged pictures are
// the thumbnail's, or all selected ones of its box when it has several; they also travel as
// FileIDs in the format below, so that a drop target needs no widget to read them.
class ThumbnailDrag : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kFormat = kThumbnailDragFormat;

    using QObject::QObject;

    // Runs the drag of `thumb` to its end; `hotSpot` is the press point in the thumbnail.
    void start(ThumbnailWidget* thumb, QPoint hotSpot);
    // The thumbnail a drop's source stands for: our drags have this object as their source.
    [[nodiscard]] QObject* sourceOf(QObject* source) const;
    // The image under the mouse: the thumbnail, with the count when several are selected.
    [[nodiscard]] static QPixmap dragImage(ThumbnailWidget* thumb);

    // Runs a drag in place of QDrag::exec, whose nested loop tests cannot drive.
    std::function<Qt::DropAction(QDrag&)> runner;

signals:
    void started();

private:
    QPointer<ThumbnailWidget> mDragged;
};

}  // namespace pelorin
