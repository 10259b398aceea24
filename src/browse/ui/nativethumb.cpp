/*
 * Paints one picture's thumbnail control in two styles. The simple style draws a frame, the
 * cell-fitted picture, a centred caption and coloured indicator badges. TCommentThumb's card style
 * draws the caption, the date and a wrapped comment beside the picture. Setting the image or the
 * cell size rescales the picture once and keeps the result; the shaped caption is cached until the
 * caption, the cell or the font changes. The mouse handlers turn presses, moves and releases into
 * the clicked, dragStarted, doubleClicked and rightButtonPressed signals, and refresh() picks
 * which widget repaints.
 */
#include "browse/ui/nativethumb.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace pelorin {

namespace {

TextWidth widthIn(const QFontMetrics& fm) {
    // The lambda holds fm by reference, so the returned function is only valid while those metrics
    // live; every caller here passes it within the same statement.
    return [&fm](const QString& s) { return fm.horizontalAdvance(s); };
}

// Draws a text with its top (not its baseline) at y, as the text positions are given.
void drawTextAt(QPainter& p, const QFontMetrics& fm, int x, int y, const QString& text) {
    // For example, with an ascent of 11 a text whose top is 20 is drawn at baseline 31.
    p.drawText(x, y + fm.ascent(), text);
}

QStaticText plainRun(const QString& text) {
    QStaticText run(text);
    run.setTextFormat(Qt::PlainText);
    return run;
}

// Badge texts repeat on every thumbnail ("C1", "R3", ...): each is measured and shaped once.
struct BadgeRun {
    int width = 0;
    QStaticText run;
};

const BadgeRun& badgeRun(const QString& text) {
    // One table shared by every thumbnail, keyed by the badge text; callers use the returned entry
    // at once.
    static QHash<QString, BadgeRun> runs;
    if (auto it = runs.constFind(text); it != runs.cend()) return *it;
    // Counts run high on some albums: the table stays small.
    if (runs.size() > 512) runs.clear();
    const QFont font = TNativeThumb::badgeFont();
    BadgeRun r{QFontMetrics(font).horizontalAdvance(text), plainRun(text)};
    // Laid out ahead with the badge font, so drawStaticText does not shape the text again on each
    // paint.
    r.run.prepare(QTransform(), font);
    return *runs.insert(text, std::move(r));
}

}  // namespace

TNativeThumb::TNativeThumb(QWidget* parent) : TNativeThumb(ThumbStyle::Simple, parent) {}

TNativeThumb::TNativeThumb(ThumbStyle style, QWidget* parent) : QWidget(parent), mStyle(style) {
    // The control never takes keyboard focus itself, and its size comes only from the style and
    // the cell size.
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
    // A zero or negative size becomes 1. The caption is reshaped because the text room changes
    // with the cell.
    mCell = std::max(1, size);
    mCaptionShaped = false;
    setFixedSize(thumbControlSize(mStyle, mCell));
    rescale();
    refresh();
}

void TNativeThumb::setImage(const QImage& image) {
    mGiven = image;
    rescale();
    refresh();
}

void TNativeThumb::rescale() {
    // mShown is what paintPicture draws: empty without an image or a fitted size, the given image
    // itself when it already fits, otherwise a smooth-scaled copy.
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
    mCaptionShaped = false;
    setToolTip(info.hint);
    refresh();
}

void TNativeThumb::setSelected(bool selected) {
    // Repeated calls with the same state neither repaint nor emit selectedChanged.
    if (selected == mSelected) return;
    mSelected = selected;
    refresh();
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
    const auto width = [](const QString& s) { return badgeRun(s).width; };
    for (const Badge& b : layoutBadges(mInfo, mCell, h, width)) {
        if (!b.shown) continue;
        // Clipping is cleared so each badge fills its full rect, then set to that rect so its text
        // cannot spill into a neighbour; restore() at the end drops the clip.
        p.setClipping(false);
        p.fillRect(b.rect, b.background);
        p.setClipRect(b.rect);
        p.drawStaticText(b.textLeft, badgeTextTop(mCell, h), badgeRun(b.text).run);
    }
    p.restore();
}

void TNativeThumb::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) mCaptionShaped = false;
    QWidget::changeEvent(event);
}

