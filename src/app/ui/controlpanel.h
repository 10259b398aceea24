#pragma once

#include <QFrame>

class QLabel;
class QPixmap;
class QSplitter;
class QToolButton;

namespace pelorin {

class NavigationPane;

// The control panel at the left of the content: the title of the shown node, the pin, and the
// navigation pane with its pages. Pinned (docked) it sits in the content's splitter; unpinned it
// floats over the grid's left edge, hides while the mouse is over the grid and comes back at the
// left border, where a thin strip stays to call it.
class ControlPanel : public QFrame {
    Q_OBJECT
public:
    // `splitter` is where the docked panel sits, `content` what it floats over, `callStrip` the
    // strip at the content's left edge.
    ControlPanel(QWidget* content, QSplitter* splitter, QWidget* callStrip);
    ~ControlPanel() override;

    [[nodiscard]] NavigationPane* pages() const { return mPages; }
    [[nodiscard]] QToolButton* pinButton() const { return mPin; }
    [[nodiscard]] QLabel* titleLabel() const { return mTitle; }

    void setTitle(const QString& text, const QPixmap& image);
    void clearTitle();
    // Never narrower than `width` (the section tabs side by side); the docked width starts there.
    void setNeededWidth(int width);

    [[nodiscard]] bool docked() const;
    // Pins or unpins the panel; the pin follows.
    void setDocked(bool docked);
    // The width the panel has, or had when last docked, for the settings; a stored one back.
    [[nodiscard]] int keptWidth() const;
    void setKeptWidth(int width, int windowWidth);
    // Shown and hidden once, so that the floating panel takes its place in a new window.
    void placeAgain();
    // Puts the floating panel over the content's left edge, full height.
    void placeFloating();
    // The floating panel gets out of the way while the mouse is over this area (the grid).
    void setHideOver(QWidget* area) { mHideOver = area; }

signals:
    // The pin was pressed: the panel is now docked or floating.
    void dockingChanged(bool docked);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* mContent;
    QSplitter* mSplitter;
    QWidget* mCallStrip;
    QWidget* mHideOver = nullptr;
    NavigationPane* mPages;
    QLabel* mTitleImage;
    QLabel* mTitle;
    QToolButton* mPin;
    int mWidth;
};

}  // namespace pelorin
