#pragma once

#include <QPixmap>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <vector>

class QToolButton;

namespace pelorin {

// The row of page tabs under the thumbnail grid. It keeps only the total and the page size and
// makes a tab's text when it is shown, so a selection of any size costs the same to set; only
// the tabs that fit are laid out and painted, from the first shown one, which moves to keep the
// current tab in view. Arrow buttons at the right scroll the row when it holds more tabs than
// fit. A tab is chosen by a left click. The calls the grid makes of a tab bar: count,
// currentIndex, setCurrentIndex, tabText and currentChanged. UI thread only.
class PageTabBar : public QWidget {
    Q_OBJECT
public:
    explicit PageTabBar(QWidget* parent = nullptr);

    // The tabs of pageTabTexts(total, pageSize); the first becomes current, or none when there
    // are no tabs. Emits nothing.
    void setPages(int total, int pageSize);
    // Tabs with these texts instead (the single "0" of an empty search result). Emits nothing.
    void setTexts(const QStringList& texts);
    // No tabs. Emits nothing.
    void clear();

    [[nodiscard]] int count() const { return mCount; }
    [[nodiscard]] int currentIndex() const { return mCurrent; }
    // Makes tab `index` current, brings it into view and emits currentChanged; an index outside
    // the tabs or the current one changes nothing.
    void setCurrentIndex(int index);
    // Empty outside the tabs.
    [[nodiscard]] QString tabText(int index) const;
    // Where tab `index` is drawn; empty when it is not in view.
    [[nodiscard]] QRect tabRect(int index) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    [[nodiscard]] int tabWidth(int index) const;
    // Places the tabs from mFirst that fit, and the arrows when not all do.
    void layoutTabs();
    // Moves mFirst so that tab `index` is in view, then lays out.
    void bringIntoView(int index);
    void scrollBy(int tabs);
    // The tab's outline and fill at the origin; kept per size and state, since a row of tabs
    // repeats a few of them and every page change repaints the row.
    const QPixmap& tabShape(QSize size, bool current);

    int mTotal = 0;
    int mPageSize = 1;
    bool mExplicit = false;  // mTexts, not the pages, name the tabs
    QStringList mTexts;
    int mCount = 0;
    int mCurrent = -1;
    int mFirst = 0;             // the first tab in view
    std::vector<QRect> mShown;  // the tabs in view, from mFirst
    QToolButton* mLeft;
    QToolButton* mRight;
    struct Shape {
        QSize size;
        bool current;
        qreal dpr;
        QPixmap pixmap;
    };
    std::vector<Shape> mShapes;  // emptied when the palette changes
};

}  // namespace pelorin
