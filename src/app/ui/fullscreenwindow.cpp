#include "app/ui/fullscreenwindow.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace pelorin {

FullScreenWindow::FullScreenWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Form12"));
    setWindowTitle(QStringLiteral("Pelorin"));
    mLayout = new QVBoxLayout(this);
    mLayout->setContentsMargins(0, 0, 0, 0);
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
