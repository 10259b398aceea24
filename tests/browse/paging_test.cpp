#include <gtest/gtest.h>

#include "browse/paging.h"

namespace pelorin {
namespace {

struct TabCase {
    int total, size;
    QStringList tabs;
};

TEST(PageTabs, NameEachPageByItsRange) {
    const TabCase cases[] = {
        {75, 30, {"1-30", "31-60", "61-75"}},
        {12, 30, {"1-12"}},
        {60, 30, {"1-30", "31-60"}},  // no empty last tab
        {1, 1, {"1-1"}},
        {3, 0, {"1-1", "2-2", "3-3"}},  // a page size of 0 acts as 1
        {0, 30, {}},
    };
    for (const TabCase& c : cases)
        EXPECT_EQ(pageTabTexts(c.total, c.size), c.tabs) << c.total << " by " << c.size;
}

TEST(PageTabs, OneTabTextWithoutTheList) {
    struct {
        int index, total, size;
        int count;
        QString text;
    } const cases[] = {
        {2, 75, 30, 3, "61-75"},
        {0, 12, 30, 1, "1-12"},
        {33333, 1000000, 30, 33334, "999991-1000000"},
        {33332, 1000000, 30, 33334, "999961-999990"},
        {2, 3, 0, 3, "3-3"},
        {3, 75, 30, 3, ""},   // past the last tab
        {-1, 75, 30, 3, ""},  // before the first
        {0, 0, 30, 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pageTabCount(c.total, c.size), c.count) << c.total << " by " << c.size;
        EXPECT_EQ(pageTabText(c.index, c.total, c.size), c.text) << c.index << " of " << c.total;
    }
}

TEST(PageTabs, PositionFindsItsTabOrTheLast) {
    struct {
        int position, total, size, tab;
    } const cases[] = {
        {1, 75, 30, 0}, {30, 75, 30, 0}, {31, 75, 30, 1}, {75, 75, 30, 2},
        {0, 75, 30, 2},   // no anchor: the last tab
        {76, 75, 30, 2},  // gone past the end: the last tab
        {5, 0, 30, -1},   // no tabs at all
    };
    for (const auto& c : cases)
        EXPECT_EQ(tabForPosition(c.position, c.total, c.size), c.tab) << c.position << " of " << c.total;
}

TEST(Fitting, ColumnsTimesRowsAndNeverZero) {
    struct {
        QSize panel;
        ThumbStyle style;
        int columns, rows, pageSize;
    } const cases[] = {
        // Simple 100: cells of 111 x 139. (575 - 15) / 111 = 5, (450 - 25) / 139 = 3.
        {{575, 450}, ThumbStyle::Simple, 5, 3, 15},
        // Card 100: cells of 261 x 111.
        {{575, 450}, ThumbStyle::Card, 2, 3, 6},
        // Narrower than one column: the rows.
        {{100, 450}, ThumbStyle::Simple, 0, 3, 3},
        // Lower than one row: the columns.
        {{575, 100}, ThumbStyle::Simple, 5, 0, 5},
        // Neither, even smaller than the margins: 1.
        {{10, 10}, ThumbStyle::Simple, 0, 0, 1},
    };
    for (const auto& c : cases) {
        const PageFit fit = fitPage(c.panel, 100, c.style);
        EXPECT_EQ(fit.columns, c.columns) << c.panel.width() << "x" << c.panel.height();
        EXPECT_EQ(fit.rows, c.rows) << c.panel.width() << "x" << c.panel.height();
        EXPECT_EQ(fit.pageSize(), c.pageSize) << c.panel.width() << "x" << c.panel.height();
    }
}

TEST(Fitting, ConfiguredNumberUnlessFitting) {
    const PageFit fit{4, 2};
    EXPECT_EQ(choosePageSize(true, 30, fit), 8);
    EXPECT_EQ(choosePageSize(false, 30, fit), 30);
    EXPECT_EQ(choosePageSize(false, 0, fit), 8);
    EXPECT_EQ(choosePageSize(false, 0, PageFit{0, 0}), 1);
}

TEST(Repaging, OnlyWhenThePagesChangeOrForced) {
    struct {
        int next, current, total;
        bool fit, force;
        Repage expected;
        const char* why;
    } const cases[] = {
        {30, 30, 75, true, false, Repage::Nothing, "same size"},
        {20, 30, 75, true, false, Repage::Rebuild, "smaller pages"},
        {40, 30, 75, true, false, Repage::Rebuild, "larger pages while several exist"},
        {40, 30, 12, true, false, Repage::Nothing, "larger pages, all on one page already"},
        {20, 30, 12, true, false, Repage::Rebuild, "smaller pages, total below both"},
        {30, 30, 75, true, true, Repage::Rebuild, "forced"},
        {30, 30, 0, false, true, Repage::Rebuild, "forced, empty"},
        {20, 30, 75, false, false, Repage::ScrollOnly, "configured number: only scrolls"},
        {20, 30, 0, true, false, Repage::ScrollOnly, "nothing selected"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(repageDecision(c.next, c.current, c.total, c.fit, c.force), c.expected) << c.why;
}

TEST(Placing, RowsAndColumnsFromTheBoxWidth) {
    const QSize thumb(106, 134);
    EXPECT_EQ(placingColumns(575, 106), 5);  // (575 - 15) / 111
    EXPECT_EQ(placingColumns(100, 106), 0);  // stored as 0, placed as one column
    EXPECT_EQ(thumbPlace(0, 5, thumb), QPoint(5, 5));
    EXPECT_EQ(thumbPlace(4, 5, thumb), QPoint(4 * 111 + 5, 5));
    EXPECT_EQ(thumbPlace(7, 5, thumb), QPoint(2 * 111 + 5, 139 + 5));
    EXPECT_EQ(thumbPlace(2, 0, thumb), QPoint(5, 2 * 139 + 5));
    // The resize test allows five pixels more: a width of 570 places five columns but tests four.
    EXPECT_EQ(placingColumns(570, 106), 5);
    EXPECT_EQ(resizeColumns(570, 106), 4);
}

TEST(Placing, WheelNotchIsAnEighthOfTheLineStep) {
    EXPECT_EQ(wheelPixels(139), 17);  // 17.375
    EXPECT_EQ(wheelPixels(140), 18);  // 17.5, to the even neighbour
    EXPECT_EQ(wheelPixels(148), 18);  // 18.5, to the even neighbour
    EXPECT_EQ(wheelPixels(0), 0);
}

std::vector<int> selectedOf(const PageSelection& s) {
    std::vector<int> out;
    for (int i = 0; i < s.count(); ++i)
        if (s.isSelected(i)) out.push_back(i);
    return out;
}

TEST(ClickSelection, PlainCtrlAndShift) {
    struct Step {
        int t;
        bool ctrl, shift;
        std::vector<int> selected;
        int anchor;
    };
    const std::vector<Step> steps = {
        {3, false, false, {3}, 3},           // plain: only the clicked one
        {5, false, false, {5}, 5},           // plain again: the first one goes
        {7, true, false, {5, 7}, 7},         // Ctrl adds and moves the anchor
        {5, true, false, {7}, 5},            // Ctrl again removes
        {2, false, true, {2, 3, 4, 5}, 5},   // Shift: anchor to target, the rest cleared
        {8, false, true, {5, 6, 7, 8}, 5},   // Shift again from the same anchor
        {9, true, true, {5, 6, 7, 8, 9}, 5}, // Shift wins over Ctrl
        {6, false, false, {6}, 6},
    };
    PageSelection s(10);
    EXPECT_EQ(s.current(), -1);
    for (const Step& st : steps) {
        s.click(st.t, st.ctrl, st.shift);
        EXPECT_EQ(selectedOf(s), st.selected) << "click on " << st.t;
        EXPECT_EQ(s.anchor(), st.anchor) << "click on " << st.t;
        EXPECT_EQ(s.current(), st.t);
    }
}

TEST(ClickSelection, FirstShiftClickAnchorsAtTheTarget) {
    PageSelection s(6);
    s.click(4, false, true);
    EXPECT_EQ(selectedOf(s), std::vector<int>{4});
    EXPECT_EQ(s.current(), 4);
}

TEST(ClickSelection, ChangedListAndOutOfRange) {
    PageSelection s(4);
    EXPECT_EQ(s.click(1, false, false), std::vector<int>{1});
    EXPECT_EQ(s.click(2, false, false), (std::vector<int>{1, 2}));
    EXPECT_TRUE(s.click(9, false, false).empty());
    EXPECT_TRUE(s.click(-1, true, false).empty());
    EXPECT_EQ(selectedOf(s), std::vector<int>{2});
    EXPECT_EQ(s.selectAll(), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(s.selectedCount(), 4);
    EXPECT_TRUE(s.selectAll().empty());
}

}  // namespace
}  // namespace pelorin
