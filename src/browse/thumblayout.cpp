#include "browse/thumblayout.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace pelorin {

int roundHalfEven(double v) {
    double whole = std::floor(v);
    const double frac = v - whole;
    if (frac > 0.5 || (frac == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    return static_cast<int>(whole);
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

QRect cardCellRect(int cell) {
    // A fill from (2, 2) to (S + 3, S + 3) leaves out its right and bottom edges.
    return QRect(2, 2, cell + 1, cell + 1);
}

namespace {

void chopCodePoint(QString& s) {
    const qsizetype n = s.size();
    if (n >= 2 && s.at(n - 1).isLowSurrogate() && s.at(n - 2).isHighSurrogate())
        s.chop(2);
    else
        s.chop(1);
}

// Lines as a Windows string list reads them: CR LF, CR or LF end a line, and a break at the
// very end does not start an empty last line.
QStringList splitLines(const QString& text) {
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n') {
            line += c;
            continue;
        }
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        lines << line;
        line.clear();
    }
    if (!line.isEmpty()) lines << line;
    return lines;
}

}  // namespace

QString shortenToWidth(const QString& text, int width, const TextWidth& widthOf) {
    if (widthOf(text) <= width) return text;
    const QString dots = QStringLiteral("...");
    QString t = text;
    do {
        chopCodePoint(t);
        if (!t.isEmpty()) chopCodePoint(t);
    } while (!t.isEmpty() && widthOf(t + dots) > width);
    return t + dots;
}

std::vector<TextLine> wrapComment(const QString& comment, int width, int top, int bottomLimit, int lineHeight,
                                  const TextWidth& widthOf) {
    QStringList lines = splitLines(comment);
    std::vector<TextLine> out;
    int y = top;
    for (qsizetype i = 0; i < lines.size() && y < bottomLimit; ++i) {
        QString line = lines.at(i);
        QString carry;
        for (qsizetype space = line.lastIndexOf(u' '); space > 0 && widthOf(line) > width;
             space = line.lastIndexOf(u' ')) {
            carry.prepend(line.mid(space));
            line.truncate(space);
        }
        // Trailing blanks alone would carry over as an empty line.
        const QString rest = carry.trimmed();
        if (!rest.isEmpty()) lines.insert(i + 1, rest);
        out.push_back({shortenToWidth(line, width, widthOf), y});
        y += lineHeight;
    }
    return out;
}

std::array<Badge, 4> layoutBadges(const ThumbInfo& info, int cell, int textHeight, const TextWidth& widthOf) {
    const QString c = QStringLiteral("C") + QString::number(info.catNum);
    const QString p = QStringLiteral("P") + QString::number(info.persNum);
    const QString r = QStringLiteral("R") + QString::number(info.rate);
    const QString priv = QStringLiteral("p");
    const int wC = widthOf(c), wP = widthOf(p), wR = widthOf(r), wp = widthOf(priv);
    const int top = cell - textHeight + 4, bottom = cell + 3;
    // The fill of (left, top) to (right, bottom) leaves out its right and bottom edges.
    const auto span = [&](int left, int right) { return QRect(left, top, right - left, bottom - top); };
    const int privLeft = wC + wP + wR + 13;
    return {{
        {c, QColor(42, 162, 238), span(3, wC + 7), 5, info.catNum > 0},
        {p, QColor(106, 192, 138), span(wC + 7, wC + wP + 11), wC + 9, info.persNum > 0},
        {r, QColor(237, 186, 33), span(wC + wP + 10, wC + wP + wR + 14), wC + wP + 12, info.rate > 0},
        {priv, QColor(255, 0, 0), span(privLeft, privLeft + wp + 4), privLeft + 2, info.isPrivate},
    }};
}

std::vector<int> stripFrameLefts(int stripWidth, int frameWidth) {
    std::vector<int> lefts;
    const int step = std::max(1, frameWidth) + 5;
    for (int left = 5; left < stripWidth - 80; left += step) lefts.push_back(left);
    return lefts;
}

}  // namespace pelorin
