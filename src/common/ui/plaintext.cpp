/*
 * Builds a glyph run for short printable-ASCII labels directly from a cached raw font. It gives up
 * whenever a character lies outside that range or has no glyph in the font.
 */
#include "common/ui/plaintext.h"

#include <QRawFont>
#include <algorithm>

namespace pelorin {

namespace {

// Accepts space (0x20) through tilde (0x7e); an empty string passes.
bool layoutFree(const QString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

// Captions and tab labels use one or two fonts: the last one's raw form is kept. UI thread only.
const QRawFont& rawFontOf(const QFont& font) {
    static QFont last;
    static QRawFont raw;
    if (!raw.isValid() || !(font == last)) {
        last = font;
        raw = QRawFont::fromFont(font);
    }
    return raw;
}

}  // namespace

bool plainGlyphRun(const QString& text, const QFont& font, QGlyphRun& run, qreal& width) {
    if (!layoutFree(text)) return false;
    const QRawFont& raw = rawFontOf(font);
    if (!raw.isValid()) return false;
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    // Glyph index 0 marks a character the font lacks. A count that differs from the text length
    // means the characters did not map one to one.
    if (glyphs.size() != text.size() || glyphs.contains(0u)) return false;
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    qreal x = 0;
    // Each glyph starts where the earlier advances end: advances 7, 5, 6 give positions 0, 7, 12
    // and a width of 18.
    for (const QPointF& a : advances) {
        positions.append(QPointF(x, 0));
        x += a.x();
    }
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    width = x;
    return true;
}

}  // namespace pelorin
