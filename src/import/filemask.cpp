/*
 * Compiles a wildcard pattern into tokens once, then matches upper-cased UCS-4 text with a greedy
 * scan that backtracks to the last "*". MaskSet upper-cases the text once and tries each mask in
 * turn.
 */
#include "import/filemask.h"

namespace pelorin {

FileMask::FileMask(const QString& pattern) : mPattern(pattern) {
    const QList<uint> p = pattern.toUpper().toUcs4();
    for (qsizetype i = 0; i < p.size(); ++i) {
        const char32_t c = p[i];
        if (c == U'*') {
            // A run of stars collapses into one Any token, so "**" acts like "*" and there are
            // fewer places to backtrack to.
            if (mTokens.empty() || mTokens.back().kind != Token::Any) mTokens.emplace_back(Token::Any);
        } else if (c == U'?') {
            mTokens.emplace_back(Token::One);
        } else if (c == U'[') {
            Token t(Token::Set);
            qsizetype j = i + 1;
            // "!" negates only when it comes right after "[".
            if (j < p.size() && p[j] == U'!') {
                t.negated = true;
                ++j;
            }
            for (; j < p.size() && p[j] != U']'; ++j) {
                // A range needs three characters and must not end at "]": "[A-]" gives the members
                // "A" and "-", and "[]" ends the set at once with no members. A reversed range
                // such as "[Z-A]" matches nothing.
                if (j + 2 < p.size() && p[j + 1] == U'-' && p[j + 2] != U']') {
                    t.ranges.emplace_back(p[j], p[j + 2]);
                    j += 2;
                } else {
                    t.ranges.emplace_back(p[j], p[j]);
                }
            }
            // The pattern is kept so that MaskSet can still name the invalid mask.
            if (j >= p.size() || t.ranges.empty()) {
                mValid = false;
                mTokens.clear();
                return;
            }
            mTokens.push_back(std::move(t));
            // The scan resumes after the "]".
            i = j;
        } else {
            mTokens.emplace_back(Token::Literal, c);
        }
    }
}

bool FileMask::tokenMatches(const Token& t, char32_t c) const {
    switch (t.kind) {
        case Token::Literal:
            return t.ch == c;
        case Token::One:
            return true;
        case Token::Set: {
            bool in = false;
            for (const auto& [lo, hi] : t.ranges) in = in || (c >= lo && c <= hi);
            // Comparing with negated flips the answer for "[!...]".
            return in != t.negated;
        }
        case Token::Any:
            // Any is handled by matchesUpper and never reaches this switch.
            break;
    }
    return false;
}

bool FileMask::matchesUpper(const QList<uint>& s) const {
    if (!mValid) return false;
    // Every token but "*" takes exactly one character, so going back to the last "*" and letting
    // it take one more character finds a match whenever there is one.
    size_t t = 0;
    qsizetype i = 0;
    size_t starToken = SIZE_MAX;
    qsizetype starText = 0;
    while (i < s.size()) {
        if (t < mTokens.size() && mTokens[t].kind == Token::Any) {
            starToken = t++;
            starText = i;
        } else if (t < mTokens.size() && tokenMatches(mTokens[t], s[i])) {
            ++t;
            ++i;
        } else if (starToken != SIZE_MAX) {
            // Backtracking: "*A" against "BAA" first matches A at index 1, then fails at the last
            // A, so the star takes "BA" and A matches at index 2.
            t = starToken + 1;
            i = ++starText;
        } else {
            return false;
        }
    }
    while (t < mTokens.size() && mTokens[t].kind == Token::Any) ++t;
    return t == mTokens.size();
}

bool FileMask::matches(const QString& text) const {
    return matchesUpper(text.toUpper().toUcs4());
}

MaskSet::MaskSet(const QStringList& masks) {
    mMasks.reserve(masks.size());
    for (const QString& m : masks) mMasks.emplace_back(m);
}

MaskMatch MaskSet::match(const QString& text, QString* bad) const {
    // An empty set matches nothing.
    if (mMasks.empty()) return MaskMatch::No;
    const QList<uint> upper = text.toUpper().toUcs4();
    for (const FileMask& m : mMasks) {
        // An invalid mask only counts once it is reached; a mask earlier in the list that matches
        // returns Yes first.
        if (!m.valid()) {
            if (bad) *bad = m.pattern();
            return MaskMatch::BadMask;
        }
        if (m.matchesUpper(upper)) return MaskMatch::Yes;
    }
    return MaskMatch::No;
}

}  // namespace pelorin
