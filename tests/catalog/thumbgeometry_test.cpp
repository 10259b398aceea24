// Where thumbnail controls put their frames, pictures and captions.
#include <gtest/gtest.h>

#include "catalog/pictures/thumbgeometry.h"
#include "support/testsupport.h"

namespace pelorin {
namespace {

// One pixel per code point: widths are lengths, so expected cuts can be counted by hand.
int codePoints(const QString& s) {
    return static_cast<int>(s.toUcs4().size());
}

TEST(ThumbGeometry, RoundsHalvesToEven) {
    const struct {
        double v;
        int expected;
    } rows[] = {{0.5, 0},   {1.5, 2},    {2.5, 2},    {3.5, 4},   {-0.5, 0}, {-1.5, -2},
                {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {7.0, 7}};
    for (const auto& r : rows) EXPECT_EQ(roundHalfEven(r.v), r.expected) << r.v;
}

TEST(ThumbGeometry, ControlSizeFollowsStyleAndCell) {
    EXPECT_EQ(thumbControlSize(ThumbStyle::Simple, 100), QSize(106, 134));
    EXPECT_EQ(thumbControlSize(ThumbStyle::Card, 100), QSize(256, 106));
    EXPECT_EQ(thumbControlSize(ThumbStyle::Simple, 75), QSize(81, 109));
    EXPECT_EQ(thumbControlSize(ThumbStyle::Card, 150), QSize(306, 156));
}

TEST(ThumbGeometry, PictureIsFittedToTheCell) {
    const struct {
        QSize picture;
        int cell;
        QSize expected;
    } rows[] = {
        {{200, 100}, 100, {100, 50}},  // wide: width becomes the cell
        {{100, 200}, 100, {50, 100}},  // tall: height becomes the cell
        {{60, 40}, 100, {60, 40}},     // fits: kept, never enlarged
        {{100, 100}, 100, {100, 100}},
        {{150, 150}, 100, {100, 100}},  // square: the "otherwise" branch
        {{300, 100}, 100, {100, 33}},
        {{8, 5}, 4, {4, 2}},  // 5 / 8 x 4 = 2.5 goes to 2
        {{8, 7}, 4, {4, 4}},  // 3.5 goes to 4
        {{5, 8}, 4, {2, 4}},
        {{1000, 1}, 100, {100, 1}},  // a sliver keeps one row
        {{}, 100, {}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(fitPictureToCell(r.picture, r.cell), r.expected)
            << r.picture.width() << "x" << r.picture.height() << " in " << r.cell;
}

TEST(ThumbGeometry, PictureIsCentredWithHalvesToEven) {
    const struct {
        int cell;
        QSize picture;
        QPoint expected;
    } rows[] = {
        {100, {100, 50}, {3, 28}},                           // round(50 / 2) + 3
        {100, {60, 40}, {23, 33}}, {100, {99, 97}, {3, 5}},  // differences 1 and 3: halves 0.5 -> 0, 1.5 -> 2
        {100, {95, 93}, {5, 7}},                             // differences 5 and 7: 2.5 -> 2, 3.5 -> 4
        {100, {100, 100}, {3, 3}}, {75, {75, 50}, {3, 15}},  // 12.5 -> 12
    };
    for (const auto& r : rows)
        EXPECT_EQ(pictureOrigin(r.cell, r.picture), r.expected)
            << r.picture.width() << "x" << r.picture.height() << " in " << r.cell;
}

TEST(ThumbGeometry, CaptionIsCentredWithHalvesToEven) {
    EXPECT_EQ(centredLeft(106, 46), 30);
    EXPECT_EQ(centredLeft(106, 45), 30);  // 30.5
    EXPECT_EQ(centredLeft(106, 43), 32);  // 31.5
    EXPECT_EQ(centredLeft(106, 106), 0);
}

TEST(ThumbGeometry, FramesCoverTheOutlinePixels) {
    const struct {
        ThumbStyle style;
        bool selected;
        QRect band;
        int thickness;
    } rows[] = {
        // Pen 3 through (1, 1) and (S + 4, S + 4): the outer three pixels of the control.
        {ThumbStyle::Simple, true, QRect(QPoint(0, 0), QPoint(105, 105)), 3},
        {ThumbStyle::Simple, false, QRect(QPoint(2, 2), QPoint(103, 103)), 1},
        {ThumbStyle::Card, true, QRect(QPoint(0, 0), QPoint(255, 105)), 3},
        {ThumbStyle::Card, false, QRect(QPoint(2, 2), QPoint(253, 103)), 1},
    };
    for (const auto& r : rows) {
        const ThumbFrame f = thumbFrame(r.style, 100, r.selected);
        EXPECT_EQ(f.band, r.band) << int(r.style) << " selected " << r.selected;
        EXPECT_EQ(f.thickness, r.thickness);
    }
}

TEST(ThumbGeometry, ShorteningCutsTwoCharactersAtATime) {
    const struct {
        const char* text;
        int width;
        const char* expected;
    } rows[] = {
        {"abcdefghij", 10, "abcdefghij"},  // fits exactly: unchanged
        {"abcdefghijk", 10, "abcdefg..."},
        // 12 characters in 10: 10, 8, then 6 + "..." fits; 7 would have fitted too.
        {"abcdefghijkl", 10, "abcdef..."},
        {"abcdef", 2, "..."},  // nothing fits: the dots alone
        {"abcde", 3, "..."},   // odd length runs out with one character cut
        {"", 0, ""},
        // Code points, not UTF-16 units: the emoji goes whole.
        {"abcd\xF0\x9F\x98\x80"
         "ef",
         6, "abc..."},
    };
    for (const auto& r : rows)
        EXPECT_EQ(shortenToWidth(QString::fromUtf8(r.text), r.width, codePoints),
                  QString::fromUtf8(r.expected))
            << r.text << " in " << r.width;
}

}  // namespace
}  // namespace pelorin
