#include "browse/ui/thumbnailwidget.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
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

// Badge texts repeat on every thumbnail ("C1", "R3", ...): each is measured once.
int badgeWidth(const QString& text) {
    static QHash<QString, int> widths;
    if (auto it = widths.constFind(text); it != widths.cend()) return *it;
    // Counts run high on some albums: the table stays small.
    if (widths.size() > 512) widths.clear();
    return *widths.insert(text, QFontMetrics(ThumbnailWidget::badgeFont()).horizontalAdvance(text));
}

}  // namespace

ThumbnailWidget::ThumbnailWidget(QWidget* parent) : ThumbnailWidget(ThumbStyle::Simple, parent) {}

ThumbnailWidget::ThumbnailWidget(ThumbStyle style, QWidget* parent) : QWidget(parent), mStyle(style) {
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(thumbControlSize(mStyle, mFace.cellSize()));
}

QFont ThumbnailWidget::badgeFont() {
    // Made once: every thumbnail of every page paints its badges with it.
    static const QFont font = [] {
        QFont f(QStringLiteral("Tahoma"));
        // Tahoma is rare on Linux; DejaVu Sans Condensed is about as wide.
        f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"),
                       QStringLiteral("DejaVu Sans")});
        f.setStyleHint(QFont::SansSerif);
        f.setPointSize(7);
        return f;
    }();
    return font;
}

void ThumbnailWidget::setCellSize(int size) {
    mFace.setCellSize(size);
    setFixedSize(thumbControlSize(mStyle, mFace.cellSize()));
    refresh();
}

void ThumbnailWidget::setImage(const QImage& image) {
    mFace.setImage(image);
    refresh();
}

void ThumbnailWidget::setInfo(const ThumbInfo& info) {
    mInfo = info;
    mFace.setCaption(info.caption);
    setToolTip(info.hint);
    refresh();
}

void ThumbnailWidget::setSelected(bool selected) {
    if (selected == mSelected) return;
    mSelected = selected;
    refresh();
    emit selectedChanged(selected);
}

void ThumbnailWidget::paintFrame(QPainter& p) const {
    mFace.paintFrame(p, mStyle, palette(), mSelected);
}

void ThumbnailWidget::paintPicture(QPainter& p) const {
    mFace.paintPicture(p);
}

void ThumbnailWidget::paintIndicators(QPainter& p) const {
    if (!mInfo.showIndicators) return;
    const int h = QFontMetrics(badgeFont()).height();
    const qreal dpr = p.device() ? p.device()->devicePixelRatio() : 1.0;
    const int cell = mFace.cellSize();
    for (const Badge& b : layoutBadges(mInfo, cell, h, badgeWidth)) {
        if (b.shown) p.drawPixmap(b.rect.topLeft(), badgeSprite(b, badgeTextTop(cell, h), dpr));
    }
}

// A badge is its filled rectangle with the white text clipped to it. The same few badges recur
// on every thumbnail, so each is drawn once and then copied.
QPixmap ThumbnailWidget::badgeSprite(const Badge& b, int textTop, qreal dpr) {
    struct Sprite {
        QString text;
        QRgb background;
        QSize size;
        QPoint textAt;
        qreal dpr;
        QPixmap pixmap;
    };
    // A few dozen at most: counts and rates repeat.
    static std::vector<Sprite> sprites;
    const QPoint textAt(b.textLeft - b.rect.left(), textTop - b.rect.top());
    for (const Sprite& s : sprites)
        if (s.size == b.rect.size() && s.textAt == textAt && s.background == b.background.rgba() &&
            s.dpr == dpr && s.text == b.text)
            return s.pixmap;
    if (sprites.size() >= 256) sprites.clear();
    QPixmap sprite(b.rect.size() * dpr);
    sprite.setDevicePixelRatio(dpr);
    sprite.fill(b.background);
    {
        QPainter sp(&sprite);
        sp.setFont(badgeFont());
        sp.setPen(Qt::white);
        drawTextAt(sp, QFontMetrics(badgeFont()), textAt.x(), textAt.y(), b.text);
    }
    sprites.push_back({b.text, b.background.rgba(), b.rect.size(), textAt, dpr, sprite});
    return sprite;
}

void ThumbnailWidget::refresh() {
    if (mHosted && parentWidget())
        parentWidget()->update(geometry());
    else
        update();
}

void ThumbnailWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintContent(p);
}

void ThumbnailWidget::paintContent(QPainter& p) {
    mFace.paintSimple(p, font(), palette(), mSelected);
    paintIndicators(p);
}

void ThumbnailWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        mLeftDown = true;
        mDragEmitted = false;
        mInDoubleClick = false;
        mPressPos = event->position().toPoint();
    } else if (event->button() == Qt::RightButton) {
        emit rightButtonPressed(event->globalPosition().toPoint());
    }
}

void ThumbnailWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!mLeftDown || mDragEmitted || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint moved = event->position().toPoint() - mPressPos;
    if (moved.manhattanLength() < QApplication::startDragDistance()) return;
    mDragEmitted = true;
    emit dragStarted(mPressPos);
}

void ThumbnailWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const bool click =
        mLeftDown && !mDragEmitted && !mInDoubleClick && rect().contains(event->position().toPoint());
    mLeftDown = false;
    mDragEmitted = false;
    mInDoubleClick = false;
    // Last: a handler may hide or schedule the deletion of this control.
    if (click) emit clicked(event->modifiers());
}

void ThumbnailWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    // The first click of the pair was already reported; the closing release is not another.
    mLeftDown = false;
    mInDoubleClick = true;
    emit doubleClicked();
}

CardThumbnailWidget::CardThumbnailWidget(QWidget* parent) : ThumbnailWidget(ThumbStyle::Card, parent) {}

void CardThumbnailWidget::paintContent(QPainter& p) {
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
