#pragma once

#include <QObject>

namespace pelorin {

struct AppContext;

// The File menu's "Rebuild thumbnails" (aRebuildThumb) and "Compact images" (aCompact): each
// runs its pass in the progress dialog through the task runner, shows what went wrong, and tells
// the window to fill the grid again.
class MaintenanceController : public QObject {
    Q_OBJECT
public:
    explicit MaintenanceController(AppContext& context, QObject* parent = nullptr);

    void compactImages();
    void rebuildThumbnails();

signals:
    // The pictures' pieces moved or their thumbnails changed: the grid is to be filled anew (the
    // search result when the Search page shows, else the tree's chosen node).
    void picturesRewritten();

private:
    [[nodiscard]] int pictureCount() const;
    void showProblems(const QString& intro, const QStringList& problems);

    AppContext& mContext;
};

}  // namespace pelorin
