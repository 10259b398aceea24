#pragma once

#include <QScrollArea>
#include <functional>
#include <vector>

#include "browse/paging.h"
#include "catalog/catalogevents.h"

class QMenu;

namespace pelorin {

class ThumbnailWidget;
class PageTabBar;

// The keyboard-driven thumbnail box of the grid (one page of thumbnails) and of the temporary
// list. Holds the thumbnails on a content widget at the places of placeThumb, keeps the current
// thumbnail, the anchor of Shift clicks and the paging state, and turns keys, wheel turns and the
// thumbnails' mouse signals into clicks. What a click means beyond the selection (the current
// record, the active box) is the owner's: it installs onThumbClick and calls applyClick from it.
// UI thread only.
class ThumbnailBox : public QScrollArea {
    Q_OBJECT
public:
    explicit ThumbnailBox(QWidget* parent = nullptr);
    ~ThumbnailBox() override;

    // The box a thumbnail sits in; nullptr for one in no box.
    static ThumbnailBox* of(const QWidget* thumb);

    // placeThumb: places the thumbnail by its index on the page, parents it to the box,
    // connects its signals and shows it. Stores the column count of this placing.
    void placeThumb(ThumbnailWidget* thumb, int index);
    // Lays the thumbnails out again when the width now gives another column count.
    void relayOut();

    // Where the thumbnails live: made with it as parent, they need no reparenting when placed.
    [[nodiscard]] QWidget* canvas() const { return mCanvas; }
    [[nodiscard]] int thumbCount() const { return static_cast<int>(mThumbs.size()); }
    // By index on the page; nullptr outside the page.
    [[nodiscard]] ThumbnailWidget* thumbAt(int index) const;
    // The badges of these pictures' thumbnails show their new link counters.
    void showLinkCounts(const QList<LinkCounts>& counts);
    // The thumbnail under a point of the box's visible area; nullptr over empty space.
    [[nodiscard]] ThumbnailWidget* thumbAtPoint(QPoint boxPoint) const;
    [[nodiscard]] ThumbnailWidget* currentThumb() const;
    void clearCurrentThumb();
    [[nodiscard]] int selectedCount() const;
    [[nodiscard]] int columns() const { return mColumns; }

    // The whole selection's size, the tab set the page keys move (none for the temporary list),
    // set when a page key changed the page (read by the next box), and "Fit to screen".
    int total = 0;
    PageTabBar* pageTabs = nullptr;
    bool pagedByKeyboard = false;
    bool fitToScreen = false;
    // The state of Shift and Ctrl as of the last event the box or one of its thumbnails had.
    bool shiftDown = false;
    bool ctrlDown = false;

    // The click on a thumbnail (the grid's activateThumbnail); without one, applyClick alone.
    std::function<void(ThumbnailWidget*)> onThumbClick;
    // Called after Ctrl+A selected the page.
    std::function<void()> onMultiSelect;
    // Double click and Enter: the preview.
    std::function<void(ThumbnailWidget*)> onPreview;
    // Shown on a right click (IconMenu); may be null.
    QMenu* popupMenu = nullptr;
    // A thumbnail's dragStarted: the left button moved past the drag distance; hotSpot is the
    // press point in the thumbnail.
    std::function<void(ThumbnailWidget*, QPoint)> onDragStart;

    // Steps 3 to 6 of a click: the selection from the sampled Shift and Ctrl, the anchor, the
    // current thumbnail. False when the thumbnail is being dragged or is not on this page.
    bool applyClick(ThumbnailWidget* thumb);
    // Ctrl+A: every thumbnail of the page selected, then onMultiSelect.
    void selectAll();
    // The thumbnail made with that record number becomes current and is clicked. False when the
    // page has none.
    bool selectByRecordNo(int recNo);
    // Runs the click as the user's would: onThumbClick, else applyClick.
    void click(ThumbnailWidget* thumb);
    // Takes the thumbnails out of the box and deletes them (later: one may be delivering an
    // event); the rest close up in their order and are placed again at their new indexes. The
    // current thumbnail stays current unless it is removed: then there is none.
    void removeThumbs(const std::vector<ThumbnailWidget*>& gone);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void sampleModifiers(Qt::KeyboardModifiers m);
    void rightButtonOn(ThumbnailWidget* thumb);
    void movePage(int tab);
    void clickAndShow(ThumbnailWidget* target);
    void fitCanvas();

    QWidget* mCanvas;
    std::vector<ThumbnailWidget*> mThumbs;  // by index on the page; owned by mCanvas
    int mCurrent = -1;                      // index of the current thumbnail
    int mAnchor = 0;
    int mColumns = 0;
    int mWheelRest = 0;  // eighths of a degree not yet turned into notches
};

}  // namespace pelorin
