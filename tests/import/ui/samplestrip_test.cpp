// The import progress window's strip of samples, painted offscreen and read back.
#include <gtest/gtest.h>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

#include "import/ui/samplestrip.h"
#include "support/testsupport.h"

namespace pelorin::test {
namespace {

QImage filled(QSize size, const QColor& c) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

QImage shot(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QStringList captions(const SampleStrip& strip) {
    QStringList out;
    for (int i = 0; i < strip.frameCount(); ++i) out << strip.frame(i).caption();
    return out;
}

TEST(SampleStrip, HoldsFramesWhileTheLeftIsBelowWidthMinus80) {
    const struct {
        int width;
        std::vector<int> lefts;
    } rows[] = {
        {0, {}},        {85, {}},    // 5 is not less than 5
        {86, {5}},      {171, {5}},  // 91 is not less than 91
        {172, {5, 91}}, {400, {5, 91, 177, 263}},
    };
    for (const auto& r : rows) EXPECT_EQ(stripFrameLefts(r.width, 81), r.lefts) << r.width;
}

TEST(SampleStrip, FramesFitTheWidthAndSamplesShiftLeftWhenFull) {
    SampleStrip strip;
    strip.resize(400, strip.sizeHint().height());
    strip.show();  // a hidden widget gets its resize event when shown
    ASSERT_EQ(strip.frameCount(), 4);
    const int lefts[] = {5, 91, 177, 263};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(strip.frameRect(i), QRect(lefts[i], 5, 81, 109)) << i;
        EXPECT_EQ(strip.frame(i).cellSize(), 75);
    }

    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};
    for (int i = 0; i < 3; ++i)
        strip.addSample(filled({75, 50}, colours[i]), QStringLiteral("s%1.jpg").arg(i + 1));
    EXPECT_EQ(strip.frame(2).caption(), "s3.jpg");
    EXPECT_TRUE(strip.frame(3).image().isNull());
    for (int i = 3; i < 6; ++i)
        strip.addSample(filled({75, 50}, colours[i]), QStringLiteral("s%1.jpg").arg(i + 1));
    EXPECT_EQ(strip.shownCount(), 6);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(strip.frame(i).caption(), QStringLiteral("s%1.jpg").arg(i + 3)) << i;
        EXPECT_EQ(strip.frame(i).image().pixelColor(10, 10), colours[i + 2]) << i;
    }

    const QImage img = shot(strip);
    EXPECT_EQ(img.pixelColor(2, 2), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(5 + 3 + 10, 5 + 3 + 30), QColor(colours[2]));    // first frame's picture
    EXPECT_EQ(img.pixelColor(263 + 3 + 10, 5 + 3 + 30), QColor(colours[5]));  // the last one's

    strip.clear();
    EXPECT_EQ(strip.shownCount(), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(strip.frame(i).image().isNull());
        EXPECT_TRUE(strip.frame(i).caption().isEmpty());
    }
    const QImage cleared = shot(strip);
    EXPECT_EQ(cleared.pixelColor(5 + 3 + 10, 5 + 3 + 30), QColor(Qt::black));
}

// A narrower strip drops its last frames with their samples; frames added when it widens
// again come empty, and the count goes on, so the next sample lands after them.
TEST(SampleStrip, ResizingKeepsTheFirstFramesAndTheCount) {
    SampleStrip strip;
    strip.resize(400, strip.sizeHint().height());
    strip.show();
    for (const char* c : {"s1", "s2", "s3"})
        strip.addSample(filled({20, 20}, Qt::red), QString::fromLatin1(c));
    strip.resize(200, strip.height());
    EXPECT_EQ(captions(strip), QStringList({"s1", "s2"}));
    EXPECT_EQ(strip.shownCount(), 3);
    strip.resize(400, strip.height());
    EXPECT_EQ(captions(strip), QStringList({"s1", "s2", "", ""}));
    EXPECT_TRUE(strip.frame(2).image().isNull());
    EXPECT_EQ(strip.frame(2).cellSize(), 75);
    strip.addSample(filled({20, 20}, Qt::red), QStringLiteral("s4"));
    EXPECT_EQ(captions(strip), QStringList({"s1", "s2", "", "s4"}));
    strip.addSample(filled({20, 20}, Qt::red), QStringLiteral("s5"));
    EXPECT_EQ(captions(strip), QStringList({"s2", "", "s4", "s5"}));
}

