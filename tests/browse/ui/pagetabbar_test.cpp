// The page tab set on its own: tab texts made from the total and page size, clicks, the rows of
// many pages with their arrows, and the key box's page keys at the first and last tab.
#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QToolButton>

#include "browse/ui/pagetabbar.h"
#include "browse/ui/thumbnailbox.h"
#include "browse/ui/thumbnailwidget.h"

namespace pelorin::test {
namespace {

// The indexes currentChanged reported.
struct Changes {
    // Filled in signal order; an empty vector means currentChanged never fired while this object
    // was connected.
    std::vector<int> seen;
    explicit Changes(PageTabBar& tabs) {
        // The lambda holds this object's address, so the connection must be cut before the object
        // goes; the page key test does that at the end of each case.
        QObject::connect(&tabs, &PageTabBar::currentChanged, &tabs, [this](int i) { seen.push_back(i); });
    }
};

// A full click: a press and then a release at the same point. The release lists no buttons held,
// as Qt reports once the button is up. Right-button clicks take the same path, so a test can check
// that they leave the current tab alone.
void press(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)), button, button,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
    QMouseEvent r(QEvent::MouseButtonRelease, QPointF(at), w->mapToGlobal(QPointF(at)), button, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &r);
}

QStringList textsOf(const PageTabBar& tabs) {
    QStringList out;
    for (int i = 0; i < tabs.count(); ++i) out << tabs.tabText(i);
    return out;
}

// The tabs in view, as a range of indexes [first, last]; {-1, -1} when none.
std::pair<int, int> shownRange(const PageTabBar& tabs) {
    // Tabs scrolled out of view have an empty tabRect. The loop takes the first run of non-empty
    // rects and stops at the next empty one: with tabs 0 to 2 hidden and 3 to 7 shown it returns
    // {3, 7}.
    int first = -1, last = -1;
    for (int i = 0; i < tabs.count(); ++i)
        if (!tabs.tabRect(i).isEmpty()) {
            if (first < 0) first = i;
            last = i;
        } else if (first >= 0) {
            break;
        }
    return {first, last};
}

// The tab count is the total divided by the page size, rounded up. 75 by 30 gives 3 tabs, the last
// holding 61 to 75. 60 by 30 gives exactly 2, and a total of 0 gives none, leaving no current tab.
TEST(PageTabBar, TabsNamedByTheirRangesWithoutSignals) {
    struct {
        int total, size;
        QStringList texts;
        int current;
    } const cases[] = {
        {75, 30, {"1-30", "31-60", "61-75"}, 0},
        {12, 30, {"1-12"}, 0},
        {60, 30, {"1-30", "31-60"}, 0},
        {0, 30, {}, -1},
    };
    PageTabBar tabs;
    Changes changes(tabs);
    // All cases reuse one tab set, so each setPages must replace the tabs of the case before.
    for (const auto& c : cases) {
        tabs.setPages(c.total, c.size);
        EXPECT_EQ(tabs.count(), c.texts.size()) << c.total << " by " << c.size;
        EXPECT_EQ(textsOf(tabs), c.texts) << c.total << " by " << c.size;
        EXPECT_EQ(tabs.currentIndex(), c.current) << c.total << " by " << c.size;
        // Asking for the text one past the last tab yields an empty string.
        EXPECT_TRUE(tabs.tabText(tabs.count()).isEmpty());
    }
    tabs.setTexts({"0"});  // an empty search result
    EXPECT_EQ(textsOf(tabs), QStringList{"0"});
    EXPECT_EQ(tabs.currentIndex(), 0);
    tabs.clear();
    EXPECT_EQ(tabs.count(), 0);
    EXPECT_EQ(tabs.currentIndex(), -1);
    // None of setPages, setTexts or clear fired currentChanged, even though the current index
    // moved between -1 and 0 several times.
    EXPECT_TRUE(changes.seen.empty());
}

