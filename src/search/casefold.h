#pragma once

#include <QLocale>
#include <QStringView>
#include <string>

namespace pelorin {

// Folds text so that a comparison ignores case, by the user's locale. The rule:
// - Unicode simple case folding (QString::toCaseFolded), so "É" and "é", "Σ" and "ς" meet;
// - "ß" and "ẞ" fold to "ss", so "STRASSE" finds "Straße" (upper-casing "ß" makes two letters);
// - dotted and dotless i: in Turkish and Azerbaijani "I" folds to "ı" and "İ" to "i"; elsewhere
//   "İ" folds to "i" and "ı" stays a letter of its own, since neither language pairs it with "I".
// Works on code points, so a "?" of a pattern stands for one letter also outside the BMP.
class CaseFold {
public:
    explicit CaseFold(const QLocale& locale = QLocale());

    [[nodiscard]] std::u32string fold(QStringView text) const;
    // Folds one code point; a few fold to two ("ß" to "ss"), written to `out`.
    void foldInto(char32_t c, std::u32string& out) const;
    // Whether ASCII text folds by lowering A to Z alone (not in the Turkic locales).
    [[nodiscard]] bool asciiPlain() const { return !mTurkic; }

private:
    bool mTurkic = false;
};

}  // namespace pelorin
