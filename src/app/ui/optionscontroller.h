#pragma once

#include <QObject>
#include <QPointer>

class QAction;

namespace pelorin {

struct AppContext;
struct BoundTable;
class GridController;
class OptionsDialog;
class SectionTreePanel;
struct OptionsValues;

inline const QString kReopeningDatabase = QStringLiteral("Database will be reopened...");
inline const QString kRebuildThumbsQuestion = QStringLiteral(
    "Thumbnails will be automatically changed when showing first time.\nBut you can to convert all "
    "thumbnails in one operation (may be long time).\nDo you want to start whole convertion right now?");

// "Options" (aOptions): fills the Options dialog from the settings and the grid's settings in
// use, and on "OK" applies the changes at once: the grid takes the new thumbnail settings, the
// settings file is written, the password protection follows the box, a changed sort order
// re-sorts its table (and the Date tree), and the view is shown again, or all thumbnails are
// rebuilt when the user wants that after a new size or fill.
class OptionsController : public QObject {
    Q_OBJECT
public:
    OptionsController(AppContext& context, GridController& grid, SectionTreePanel& trees,
                      QObject* parent = nullptr);

    [[nodiscard]] QAction* optionsCommand() const { return mCommand; }
    // Made on first use; one per run.
    OptionsDialog* dialog();

    void showOptions();

signals:
    // The shown thumbnails no longer match the options: the window shows the search result or the
    // chosen node again, as after a compaction or a thumbnail rebuild.
    void viewOutdated();

private:
    [[nodiscard]] OptionsValues valuesInUse() const;
    void apply(const OptionsValues& before, const OptionsValues& chosen);
    void writeSettings(const OptionsValues& v);
    // Closes and reopens the table with its index in the new order; its pending changes are
    // written first.
    void reopenSorted(BoundTable& table, const QString& index, bool descending);
    void rebuildDateTree();
    void rebuildThumbnailsOrRefresh();

    AppContext& mContext;
    GridController& mGrid;
    SectionTreePanel& mTrees;
    QAction* mCommand = nullptr;
    QPointer<OptionsDialog> mDialog;
};

}  // namespace pelorin
