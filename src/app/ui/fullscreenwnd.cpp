/*
 * A frameless window that stays on top and hosts one borrowed widget in a layout without margins.
 * hold puts the widget in, and release takes it out and hands it back. A close while it holds
 * content is refused and reported through closeRequested.
 */
#include "app/ui/fullscreenwnd.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace pelorin {

TForm12::TForm12(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Form12"));
    setWindowTitle(QStringLiteral("Pelorin"));
    mLayout = new QVBoxLayout(this);
    mLayout->setContentsMargins(0, 0, 0, 0);
}

void TForm12::hold(QWidget* content) {
    mContent = content;
    mLayout->addWidget(content);
    content->show();
}

QWidget* TForm12::release() {
    QWidget* c = mContent;
    if (c) mLayout->removeWidget(c);
    mContent = nullptr;
    return c;
}

void TForm12::closeEvent(QCloseEvent* e) {
    // Closing the backdrop would strand the content in a hidden window.
    if (isVisible() && mContent) {
        e->ignore();
        emit closeRequested();
        return;
    }
    QWidget::closeEvent(e);
}

}  // namespace pelorin
