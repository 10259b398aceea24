#pragma once

// Where a thumbnail control puts its frame, picture, texts and badges. Plain arithmetic on cell
// sizes and text widths, so it needs no window; the controls in browse/ui paint from it.

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "browse/thumbinfo.h"

namespace pelorin {

enum class ThumbStyle {
    Simple,  // picture above a one-line caption
    Card,    // picture on the left; caption, date and comment on the right
};

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -0.5 -> 0).
[[nodiscard]] int roundHalfEven(double v);

// What the control adds to the cell size S: simple (6, 34), card (156, 6). The grid fits its
// columns and rows with these.
[[nodiscard]] QSize thumbExtra(ThumbStyle style);
// The control's size for cell size S.
[[nodiscard]] QSize thumbControlSize(ThumbStyle style, int cell);

// The size a picture is shown at in a cell: kept when it fits, else its longer side made the
// cell size and the other rounded. Never below 1 x 1 for a non-empty picture.
[[nodiscard]] QSize fitPictureToCell(QSize picture, int cell);
// Top left of a picture of that size centred in the cell, in control coordinates.
[[nodiscard]] QPoint pictureOrigin(int cell, QSize picture);
// Left of a text of width textWidth centred in a control of width controlWidth.
[[nodiscard]] int centredLeft(int controlWidth, int textWidth);

// The pixels that a closed outline through the corners `from` and `to` covers with a square
// pen of odd width: the band between the returned rectangle and the one `pen` pixels inside.
[[nodiscard]] QRect outlineBand(QPoint from, QPoint to, int penWidth);

struct ThumbFrame {
    QRect band;     // outer edge of the outline
    int thickness;  // pixels, inwards from the outer edge
};
// The outline of a control: wide and in the highlight colour when selected, else thin.
[[nodiscard]] ThumbFrame thumbFrame(ThumbStyle style, int cell, bool selected);
// The cell a card fills before drawing its picture.
[[nodiscard]] QRect cardCellRect(int cell);

// Text positions. Simple: the caption's top. Card: the text column's left and width
// (144 whatever the cell size) and the tops of caption, date and first comment line.
[[nodiscard]] inline int simpleCaptionTop(int cell) {
    return cell + 10;
}
[[nodiscard]] inline int cardTextLeft(int cell) {
    return cell + 7;
}
inline constexpr int kCardTextWidth = 144;
inline constexpr int kCardCaptionTop = 5;
inline constexpr int kCardDateTop = 20;
inline constexpr int kCardCommentTop = 38;

// Measures a text in the font it will be drawn in.
using TextWidth = std::function<int(const QString&)>;

// The text as drawn in `width`: unchanged when it fits, else cut by two characters at a time
// until it fits with "..." appended (so it may end one character earlier than it could).
// Characters are code points: a surrogate pair is never split.
[[nodiscard]] QString shortenToWidth(const QString& text, int width, const TextWidth& widthOf);

struct TextLine {
    QString text;  // already shortened
    int top;
};
// The comment lines of a card, from `top` down by lineHeight while a line's top is above
// `bottomLimit`: a line wider than `width` is cut at its last spaces and the rest carried to a
// new next line; a single word still too wide is shortened.
[[nodiscard]] std::vector<TextLine> wrapComment(const QString& comment, int width, int top, int bottomLimit,
                                                int lineHeight, const TextWidth& widthOf);
// The last top a card comment line may not reach: H - (text height) - 2.
[[nodiscard]] inline int cardCommentLimit(int cell, int textHeight) {
    return thumbControlSize(ThumbStyle::Card, cell).height() - textHeight - 2;
}

// One indicator: "C" + categories, "P" + persons, "R" + rate, "p" for private.
struct Badge {
    QString text;
    QColor background;
    QRect rect;  // filled, and the text clipped to it
    int textLeft;
    bool shown;  // the place is kept even when not shown
};
enum BadgeSlot { BadgeCategories, BadgePersons, BadgeRate, BadgePrivate };
// The four badges in their slots along the bottom of the cell. textHeight is the badge font's
// text height, widthOf measures in the badge font.
[[nodiscard]] std::array<Badge, 4> layoutBadges(const ThumbInfo& info, int cell, int textHeight,
                                                const TextWidth& widthOf);
[[nodiscard]] inline int badgeTextTop(int cell, int textHeight) {
    return cell - textHeight + 3;
}

// Lefts of the frames of the import progress strip: from 5, one frame and 5 pixels apart,
// while the left is less than the strip's width minus 80.
[[nodiscard]] std::vector<int> stripFrameLefts(int stripWidth, int frameWidth);
inline constexpr int kStripTop = 5;
inline constexpr int kStripCell = 75;

}  // namespace pelorin