// Each frame is a simple thumbnail of cell 75: a thin outline in the palette's Dark colour, the
// picture centred in the cell, and the caption in white on the black strip, in the strip's font,
// centred below the cell and shortened to the frame's width.
TEST(SampleStrip, FramesLookAsSimpleThumbnailsInWhiteOnBlack) {
    const struct {
        const char* caption;
        int largerBy;  // points added to the strip's font
    } rows[] = {
        {"IMG_0001.JPG", 0},
        {"\xC3\x84rger \xC3\xBC"
         "ber \xC3\x96l.jpg",
         0},
        {"a caption far too long for the frame.jpg", 0},
        {"IMG_0001.JPG", 4},
    };
    const QColor picture(0, 160, 0);
    const QSize pictureSize(30, 60);
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.caption << " +" << r.largerBy);
        const QString caption = QString::fromUtf8(r.caption);
        SampleStrip strip;
        QFont font = strip.font();
        font.setPointSize(font.pointSize() + r.largerBy);
        strip.setFont(font);
        strip.resize(400, strip.sizeHint().height());
        strip.show();
        strip.addSample(filled({75, 50}, Qt::red), QStringLiteral("first.jpg"));
        strip.addSample(filled(pictureSize, picture), caption);
        const QImage img = shot(strip);
        const QRect f = strip.frameRect(1);
        // The palette keeps wider components than an image: compared as 8-bit colours.
        const QColor dark = QColor(strip.palette().color(QPalette::Dark).rgb());
        ASSERT_NE(dark, QColor(Qt::black));

        // The outline runs through (2, 2) and (78, 78) of the frame; black on both sides of it.
        for (const QPoint& p : {QPoint(2, 40), QPoint(78, 40), QPoint(40, 2), QPoint(40, 78)})
            EXPECT_EQ(img.pixelColor(f.topLeft() + p), dark) << p.x() << "," << p.y();
        for (const QPoint& p : {QPoint(1, 40), QPoint(3, 40), QPoint(79, 40), QPoint(40, 79)})
            EXPECT_EQ(img.pixelColor(f.topLeft() + p), QColor(Qt::black)) << p.x() << "," << p.y();

        // 30 x 60 in 75: from (3 + 22, 3 + 8), 22.5 and 7.5 rounded to even.
        const QRect drawn(f.topLeft() + QPoint(25, 11), pictureSize);
        for (const QPoint& p : {drawn.topLeft(), drawn.bottomRight()}) EXPECT_EQ(img.pixelColor(p), picture);
        EXPECT_NE(img.pixelColor(drawn.topLeft() - QPoint(1, 0)), picture);
        EXPECT_NE(img.pixelColor(drawn.bottomRight() + QPoint(0, 1)), picture);

        const QFontMetrics fm(font);
        const QRect row(f.left(), f.top() + 75 + 10, f.width(), fm.height());  // ten below the cell
        QImage want(row.size(), QImage::Format_RGB32);
        want.fill(Qt::black);
        {
            QPainter p(&want);
            p.setFont(font);
            p.setPen(Qt::white);
            const QString shown = shortenToWidth(caption, f.width(),
                                                 [&fm](const QString& s) { return fm.horizontalAdvance(s); });
            ASSERT_LE(fm.horizontalAdvance(shown), f.width());
            p.drawText(centredLeft(f.width(), fm.horizontalAdvance(shown)), fm.ascent(), shown);
        }
        EXPECT_EQ(img.copy(row), want);
    }
}

}  // namespace
}  // namespace pelorin::test
