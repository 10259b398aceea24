#include <gtest/gtest.h>

#include "import/filemask.h"

namespace pelorin {
namespace {

struct MaskCase {
    const char* mask;
    const char* text;
    bool matches;
};

TEST(FileMask, WildcardsSetsAndCase) {
    const MaskCase cases[] = {
        // the whole path is matched, so an extension mask takes every path ending in it
        {"*.JPG", "/home/ann/pics/a.jpg", true},
        {"*.JPG", "/home/ann/pics/a.jpeg", false},
        {"*.JPG", "/home/ann/pics/a.jpg.txt", false},
        {"*.jpg", "/X/A.JPG", true},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"*.JPG", ".JPG", true},
        // "*" runs across folder separators of either kind
        {"*PICS*", "/home/ann/pics/a.jpg", true},
        {"*\\PICS\\*", "C:\\Pics\\a.jpg", true},
        {"A*B*C", "AxxBxxBxxC", true},
        {"A*B*C", "AxxBxxBxxCx", false},
        {"*A*A", "AAA", true},
        // "?" takes exactly one character, also one outside the basic plane
        {"?", "", false},
        {"/?.JPG", "/a.jpg", true},
        {"/?.JPG", "/ab.jpg", false},
        {"/?.JPG", "/\U0001F600.jpg", true},
        {"*/??.GIF", "/x/é1.gif", true},
        // sets, ranges, negation; the set is compared upper-cased too
        {"*/IMG[0-9].JPG", "/p/img7.jpg", true},
        {"*/IMG[0-9].JPG", "/p/imgx.jpg", false},
        {"*/[abc]*", "/p/Bird.png", true},
        {"*/[abc]*", "/p/dog.png", false},
        {"/p/[!x]*", "/p/y.png", true},
        {"/p/[!x]*", "/p/X.png", false},
        {"*[a-c-]", "/p/-", true},
        {"*.[JT][PI][GF]", "/a.tif", true},
        {"*.[JT][PI][GF]", "/a.png", false},
        {"*.J]G", "/a.j]g", true},
        // not valid: an unclosed or empty set matches nothing
        {"*.[JP", "/a.[jp", false},
        {"*[]", "/a[]", false},
        {"*[!]", "/a", false},
    };
    for (const MaskCase& c : cases)
        EXPECT_EQ(FileMask(QString::fromUtf8(c.mask)).matches(QString::fromUtf8(c.text)), c.matches)
            << c.mask << " on " << c.text;
}

TEST(FileMask, ValidityOfSets) {
    EXPECT_TRUE(FileMask("*.[JP]G").valid());
    EXPECT_FALSE(FileMask("*.[JP").valid());
    EXPECT_FALSE(FileMask("[]").valid());
    EXPECT_FALSE(FileMask("[!").valid());
}

TEST(MaskSet, FirstMatchDecidesAndABadMaskFailsWhenReached) {
    // sorted as a run sorts them: "*..." before "[..."
    const MaskSet set({"*.GIF", "*.JPG", "[AB"});
    EXPECT_EQ(set.match("/p/a.jpg"), MaskMatch::Yes);
    QString bad;
    EXPECT_EQ(set.match("/p/a.png", &bad), MaskMatch::BadMask);
    EXPECT_EQ(bad, "[AB");
    EXPECT_EQ(MaskSet({"*.GIF"}).match("/p/a.png"), MaskMatch::No);
    EXPECT_EQ(MaskSet().match("/p/a.png"), MaskMatch::No);  // "Selected by mask" with no rows takes nothing
}

}  // namespace
}  // namespace pelorin
