/*
 * Draws a scrollable row of page tabs by hand, with the tab texts computed from a total and page
 * size or taken from an explicit list. setPages and setTexts reset the state, then call
 * layoutTabs, which fills mShown with one rectangle per visible tab counted from mFirst. Painting,
 * hit testing and tabRect all read mShown relative to mFirst. setCurrentIndex, resizes and font or
 * style changes go through bringIntoView, which moves mFirst and lays out again. Tab outlines are
 * cached as pixmaps keyed by size, current state and device pixel ratio.
 */
#include "browse/ui/pagetabbar.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QToolButton>
#include <algorithm>

#include "browse/paging.h"
#include "common/ui/plaintext.h"

namespace pelorin {

namespace {
constexpr int kHeight = 21;
constexpr int kPadding = 9;  // each side of a tab's text
constexpr int kSlant = 4;    // the tabs narrow towards the bottom by this much each side
// When the arrows show, the tabs get the width minus two of these, because both buttons sit at the
// right edge.
constexpr int kArrowWidth = 16;
}  // namespace

PageTabBar::PageTabBar(QWidget* parent)
    : QWidget(parent), mLeft(new QToolButton(this)), mRight(new QToolButton(this)) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    // Each button's step is how many tabs mFirst moves per click. Auto-repeat makes a held button
    // click again and again.
    const struct {
        QToolButton* button;
        const char* name;
        Qt::ArrowType arrow;
        int step;
    } arrows[] = {{mLeft, "ScrollLeft", Qt::LeftArrow, -1}, {mRight, "ScrollRight", Qt::RightArrow, 1}};
    for (const auto& a : arrows) {
        a.button->setObjectName(QLatin1String(a.name));
        a.button->setArrowType(a.arrow);
        a.button->setAutoRepeat(true);
        a.button->setFocusPolicy(Qt::NoFocus);
        a.button->hide();
        // Copied into a local so the lambda holds the value and not a reference into the array,
        // which dies with the constructor.
        const int step = a.step;
        connect(a.button, &QToolButton::clicked, this, [this, step] { scrollBy(step); });
    }
}

void PageTabBar::setPages(int total, int pageSize) {
    // Page mode: tab texts are made on demand by pageTabText from mTotal and mPageSize, so no list
    // is built for large selections.
    mExplicit = false;
    mTexts.clear();
    mTotal = std::max(0, total);
    // The page size is kept at least 1 and the total at least 0 before pageTabCount sees them.
    mPageSize = std::max(1, pageSize);
    mCount = pageTabCount(mTotal, mPageSize);
    // Current is -1 only when there are no tabs. currentChanged is not emitted here.
    mCurrent = mCount > 0 ? 0 : -1;
    mFirst = 0;
    layoutTabs();
    update();
}

void PageTabBar::setTexts(const QStringList& texts) {
    mExplicit = true;
    mTexts = texts;
    mTotal = 0;
    mCount = static_cast<int>(texts.size());
    mCurrent = mCount > 0 ? 0 : -1;
    mFirst = 0;
    layoutTabs();
    update();
}

void PageTabBar::clear() {
    // A zero total gives zero tabs, no current tab and hidden arrows once laid out.
    setPages(0, 1);
}

void PageTabBar::setCurrentIndex(int index) {
    // Choosing the tab that is already current emits nothing.
    if (index < 0 || index >= mCount || index == mCurrent) return;
    mCurrent = index;
    // The view is moved before the signal, so a listener calling tabRect sees the new layout.
    bringIntoView(index);
    update();
    emit currentChanged(index);
}

QString PageTabBar::tabText(int index) const {
    if (index < 0 || index >= mCount) return {};
    // In explicit mode mCount equals mTexts.size(), so at() stays in range.
    return mExplicit ? mTexts.at(index) : pageTabText(index, mTotal, mPageSize);
}

QRect PageTabBar::tabRect(int index) const {
    // mShown starts at mFirst. For example, with mFirst 3, tab 5 is mShown[2]. Tabs outside the
    // view get an empty rect, which bringIntoView and paintEvent read as not shown.
    const int k = index - mFirst;
    if (k < 0 || k >= static_cast<int>(mShown.size())) return {};
    return mShown[static_cast<size_t>(k)];
}

QSize PageTabBar::sizeHint() const {
    return {200, kHeight};
}

QSize PageTabBar::minimumSizeHint() const {
    return {2 * kArrowWidth, kHeight};
}

int PageTabBar::tabWidth(int index) const {
    // For example, text 30 pixels wide gives a tab 48 wide.
    return fontMetrics().horizontalAdvance(tabText(index)) + 2 * kPadding;
}

void PageTabBar::layoutTabs() {
    mShown.clear();
    // With no tabs this clamps to 0.
    mFirst = std::clamp(mFirst, 0, std::max(0, mCount - 1));
    // At least one tab is placed even when it is wider than the room, so the current one shows.
    auto place = [this](int room) {
        mShown.clear();
        int x = 0;
        for (int i = mFirst; i < mCount; ++i) {
            const int w = tabWidth(i);
            if (x + w > room && i > mFirst) break;
            mShown.emplace_back(x, 0, w, kHeight);
            x += w;
        }
    };
    place(width());
    // Arrows are needed when tabs are hidden on either side. The second pass has less room, so it
    // can only hide more tabs, never remove the need for the arrows.
    const bool arrows = mFirst > 0 || mFirst + static_cast<int>(mShown.size()) < mCount;
    if (arrows) place(width() - 2 * kArrowWidth);
    mLeft->setVisible(arrows);
    mRight->setVisible(arrows);
    if (!arrows) return;
    mLeft->setGeometry(width() - 2 * kArrowWidth, 0, kArrowWidth, kHeight);
    mRight->setGeometry(width() - kArrowWidth, 0, kArrowWidth, kHeight);
    // Each arrow is disabled at its end of the row.
    mLeft->setEnabled(mFirst > 0);
    mRight->setEnabled(mFirst + static_cast<int>(mShown.size()) < mCount);
}

