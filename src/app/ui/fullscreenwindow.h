#pragma once

#include <QWidget>

class QMainWindow;
class QVBoxLayout;

namespace pelorin {

// The full-screen backdrop: a borderless, maximised window on top of the others, with no
// content of its own; it holds the main window's content area while the view is full screen.
class FullScreenWindow : public QWidget {
    Q_OBJECT
public:
    explicit FullScreenWindow(QWidget* parent = nullptr);

    // Takes the main window's content over the whole screen, the main window hidden; every
    // shortcut of its commands works here meanwhile.
    void enter(QMainWindow& main, QWidget* content);
    // Gives the content back to the main window's central widget, and shows it unless it is
    // closing.
    void leave(QMainWindow& main, bool showMain);
    [[nodiscard]] bool showing() const { return isVisible(); }

    void hold(QWidget* content);
    // Gives the content back; its new parent's layout takes it from there.
    QWidget* release();
    [[nodiscard]] QWidget* content() const { return mContent; }

signals:
    // The user closed the window (Alt+F4, the window manager): leave full screen.
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QVBoxLayout* mLayout;
    QWidget* mContent = nullptr;
};

}  // namespace pelorin
