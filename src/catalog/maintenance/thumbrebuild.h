#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace pelorin {

class Catalog;
struct ThumbSettings;

inline const QString kRebuildEmpty = QStringLiteral("Database is empty. No thumbnails for rebuilding.");
inline const QString kRebuildCaption = QStringLiteral("Rebuilding thumbnails");

struct RebuildResult {
    bool ok = false;
    bool empty = false;    // the album holds no picture: nothing was done
    bool stopped = false;  // the walk ended early; what was remade stays
    QString message;       // why the pass could not run or its results could not be written
    QStringList problems;  // pictures whose thumbnail could not be remade, by file name
    int visited = 0;
    int remade = 0;
};

// Brings every stored thumbnail in step with `settings` (TestIconCache on every picture, in the
// table's present order), then flushes the store and writes the pictures table. `progress` is
// told each picture's position number after it; returning false stops the walk there, and the
// thumbnails already remade are kept and written. A picture whose sample cannot be read keeps
// its thumbnail and is listed. The table keeps its order, filter and position.
RebuildResult rebuildThumbnails(Catalog& catalog, const QString& albumFolder, const ThumbSettings& settings,
                                const std::function<bool(int position)>& progress = {});

}  // namespace pelorin
