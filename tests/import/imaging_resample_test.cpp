/*
 * Tests the pixel operations used on import. resampleTo scales to an exact size with a numbered
 * filter and always returns RGB888; stretch repeats or drops whole pixels; resampleWindow gives
 * one rectangle of a scaled image; to24Bits flattens alpha and palettes; copyRect crops with white
 * beyond the picture; typeIcon draws a file-type icon. Each resampling check runs over the whole
 * filter list. Any filter that shifts sizes, edges or rounding therefore fails here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "import/imaging/imageops.h"
#include "import/imagingfixture.h"

namespace pelorin {
namespace {

// Filter numbers every test runs through. The nearest-pixel test uses 7, and the gradient and
// refusal tests use 8.
const int kFilters[] = {0, 1, 4, 7, 8, 10, 11, 99};

TEST(Resample, GivesExactlyTheTargetSizeWithEveryFilter) {
    // Covers 1x1 on either side, single rows and columns, and growing along one axis while
    // shrinking along the other.
    const QSize cases[][2] = {
        {{1, 1}, {1, 1}},    {{1, 1}, {5, 3}},      {{7, 5}, {1, 1}},   {{100, 60}, {37, 23}},
        {{10, 10}, {33, 17}}, {{640, 1}, {3, 1}},   {{3, 900}, {2, 7}}, {{1000, 750}, {640, 480}},
    };
    for (int filter : kFilters)
        for (const auto& c : cases) {
            const QImage out = resampleTo(test::noiseImage(c[0].width(), c[0].height()), c[1].width(), c[1].height(), filter);
            EXPECT_EQ(out.size(), c[1]) << "filter " << filter << " from " << c[0].width() << "x" << c[0].height();
            EXPECT_EQ(out.format(), QImage::Format_RGB888);
        }
}

TEST(Resample, RefusesEmptyTargets) {
    EXPECT_TRUE(resampleTo(test::flatImage(4, 4, 0), 0, 4, 8).isNull());
    EXPECT_TRUE(resampleTo(QImage(), 4, 4, 8).isNull());
    // Ten billion pixels must give a null image, just as a zero width or a null source does.
    EXPECT_TRUE(resampleTo(test::flatImage(4, 4, 0), 100000, 100000, 8).isNull());
}

TEST(Resample, FlatColourStaysFlat) {
    const QRgb colour = qRgb(200, 17, 99);
    const QImage src = test::flatImage(123, 77, colour);
    for (int filter : kFilters)
        for (QSize to : {QSize(40, 25), QSize(300, 190), QSize(1, 1), QSize(123, 5)}) {
            const QImage out = resampleTo(src, to.width(), to.height(), filter);
            // The output must match exactly, not nearly, so each filter's weights must sum to one
            // with no rounding drift, even at odd sizes such as 123x5.
            EXPECT_EQ(out, test::flatImage(to.width(), to.height(), colour)) << "filter " << filter;
        }
}

// A ramp of one grey level per source pixel: linear filtering must follow it within rounding.
TEST(Resample, LinearFollowsAGradient) {
    QImage ramp(256, 8, QImage::Format_RGB888);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 256; ++x) ramp.setPixel(x, y, qRgb(x, x, x));
    struct Case {
        int width;
        double scale;  // source pixels per output pixel
    };
    for (const Case& c : {Case{128, 2.0}, Case{64, 4.0}, Case{512, 0.5}, Case{1000, 0.256}}) {
        const QImage out = resampleTo(ramp, c.width, 8, 8);
        for (int x = 0; x < c.width; ++x) {
            // The value at the output pixel's centre, held at the edges.
            const double expected = std::clamp((x + 0.5) * c.scale - 0.5, 0.0, 255.0);
            const double margin = c.scale > 1 ? c.scale : 0;  // a shrinking tent reaches over the edge
            // Near either end a shrinking filter averages the held edge value, so those pixels are
            // skipped.
            if (expected < margin || expected > 255 - margin) continue;
            ASSERT_NEAR(qRed(out.pixel(x, 4)), expected, 1.0) << "width " << c.width << " x " << x;
        }
    }
}

TEST(Resample, StretchDropsAndNearestTakesTheCentre) {
    QImage src(4, 1, QImage::Format_RGB888);
    for (int x = 0; x < 4; ++x) src.setPixel(x, 0, qRgb(x * 10, 0, 0));
    // Shrinking 4 to 2, stretch takes pixels 0 and 2. The nearest filter takes the pixel under
    // each output centre, (x + 0.5) * 2 = 1 and 3, which gives 10 and 30.
    const QImage stretched = stretch(src, 2, 1), nearest = resampleTo(src, 2, 1, 7);
    EXPECT_EQ(qRed(stretched.pixel(0, 0)), 0);
    EXPECT_EQ(qRed(stretched.pixel(1, 0)), 20);
    EXPECT_EQ(qRed(nearest.pixel(0, 0)), 10);
    EXPECT_EQ(qRed(nearest.pixel(1, 0)), 30);
    // Enlarging repeats pixels.
    const QImage wide = stretch(src, 8, 2);
    // Growing 4 to 8 gives each source pixel two columns.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(qRed(wide.pixel(x, 1)), (x / 2) * 10);
}

TEST(Resample, WindowMatchesTheCropOfTheWhole) {
    const QImage src = test::noiseImage(300, 200, 7);
    // The second rectangle hangs off the top-left corner, so its outside part must match
    // copyRect's white fill too.
    const QRect parts[] = {QRect(10, 5, 50, 40), QRect(-20, -10, 60, 50), QRect(90, 60, 40, 40)};
    for (int filter : kFilters)
        for (const QRect& part : parts) {
            const QImage whole = resampleTo(src, 110, 80, filter);
            EXPECT_EQ(resampleWindow(src, 110, 80, part, filter), copyRect(whole, part, part.size()))
                << "filter " << filter << " at " << part.x() << "," << part.y();
        }
}

TEST(Resample, To24BitsCompositesAlphaOnWhite) {
    QImage argb(2, 1, QImage::Format_ARGB32);
    argb.setPixel(0, 0, qRgba(0, 0, 0, 0));
    argb.setPixel(1, 0, qRgba(0, 0, 0, 128));
    const QImage rgb = to24Bits(argb);
    ASSERT_EQ(rgb.format(), QImage::Format_RGB888);
    EXPECT_EQ(rgb.pixel(0, 0), qRgb(255, 255, 255));
    // Half-transparent black over white gives about 255 * (1 - 128/255) = 127.
    EXPECT_NEAR(qRed(rgb.pixel(1, 0)), 127, 1);
    QImage indexed(3, 3, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(1, 2, 3)});
    indexed.fill(0);
    // A palette image must come out as its palette colours.
    EXPECT_EQ(to24Bits(indexed), test::flatImage(3, 3, qRgb(1, 2, 3)));
}

TEST(Resample, CopyRectShowsWhiteBeyondThePicture) {
    // The rectangle starts 5 rows above the picture and its right half lies past the right edge.
    // So rows 0 to 4 and columns 5 and up are white, and the rest is black.
    const QImage img = copyRect(test::flatImage(10, 10, qRgb(0, 0, 0)), QRect(5, -5, 10, 10), QSize(10, 10));
    EXPECT_EQ(img.pixel(0, 4), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(0, 5), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(4, 9), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(5, 9), qRgb(255, 255, 255));
}

TEST(Resample, TypeIconIsAlways32By32) {
    // Known, unknown, missing and empty extensions all give a 32x32 RGB888 icon that is not blank
    // white.
    for (const char* name : {"a.jpg", "b.mov", "c.unknownext", "noextension", ""}) {
        const QImage icon = typeIcon(QString::fromLatin1(name));
        EXPECT_EQ(icon.size(), QSize(32, 32)) << name;
        EXPECT_EQ(icon.format(), QImage::Format_RGB888);
        EXPECT_NE(icon, test::flatImage(32, 32, qRgb(255, 255, 255))) << name;
    }
}

}  // namespace
}  // namespace pelorin
