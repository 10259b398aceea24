#include "app/ui/fullscreenwindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QVBoxLayout>

namespace pelorin {

FullScreenWindow::FullScreenWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Form12"));
    setWindowTitle(QStringLiteral("Pelorin"));
    mLayout = new QVBoxLayout(this);
    mLayout->setContentsMargins(0, 0, 0, 0);
}

void FullScreenWindow::enter(QMainWindow& main, QWidget* content) {
    // The main window and its menus are hidden while full screen: every shortcut of its commands
    // lives here then, those of commands made since the last time too.
    for (QAction* a : main.findChildren<QAction*>())
        if (!a->shortcuts().isEmpty() && !actions().contains(a)) addAction(a);
    QScreen* here = main.screen();
    main.hide();
    hold(content);
    // Without a window manager "maximised" means nothing: give it the work area outright.
    if (here) setGeometry(here->availableGeometry());
    showMaximized();
    raise();
    activateWindow();
}

void FullScreenWindow::leave(QMainWindow& main, bool showMain) {
    if (QWidget* c = release()) main.centralWidget()->layout()->addWidget(c);
    hide();
    if (showMain) main.show();
}

void FullScreenWindow::hold(QWidget* content) {
    mContent = content;
    mLayout->addWidget(content);
    content->show();
}

QWidget* FullScreenWindow::release() {
    QWidget* c = mContent;
    if (c) mLayout->removeWidget(c);
    mContent = nullptr;
    return c;
}

void FullScreenWindow::closeEvent(QCloseEvent* e) {
    // Closing the backdrop would strand the content in a hidden window.
    if (isVisible() && mContent) {
        e->ignore();
        emit closeRequested();
        return;
    }
    QWidget::closeEvent(e);
}

}  // namespace pelorin
