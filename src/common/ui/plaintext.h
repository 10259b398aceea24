#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QString>

namespace pelorin {

// Printable ASCII laid out from the font's own glyphs and kerned advances, without the general
// text layout (script analysis, shaping), which costs more than drawing a short label. False
// for any other text, or when the font lacks a glyph and another font would have to stand in:
// the caller then draws the text the ordinary way. The run's origin is on the baseline.
bool plainGlyphRun(const QString& text, const QFont& font, QGlyphRun& run, qreal& width);

}  // namespace pelorin
