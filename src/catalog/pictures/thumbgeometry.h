#pragma once

// Where a thumbnail control puts its frame, picture and caption: plain arithmetic on cell sizes
// and text widths, so it needs no window. Below the features because the browser's thumbnails
// and the import's sample strip draw the same frame.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

namespace pelorin {

enum class ThumbStyle {
    Simple,  // picture above a one-line caption
    Card,    // picture on the left; caption, date and comment on the right
};

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -0.5 -> 0).
[[nodiscard]] int roundHalfEven(double v);
// The offset that centres `size` in `available`, halves rounded to the even neighbour.
[[nodiscard]] int centredOffset(int available, int size);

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

// The top of the simple style's caption.
[[nodiscard]] inline int simpleCaptionTop(int cell) {
    return cell + 10;
}

// Measures a text in the font it will be drawn in.
using TextWidth = std::function<int(const QString&)>;

// The text as drawn in `width`: unchanged when it fits, else cut by two characters at a time
// until it fits with "..." appended (so it may end one character earlier than it could).
// Characters are code points: a surrogate pair is never split.
[[nodiscard]] QString shortenToWidth(const QString& text, int width, const TextWidth& widthOf);

}  // namespace pelorin
