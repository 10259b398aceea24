/*
 * Builds a pane that shows one of three page areas in a stack under a bold caption, with two
 * buttons for each page: a full-width header and a small icon button. All six buttons share one
 * exclusive group, and every click goes through setActivePage, which refuses disabled pages and
 * keeps the caption and the stack in step. relayout places each page's buttons by mPosition and
 * mToolsInBar: the first pages in order show as headers and the rest as small buttons in the
 * bottom bar. It runs again whenever either setting changes, and the context menu below the pages
 * moves pages between headers and bar.
 */
#include "app/ui/navigationpane.h"

#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace pelorin {

namespace {
// Picks a standard style icon for each page; a value outside the enum gets an empty icon.
QIcon pageIcon(const QWidget* w, NavigationPane::Page p) {
    switch (p) {
        case NavigationPane::Selection:
            return w->style()->standardIcon(QStyle::SP_DirIcon);
        case NavigationPane::ImageProperties:
            return w->style()->standardIcon(QStyle::SP_FileDialogInfoView);
        case NavigationPane::Search:
            return w->style()->standardIcon(QStyle::SP_FileDialogContentsView);
    }
    return {};
}
}  // namespace

NavigationPane::NavigationPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PageControl1"));
    mCaption = new QLabel(this);
    QFont bold = mCaption->font();
    bold.setBold(true);
    mCaption->setFont(bold);
    mCaption->setContentsMargins(6, 3, 6, 3);
    mCaption->setAutoFillBackground(true);
    mCaption->setBackgroundRole(QPalette::Mid);

    mPages = new QStackedWidget(this);
    mGroup = new QButtonGroup(this);
    mGroup->setExclusive(true);
    // Pages are added in enum order, so a stack index equals its Page value, which page(),
    // setPageEnabled and setActivePage rely on.
    for (int i = 0; i < kPageCount; ++i) {
        const auto p = static_cast<Page>(i);
        auto* area = new QWidget(mPages);
        area->setObjectName(caption(p));
        mPages->addWidget(area);

        mLarge[i] = new QToolButton(this);
        mLarge[i]->setText(caption(p));
        mLarge[i]->setIcon(pageIcon(this, p));
        mLarge[i]->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        mLarge[i]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        mSmall[i] = new QToolButton(this);
        mSmall[i]->setIcon(pageIcon(this, p));
        mSmall[i]->setToolTip(caption(p));
        mSmall[i]->setAutoRaise(true);
        for (QToolButton* b : {mLarge[i], mSmall[i]}) {
            b->setCheckable(true);
            mGroup->addButton(b);
            // The lambda captures the page by value, so both buttons of a page activate that page.
            connect(b, &QToolButton::clicked, this, [this, p] { setActivePage(p); });
        }
    }

    // Both layouts start empty; relayout fills them, which is why it runs only after the buttons
    // above exist.
    mHeaders = new QVBoxLayout;
    mHeaders->setSpacing(1);
    mBar = new QHBoxLayout;
    mBar->setContentsMargins(2, 2, 2, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(mCaption);
    layout->addWidget(mPages, 1);
    layout->addLayout(mHeaders);
    layout->addLayout(mBar);
    // With the defaults (all three pages in the bar), the pane opens with no headers and three
    // small buttons; Selection is then made active and activePageChanged is emitted.
    relayout();
    setActivePage(Selection);
}

// The index is the Page value, as laid down by the constructor's loop.
QWidget* NavigationPane::page(Page p) const {
    return mPages->widget(p);
}

QString NavigationPane::caption(Page p) {
    switch (p) {
        case Selection:
            return QStringLiteral("Selection");
        case ImageProperties:
            return QStringLiteral("Image properties");
        case Search:
            return QStringLiteral("Search");
    }
    return {};
}

