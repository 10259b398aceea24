#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "browse/ui/thumbnailwidget.h"

namespace pelorin::test {

// A left click on a thumbnail as the box hands it over: press and release inside it.
inline void sendClick(ThumbnailWidget* t, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, t->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, mods);
    QApplication::sendEvent(t, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, t->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, mods);
    QApplication::sendEvent(t, &release);
}

// A key pressed and released on a widget, as the keyboard delivers it.
inline void sendKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(w, &release);
}

}  // namespace pelorin::test
