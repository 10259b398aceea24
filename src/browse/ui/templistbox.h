#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "browse/ui/thumbnailbox.h"
#include "browse/ui/thumbnailwidget.h"

namespace pelorin {

class Table;

// A thumbnail of the temporary list: a copy of a grid thumbnail that also keeps the sizes and
// the disc of its picture, as they were when it was added.
class TempThumbnailWidget : public ThumbnailWidget {
    Q_OBJECT
public:
    explicit TempThumbnailWidget(QWidget* parent = nullptr) : ThumbnailWidget(parent) {}

    int64_t realSize = 0;    // RealSize: the original file
    int64_t sampleSize = 0;  // Size: the sample
    QString drive;           // Drive; empty when the picture had no record
};

// The temporary list's box ("TempScroll"): simple thumbnails of cell size 100, at most one per
// FileID, in the order they were added, with the totals of their kept sizes and discs. It has no
// page tabs. Drops are the owner's: the box asks whether it takes a dragged object and hands the
// ones it takes over. UI thread only.
class TempListBox : public ThumbnailBox {
    Q_OBJECT
public:
    static constexpr int kCellSize = 100;
    static constexpr int kMaxDriveLength = 255;

    explicit TempListBox(QWidget* parent = nullptr);

    // The list's thumbnail of that picture, or nullptr.
    [[nodiscard]] TempThumbnailWidget* findFileId(int fileId) const;
    // Adds a copy of `source` at the end (picture, texts, counts, FileID also as record number)
    // unless the list already holds its FileID: then nothing, and nullptr. Sizes and disc come
    // from the picture record found by FileID in the ByID order (which the table is left in, on
    // that record); a picture without a record is added without them.
    TempThumbnailWidget* addThumb(const ThumbnailWidget& source, Table& pictures);
    // Removes the selected thumbnails; the others close up. Returns how many went.
    int removeSelected();
    // Removes every thumbnail: no current, none selected, totals 0.
    void clearThumbs();

    // Sums of the kept sizes of the thumbnails present.
    [[nodiscard]] int64_t realSizeTotal() const;
    [[nodiscard]] int64_t sampleSizeTotal() const;
    // The distinct discs of the thumbnails present, in the order first seen. A thumbnail whose
    // picture had no record comes from no known disc and adds none.
    [[nodiscard]] QStringList discs() const;

    // Whether a dragged object may be dropped here, and the drop of one that may.
    std::function<bool(QObject* source)> acceptsDrop;
    std::function<void(QObject* source)> onDrop;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    [[nodiscard]] TempThumbnailWidget* tempAt(int index) const;
};

}  // namespace pelorin
