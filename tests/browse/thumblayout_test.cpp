// Where thumbnail controls put their card texts and badges.
#include <gtest/gtest.h>

#include "browse/thumblayout.h"
#include "support/testsupport.h"

namespace pelorin {
namespace {

// One pixel per code point: widths are lengths, so expected cuts can be counted by hand.
int codePoints(const QString& s) {
    // toUcs4 counts a surrogate pair as one, so each code point is one pixel wide.
    return static_cast<int>(s.toUcs4().size());
}

// QRect built from two corner points includes both, so the cell is 101 pixels wide and high.
TEST(ThumbLayout, CardCellIsFilledFromTwoToTheCellPlusTwo) {
    EXPECT_EQ(cardCellRect(100), QRect(QPoint(2, 2), QPoint(102, 102)));
}

// Tops step by the line height from 38 (38, 48, 58, 68), and a line is laid out only while its top
// is below 70, so 78 never starts. A word wider than 10 is cut with "...", and the words after it
// start the next line.
TEST(ThumbLayout, CommentWrapsAtSpacesAndStopsAtTheLimit) {
    using Lines = std::vector<std::pair<const char*, int>>;
    const struct {
        const char* name;
        const char* comment;
        Lines expected;
    } rows[] = {
        {"empty", "", {}},
        {"one short line", "short", {{"short", 38}}},
        {"line breaks of all kinds", "one\r\ntwo\rthree\n", {{"one", 38}, {"two", 48}, {"three", 58}}},
        {"empty line kept", "a\n\nb", {{"a", 38}, {"", 48}, {"b", 58}}},
        {"words carried to the next line",
         "the quick brown fox jumps",
         {{"the quick", 38}, {"brown fox", 48}, {"jumps", 58}}},
        {"carry comes before the next line",
         "aaaa bbbb cccc\nnext",
         {{"aaaa bbbb", 38}, {"cccc", 48}, {"next", 58}}},
        {"long word shortened, rest carried",
         "supercalifragilistic is long",
         {{"superc...", 38}, {"is long", 48}}},
        {"leading space is no cut point", " abcdefghijkl", {{" abcdef...", 38}}},
        {"trailing blanks carry nothing", "abcdefghij    ", {{"abcdefghij", 38}}},
        {"stops at the last line that fits",
         "1\n2\n3\n4\n5\n6",
         {{"1", 38}, {"2", 48}, {"3", 58}, {"4", 68}}},
        {"wrapped lines count against the limit",
         "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii",
         {{"aaaa bbbb", 38}, {"cccc dddd", 48}, {"eeee ffff", 58}, {"gggg hhhh", 68}}},
    };
    for (const auto& r : rows) {
        // Width 10, lines 10 high from 38; a line may start above 70.
        const std::vector<TextLine> got =
            wrapComment(QString::fromUtf8(r.comment), 10, 38, 70, 10, codePoints);
        // A count mismatch stops this row, so the per-line checks below never index past the end.
        ASSERT_EQ(got.size(), r.expected.size()) << r.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, QString::fromUtf8(r.expected[i].first)) << r.name << " line " << i;
            EXPECT_EQ(got[i].top, r.expected[i].second) << r.name << " line " << i;
        }
    }
}

// cardCommentLimit is the same kind of limit as the 70 passed to wrapComment above.
TEST(ThumbLayout, CardCommentLinesStartAboveHeightLessOneLineLessTwo) {
    // H = 106 for cell 100; a 15 pixel font: lines may start above 106 - 15 - 2.
    EXPECT_EQ(cardCommentLimit(100, 15), 89);
}

// Only the four fields read by layoutBadges are set; the rest of ThumbInfo stays default.
ThumbInfo counts(int categories, int persons, int rate, bool isPrivate) {
    ThumbInfo info;
    info.catNum = categories;
    info.persNum = persons;
    info.rate = rate;
    info.isPrivate = isPrivate;
    return info;
}

TEST(ThumbLayout, BadgesKeepTheirSlots) {
    // Six pixels per character: "C3" is 12 wide, "C12" 18; the badge text is 11 high.
    const auto six = [](const QString& s) { return 6 * static_cast<int>(s.size()); };
    const int cell = 100, h = 11;
    // Here top is 100 - 11 + 4 = 93 and height is 103 - 93 = 10.
    const int top = cell - h + 4, height = cell + 3 - top;
    const struct {
        const char* name;
        ThumbInfo info;
        bool shown[4];
        int lefts[4], rights[4], textLefts[4];
    } rows[] = {
        {"all four",
         counts(3, 2, 4, true),
         {true, true, true, true},
         {3, 19, 34, 49},
         {19, 35, 50, 59},
         {5, 21, 36, 51}},
        // A missing badge still takes its place: "C0" is measured like "C3".
        {"persons only",
         counts(0, 2, 0, false),
         {false, true, false, false},
         {3, 19, 34, 49},
         {19, 35, 50, 59},
         {5, 21, 36, 51}},
        {"private only",
         counts(0, 0, 0, true),
         {false, false, false, true},
         {3, 19, 34, 49},
         {19, 35, 50, 59},
         {5, 21, 36, 51}},
        // Wider counts push the later slots right.
        {"two-digit categories",
         counts(12, 1, 5, false),
         {true, true, true, false},
         {3, 25, 40, 55},
         {25, 41, 56, 65},
         {5, 27, 42, 57}},
    };
    const QColor colours[4] = {QColor(42, 162, 238), QColor(106, 192, 138), QColor(237, 186, 33),
                               QColor(255, 0, 0)};
    for (const auto& r : rows) {
        // The measure is six pixels per UTF-16 unit, so "C12" is 18 wide and pushes every later
        // slot right by 6.
        const std::array<Badge, 4> b = layoutBadges(r.info, cell, h, six);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(std::string(r.name) + " badge " + std::to_string(i));
            EXPECT_EQ(b[i].shown, r.shown[i]);
            // QRect takes a width here; the first slot spans 3 to 19, which is "C3" (12) plus 4,
            // and each text starts 2 pixels inside its badge.
            EXPECT_EQ(b[i].rect, QRect(r.lefts[i], top, r.rights[i] - r.lefts[i], height));
            EXPECT_EQ(b[i].textLeft, r.textLefts[i]);
            EXPECT_EQ(b[i].background, colours[i]);
        }
    }
    // Texts are a letter and the count, and the private badge is "p" alone, 6 pixels wide, which
    // gives the last slot a width of 10.
    const std::array<Badge, 4> b = layoutBadges(counts(3, 2, 4, false), cell, h, six);
    EXPECT_EQ(b[BadgeCategories].text, "C3");
    EXPECT_EQ(b[BadgePersons].text, "P2");
    EXPECT_EQ(b[BadgeRate].text, "R4");
    EXPECT_EQ(b[BadgePrivate].text, "p");
    // QRect::bottom is top + height - 1, so 93 + 10 - 1 = 102.
    EXPECT_EQ(b[0].rect.bottom(), cell + 2);  // the cell's last row
    // The text top is 92, one row above the badge rect's top of 93.
    EXPECT_EQ(badgeTextTop(cell, h), 92);
}

}  // namespace
}  // namespace pelorin
