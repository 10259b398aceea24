#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QFrame;
class QLabel;
class QSplitter;
class QWidget;

namespace pelorin {

struct AppContext;
class GridController;
class TempListBox;
class ThumbnailDrag;
class ThumbnailWidget;

// The temporary list under the grid: pictures gathered from any node by "Add to temp list" or by
// dragging thumbnails onto it, with the summary of their sizes and discs; and the drag of
// thumbnails out of either box.
class TempListController : public QObject {
    Q_OBJECT
public:
    // The list goes into `panel`, the lower part of `gridAndList`, under the grid.
    TempListController(AppContext& context, GridController& grid, QSplitter* gridAndList, QWidget* panel,
                       QObject* parent = nullptr);

    [[nodiscard]] QAction* showCommand() const { return mShow; }
    [[nodiscard]] QAction* insertCommand() const { return mInsert; }
    [[nodiscard]] QAction* removeCommand() const { return mRemove; }
    [[nodiscard]] QAction* clearCommand() const { return mClear; }
    [[nodiscard]] TempListBox* box() const { return mBox; }
    [[nodiscard]] QWidget* infoBar() const { return mInfo; }
    [[nodiscard]] ThumbnailDrag* drag() const { return mDrag; }
    // The list's height, 0 while it is hidden.
    [[nodiscard]] int panelHeight() const;

    // Album opening: the list hidden, its summary for an empty list.
    void resetForAlbum();
    // Closing the window and switching albums: the list is emptied and hidden.
    void hideList();
    // "Show temp list" (F3): the list 160 pixels high when shown, else hidden; re-pages the grid.
    void showList(bool shown);
    // "Add to temp list": the active grid's current thumbnail (or all its selected ones when
    // several are) added to the list.
    void insertCurrent();
    // "Remove from temporary list", "Clear temporary list": only while the list is the active box.
    void removeSelected();
    void clearList();
    // A drop on the list: the dragged thumbnail, or all selected ones of its box when it has
    // several, each picture once; the pictures table stays on its current record.
    void dropThumbs(ThumbnailWidget* dragged);
    // The list's commands brought up to date with the boxes.
    void updateCommands();

private:
    void createCommands();
    void createPanel(QWidget* panel);
    // The summary under the list: count, size texts of the totals, number of discs.
    void refreshInfo();

    AppContext& mContext;
    GridController& mGrid;
    QSplitter* mSplitter;
    QWidget* mPanel;
    QAction* mShow = nullptr;
    QAction* mInsert = nullptr;
    QAction* mRemove = nullptr;
    QAction* mClear = nullptr;
    TempListBox* mBox = nullptr;
    QWidget* mInfo = nullptr;
    QLabel* mCount = nullptr;
    QLabel* mCountValue = nullptr;
    QLabel* mRealSize = nullptr;
    QLabel* mRealSizeValue = nullptr;
    QLabel* mSampleSize = nullptr;
    QLabel* mSampleSizeValue = nullptr;
    QLabel* mDiscs = nullptr;
    QLabel* mDiscsValue = nullptr;
    ThumbnailDrag* mDrag = nullptr;
};

}  // namespace pelorin
