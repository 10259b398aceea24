/*
 * Checks the resampling functions: exact output size and format, refusal of impossible targets,
 * exactness on flat colour, tracking of a grey ramp, agreement with a floating-point filter sum,
 * the pixel choice of stretch and nearest sampling, window rendering against cropping, alpha
 * compositing, white fill outside copyRect, and the type icon. Filters are chosen by number. The
 * reference kernels written in FilteredPixelsMatchTheDirectSum define what filters 1, 4 and 11
 * must compute.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "imaging/imageops.h"
#include "imaging/imagingfixture.h"

namespace pelorin {
namespace {

// Filter numbers run through every test whose property must hold for any filter, including values
// with no kernel written here.
const int kFilters[] = {0, 1, 4, 7, 8, 10, 11, 99};

TEST(Resample, GivesExactlyTheTargetSizeWithEveryFilter) {
    // Covers 1x1 in both directions, enlarging, shrinking, non-integer ratios, and single-row or
    // single-column extremes such as 640x1 to 3x1.
    const QSize cases[][2] = {
        {{1, 1}, {1, 1}},     {{1, 1}, {5, 3}},   {{7, 5}, {1, 1}},   {{100, 60}, {37, 23}},
        {{10, 10}, {33, 17}}, {{640, 1}, {3, 1}}, {{3, 900}, {2, 7}}, {{1000, 750}, {640, 480}},
    };
    for (int filter : kFilters)
        for (const auto& c : cases) {
            const QImage out = resampleTo(test::noiseImage(c[0].width(), c[0].height()), c[1].width(),
                                          c[1].height(), filter);
            EXPECT_EQ(out.size(), c[1])
                << "filter " << filter << " from " << c[0].width() << "x" << c[0].height();
            EXPECT_EQ(out.format(), QImage::Format_RGB888);
        }
}

TEST(Resample, RefusesEmptyTargets) {
    EXPECT_TRUE(resampleTo(test::flatImage(4, 4, 0), 0, 4, 8).isNull());
    EXPECT_TRUE(resampleTo(QImage(), 4, 4, 8).isNull());
    // A 100000 x 100000 RGB888 target would need about 30 GB, so it must come back null just like
    // a zero side or a null source.
    EXPECT_TRUE(resampleTo(test::flatImage(4, 4, 0), 100000, 100000, 8).isNull());
}

TEST(Resample, FlatColourStaysFlat) {
    const QRgb colour = qRgb(200, 17, 99);
    const QImage src = test::flatImage(123, 77, colour);
    for (int filter : kFilters)
        for (QSize to : {QSize(40, 25), QSize(300, 190), QSize(1, 1), QSize(123, 5)}) {
            const QImage out = resampleTo(src, to.width(), to.height(), filter);
            // Exact equality holds only if the weights for each output pixel sum to exactly one
            // after fixed-point rounding, at every size including 1x1.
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
            // When shrinking, the tent reaches scale source pixels either side, so near the ends
            // it loses taps and renormalises. Those pixels are skipped. When enlarging, clamping
            // the expected value covers the edges.
            const double margin = c.scale > 1 ? c.scale : 0;  // a shrinking tent reaches over the edge
            if (expected < margin || expected > 255 - margin) continue;
            ASSERT_NEAR(qRed(out.pixel(x, 4)), expected, 1.0) << "width " << c.width << " x " << x;
        }
    }
}

// Each output pixel against the filter's sum written out in floating point (pixel i covers
// [i, i + 1), taps beyond the edges dropped and the rest renormalised), on noise, so that every
// channel, column and edge is checked; rounding of the fixed-point weights allows one level. The
// noise keeps to mid-greys, where the cubic's overshoot is never clipped between the passes.
TEST(Resample, FilteredPixelsMatchTheDirectSum) {
    // Filter 4 is a cubic that is 4/6 at 0 and 1/6 at 1, with no negative lobe. Filter 11 is a
    // cubic that is 1 at 0 and 0 at 1, with negative lobes that can overshoot. Every other filter
    // is treated as the tent 1 - |x|.
    auto kernel = [](int filter, double x) {
        x = std::fabs(x);
        if (filter == 4)
            return x < 1   ? (4 - 6 * x * x + 3 * x * x * x) / 6
                   : x < 2 ? (2 - x) * (2 - x) * (2 - x) / 6
                           : 0.0;
        if (filter == 11)
            return x < 1   ? 1.5 * x * x * x - 2.5 * x * x + 1
                   : x < 2 ? -0.5 * x * x * x + 2.5 * x * x - 4 * x + 2
                           : 0.0;
        return x < 1 ? 1 - x : 0.0;
    };
    auto weights = [&](int filter, int in, int out, int j) {
        // When shrinking, fs = scale widens the kernel so it spans the same number of source
        // pixels per output pixel. When enlarging, it stays 1.
        const double scale = double(in) / out, fs = std::max(1.0, scale);
        const double reach = (filter == 4 || filter == 11 ? 2.0 : 1.0) * fs;
        const double centre = (j + 0.5) * scale;
        std::vector<std::pair<int, double>> w;
        double sum = 0;
        // Taps run over the kernel's support clipped to [0, in), and the remaining weights are
        // divided by their sum. For in = 4, out = 2 with the tent: centre 1, reach 2, and taps 0,
        // 1, 2 weigh 0.75, 0.75, 0.25 before normalising, then 0.43, 0.43, 0.14.
        for (int i = std::max(0, int(std::floor(centre - reach)));
             i < std::min(in, int(std::ceil(centre + reach))); ++i) {
            const double v = kernel(filter, (i + 0.5 - centre) / fs);
            w.emplace_back(i, v);
            sum += v;
        }
        for (auto& p : w) p.second /= sum;
        return w;
    };
    const QSize cases[][2] = {
        {{800, 600}, {640, 480}}, {{750, 500}, {640, 427}}, {{640, 480}, {100, 75}}, {{37, 23}, {101, 64}},
        {{9, 5}, {4, 3}},         {{3, 2}, {2, 2}},         {{1000, 7}, {33, 3}},    {{5, 40}, {17, 9}},
    };
    for (int filter : {1, 4, 11})
        for (const auto& c : cases) {
            QImage src = test::noiseImage(c[0].width(), c[0].height());
            for (int y = 0; y < src.height(); ++y)
                for (int x = 0; x < src.width() * 3; ++x)
                    src.scanLine(y)[x] = uint8_t(64 + src.scanLine(y)[x] / 2);
            const QImage out = resampleTo(src, c[1].width(), c[1].height(), filter);
            ASSERT_EQ(out.size(), c[1]);
            // Column weights depend only on x, so they are computed once and reused for every row.
            // The filter is separable, with each tap weighted vx * vy.
            std::vector<std::vector<std::pair<int, double>>> columns;
            for (int x = 0; x < out.width(); ++x)
                columns.push_back(weights(filter, src.width(), out.width(), x));
            int worst = 0;
            for (int y = 0; y < out.height(); ++y) {
                const auto wy = weights(filter, src.height(), out.height(), y);
                for (int x = 0; x < out.width(); ++x) {
                    const auto& wx = columns[x];
                    double r = 0, g = 0, b = 0;
                    for (const auto& [sy, vy] : wy)
                        for (const auto& [sx, vx] : wx) {
                            const QRgb p = src.pixel(sx, sy);
                            r += qRed(p) * vx * vy;
                            g += qGreen(p) * vx * vy;
                            b += qBlue(p) * vx * vy;
                        }
                    const QRgb o = out.pixel(x, y);
                    for (auto [got, want] : {std::pair{qRed(o), r}, {qGreen(o), g}, {qBlue(o), b}})
                        worst =
                            std::max(worst, int(std::lround(std::fabs(got - std::clamp(want, 0.0, 255.0)))));
                }
            }
            EXPECT_LE(worst, 1) << "filter " << filter << " from " << c[0].width() << "x" << c[0].height()
                                << " to " << c[1].width() << "x" << c[1].height();
        }
}

TEST(Resample, StretchDropsAndNearestTakesTheCentre) {
    QImage src(4, 1, QImage::Format_RGB888);
    for (int x = 0; x < 4; ++x) src.setPixel(x, 0, qRgb(x * 10, 0, 0));
    // Source reds are 0, 10, 20, 30. stretch takes pixel x * 2, giving 0 and 20. Filter 7 takes
    // the pixel holding each output centre (source 1 and 3), giving 10 and 30, so a centre on a
    // boundary goes to the right-hand pixel.
    const QImage stretched = stretch(src, 2, 1), nearest = resampleTo(src, 2, 1, 7);
    EXPECT_EQ(qRed(stretched.pixel(0, 0)), 0);
    EXPECT_EQ(qRed(stretched.pixel(1, 0)), 20);
    EXPECT_EQ(qRed(nearest.pixel(0, 0)), 10);
    EXPECT_EQ(qRed(nearest.pixel(1, 0)), 30);
    // Enlarging repeats pixels.
    const QImage wide = stretch(src, 8, 2);
    // Going from 4 to 8 columns maps output x to source x / 2, so each pixel appears twice.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(qRed(wide.pixel(x, 1)), (x / 2) * 10);
}

TEST(Resample, WindowMatchesTheCropOfTheWhole) {
    const QImage src = test::noiseImage(300, 200, 7);
    // The second part starts above and left of the output, so the window must also reproduce the
    // white that copyRect gives outside the picture.
    const QRect parts[] = {QRect(10, 5, 50, 40), QRect(-20, -10, 60, 50), QRect(90, 60, 40, 40)};
    for (int filter : kFilters)
        for (const QRect& part : parts) {
            // The whole resample is recomputed for every part and filter, so each comparison uses
            // the same filter as the window.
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
    // Full transparency becomes white. Black at alpha 128 over white lands at about 127.
    EXPECT_EQ(rgb.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_NEAR(qRed(rgb.pixel(1, 0)), 127, 1);
    QImage indexed(3, 3, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(1, 2, 3)});
    indexed.fill(0);
    // An indexed image is expanded through its colour table.
    EXPECT_EQ(to24Bits(indexed), test::flatImage(3, 3, qRgb(1, 2, 3)));
}

TEST(Resample, CopyRectShowsWhiteBeyondThePicture) {
    // Output (x, y) reads source (x + 5, y - 5). Row 4 maps to source row -1 and is white, while
    // row 5 is source row 0 and black. Column 4 maps to source column 9 and is black, while column
    // 5 is column 10 and beyond, so white.
    const QImage img = copyRect(test::flatImage(10, 10, qRgb(0, 0, 0)), QRect(5, -5, 10, 10), QSize(10, 10));
    EXPECT_EQ(img.pixel(0, 4), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(0, 5), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(4, 9), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(5, 9), qRgb(255, 255, 255));
}

TEST(Resample, TypeIconIsAlways32By32) {
    // Known, unknown, missing and empty extensions all must give a 32x32 RGB888 icon that is not
    // plain white.
    for (const char* name : {"a.jpg", "b.mov", "c.unknownext", "noextension", ""}) {
        const QImage icon = typeIcon(QString::fromLatin1(name));
        EXPECT_EQ(icon.size(), QSize(32, 32)) << name;
        EXPECT_EQ(icon.format(), QImage::Format_RGB888);
        EXPECT_NE(icon, test::flatImage(32, 32, qRgb(255, 255, 255))) << name;
    }
}

}  // namespace
}  // namespace pelorin