void NavigationPane::setActivePage(Page p) {
    if (!pageEnabled(p)) {
        mLarge[mActive]->setChecked(true);  // a click on the greyed button leaves nothing checked
        mSmall[mActive]->setChecked(true);
        return;
    }
    // mActive changes only for an enabled page, so it names the page last shown.
    mActive = p;
    mPages->setCurrentIndex(p);
    mCaption->setText(caption(p));
    mLarge[p]->setChecked(true);
    mSmall[p]->setChecked(true);
    emit activePageChanged(p);
}

void NavigationPane::setPageEnabled(Page p, bool enabled) {
    mLarge[p]->setEnabled(enabled);
    mSmall[p]->setEnabled(enabled);
    // Disabling the area as well is what pageEnabled reads, so the buttons' own state plays no
    // part there.
    mPages->widget(p)->setEnabled(enabled);
}

// Of the pane itself: a window disabled around it does not disable a page.
bool NavigationPane::pageEnabled(Page p) const {
    return mPages->widget(p)->isEnabledTo(mPages);
}

void NavigationPane::setToolsInBar(int n) {
    // Out-of-range counts are clamped: 5 becomes 3 and -1 becomes 0.
    mToolsInBar = std::clamp(n, 0, kPageCount);
    relayout();
}

void NavigationPane::setPositions(int selection, int imageProperties, int search) {
    // A sorted copy is compared with {0,1,2}: (2,0,1) passes and is stored as given, while (1,1,2)
    // or (0,1,3) fails and the default order is stored instead.
    std::array<int, kPageCount> pos{selection, imageProperties, search};
    std::array<int, kPageCount> sorted = pos;
    std::sort(sorted.begin(), sorted.end());
    if (sorted != std::array<int, kPageCount>{0, 1, 2}) pos = {0, 1, 2};
    mPosition = pos;
    relayout();
}

void NavigationPane::relayout() {
    while (mHeaders->count()) delete mHeaders->takeAt(0);
    while (mBar->count()) delete mBar->takeAt(0);
    // Taking the items out deletes only the layout items; the buttons stay children of the pane
    // and are added again below. order lists page indices by position: mPosition {2,0,1} gives
    // {1,2,0}, that is ImageProperties, Search, Selection.
    std::array<int, kPageCount> order{0, 1, 2};
    std::sort(order.begin(), order.end(), [this](int a, int b) { return mPosition[a] < mPosition[b]; });
    // The first kPageCount - mToolsInBar pages in that order become headers; with one tool in the
    // bar, the example shows two headers and Selection alone as a small button.
    const int headers = kPageCount - mToolsInBar;
    // The stretch goes in first so the small buttons gather at the right end of the bar.
    mBar->addStretch(1);
    for (int k = 0; k < kPageCount; ++k) {
        const int i = order[k];
        const bool asHeader = k < headers;
        // Each page shows exactly one of its two buttons and hides the other.
        mLarge[i]->setVisible(asHeader);
        mSmall[i]->setVisible(!asHeader);
        if (asHeader)
            mHeaders->addWidget(mLarge[i]);
        else
            mBar->addWidget(mSmall[i]);
    }
}

void NavigationPane::contextMenuEvent(QContextMenuEvent* e) {
    // Only the buttons' region offers the layout choices; the pages have their own menus.
    if (mPages->geometry().contains(e->pos())) return QWidget::contextMenuEvent(e);
    QMenu menu(this);
    QAction* more = menu.addAction(QStringLiteral("Show more buttons"));
    // "More buttons" moves one page from the bar to the headers, so it is offered only while the
    // bar holds any; "fewer" does the reverse, only while a header is left.
    more->setEnabled(mToolsInBar > 0);
    QAction* fewer = menu.addAction(QStringLiteral("Show fewer buttons"));
    fewer->setEnabled(mToolsInBar < kPageCount);
    // exec blocks until the menu closes; a dismissed menu returns null and changes nothing.
    QAction* chosen = menu.exec(e->globalPos());
    if (chosen == more)
        setToolsInBar(mToolsInBar - 1);
    else if (chosen == fewer)
        setToolsInBar(mToolsInBar + 1);
}

}  // namespace pelorin
