#pragma once

// Where a thumbnail control puts its card texts and badges, beside the frame, picture and
// caption of catalog/pictures/thumbgeometry.h. Plain arithmetic on cell sizes and text widths,
// so it needs no window; the controls in browse/ui paint from it.

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <vector>

#include "browse/thumbinfo.h"
#include "catalog/pictures/thumbgeometry.h"

namespace pelorin {

// The cell a card fills before drawing its picture.
[[nodiscard]] QRect cardCellRect(int cell);

// The card's text column: its left and width (144 whatever the cell size) and the tops of
// caption, date and first comment line.
[[nodiscard]] inline int cardTextLeft(int cell) {
    return cell + 7;
}
inline constexpr int kCardTextWidth = 144;
inline constexpr int kCardCaptionTop = 5;
inline constexpr int kCardDateTop = 20;
inline constexpr int kCardCommentTop = 38;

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

}  // namespace pelorin
