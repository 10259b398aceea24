/*
 * Tests the picture sizing rules and the image functions built on them. Each rule turns a full
 * picture size and one or two limits into a target size. The table test runs four of them through
 * sizeBy against expected sizes, covering landscape, upright, small, rounding and degenerate
 * pictures. The square tests check that fillSquareCrop takes the middle of the scaled picture and
 * that FillSquare agrees with cropping a whole resample. The last tests pass a reduced decode
 * along with the full size, and check which samples makeSample writes at JPEG quality 100.
 */
#include <gtest/gtest.h>

#include "imaging/imageops.h"
#include "imaging/imagingfixture.h"
#include "import/prepare.h"
#include "support/testsupport.h"

namespace pelorin {
namespace {

enum class Rule { LongSide, Box, Area, Square };

struct SizeCase {
    const char* name;
    Rule rule;
    QSize full;
    int a, b;  // V, or W and H
    QSize expected;
};

// The rules with one limit take it from a and ignore b, which the table sets to 0 for them.
QSize sizeBy(const SizeCase& c) {
    switch (c.rule) {
        case Rule::LongSide:
            return fitLongSideSize(c.full, c.a);
        case Rule::Box:
            return fitBoxSize(c.full, c.a, c.b);
        case Rule::Area:
            return keepAreaSize(c.full, c.a, c.b);
        case Rule::Square:
            return fillSquareScaledSize(c.full, c.a);
    }
    // Reached only when rule holds a value outside the four enumerators; the empty size then fails
    // the case.
    return {};
}

// For example, upright 3000 x 4000 in a 640 x 480 box is held by height: 480/4000 = 0.12, giving
// 360 x 480. The area rule instead keeps 640·480 pixels, so it gives 480 x 640.
TEST(Sizing, RulesGiveTheWorkedExamplesAndEdges) {
    // The rounding cases expect halves to go to the even integer: 10 x 5 at 3 gives 1.5 → 2, at 5
    // gives 2.5 → 2, and 10 x 7 at 5 gives 3.5 → 4. A height that rounds to 0 gives an empty size.
    const SizeCase cases[] = {
        {"landscape long side", Rule::LongSide, {4000, 3000}, 640, 0, {640, 480}},
        {"landscape box", Rule::Box, {4000, 3000}, 640, 480, {640, 480}},
        {"landscape area", Rule::Area, {4000, 3000}, 640, 480, {640, 480}},
        {"upright long side", Rule::LongSide, {3000, 4000}, 640, 0, {480, 640}},
        {"upright box", Rule::Box, {3000, 4000}, 640, 480, {360, 480}},
        {"upright area", Rule::Area, {3000, 4000}, 640, 480, {480, 640}},
        {"square scaled wide", Rule::Square, {2000, 1000}, 100, 0, {200, 100}},
        {"square enlarges the short side", Rule::Square, {200, 50}, 100, 0, {400, 100}},
        {"square of a small picture", Rule::Square, {50, 30}, 100, 0, {50, 30}},
        {"1000 x 1 has no height", Rule::LongSide, {1000, 1}, 100, 0, {}},
        {"very wide area has no height", Rule::Area, {1000000, 1}, 640, 480, {}},
        {"small kept by long side", Rule::LongSide, {300, 200}, 640, 0, {300, 200}},
        {"small kept by box", Rule::Box, {300, 200}, 640, 480, {300, 200}},
        {"small kept by area", Rule::Area, {300, 200}, 640, 480, {300, 200}},
        {"1.5 rounds to 2", Rule::LongSide, {10, 5}, 3, 0, {3, 2}},
        {"2.5 rounds to 2", Rule::LongSide, {10, 5}, 5, 0, {5, 2}},
        {"3.5 rounds to 4", Rule::LongSide, {10, 7}, 5, 0, {5, 4}},
        {"square picture", Rule::LongSide, {800, 800}, 640, 0, {640, 640}},
        {"box narrower than wide picture", Rule::Box, {1000, 100}, 640, 480, {640, 64}},
        {"empty picture", Rule::LongSide, {0, 0}, 640, 0, {}},
    };
    for (const SizeCase& c : cases) EXPECT_EQ(sizeBy(c), c.expected) << c.name;
}

TEST(Sizing, FillSquareCropsTheMiddle) {
    EXPECT_EQ(fillSquareCrop({200, 100}, 100), QRect(50, 0, 100, 100));
    EXPECT_EQ(fillSquareCrop({400, 100}, 100), QRect(150, 0, 100, 100));
    EXPECT_EQ(fillSquareCrop({100, 301}, 100), QRect(0, 100, 100, 100));  // 100.5 -> 100
    // The offsets are (50−100)/2 = −25 and (30−100)/2 = −35, so the crop reaches past a picture
    // smaller than the square.
    EXPECT_EQ(fillSquareCrop({50, 30}, 100), QRect(-25, -35, 100, 100));
}

TEST(Sizing, FillSquareKeepsTheMiddleColumns) {
    struct Case {
        const char* name;
        QSize full;
        int a, b;  // red below a, green below b, blue after: green is what must be kept
    };
    const Case cases[] = {
        {"2000 x 1000 keeps columns 50..149 of 200", {2000, 1000}, 500, 1500},
        {"200 x 50 keeps columns 150..249 of 400", {200, 50}, 75, 125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage src = test::stripes(c.full.width(), c.full.height(), c.a, c.b);
        // 2000 x 1000 scales by 1/10 to 200 x 100, so kept columns 50..149 come from source
        // columns 500..1499, the green stripe. For 200 x 50, the factor of 2 maps 150..249 back to
        // 75..124.5.
        const QImage nearest = FillSquare(src, c.full, 100, 7);
        ASSERT_EQ(nearest.size(), QSize(100, 100));
        // Only rows 0, 33, 66 and 99 are checked, across every column.
        for (int y = 0; y < 100; y += 33)
            for (int x = 0; x < 100; ++x) ASSERT_EQ(nearest.pixel(x, y), qRgb(0, 255, 0)) << x << "," << y;
        // With a filter, the square is exactly that part of the whole scaled picture.
        const QSize scaled = fillSquareScaledSize(c.full, 100);
        const QImage whole = resampleTo(src, scaled.width(), scaled.height(), 8);
        const QImage linear = FillSquare(src, c.full, 100, 8);
        // The square must be pixel for pixel the crop of the whole resample, not a separate
        // resample of the source.
        EXPECT_EQ(linear, copyRect(whole, fillSquareCrop(scaled, 100), QSize(100, 100)));
    }
}

TEST(Sizing, FillSquareCentresASmallPictureOnWhite) {
    const QImage img = FillSquare(test::flatImage(50, 30, qRgb(10, 20, 30)), {50, 30}, 100, 8);
    ASSERT_EQ(img.size(), QSize(100, 100));
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(24, 50), qRgb(255, 255, 255));
    // The small picture sits at the negated crop offsets, covering 25..74 by 35..64; one step
    // outside, at 24 or 75, is white.
    EXPECT_EQ(img.pixel(25, 35), qRgb(10, 20, 30));
    EXPECT_EQ(img.pixel(74, 64), qRgb(10, 20, 30));
    EXPECT_EQ(img.pixel(75, 64), qRgb(255, 255, 255));
}

TEST(Sizing, ImageRulesResampleAReducedDecodeToTheFullSizeRule) {
    // A 4000 x 3000 picture decoded at 1/4 is 1000 x 750; the sample is still 640 x 480.
    const QImage reduced = test::flatImage(1000, 750, qRgb(1, 2, 3));
    // The target comes from the full size given, not from the 1000 x 750 pixels: 4000 x 3000 at
    // 640 gives 640 x 480.
    EXPECT_EQ(FitLongSide(reduced, {4000, 3000}, 640, 8).size(), QSize(640, 480));
    EXPECT_EQ(FitBox(reduced, {3000, 4000}, 640, 480, 8).size(), QSize(360, 480));
    EXPECT_EQ(KeepArea(reduced, {4000, 3000}, 640, 480, 8).size(), QSize(640, 480));
    // 1000 x 1 at 100 has a height of 0.1, which rounds to 0; the empty target gives a null image.
    EXPECT_TRUE(FitLongSide(test::flatImage(1000, 1, 0), {1000, 1}, 100, 8).isNull());
}

TEST(Sizing, SampleQualityIs100OnlyForTinySamples) {
    struct Case {
        QSize size;
        bool quality100;
    };
    // Quality 100 is expected only when both sides are at most 32, even though the settings ask
    // for 70.
    const Case cases[] = {{{32, 32}, true}, {{33, 10}, false}, {{10, 33}, false}, {{1, 1}, true}};
    ImportSettings settings;
    settings.quality = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
        PreparedPicture p;
        makeSample(test::noiseImage(c.size.width(), c.size.height()), c.size, settings, p);
        ASSERT_FALSE(p.failed) << p.error.toStdString();
        EXPECT_EQ(p.sampleSize, c.size);
        EXPECT_EQ(test::jpegIsQuality100(p.sample), c.quality100);
        EXPECT_EQ(test::jpegIsQuality100(p.thumb), c.quality100);
    }
}

}  // namespace
}  // namespace pelorin
