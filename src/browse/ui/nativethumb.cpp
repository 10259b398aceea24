#include "browse/ui/nativethumb.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace pelorin {

namespace {

TextWidth widthIn(const QFontMetrics& fm) {
    return [&fm](const QString& s) { return fm.horizontalAdvance(s); };
}

// Draws a text with its top (not its baseline) at y, as the text positions are given.
void drawTextAt(QPainter& p, const QFontMetrics& fm, int x, int y, const QString& text) {
    p.drawText(x, y + fm.ascent(), text);
}

}  // namespace

TNativeThumb::TNativeThumb(QWidget* parent) : TNativeThumb(ThumbStyle::Simple, parent) {}

TNativeThumb::TNativeThumb(ThumbStyle style, QWidget* parent) : QWidget(parent), mStyle(style) {
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(thumbControlSize(mStyle, mCell));
}

QFont TNativeThumb::badgeFont() {
    // Made once: every thumbnail of every page paints its badges with it.
    static const QFont font = [] {
        QFont f(QStringLiteral("Tahoma"));
        // Tahoma is rare on Linux; DejaVu Sans Condensed is about as wide.
        f.setFamilies(
            {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
        f.setStyleHint(QFont::SansSerif);
        f.setPointSize(7);
        return f;
    }();
    return font;
}

void TNativeThumb::setCellSize(int size) {
    mCell = std::max(1, size);
    setFixedSize(thumbControlSize(mStyle, mCell));
    rescale();
    update();
}

void TNativeThumb::setImage(const QImage& image) {
    mGiven = image;
    rescale();
    update();
}

void TNativeThumb::rescale() {
    const QSize shown = fitPictureToCell(mGiven.size(), mCell);
    if (mGiven.isNull() || shown.isEmpty())
        mShown = QImage();
    else if (shown == mGiven.size())
        mShown = mGiven;
    else
        mShown = mGiven.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void TNativeThumb::setInfo(const ThumbInfo& info) {
    mInfo = info;
    setToolTip(info.hint);
    update();
}

void TNativeThumb::setSelected(bool selected) {
    if (selected == mSelected) return;
    mSelected = selected;
    update();
    emit selectedChanged(selected);
}

void TNativeThumb::paintFrame(QPainter& p) const {
    const ThumbFrame f = thumbFrame(mStyle, mCell, mSelected);
    const QColor c = palette().color(mSelected ? QPalette::Highlight : QPalette::Dark);
    const QRect& b = f.band;
    const int t = f.thickness;
    // Filled bands rather than a wide pen: the covered pixels are exact.
    p.fillRect(QRect(b.left(), b.top(), b.width(), t), c);
    p.fillRect(QRect(b.left(), b.bottom() - t + 1, b.width(), t), c);
    p.fillRect(QRect(b.left(), b.top() + t, t, b.height() - 2 * t), c);
    p.fillRect(QRect(b.right() - t + 1, b.top() + t, t, b.height() - 2 * t), c);
}

void TNativeThumb::paintPicture(QPainter& p) const {
    if (!mShown.isNull()) p.drawImage(pictureOrigin(mCell, mShown.size()), mShown);
}

void TNativeThumb::paintIndicators(QPainter& p) const {
    if (!mInfo.showIndicators) return;
    p.save();
    const QFont f = badgeFont();
    p.setFont(f);
    const QFontMetrics fm(f);
    const int h = fm.height();
    p.setPen(Qt::white);
    for (const Badge& b : layoutBadges(mInfo, mCell, h, widthIn(fm))) {
        if (!b.shown) continue;
        p.setClipping(false);
        p.fillRect(b.rect, b.background);
        p.setClipRect(b.rect);
        drawTextAt(p, fm, b.textLeft, badgeTextTop(mCell, h), b.text);
    }
    p.restore();
}

void TNativeThumb::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintFrame(p);
    paintPicture(p);

    const QFontMetrics fm(font());
    const QString text = shortenToWidth(mInfo.caption, width(), widthIn(fm));
    const int tw = fm.horizontalAdvance(text);
    const QRect box(centredLeft(width(), tw), simpleCaptionTop(mCell), tw, fm.height());
    if (mSelected) {
        p.fillRect(box, palette().color(QPalette::Highlight));
        p.setPen(Qt::white);
    } else {
        // Unselected text lies on the box's own background, which shows through.
        p.setPen(palette().color(QPalette::WindowText));
    }
    drawTextAt(p, fm, box.left(), box.top(), text);

    paintIndicators(p);
}

void TNativeThumb::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        mLeftDown = true;
        mDragEmitted = false;
        mInDoubleClick = false;
        mPressPos = event->position().toPoint();
    } else if (event->button() == Qt::RightButton) {
        emit rightButtonPressed(event->globalPosition().toPoint());
    }
}

void TNativeThumb::mouseMoveEvent(QMouseEvent* event) {
    if (!mLeftDown || mDragEmitted || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint moved = event->position().toPoint() - mPressPos;
    if (moved.manhattanLength() < QApplication::startDragDistance()) return;
    mDragEmitted = true;
    emit dragStarted(mPressPos);
}

void TNativeThumb::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const bool click =
        mLeftDown && !mDragEmitted && !mInDoubleClick && rect().contains(event->position().toPoint());
    mLeftDown = false;
    mDragEmitted = false;
    mInDoubleClick = false;
    // Last: a handler may hide or schedule the deletion of this control.
    if (click) emit clicked(event->modifiers());
}

void TNativeThumb::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    // The first click of the pair was already reported; the closing release is not another.
    mLeftDown = false;
    mInDoubleClick = true;
    emit doubleClicked();
}

TCommentThumb::TCommentThumb(QWidget* parent) : TNativeThumb(ThumbStyle::Card, parent) {}

void TCommentThumb::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int cell = cellSize();
    p.fillRect(cardCellRect(cell), palette().color(QPalette::Midlight));
    paintFrame(p);
    paintPicture(p);

    const int left = cardTextLeft(cell);
    const int textWidth = width() - cell - 12;
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics bfm(bold);
    p.setFont(bold);
    p.setPen(palette().color(QPalette::WindowText));
    drawTextAt(p, bfm, left, kCardCaptionTop, shortenToWidth(info().caption, textWidth, widthIn(bfm)));

    const QFontMetrics fm(font());
    p.setFont(font());
    p.setPen(QColor(128, 128, 128));
    drawTextAt(p, fm, left, kCardDateTop, shortenToWidth(info().dateText, textWidth, widthIn(fm)));
    const int limit = cardCommentLimit(cell, fm.height());
    for (const TextLine& line :
         wrapComment(info().comment, textWidth, kCardCommentTop, limit, fm.height(), widthIn(fm)))
        drawTextAt(p, fm, left, line.top, line.text);

    paintIndicators(p);
}

}  // namespace pelorin
