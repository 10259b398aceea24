/*
 * Computes the grid's page tabs, page size and thumbnail places, and keeps the selection of one
 * page's thumbnails. fitPage counts the cells that fit the panel, and choosePageSize picks either
 * that count or the fixed number per page. repageDecision then says whether a new size needs a
 * rebuild or only a scroll. PageSelection holds one flag per thumbnail of the page and returns the
 * indexes whose flag changed, for repainting.
 */
#include "browse/paging.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pelorin {

QStringList pageTabTexts(int total, int pageSize) {
    QStringList tabs;
    const int n = pageTabCount(total, pageSize);
    tabs.reserve(n);
    for (int k = 0; k < n; ++k) tabs << pageTabText(k, total, pageSize);
    return tabs;
}

int pageTabCount(int total, int pageSize) {
    if (total <= 0) return 0;
    const int s = std::max(1, pageSize);
    // Rounds up: 95 pictures at 30 a page give 3 + 1 = 4 tabs.
    return total / s + (total % s > 0 ? 1 : 0);
}

QString pageTabText(int index, int total, int pageSize) {
    if (index < 0 || index >= pageTabCount(total, pageSize)) return {};
    const int64_t s = std::max(1, pageSize);
    // 64 bits: the last tab's first position may pass INT_MAX before the cut to the total.
    const int64_t first = index * s + 1;
    // For example, index 3 with a total of 95 and a size of 30 gives first 91 and last min(120,
    // 95) = 95, so the tab reads "91-95".
    const int64_t last = std::min<int64_t>(first + s - 1, total);
    return QStringLiteral("%1-%2").arg(first).arg(last);
}

int tabForPosition(int position, int total, int pageSize) {
    if (total <= 0) return -1;
    const int s = std::max(1, pageSize);
    const int last = (total - 1) / s;
    // A position outside 1..total goes to the last tab. With 95 and 30, position 0 or 200 gives
    // tab 94 / 30 = 3.
    if (position < 1 || position > total) return last;
    return (position - 1) / s;
}

int PageFit::pageSize() const {
    // A zero in one direction falls back to the other, and to 1 when both are zero, so a page
    // never holds nothing.
    if (columns * rows > 0) return columns * rows;
    if (columns > 0) return columns;
    if (rows > 0) return rows;
    return 1;
}

PageFit fitPage(QSize panel, int cell, ThumbStyle style) {
    const QSize extra = thumbExtra(style);
    PageFit fit;
    // A panel narrower than the margins gives a negative quotient; no columns is what it means.
    fit.columns = std::max(0, (panel.width() - 15) / (cell + extra.width() + 5));
    // For example, a panel 600 high with cell 100 and extra height 20 gives (600 - 25) / 125 = 4
    // rows.
    fit.rows = std::max(0, (panel.height() - 25) / (cell + extra.height() + 5));
    return fit;
}

int choosePageSize(bool fitToScreen, int numPerPage, const PageFit& fit) {
    if (fitToScreen) return fit.pageSize();
    if (numPerPage > 0) return numPerPage;
    return fit.pageSize();
}

Repage repageDecision(int next, int current, int total, bool fitToScreen, bool force) {
    // Nothing happens when a larger size is asked while the current one already covers the total.
    // For example, current 30, next 40 and total 25 give Nothing.
    const bool changes = (next != current || force) && (current >= next || current < total || force);
    if (!changes) return Repage::Nothing;
    // Fit-to-screen with pictures, or force, rebuilds the page; otherwise only the scrolling
    // changes.
    if ((fitToScreen && total > 0) || force) return Repage::Rebuild;
    return Repage::ScrollOnly;
}

int placingColumns(int boxWidth, int thumbWidth) {
    return (boxWidth - 15) / (thumbWidth + 5);
}

QPoint thumbPlace(int index, int columns, QSize thumb) {
    const int c = std::max(1, columns);
    // Each cell is the thumbnail plus 5 pixels, after a 5-pixel margin. For example, index 7 in 3
    // columns of 100x120 thumbnails lands at (105 + 5, 250 + 5) = (110, 255).
    return {(index % c) * (thumb.width() + 5) + 5, (index / c) * (thumb.height() + 5) + 5};
}

int resizeColumns(int boxWidth, int firstThumbWidth) {
    return (boxWidth - 20) / (firstThumbWidth + 5);
}

int wheelPixels(int lineStep) {
    return roundHalfEven(lineStep / 8.0);
}

void PageSelection::reset(int count) {
    mSelected.assign(static_cast<size_t>(std::max(0, count)), false);
    mCurrent = -1;
    // No current thumbnail after a reset; the first click replaces the anchor.
    mAnchor = 0;
}

bool PageSelection::isSelected(int i) const {
    return i >= 0 && i < count() && mSelected[static_cast<size_t>(i)];
}

int PageSelection::selectedCount() const {
    return static_cast<int>(std::count(mSelected.begin(), mSelected.end(), true));
}

void PageSelection::setSelected(int i, bool on) {
    if (i >= 0 && i < count()) mSelected[static_cast<size_t>(i)] = on;
}

std::vector<int> PageSelection::click(int t, bool ctrl, bool shift) {
    std::vector<int> changed;
    if (t < 0 || t >= count()) return changed;
    auto set = [&](int i, bool on) {
        if (mSelected[static_cast<size_t>(i)] == on) return;
        mSelected[static_cast<size_t>(i)] = on;
        changed.push_back(i);
    };
    // The first click after reset anchors at the clicked thumbnail, so a first shift-click selects
    // only that one.
    if (mCurrent < 0) {
        mCurrent = 0;
        mAnchor = t;
    }
    if (!ctrl && !shift)
        for (int i = 0; i < count(); ++i) set(i, false);
    // The range replaces the whole selection, with ctrl or without it.
    if (shift) {
        const int lo = std::min(mAnchor, t), hi = std::max(mAnchor, t);
        for (int i = 0; i < count(); ++i) set(i, i >= lo && i <= hi);
    }
    mCurrent = t;
    // A plain click has just cleared everything, so its toggle always selects t; a ctrl click
    // flips t alone.
    if (!shift) {
        mAnchor = t;
        set(t, !mSelected[static_cast<size_t>(t)]);
    }
    // A thumbnail cleared and then set again by the toggle is reported once; it needs a repaint.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    return changed;
}

std::vector<int> PageSelection::selectAll() {
    std::vector<int> changed;
    for (int i = 0; i < count(); ++i)
        if (!mSelected[static_cast<size_t>(i)]) {
            mSelected[static_cast<size_t>(i)] = true;
            changed.push_back(i);
        }
    return changed;
}

}  // namespace pelorin
