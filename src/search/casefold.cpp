#include "search/casefold.h"

#include <QChar>

namespace pelorin {

CaseFold::CaseFold(const QLocale& locale)
    : mTurkic(locale.language() == QLocale::Turkish || locale.language() == QLocale::Azerbaijani) {}

void CaseFold::foldInto(char32_t c, std::u32string& out) const {
    if (c < 0x80) {
        if (c >= 'A' && c <= 'Z') c = (mTurkic && c == 'I') ? char32_t(0x131) : c + 32;
        out.push_back(c);
        return;
    }
    switch (c) {
        case 0xDF:    // ß
        case 0x1E9E:  // ẞ
            out.append(U"ss");
            return;
        case 0x130:  // İ
            out.push_back(U'i');
            return;
        default:
            out.push_back(QChar::toCaseFolded(c));
    }
}

std::u32string CaseFold::fold(QStringView text) const {
    std::u32string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (char32_t c : text.toUcs4()) foldInto(c, out);
    return out;
}

}  // namespace pelorin
