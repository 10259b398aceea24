#pragma once

#include <QImage>

namespace pelorin {

class ThumbnailWidget;

// The picture shown under the pointer while thumbnails are dragged, S + 6 by S + 34 for the
// thumbnail's cell size S: its picture, the wide selected frame, and, on the highlight colour in
// white, the number of selected thumbnails in the cell's bottom left corner when there are
// several, and below the cell the caption (one selected) or "Selected images" (several).
// Pixels nothing is drawn on are transparent, as the box's colour would be.
[[nodiscard]] QImage drawDragImage(const ThumbnailWidget& thumb, int selectedCount);

}  // namespace pelorin