const QStaticText& TNativeThumb::shapedCaption(const QFontMetrics& fm) {
    if (!mCaptionShaped) {
        // Most captions fit: the one shaping then both measures and lays out the text.
        mCaption = plainRun(mInfo.caption);
        mCaption.prepare(QTransform(), font());
        // Only a caption wider than the control is shaped a second time, now shortened to the
        // width.
        if (std::ceil(mCaption.size().width()) > width()) {
            mCaption = plainRun(shortenToWidth(mInfo.caption, width(), widthIn(fm)));
            mCaption.prepare(QTransform(), font());
        }
        mCaptionShaped = true;
    }
    return mCaption;
}

void TNativeThumb::refresh() {
    // When mHosted is set and there is a parent, the parent's area under this control is repainted
    // rather than the control itself.
    if (mHosted && parentWidget())
        parentWidget()->update(geometry());
    else
        update();
}

void TNativeThumb::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintContent(p);
}

void TNativeThumb::paintContent(QPainter& p) {
    p.setFont(font());
    paintFrame(p);
    paintPicture(p);

    const QFontMetrics fm(font());
    const QStaticText& text = shapedCaption(fm);
    const int tw = static_cast<int>(std::ceil(text.size().width()));
    // The highlight box is exactly as wide as the shaped text and centred in the control.
    const QRect box(centredLeft(width(), tw), simpleCaptionTop(mCell), tw, fm.height());
    if (mSelected) {
        p.fillRect(box, palette().color(QPalette::Highlight));
        p.setPen(Qt::white);
    } else {
        // Unselected text lies on the box's own background, which shows through.
        p.setPen(palette().color(QPalette::WindowText));
    }
    p.drawStaticText(box.left(), box.top(), text);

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
    // At most one dragStarted per press, and only while the left button is still held.
    if (!mLeftDown || mDragEmitted || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint moved = event->position().toPoint() - mPressPos;
    // The distance is the Manhattan length: with a threshold of 10, a move of (4, 5) counts as 9
    // and starts no drag.
    if (moved.manhattanLength() < QApplication::startDragDistance()) return;
    mDragEmitted = true;
    emit dragStarted(mPressPos);
}

void TNativeThumb::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A click needs a left press on this control, no drag since, not the release that ends a
    // double-click, and a release inside the control.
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
        // Any other button's double-click counts as a plain press, so a quick second right click
        // still emits rightButtonPressed.
        mousePressEvent(event);
        return;
    }
    // The first click of the pair was already reported; the closing release is not another.
    mLeftDown = false;
    mInDoubleClick = true;
    emit doubleClicked();
}

TCommentThumb::TCommentThumb(QWidget* parent) : TNativeThumb(ThumbStyle::Card, parent) {}

void TCommentThumb::paintContent(QPainter& p) {
    const int cell = cellSize();
    p.fillRect(cardCellRect(cell), palette().color(QPalette::Midlight));
    paintFrame(p);
    paintPicture(p);

    const int left = cardTextLeft(cell);
    // The text column beside the picture: a 300-pixel control with a 100-pixel cell leaves 188
    // pixels.
    const int textWidth = width() - cell - 12;
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics bfm(bold);
    p.setFont(bold);
    p.setPen(palette().color(QPalette::WindowText));
    // Unlike the simple style's caption, the card's texts are shortened afresh on every paint.
    drawTextAt(p, bfm, left, kCardCaptionTop, shortenToWidth(info().caption, textWidth, widthIn(bfm)));

    const QFontMetrics fm(font());
    p.setFont(font());
    p.setPen(QColor(128, 128, 128));
    drawTextAt(p, fm, left, kCardDateTop, shortenToWidth(info().dateText, textWidth, widthIn(fm)));
    // The limit, derived from the cell and the line height, bounds the comment lines that
    // wrapComment returns, each with its own top.
    const int limit = cardCommentLimit(cell, fm.height());
    for (const TextLine& line :
         wrapComment(info().comment, textWidth, kCardCommentTop, limit, fm.height(), widthIn(fm)))
        drawTextAt(p, fm, left, line.top, line.text);

    paintIndicators(p);
}

}  // namespace pelorin
