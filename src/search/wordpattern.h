#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "search/casefold.h"

namespace pelorin {

// One search word as the pattern "*" + word + "*": "*" any run of letters (also none), "?" any one
// letter, "[ab]", "[a-z]" a set, "[!ab]" any letter but those; every other letter stands for
// itself ("]" and "\" too). Compared after case folding. A match takes at most
// len(value) * len(pattern) steps, whatever the input: the pattern runs as a set of states over
// the value, never by backtracking.
class WordPattern {
public:
    // Null with `error` set for a word that is no pattern (a "[" without its "]").
    static std::optional<WordPattern> compile(QStringView word, const CaseFold& fold,
                                              QString* error = nullptr);

    [[nodiscard]] bool matches(std::u32string_view folded) const;
    // For ASCII text already lowered; only valid when the pattern is ASCII (isAscii).
    [[nodiscard]] bool matchesAscii(std::string_view lowered) const;
    [[nodiscard]] bool isAscii() const { return mAscii; }

private:
    struct Range {
        char32_t from, to;
    };
    struct Token {
        enum class Kind : uint8_t { Letter, Any, Set, Star };
        Token(Kind k, char32_t c = 0) : kind(k), letter(c) {}
        Kind kind;
        bool negated = false;
        char32_t letter = 0;
        std::vector<Range> set;
        [[nodiscard]] bool accepts(char32_t c) const;
    };

    template <typename Char>
    bool run(const Char* text, size_t n) const;

    std::vector<Token> mTokens;
    std::u32string mLiteral;  // the word when it has no wildcard: a plain substring search
    std::string mLiteralAscii;
    size_t mLetters = 0;  // tokens that take one letter each
    size_t mStars = 0;
    bool mPlain = false;
    bool mAscii = true;
};

// The words of a search: a value matches when it matches at least one of them.
class WordList {
public:
    // Compiles every word; on the first that is no pattern, returns null and sets `error` to a
    // message naming it.
    static std::optional<WordList> compile(const QStringList& words, const CaseFold& fold, QString* error);

    [[nodiscard]] bool isEmpty() const { return mPatterns.empty(); }
    [[nodiscard]] bool matches(QStringView value) const;
    // The value as UTF-8, as the tables hold it: ASCII text is lowered in place of folding.
    [[nodiscard]] bool matchesUtf8(QByteArrayView value) const;

private:
    std::vector<WordPattern> mPatterns;
    CaseFold mFold;
    bool mAllAscii = true;
    mutable std::string mAsciiBuf;
    mutable std::u32string mFoldBuf;
};

}  // namespace pelorin