TEST(PageTabBar, LeftClickOnATabMakesItCurrent) {
    PageTabBar tabs;
    // The width is set before show, so the tab row is laid out for 400 pixels.
    tabs.resize(400, 21);
    tabs.setPages(75, 30);
    tabs.show();
    Changes changes(tabs);
    ASSERT_FALSE(tabs.tabRect(2).isEmpty());
    // Three short tabs fit: no arrows.
    EXPECT_TRUE(tabs.findChild<QToolButton*>("ScrollRight")->isHidden());

    press(&tabs, tabs.tabRect(2).center());
    EXPECT_EQ(tabs.currentIndex(), 2);
    press(&tabs, tabs.tabRect(2).center());                  // already current: no signal
    press(&tabs, QPoint(tabs.tabRect(2).right() + 20, 10));  // past the last tab
    // A right click does not switch tabs either; the check below covers all three presses since
    // the last left click.
    press(&tabs, tabs.tabRect(1).center(), Qt::RightButton);
    EXPECT_EQ(tabs.currentIndex(), 2);
    tabs.setEnabled(false);  // while a page is built
    press(&tabs, tabs.tabRect(0).center());
    EXPECT_EQ(tabs.currentIndex(), 2);
    tabs.setEnabled(true);
    press(&tabs, tabs.tabRect(0).center());
    EXPECT_EQ(tabs.currentIndex(), 0);
    // Only the two real switches were reported, in order.
    EXPECT_EQ(changes.seen, (std::vector<int>{2, 0}));

    tabs.setCurrentIndex(3);  // no such tab
    tabs.setCurrentIndex(-1);
    // Both out-of-range indexes were ignored: the current tab stays 0 and no signal fired.
    EXPECT_EQ(tabs.currentIndex(), 0);
    EXPECT_EQ(changes.seen.size(), 2u);
}

TEST(PageTabBar, ManyPagesShowTheTabsAroundTheCurrentOneWithArrows) {
    PageTabBar tabs;
    tabs.resize(400, 21);
    tabs.show();
    tabs.setPages(1000000, 30);
    // 1000000 / 30 is 33333.33, so the partial last page makes 33334 tabs. Tab 33333 starts at
    // 33333 * 30 + 1 = 999991.
    ASSERT_EQ(tabs.count(), 33334);
    auto* left = tabs.findChild<QToolButton*>("ScrollLeft");
    auto* right = tabs.findChild<QToolButton*>("ScrollRight");
    ASSERT_TRUE(left && right);
    EXPECT_FALSE(right->isHidden());
    EXPECT_TRUE(right->isEnabled());
    // With tab 0 first in view, there is nothing to scroll to on the left.
    EXPECT_FALSE(left->isEnabled());
    EXPECT_EQ(shownRange(tabs).first, 0);

    // The last tab, a far jump back, a small step back of ten, and the first tab; each time the
    // view must move to hold the current one.
    for (int current : {33333, 5000, 4990, 0}) {
        tabs.setCurrentIndex(current);
        const auto [first, last] = shownRange(tabs);
        EXPECT_LE(first, current);
        EXPECT_GE(last, current);
        EXPECT_GT(last, first) << "more than one tab fits in 400 pixels";
        // Tabs stay clear of the arrows.
        EXPECT_LE(tabs.tabRect(last).right(), left->geometry().left()) << current;
    }
    tabs.setCurrentIndex(33333);
    EXPECT_EQ(tabs.tabText(33333), "999991-1000000");
    // With the last tab in view, right is disabled and left enabled, the reverse of the start.
    EXPECT_FALSE(right->isEnabled());
    EXPECT_TRUE(left->isEnabled());

    const int firstBefore = shownRange(tabs).first;
    left->click();
    // Each arrow click moves the first shown tab by one.
    EXPECT_EQ(shownRange(tabs).first, firstBefore - 1);
    right->click();
    EXPECT_EQ(shownRange(tabs).first, firstBefore);
    right->click();  // the last tab is in view: no further
    EXPECT_EQ(shownRange(tabs).first, firstBefore);
    EXPECT_EQ(tabs.currentIndex(), 33333);  // scrolling does not change the page
}

