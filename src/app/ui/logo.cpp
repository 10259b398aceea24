/*
 * Paints the logo with no image files: a lens of three nested discs, then the name in bold beside
 * it, on a vertical gradient band.
 */
#include "app/ui/logo.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace pelorin {

namespace {
const QColor kDeep(0x1f, 0x4e, 0x79);
const QColor kLight(0x5b, 0x9b, 0xd5);

void paintLens(QPainter& p, const QRectF& r) {
    p.setPen(Qt::NoPen);
    p.setBrush(kDeep);
    p.drawEllipse(r);
    // Example: for a 64-wide lens the white ring starts 10.24 in, and the inner disc starts 19.2
    // in with radius 12.8. The gradient radius, 32 - 19.2 = 12.8, spans exactly that disc.
    const qreal m = r.width() * 0.16;
    p.setBrush(Qt::white);
    p.drawEllipse(r.adjusted(m, m, -m, -m));
    const qreal n = r.width() * 0.3;
    QRadialGradient glass(r.center(), r.width() / 2 - n);
    glass.setColorAt(0, kLight);
    glass.setColorAt(1, kDeep);
    p.setBrush(glass);
    p.drawEllipse(r.adjusted(n, n, -n, -n));
}
}  // namespace

void paintLogo(QPainter& p, const QRect& rect) {
    // save and restore leave the caller's pen, brush, font and hints as they were.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(rect.topLeft(), rect.bottomLeft());
    band.setColorAt(0, QColor(0xea, 0xf2, 0xfa));
    band.setColorAt(1, Qt::white);
    p.fillRect(rect, band);

    // Example: a rect 40 high gives a 30-pixel lens, 9 from the left and 5 from the top, with text
    // 20 pixels high starting 10 past the lens.
    const int side = rect.height() * 3 / 4;
    const QRectF lens(rect.left() + rect.height() / 8.0 + 4, rect.top() + (rect.height() - side) / 2.0, side,
                      side);
    paintLens(p, lens);

    QFont f = p.font();
    f.setPixelSize(rect.height() / 2);
    f.setBold(true);
    p.setFont(f);
    p.setPen(kDeep);
    const QRect text(static_cast<int>(lens.right()) + 10, rect.top(),
                     rect.right() - static_cast<int>(lens.right()) - 10, rect.height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Pelorin"));
    p.restore();
}

QIcon logoIcon() {
    QIcon icon;
    for (int side : {16, 32, 64}) {
        QPixmap pm(side, side);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset and side-1 keep the antialiased edge inside the pixmap.
        paintLens(p, QRectF(0.5, 0.5, side - 1, side - 1));
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

}  // namespace pelorin