void PageTabBar::bringIntoView(int index) {
    // A tab left of the view simply becomes the first one.
    if (index < mFirst) {
        mFirst = index;
    } else {
        layoutTabs();
        // The tab already fits with the current mFirst.
        if (!tabRect(index).isEmpty()) return;
        // Past the right end: the tab goes to the right end, with as many before it as fit.
        const int room = width() - 2 * kArrowWidth;
        int first = index;
        int x = tabWidth(index);
        while (first > 0) {
            const int w = tabWidth(first - 1);
            if (x + w > room) break;
            x += w;
            --first;
        }
        mFirst = first;
    }
    layoutTabs();
}

void PageTabBar::scrollBy(int tabs) {
    const int lastShown = mFirst + static_cast<int>(mShown.size()) - 1;
    // Scrolling right stops once the last tab is in view. Scrolling left is stopped by the clamp
    // at 0.
    if (tabs > 0 && lastShown >= mCount - 1) return;
    mFirst = std::clamp(mFirst + tabs, 0, std::max(0, mCount - 1));
    layoutTabs();
    update();
}

void PageTabBar::paintEvent(QPaintEvent*) {
    // With nothing laid out, even the top line is skipped.
    if (mShown.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPalette& pal = palette();
    const QFontMetricsF fm(font());
    for (size_t k = 0; k < mShown.size(); ++k) {
        const int index = mFirst + static_cast<int>(k);
        const QRect r = mShown[k];
        const bool current = index == mCurrent;
        p.drawPixmap(r.topLeft(), tabShape(r.size(), current));
        // Matches the fills of tabShape: Text on Base for the current tab, ButtonText on Button
        // for the others.
        p.setPen(pal.color(current ? QPalette::Text : QPalette::ButtonText));
        const QString text = tabText(index);
        QGlyphRun run;
        qreal w = 0;
        // On success the run is centred using w: horizontally in the tab, and vertically by
        // putting the font's height in the middle and the baseline at its ascent. Otherwise
        // drawText centres the text.
        if (plainGlyphRun(text, font(), run, w))
            p.drawGlyphRun(
                QPointF(r.x() + (r.width() - w) / 2, r.y() + (r.height() - fm.height()) / 2 + fm.ascent()),
                run);
        else
            p.drawText(r, Qt::AlignCenter, text);
    }
    // The row's top line, broken under the current tab so that it joins the page above.
    p.setPen(pal.color(QPalette::Dark));
    // Empty when there is no current tab or it is scrolled out of view. The line is then unbroken.
    const QRect cur = tabRect(mCurrent);
    // The line stops where the arrows begin.
    const int end = mLeft->isVisible() ? width() - 2 * kArrowWidth : width();
    if (cur.isEmpty()) {
        p.drawLine(0, 0, end - 1, 0);
    } else {
        // For example, with the current tab spanning x 48 to 95, the line runs 0 to 48 and 95 to
        // the end, leaving the gap under the tab.
        if (cur.left() > 0) p.drawLine(0, 0, cur.left(), 0);
        if (cur.right() < end - 1) p.drawLine(cur.right(), 0, end - 1, 0);
    }
}

const QPixmap& PageTabBar::tabShape(QSize size, bool current) {
    const qreal dpr = devicePixelRatio();
    // The ratio is part of the key, so a screen with a different ratio gets fresh pixmaps.
    for (const Shape& s : mShapes)
        if (s.size == size && s.current == current && s.dpr == dpr) return s.pixmap;
    // The cache is emptied whole once it reaches 64 entries. A returned reference holds only until
    // the next call, which may clear or grow the vector; paintEvent draws it at once.
    if (mShapes.size() >= 64) mShapes.clear();
    // Sized in device pixels with the ratio set, so the painter below works in logical
    // coordinates.
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing, false);
        const QRect r(QPoint(0, 0), size);
        // Hanging from the top edge and narrowing towards the bottom.
        const QPolygon shape({r.topLeft(), r.topRight(), QPoint(r.right() - kSlant, r.bottom()),
                              QPoint(r.left() + kSlant, r.bottom())});
        p.setPen(palette().color(QPalette::Dark));
        p.setBrush(palette().color(current ? QPalette::Base : QPalette::Button));
        p.drawPolygon(shape);
    }
    mShapes.push_back({size, current, dpr, pm});
    return mShapes.back().pixmap;
}

void PageTabBar::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    const QPoint at = e->position().toPoint();
    // Clicks on the arrow buttons go to those child widgets. A click on empty space past the last
    // tab is accepted but selects nothing.
    for (size_t k = 0; k < mShown.size(); ++k)
        if (mShown[k].contains(at)) {
            setCurrentIndex(mFirst + static_cast<int>(k));
            break;
        }
    e->accept();
}

void PageTabBar::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A resize keeps the current tab in view; with no current tab the tabs are only laid out.
    if (mCurrent >= 0)
        bringIntoView(mCurrent);
    else
        layoutTabs();
}

void PageTabBar::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Cached shapes hold palette colours and go stale when the palette or style changes. Font and
    // style changes alter text widths, so the row is laid out again.
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) mShapes.clear();
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
        if (mCurrent >= 0)
            bringIntoView(mCurrent);
        else
            layoutTabs();
    }
}

}  // namespace pelorin
