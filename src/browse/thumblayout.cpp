#include "browse/thumblayout.h"

#include <QStringList>

namespace pelorin {

QRect cardCellRect(int cell) {
    // A fill from (2, 2) to (S + 3, S + 3) leaves out its right and bottom edges.
    return QRect(2, 2, cell + 1, cell + 1);
}

namespace {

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

}  // namespace pelorin
