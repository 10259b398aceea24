#pragma once

#include <QWidget>
#include <array>

class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace pelorin {

// The navigation pane of the control panel: one page shown at a time under a caption; the page
// buttons are stacked below as full-width headers, except the last few, which sit as small
// buttons in the bar at the bottom. Which pages go to the bar and the order of the pages are
// settings the main window keeps.
class NavigationPane : public QWidget {
    Q_OBJECT
public:
    enum Page { Selection = 0, ImageProperties = 1, Search = 2 };
    static constexpr int kPageCount = 3;

    explicit NavigationPane(QWidget* parent = nullptr);

    // The page's area, for the controls of the page to be put in.
    [[nodiscard]] QWidget* page(Page p) const;
    [[nodiscard]] static QString caption(Page p);

    [[nodiscard]] Page activePage() const { return mActive; }
    // A disabled page cannot be shown: its buttons are greyed and showing it is refused.
    void setActivePage(Page p);
    void setPageEnabled(Page p, bool enabled);
    [[nodiscard]] bool pageEnabled(Page p) const;

    // How many pages show as small buttons in the bar; clamped to 0..3.
    [[nodiscard]] int toolsInBar() const { return mToolsInBar; }
    void setToolsInBar(int n);
    // The position of each page from the top. Positions that are not a permutation of 0..2 leave
    // the default order.
    [[nodiscard]] int position(Page p) const { return mPosition[p]; }
    void setPositions(int selection, int imageProperties, int search);

signals:
    void activePageChanged(pelorin::NavigationPane::Page page);

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void relayout();

    QLabel* mCaption;
    QStackedWidget* mPages;
    QVBoxLayout* mHeaders;
    QHBoxLayout* mBar;
    QButtonGroup* mGroup;
    std::array<QToolButton*, kPageCount> mLarge{}, mSmall{};
    std::array<int, kPageCount> mPosition{0, 1, 2};
    int mToolsInBar = 3;
    Page mActive = Selection;
};

}  // namespace pelorin
