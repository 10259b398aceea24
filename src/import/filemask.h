#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace pelorin {

// A file-name wildcard pattern: "*" any run of characters (none included, "/" and "\" included),
// "?" exactly one character, "[abc]", "[a-z]" one character of the set, "[!x]" one character not
// in it. Matching ignores case: pattern and text are both upper-cased. A pattern with an unclosed
// or empty set is not valid and matches nothing.
class FileMask {
public:
    explicit FileMask(const QString& pattern);

    [[nodiscard]] bool valid() const { return mValid; }
    [[nodiscard]] const QString& pattern() const { return mPattern; }
    // `upperText` must already be upper-cased (MaskSet does it once for all masks).
    [[nodiscard]] bool matchesUpper(const QList<uint>& upperText) const;
    [[nodiscard]] bool matches(const QString& text) const;

private:
    struct Token {
        enum Kind { Literal, One, Any, Set };
        explicit Token(Kind k, char32_t c = 0) : kind(k), ch(c) {}
        Kind kind;
        char32_t ch;
        bool negated = false;
        std::vector<std::pair<char32_t, char32_t>> ranges;
    };
    bool tokenMatches(const Token& t, char32_t c) const;

    QString mPattern;
    std::vector<Token> mTokens;
    bool mValid = true;
};

enum class MaskMatch { No, Yes, BadMask };

// The masks of a run, tried in their order; the first that matches decides.
class MaskSet {
public:
    MaskSet() = default;
    explicit MaskSet(const QStringList& masks);

    [[nodiscard]] bool isEmpty() const { return mMasks.empty(); }
    // BadMask when an invalid mask is met before any mask matched; `bad` then names it.
    [[nodiscard]] MaskMatch match(const QString& text, QString* bad = nullptr) const;

private:
    std::vector<FileMask> mMasks;
};

}  // namespace pelorin
