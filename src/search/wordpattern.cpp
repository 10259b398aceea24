/*
 * Compiles search words with "*", "?" and "[...]" sets into token rows and tests text against them
 * after case folding. WordPattern::compile folds each literal letter and each set end through
 * CaseFold. It wraps the tokens in a leading and a trailing star, and records whether the word had
 * no wildcard and whether every letter is below 0x80. Matching is a substring search for a plain
 * word; otherwise run() advances a row of state flags one text letter at a time. WordList folds
 * each value once into a reused buffer, or only lowers A–Z for ASCII UTF-8 when the fold's
 * asciiPlain() holds, then asks its patterns in turn.
 */
#include "search/wordpattern.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>

namespace pelorin {

// Letter compares with the already folded letter. Any and Star take every letter; a star's
// repetition is handled by run(), not here.
bool WordPattern::Token::accepts(char32_t c) const {
    switch (kind) {
        case Kind::Letter:
            return c == letter;
        case Kind::Any:
        case Kind::Star:
            return true;
        case Kind::Set: {
            const bool in =
                std::any_of(set.begin(), set.end(), [c](const Range& r) { return c >= r.from && c <= r.to; });
            // A negated set flips membership: for "[!a-c]", 'b' is in a range, so `in` is true and
            // the result false, while 'x' gives true. An empty set "[]" takes nothing, and "[!]"
            // takes every letter.
            return in != negated;
        }
    }
    return false;
}

// The word becomes code points first, so a letter outside the BMP counts as one position; `folded`
// is a scratch buffer reused for each letter's fold.
std::optional<WordPattern> WordPattern::compile(QStringView word, const CaseFold& fold, QString* error) {
    const std::u32string w = [&] {
        std::u32string raw;
        for (char32_t c : word.toUcs4()) raw.push_back(c);
        return raw;
    }();
    WordPattern p;
    // The leading star turns the pattern into a substring search: "ab" becomes * a b *.
    p.mTokens.push_back({Token::Kind::Star});
    bool wild = false;
    std::u32string folded;
    for (size_t i = 0; i < w.size(); ++i) {
        const char32_t c = w[i];
        if (c == U'*') {
            wild = true;
            // Consecutive stars collapse into one, so "a**b" gives * a * b *; this keeps mStars,
            // and with it run()'s reach, small.
            if (p.mTokens.back().kind != Token::Kind::Star) p.mTokens.push_back({Token::Kind::Star});
        } else if (c == U'?') {
            wild = true;
            p.mTokens.push_back({Token::Kind::Any});
        } else if (c == U'[') {
            wild = true;
            // The first "]" after the "[" (and after a "!" that follows it) ends the set, so "]"
            // is never a member: "[]a]" is an empty set followed by the letters "a]".
            const size_t close = w.find(U']', i + 1 + (i + 1 < w.size() && w[i + 1] == U'!' ? 1 : 0));
            if (close == std::u32string::npos) {
                if (error)
                    *error = QStringLiteral(
                                 "The search word \"%1\" is not a valid pattern: its \"[\" has no \"]\".")
                                 .arg(word);
                return std::nullopt;
            }
            Token set{Token::Kind::Set};
            size_t j = i + 1;
            if (w[j] == U'!') set.negated = true, ++j;
            for (; j < close; ++j) {
                // A range's ends are folded one by one; an end that folds to two letters ("ß")
                // stands for its first.
                auto one = [&](char32_t x) {
                    folded.clear();
                    fold.foldInto(x, folded);
                    return folded.front();
                };
                // A "-" with a letter on both sides inside the brackets makes a range; a "-" first
                // or last, as in "[a-]", stands for itself.
                if (j + 2 < close && w[j + 1] == U'-') {
                    char32_t a = one(w[j]), b = one(w[j + 2]);
                    // Ends given backwards, as in "[z-a]", are swapped so the range still covers a
                    // to z.
                    if (a > b) std::swap(a, b);
                    set.set.push_back({a, b});
                    j += 2;
                } else {
                    folded.clear();
                    fold.foldInto(w[j], folded);
                    // A single letter that folds to several adds each as its own one-letter range,
                    // so the set takes any one of them.
                    for (char32_t f : folded) set.set.push_back({f, f});
                }
            }
            p.mTokens.push_back(std::move(set));
            i = close;
        } else {
            folded.clear();
            // A letter folding to several letters becomes several Letter tokens, each also
            // appended to the literal used by the plain substring search.
            fold.foldInto(c, folded);
            for (char32_t f : folded) {
                p.mTokens.push_back({Token::Kind::Letter, f});
                p.mLiteral.push_back(f);
            }
        }
    }
    // Trailing star, unless the word already ended in "*"; with the leading one it lets the word
    // match anywhere in the value.
    if (p.mTokens.back().kind != Token::Kind::Star) p.mTokens.push_back({Token::Kind::Star});
    p.mPlain = !wild;
    // mLetters counts Letter, Any and Set tokens, each taking exactly one letter: "a?[xy]*" gives
    // * a ? [xy] *, so 3 letters and 2 stars.
    for (const Token& t : p.mTokens) (t.kind == Token::Kind::Star ? p.mStars : p.mLetters)++;
    for (const Token& t : p.mTokens) {
        // Any letter or set end at 0x80 or above marks the pattern non-ASCII, so WordList gives it
        // folded text instead of lowered bytes.
        if (t.kind == Token::Kind::Letter && t.letter >= 0x80) p.mAscii = false;
        for (const Range& r : t.set)
            if (r.to >= 0x80) p.mAscii = false;
    }
    // The byte literal is kept only for plain ASCII words; every code point is below 0x80 here, so
    // narrowing to char loses nothing.
    if (p.mPlain && p.mAscii)
        for (char32_t c : p.mLiteral) p.mLiteralAscii.push_back(static_cast<char>(c));
    return p;
}

// The pattern's states as a row of flags: state k means "the first k tokens have matched the
// text so far". One pass over the text, one sweep over the tokens per letter.
template <typename Char>
bool WordPattern::run(const Char* text, size_t n) const {
    const size_t m = mTokens.size();
    if (mLetters > n) return false;
    std::vector<char> now(m + 1, 0), next(m + 1, 0);
    // A set star state also sets the state after it, since a star may take no letters; one forward
    // sweep up to `limit` carries this through.
    auto close = [&](std::vector<char>& s, size_t limit) {
        for (size_t k = 0; k < std::min(m, limit); ++k)
            if (s[k] && mTokens[k].kind == Token::Kind::Star) s[k + 1] = 1;
    };
    // Before any letter only state 0 holds, and through the leading star state 1 as well.
    now[0] = 1;
    close(now, mStars);
    for (size_t i = 0; i < n; ++i) {
        // The trailing "*" takes the rest of the text: done as soon as it is reached.
        if (now[m]) return true;
        // The value goes through the unsigned type, so a char byte of 0x80 or above becomes
        // 0x80..0xFF rather than a negative value widened to a huge code point.
        const char32_t c = static_cast<char32_t>(static_cast<std::make_unsigned_t<Char>>(text[i]));
        // After i letters no state beyond i plus the stars is reached: the sweep stops there.
        const size_t reach = std::min(m, i + 1 + mStars);
        // Only flags 0 to min(m, reach + 1) are cleared, the ones this step's sweep and closure
        // can set.
        std::fill(next.begin(), next.begin() + static_cast<std::ptrdiff_t>(std::min(m, reach + 1)) + 1, 0);
        bool any = false;
        for (size_t k = 0; k < reach; ++k) {
            if (!now[k]) continue;
            const Token& t = mTokens[k];
            // A star keeps its own state, since it takes the letter and may take more; any other
            // token advances only if it accepts the letter.
            if (t.kind == Token::Kind::Star)
                next[k] = 1, any = true;
            else if (t.accepts(c))
                next[k + 1] = 1, any = true;
        }
        // No state survived, and none can be revived by later letters, so the text fails without
        // reading on.
        if (!any) return false;
        close(next, reach + 1);
        now.swap(next);
    }
    // At the end of the text the match holds only if the state after the trailing star was
    // reached.
    return now[m];
}

bool WordPattern::matches(std::u32string_view folded) const {
    // A plain word is "*" + word + "*", which is exactly a substring test on the folded literal.
    if (mPlain) return folded.find(mLiteral) != std::u32string_view::npos;
    return run(folded.data(), folded.size());
}

bool WordPattern::matchesAscii(std::string_view lowered) const {
    // The same test on bytes, with mLiteralAscii filled for plain ASCII patterns.
    if (mPlain) return lowered.find(mLiteralAscii) != std::string_view::npos;
    return run(lowered.data(), lowered.size());
}

// The list copies the fold, so values are later folded the same way the words were; the first
// failing word stops compiling, with its message set by WordPattern::compile.
std::optional<WordList> WordList::compile(const QStringList& words, const CaseFold& fold, QString* error) {
    WordList list;
    list.mFold = fold;
    for (const QString& w : words) {
        std::optional<WordPattern> p = WordPattern::compile(w, fold, error);
        if (!p) return std::nullopt;
        list.mAllAscii = list.mAllAscii && p->isAscii();
        list.mPatterns.push_back(std::move(*p));
    }
    return list;
}

bool WordList::matches(QStringView value) const {
    // The value is folded once into the member buffer, and every pattern reads the same folded
    // text.
    mFoldBuf.clear();
    for (char32_t c : value.toUcs4()) mFold.foldInto(c, mFoldBuf);
    return std::any_of(mPatterns.begin(), mPatterns.end(),
                       [this](const WordPattern& p) { return p.matches(mFoldBuf); });
}

bool WordList::matchesUtf8(QByteArrayView value) const {
    // An empty list matches nothing; this is checked before any work on the value.
    if (mPatterns.empty()) return false;
    // The cheap path needs every byte below 0x80 and a fold whose asciiPlain() holds; any other
    // value is decoded from UTF-8 and folded fully.
    const bool ascii = std::all_of(value.begin(), value.end(), [](char c) { return (c & 0x80) == 0; });
    if (ascii && mFold.asciiPlain()) {
        mAsciiBuf.assign(value.data(), static_cast<size_t>(value.size()));
        // Only A–Z are lowered, by adding 32: 'Q' (81) becomes 'q' (113); every other byte stays
        // as it is.
        for (char& c : mAsciiBuf)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        // A set reaching beyond ASCII ("[a-é]") also takes ASCII letters: such a pattern takes
        // the folded road.
        for (const WordPattern& p : mPatterns) {
            // Widening each byte gives one code point per letter, the same letter for ASCII.
            if (p.isAscii() ? p.matchesAscii(mAsciiBuf)
                            : p.matches(std::u32string(mAsciiBuf.begin(), mAsciiBuf.end())))
                return true;
        }
        return false;
    }
    return matches(QString::fromUtf8(value));
}

}  // namespace pelorin