void sendKey(QWidget* w, int key) {
    // Only a press is sent; the box acts on it without a release.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

TEST(PageTabBar, PageKeysOfTheBoxStopAtTheFirstAndLastTab) {
    PageTabBar tabs;
    tabs.setPages(75, 30);
    // tabs is declared before box, so it outlives the box that points at it through pageTabs.
    ThumbnailBox box;
    box.resize(600, 300);
    box.pageTabs = &tabs;
    for (int i = 0; i < 3; ++i) {
        auto* t = new ThumbnailWidget(&box);
        t->setCellSize(100);
        t->setRecordNo(101 + i);
        // Three thumbnails with record numbers 101 to 103, placed in slots 0 to 2.
        box.placeThumb(t, i);
    }
    box.show();
    ASSERT_TRUE(box.selectByRecordNo(101));  // keys act only once a thumbnail is current

    struct {
        // From a tab, a key, and the tab it should end on. PageUp and Home stop at tab 0, and
        // PageDown and End stop at tab 2, the last.
        int from, key, to;
    } const cases[] = {
        {0, Qt::Key_PageUp, 0},   {0, Qt::Key_Home, 0},   {0, Qt::Key_PageDown, 1}, {0, Qt::Key_End, 2},
        {2, Qt::Key_PageDown, 2}, {2, Qt::Key_End, 2},    {2, Qt::Key_PageUp, 1},   {2, Qt::Key_Home, 0},
        {1, Qt::Key_PageDown, 2}, {1, Qt::Key_PageUp, 0},
    };
    for (const auto& c : cases) {
        tabs.setCurrentIndex(c.from);
        // Reset so the check below sees only this key: it must turn true exactly when the tab
        // changed.
        box.pagedByKeyboard = false;
        Changes changes(tabs);
        sendKey(&box, c.key);
        EXPECT_EQ(tabs.currentIndex(), c.to) << "key " << c.key << " on tab " << c.from;
        EXPECT_EQ(changes.seen, c.to == c.from ? std::vector<int>{} : std::vector<int>{c.to}) << c.key;
        EXPECT_EQ(box.pagedByKeyboard, c.to != c.from) << c.key;
        // Cut every currentChanged connection before changes leaves scope, since its lambda points
        // at it. Otherwise the next case's setCurrentIndex would push into a destroyed vector.
        QObject::disconnect(&tabs, &PageTabBar::currentChanged, nullptr, nullptr);
    }
}

// However the tab row reuses its shapes and lays out its labels, each tab looks as drawn
// directly: outline and fill, and the label centred by the general text layout.
TEST(PageTabBar, TabsLookAsDrawnDirectly) {
    PageTabBar tabs;
    // The natural height from sizeHint. 2000 by 30 gives 67 tabs, more than fit in 700 pixels, so
    // only some are in view; the ASSERT below makes sure the checked ones are.
    tabs.resize(700, tabs.sizeHint().height());
    tabs.setPages(2000, 30);
    tabs.setCurrentIndex(3);
    // One pixel format for both images, so they compare pixel by pixel.
    const QImage got = tabs.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int index : {0, 3, 5}) {
        const QRect r = tabs.tabRect(index);
        ASSERT_FALSE(r.isEmpty()) << index;
        // The reference starts as a copy of the grab, so only the tab's own rectangle is redrawn
        // and compared.
        QImage want(got);
        {
            QPainter p(&want);
            const QPalette& pal = tabs.palette();
            const bool current = index == tabs.currentIndex();
            p.setFont(tabs.font());
            p.setPen(pal.color(QPalette::Dark));
            // The current tab uses the Base fill with Text for its label; the others use Button
            // with ButtonText.
            p.setBrush(pal.color(current ? QPalette::Base : QPalette::Button));
            // A trapezoid: full width along the top, narrowed by 4 pixels on each side at the
            // bottom.
            p.drawPolygon(QPolygon({r.topLeft(), r.topRight(), QPoint(r.right() - 4, r.bottom()),
                                    QPoint(r.left() + 4, r.bottom())}));
            p.setPen(pal.color(current ? QPalette::Text : QPalette::ButtonText));
            p.drawText(r, Qt::AlignCenter, tabs.tabText(index));
        }
        EXPECT_EQ(got.copy(r), want.copy(r)) << tabs.tabText(index).toStdString();
    }
}

}  // namespace
}  // namespace pelorin::test
