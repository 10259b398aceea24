/*
 * Computes the pixel geometry of thumbnail controls: the control size from the cell size, a
 * picture fitted and centred in the cell, the selection frame, and captions shortened with "..."
 * to a width. Halves are rounded to even throughout, by roundHalfEven and centredOffset.
 */
#include "catalog/pictures/thumbgeometry.h"

#include <algorithm>
#include <cmath>

namespace pelorin {

int roundHalfEven(double v) {
    double whole = std::floor(v);
    const double frac = v - whole;
    // Example: 2.5 gives 2, 3.5 gives 4, and -0.5 gives 0.
    if (frac > 0.5 || (frac == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    return static_cast<int>(whole);
}

int centredOffset(int available, int size) {
    const int d = available - size;
    int q = d / 2;  // towards zero
    // The halved difference is rounded half to even: d = 7 gives 4, d = 5 gives 2, and d = -3
    // gives -2.
    if (d % 2 != 0 && q % 2 != 0) q += d > 0 ? 1 : -1;
    return q;
}

QSize thumbExtra(ThumbStyle style) {
    return style == ThumbStyle::Card ? QSize(156, 6) : QSize(6, 34);
}

QSize thumbControlSize(ThumbStyle style, int cell) {
    return QSize(cell, cell) + thumbExtra(style);
}

QSize fitPictureToCell(QSize picture, int cell) {
    const int w = picture.width(), h = picture.height();
    if (w <= 0 || h <= 0) return {};
    if (w <= cell && h <= cell) return picture;
    // Multiply before dividing: an exact half then stays exact for the rounding.
    if (h < w) return {cell, std::max(1, roundHalfEven(double(h) * cell / w))};
    return {std::max(1, roundHalfEven(double(w) * cell / h)), cell};
}

QPoint pictureOrigin(int cell, QSize picture) {
    return {roundHalfEven((cell - picture.width()) / 2.0) + 3,
            roundHalfEven((cell - picture.height()) / 2.0) + 3};
}

int centredLeft(int controlWidth, int textWidth) {
    return roundHalfEven((controlWidth - textWidth) / 2.0);
}

QRect outlineBand(QPoint from, QPoint to, int penWidth) {
    // A pen width of 3 widens the band by 1 on every side; a pen width of 1 widens it by none.
    const int half = penWidth / 2;
    return QRect(QPoint(std::min(from.x(), to.x()) - half, std::min(from.y(), to.y()) - half),
                 QPoint(std::max(from.x(), to.x()) + half, std::max(from.y(), to.y()) + half));
}

ThumbFrame thumbFrame(ThumbStyle style, int cell, bool selected) {
    const int right = style == ThumbStyle::Card ? cell + 154 : cell + 4;
    const int bottom = cell + 4;
    if (selected) return {outlineBand({1, 1}, {right, bottom}, 3), 3};
    return {outlineBand({2, 2}, {right - 1, bottom - 1}, 1), 1};
}

namespace {

void chopCodePoint(QString& s) {
    const qsizetype n = s.size();
    if (n >= 2 && s.at(n - 1).isLowSurrogate() && s.at(n - 2).isHighSurrogate())
        s.chop(2);
    else
        s.chop(1);
}

}  // namespace

QString shortenToWidth(const QString& text, int width, const TextWidth& widthOf) {
    if (widthOf(text) <= width) return text;
    const QString dots = QStringLiteral("...");
    QString t = text;
    // Each pass removes two code points, a surrogate pair counting as one. Text where even "..."
    // alone is too wide ends as "...".
    do {
        chopCodePoint(t);
        if (!t.isEmpty()) chopCodePoint(t);
    } while (!t.isEmpty() && widthOf(t + dots) > width);
    return t + dots;
}

}  // namespace pelorin
