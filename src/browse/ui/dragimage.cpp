#include "browse/ui/dragimage.h"

#include <QFontMetrics>
#include <QPainter>

#include "browse/thumblayout.h"
#include "browse/ui/thumbnailwidget.h"
#include "catalog/pictures/ui/thumbface.h"

namespace pelorin {

namespace {

// A text on the highlight colour, its top (not its baseline) at `top`.
void drawOnHighlight(QPainter& p, const QFontMetrics& fm, int left, int top, const QString& text, QColor highlight) {
    p.fillRect(QRect(left, top, fm.horizontalAdvance(text), fm.height()), highlight);
    p.drawText(left, top + fm.ascent(), text);
}

}  // namespace

QImage drawDragImage(const ThumbnailWidget& thumb, int selectedCount) {
    const int cell = thumb.cellSize();
    const QSize size = thumbControlSize(ThumbStyle::Simple, cell);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    QPainter p(&image);
    const QImage& picture = thumb.image();
    if (!picture.isNull()) {
        // Unlike the thumbnail itself, the picture sits 3 pixels higher: the frame drawn next
        // covers its top rows when it fills the cell.
        const int left = roundHalfEven((cell - picture.width()) / 2.0) + 3;
        const int top = roundHalfEven((cell - picture.height()) / 2.0);
        p.drawImage(left, top, picture);
    }

    const QColor highlight = thumb.palette().color(QPalette::Highlight);
    ThumbFace::fillFrame(p, thumbFrame(ThumbStyle::Simple, cell, true), highlight);

    p.setFont(thumb.font());
    p.setPen(Qt::white);
    const QFontMetrics fm(thumb.font());
    if (selectedCount > 1) {
        const QString count = QStringLiteral("  %1  ").arg(selectedCount);
        drawOnHighlight(p, fm, 3, cell - fm.height() + 4, count, highlight);
    }
    const QString caption = selectedCount == 1 ? thumb.info().caption : QStringLiteral("Selected images");
    const QString shown =
        shortenToWidth(caption, size.width(), [&fm](const QString& s) { return fm.horizontalAdvance(s); });
    drawOnHighlight(p, fm, centredLeft(size.width(), fm.horizontalAdvance(shown)), simpleCaptionTop(cell), shown,
                    highlight);
    return image;
}

}  // namespace pelorin
