/*
 * Paints one thumbnail: its outline, its picture centred in the cell and, in the simple style, a
 * caption centred below. The picture is kept as given alongside a copy fitted to the cell, and
 * both setCellSize and setImage refit it through rescale. The caption's layout is made on first
 * paint and reused while the font is unchanged; setCellSize and setCaption discard it. paintSimple
 * draws outline, then picture, then caption, so the caption's highlight box lies over anything
 * beneath it.
 */
#include "catalog/pictures/ui/thumbface.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>

#include "common/ui/plaintext.h"

namespace pelorin {

// Sizes below 1 become 1, so the fitting in rescale never works with a zero or negative cell.
void ThumbFace::setCellSize(int size) {
    mCell = std::max(1, size);
    mIsShaped = false;  // the caption's width follows the cell
    rescale();
}

void ThumbFace::setImage(const QImage& image) {
    mGiven = image;
    rescale();
}

// A picture that already fits is shared rather than scaled again; a null picture or an empty fit
// leaves nothing for paintPicture to draw.
void ThumbFace::rescale() {
    const QSize shown = fitPictureToCell(mGiven.size(), mCell);
    if (mGiven.isNull() || shown.isEmpty())
        mShown = QImage();
    else if (shown == mGiven.size())
        mShown = mGiven;
    else
        mShown = mGiven.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void ThumbFace::setCaption(const QString& caption) {
    mCaption = caption;
    mIsShaped = false;
}

void ThumbFace::fillFrame(QPainter& p, const ThumbFrame& frame, const QColor& colour) {
    const QRect& b = frame.band;
    const int t = frame.thickness;
    // The top and bottom bands span the full width; the side bands start t below the top and are
    // 2t shorter, so no corner pixel is filled twice.
    p.fillRect(QRect(b.left(), b.top(), b.width(), t), colour);
    p.fillRect(QRect(b.left(), b.bottom() - t + 1, b.width(), t), colour);
    p.fillRect(QRect(b.left(), b.top() + t, t, b.height() - 2 * t), colour);
    p.fillRect(QRect(b.right() - t + 1, b.top() + t, t, b.height() - 2 * t), colour);
}

void ThumbFace::paintFrame(QPainter& p, ThumbStyle style, const QPalette& palette, bool selected) const {
    fillFrame(p, thumbFrame(style, mCell, selected),
              palette.color(selected ? QPalette::Highlight : QPalette::Dark));
}

void ThumbFace::paintPicture(QPainter& p) const {
    if (!mShown.isNull()) p.drawImage(pictureOrigin(mCell, mShown.size()), mShown);
}

const ThumbFace::ShapedCaption& ThumbFace::shapedCaption(const QFont& font) const {
    // Only the font is checked here: a changed caption or cell has already cleared mIsShaped.
    if (mIsShaped && mShaped.font == font) return mShaped;
    mIsShaped = true;
    mShaped = ShapedCaption{};
    mShaped.font = font;
    // With a cell of 100 the simple control is 106 wide, and the caption must fit in that.
    const int width = thumbControlSize(ThumbStyle::Simple, mCell).width();
    qreal w = 0;
    // Most captions fit: then one layout both measures and places the text.
    if (plainGlyphRun(mCaption, font, mShaped.glyphs, w) && std::ceil(w) <= width) {
        mShaped.isGlyphs = true;
        mShaped.width = static_cast<int>(std::ceil(w));
        return mShaped;
    }
    // Reached when the text is not a plain glyph run or is wider than the control, so it is
    // shortened with an ellipsis instead.
    mShaped.glyphs = QGlyphRun();
    const QFontMetrics fm(font);
    mShaped.text =
        shortenToWidth(mCaption, width, [&fm](const QString& s) { return fm.horizontalAdvance(s); });
    mShaped.width = fm.horizontalAdvance(mShaped.text);
    return mShaped;
}

void ThumbFace::paintCaption(QPainter& p, const QFont& font, const QPalette& palette, bool selected) const {
    const ShapedCaption& caption = shapedCaption(font);
    const QFontMetrics fm(font);
    const int controlWidth = thumbControlSize(ThumbStyle::Simple, mCell).width();
    // The caption's top is the cell size plus 10, for example 110 for a cell of 100.
    const QRect box(centredLeft(controlWidth, caption.width), simpleCaptionTop(mCell), caption.width,
                    fm.height());
    p.setFont(font);
    if (selected) {
        p.fillRect(box, palette.color(QPalette::Highlight));
        p.setPen(Qt::white);
    } else {
        p.setPen(palette.color(QPalette::WindowText));
    }
    // Both branches draw on the baseline, which is the box's top plus the font's ascent.
    if (caption.isGlyphs)
        p.drawGlyphRun(QPointF(box.left(), box.top() + fm.ascent()), caption.glyphs);
    else
        p.drawText(box.left(), box.top() + fm.ascent(), caption.text);
}

void ThumbFace::paintSimple(QPainter& p, const QFont& font, const QPalette& palette, bool selected) const {
    paintFrame(p, ThumbStyle::Simple, palette, selected);
    paintPicture(p);
    paintCaption(p, font, palette, selected);
}

}  // namespace pelorin
