#pragma once

#include <QWidget>

class QVBoxLayout;

namespace pelorin {

// The full-screen backdrop: a borderless, maximised window on top of the others, with no
// content of its own; it holds the main window's content area while the view is full screen.
class FullScreenWindow : public QWidget {
    Q_OBJECT
public:
    explicit FullScreenWindow(QWidget* parent = nullptr);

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
