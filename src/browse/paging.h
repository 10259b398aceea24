#pragma once

// The arithmetic of the thumbnail grid: page tabs, fitting the page size to the grid panel,
// placing thumbnails, the re-paging decision and the selection rules of a click. Plain values,
// no widgets, so the rules can be checked without a window.

#include <QPoint>
#include <QSize>
#include <QStringList>
#include <vector>

#include "browse/thumblayout.h"

namespace pelorin {

// The texts of the page tabs for `total` pictures in pages of `pageSize`: "1-30", "31-60",
// "61-75". None for a total of 0; a page size below 1 counts as 1.
[[nodiscard]] QStringList pageTabTexts(int total, int pageSize);
// How many tabs pageTabTexts gives, and the text of tab `index` (from 0) of them; empty for an
// index outside the tabs. Neither builds the list.
[[nodiscard]] int pageTabCount(int total, int pageSize);
[[nodiscard]] QString pageTabText(int index, int total, int pageSize);

// The tab (from 0) whose range holds `position` (from 1); the last tab when none does, -1 when
// there are no tabs.
[[nodiscard]] int tabForPosition(int position, int total, int pageSize);

// Page size fitted to a grid panel of `panel` (the tab row included) for thumbnails of cell size
// `cell` in `style`.
struct PageFit {
    int columns = 0;
    int rows = 0;
    // columns x rows; when 0 the columns, then the rows, then 1: never 0.
    [[nodiscard]] int pageSize() const;
};
[[nodiscard]] PageFit fitPage(QSize panel, int cell, ThumbStyle style);

// The page size for a new page layout: fitted or the configured number; a configured 0 (or
// less) falls back as the fitted size does.
[[nodiscard]] int choosePageSize(bool fitToScreen, int numPerPage, const PageFit& fit);

// What RefreshThumbs does with a new page size `next`, the size in force `current` and the
// selection's `total`.
enum class Repage {
    Nothing,     // the pages stay as they are
    ScrollOnly,  // scroll the box to the top left, keep the page size
    Rebuild,     // scroll to the top, take the new size, rebuild the tabs, show the anchor's page
};
[[nodiscard]] Repage repageDecision(int next, int current, int total, bool fitToScreen, bool force);

// Placing thumbnails in a box of width `boxWidth`. The column count as stored (may be 0) and as
// used (at least 1).
[[nodiscard]] int placingColumns(int boxWidth, int thumbWidth);
// Top left of the thumbnail with index `index` on the page, in the box's content.
[[nodiscard]] QPoint thumbPlace(int index, int columns, QSize thumb);
// The column count the resize test compares with the stored one: it allows 5 more pixels for
// the scroll bar than placing does, so a width near the edge does not lay out back and forth.
[[nodiscard]] int resizeColumns(int boxWidth, int firstThumbWidth);

// Pixels one wheel notch scrolls for a box whose line step is `lineStep`.
[[nodiscard]] int wheelPixels(int lineStep);

// The selection of the thumbnails of one page: which are selected, the current one and the
// anchor of Shift clicks.
class PageSelection {
public:
    explicit PageSelection(int count = 0) { reset(count); }
    void reset(int count);

    [[nodiscard]] int count() const { return static_cast<int>(mSelected.size()); }
    [[nodiscard]] bool isSelected(int i) const;
    [[nodiscard]] int selectedCount() const;
    [[nodiscard]] int current() const { return mCurrent; }  // -1: none
    [[nodiscard]] int anchor() const { return mAnchor; }
    void setSelected(int i, bool on);
    void clearCurrent() { mCurrent = -1; }
    // Takes a current thumbnail and an anchor kept elsewhere (-1: no current).
    void restore(int current, int anchor) {
        mCurrent = current;
        mAnchor = anchor;
    }

    // A click on thumbnail `t`: plain leaves only t selected, Ctrl toggles t, Shift selects the
    // range from the anchor to t and nothing else. Returns the thumbnails whose state changed.
    // An index outside the page changes nothing.
    std::vector<int> click(int t, bool ctrl, bool shift);
    // Ctrl+A: every thumbnail selected. Returns the changed ones.
    std::vector<int> selectAll();

private:
    std::vector<bool> mSelected;
    int mCurrent = -1;
    int mAnchor = 0;
};

}  // namespace pelorin
