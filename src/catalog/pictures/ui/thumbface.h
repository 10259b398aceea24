#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QString>

#include "catalog/pictures/thumbgeometry.h"

class QColor;
class QPainter;
class QPalette;

namespace pelorin {

// A picture as a thumbnail shows it: centred in a square cell inside an outline and, in the
// simple style, a one-line caption centred below. The browser's thumbnails and the import's
// sample strip both paint through it, so the two look alike. It keeps the picture as given, to
// scale it again for another cell, and the caption as last laid out: shaping costs more than
// drawing, and thumbnails are repainted often.
class ThumbFace {
public:
    // Cell size at least 1. A picture larger than the new cell is scaled again from the one
    // given.
    void setCellSize(int size);
    [[nodiscard]] int cellSize() const { return mCell; }

    // Takes a picture, scaled to fit the cell when larger; a null image leaves the cell empty.
    void setImage(const QImage& image);
    // The picture as shown (after scaling).
    [[nodiscard]] const QImage& image() const { return mShown; }

    void setCaption(const QString& caption);
    [[nodiscard]] const QString& caption() const { return mCaption; }

    // The parts, with the painter's origin at the control's top left. Colours come from the
    // palette: Highlight for a selected outline and caption box, Dark for the thin outline,
    // WindowText for an unselected caption, which lies on whatever shows through.
    void paintFrame(QPainter& p, ThumbStyle style, const QPalette& palette, bool selected) const;
    void paintPicture(QPainter& p) const;
    // The simple style's caption in `font`, shortened to the control's width.
    void paintCaption(QPainter& p, const QFont& font, const QPalette& palette, bool selected) const;
    // Outline, picture and caption of the simple style.
    void paintSimple(QPainter& p, const QFont& font, const QPalette& palette, bool selected) const;

    // Fills the frame's four bands in the colour; filled bands rather than a wide pen: the
    // covered pixels are exact.
    static void fillFrame(QPainter& p, const ThumbFrame& frame, const QColor& colour);

private:
    struct ShapedCaption {
        QFont font;        // laid out in
        QGlyphRun glyphs;  // plain ASCII text, straight from the font's character map
        QString text;      // anything else, fitted to the width, for the general layout
        bool isGlyphs = false;
        int width = 0;
    };
    void rescale();
    const ShapedCaption& shapedCaption(const QFont& font) const;

    int mCell = 100;
    QImage mGiven;  // as given, to scale again when the cell changes
    QImage mShown;
    QString mCaption;
    mutable ShapedCaption mShaped;
    mutable bool mIsShaped = false;
};

}  // namespace pelorin
