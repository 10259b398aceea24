// Search words as patterns: wildcards, sets, case folding beyond ASCII and input that would make a
// backtracking matcher run for ever.
#include <gtest/gtest.h>

#include <QLocale>

#include "search/searchquery.h"
#include "search/wordpattern.h"
#include "support/testsupport.h"

namespace pelorin {
namespace {

bool wordMatches(const QString& word, const QString& value, const QLocale& locale = QLocale::c()) {
    const CaseFold fold(locale);
    const auto p = WordPattern::compile(word, fold);
    EXPECT_TRUE(p.has_value()) << word.toStdString();
    return p && p->matches(fold.fold(value));
}

// Both roads of a word list must agree: folded text and lowered ASCII.
bool listMatches(const QStringList& words, const QString& value, const QLocale& locale = QLocale::c()) {
    QString error;
    const auto list = WordList::compile(words, CaseFold(locale), &error);
    EXPECT_TRUE(list.has_value()) << error.toStdString();
    if (!list) return false;
    const bool utf8 = list->matchesUtf8(value.toUtf8());
    EXPECT_EQ(utf8, list->matches(value)) << value.toStdString();
    return utf8;
}

TEST(WordPattern, MatchesAnywhereInTheValueIgnoringCase) {
    const struct {
        const char* word;
        const char* value;
        bool match;
    } rows[] = {
        {"flower", "Flower", true},
        {"flower", "FLOWERS", true},
        {"flower", "sunflower", true},
        {"flower", "flow er", false},
        {"", "anything", true},
        {"", "", true},
        {"x", "", false},
        {"r?d", "RED", true},
        {"r?d", "rd", false},
        {"[ab]", "xbx", true},
        {"[ab]", "xcx", false},
        {"[!ab]", "ab", false},
        {"[!ab]", "abc", true},
        {"img_[0-9][0-9]", "IMG_42.jpg", true},
        {"img_[0-9][0-9]", "IMG_4x.jpg", false},
        {"[A-C]x", "bX", true},
        {"a*c", "abbbbc", true},
        {"a*c", "cab", false},
        {"**", "", true},
        {"]", "a]b", true},
        {"\\", "Photos\\2004", true},
        {"\\", "Photos/2004", false},
        {"*", "", true},
        {"[]", "anything", false},  // an empty set takes no letter
        {"[!]", "a", true},
    };
    for (const auto& r : rows)
        EXPECT_EQ(listMatches({QString::fromUtf8(r.word)}, QString::fromUtf8(r.value)), r.match)
            << r.word << " / " << r.value;
}

TEST(WordPattern, FoldsLettersBeyondAscii) {
    const QLocale german(QLocale::German), turkish(QLocale::Turkish);
    const struct {
        const char* word;
        const char* value;
        QLocale locale;
        bool match;
    } rows[] = {
        {"straße", "STRASSE", german, true},
        {"STRASSE", "Straße", german, true},
        {"ẞ", "fuß", german, true},
        {"strasse", "STRAẞE", german, true},
        {"élan", "ÉLAN", german, true},
        {"σοφια", "ΣΟΦΙΑ", german, true},
        // "?" stands for one letter, also one beyond the BMP.
        {"a?b", "a😀b", german, true},
        {"a??b", "a😀b", german, false},
        // Dotted and dotless i: Turkish pairs I with ı and İ with i.
        {"ı", "I", turkish, true},
        {"i", "İ", turkish, true},
        {"i", "I", turkish, false},
        {"ı", "i", turkish, false},
        // Elsewhere İ is an i with a dot, and ı a letter of its own.
        {"i", "İ", german, true},
        {"i", "I", german, true},
        {"ı", "I", german, false},
        {"ı", "ı", german, true},
        {"[à-é]", "A", german, false},
        {"[à-é]", "Ä", german, true},
        {"[a-é]", "c", german, true},
    };
    for (const auto& r : rows)
        EXPECT_EQ(listMatches({QString::fromUtf8(r.word)}, QString::fromUtf8(r.value), r.locale), r.match)
            << r.word << " / " << r.value;
    EXPECT_TRUE(wordMatches(QString::fromUtf8("ä?x"), QString::fromUtf8("Ä_X")));
}

TEST(WordPattern, UnclosedSetIsNoPatternAndItsMessageNamesTheWord) {
    for (const char* word : {"[", "[ab", "x[!", "[!", "ok*[a-"}) {
        QString error;
        EXPECT_FALSE(WordPattern::compile(QString::fromUtf8(word), CaseFold(), &error).has_value()) << word;
        EXPECT_TRUE(error.contains(QLatin1Char('"') + QString::fromUtf8(word) + QLatin1Char('"')))
            << error.toStdString();
    }
    QString error;
    EXPECT_FALSE(WordList::compile({"fine", "bad[", "never"}, CaseFold(), &error).has_value());
    EXPECT_TRUE(error.contains(QLatin1String("\"bad[\""))) << error.toStdString();
}

// A backtracking matcher tries every way to share the text among the stars: with eight stars and
// ten thousand letters that never ends. The state sweep answers in one pass.
TEST(WordPattern, ManyStarsOverALongValueAnswer) {
    const QString comment(10000, QLatin1Char('a'));
    EXPECT_FALSE(listMatches({"*a*a*a*a*a*a*a*b"}, comment));
    EXPECT_TRUE(listMatches({"*a*a*a*a*a*a*a*b"}, comment + QLatin1Char('b')));
    const QString longWord(10000, QLatin1Char('?'));
    EXPECT_TRUE(listMatches({longWord}, comment));
    EXPECT_FALSE(listMatches({longWord + QLatin1Char('?')}, comment));
    EXPECT_TRUE(listMatches({QString(10000, QLatin1Char('a'))}, comment));
}

TEST(SearchWords, SplitAtCommasAndTrim) {
    const struct {
        const char* text;
        QStringList words;
    } rows[] = {
        {"", {}},
        {"   ", {}},
        {"cat", {"cat"}},
        {"  cat  ", {"cat"}},
        {"red, green", {"red", "green"}},
        {", cat", {"", "cat"}},
        {",", {""}},
        {",,,", {"", "", ""}},
        {"a,,b", {"a", "", "b"}},
        {"a ,  b , ", {"a", "b"}},
    };
    for (const auto& r : rows) EXPECT_EQ(splitSearchWords(QString::fromUtf8(r.text)), r.words) << r.text;
}

}  // namespace
}  // namespace pelorin
