#pragma once

#include <QIcon>
#include <QRect>

class QPainter;

namespace pelorin {

// The program's logo, painted rather than loaded so that it needs no file: a lens ring beside
// the name. `rect` is filled edge to edge.
void paintLogo(QPainter& p, const QRect& rect);
// The lens ring alone, for the window icon.
QIcon logoIcon();

}  // namespace pelorin
