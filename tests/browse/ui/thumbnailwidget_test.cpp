// Thumbnail controls painted offscreen and read back pixel by pixel, and their mouse signals.
#include <gtest/gtest.h>
#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <memory>

#include "browse/ui/thumbnailwidget.h"
#include "support/testsupport.h"

namespace pelorin::test {
namespace {

// Colours no theme would pick by chance, so a pixel tells which part painted it.
const QColor kBox(255, 255, 255);
// Of these colours, the frame test reads Highlight and Dark as the selected and plain frame
// colours, and Midlight as the card's fill of an empty cell.
const QColor kHighlight(0, 0, 200);
const QColor kShadow(100, 100, 100);
const QColor kLight(220, 220, 220);
const QColor kRed(255, 0, 0);

// Window is kBox, so anything the control paints over its background shows up in ink(); the other
// roles are the colours the frame and caption tests look for.
QPalette testPalette() {
    QPalette pal;
    pal.setColor(QPalette::Window, kBox);
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::Highlight, kHighlight);
    pal.setColor(QPalette::Dark, kShadow);
    pal.setColor(QPalette::Midlight, kLight);
    return pal;
}

// A solid RGB32 picture, so every pixel of the drawn picture equals c exactly and its corners can
// be found by colour.
QImage filled(QSize size, const QColor& c) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

template <typename Thumb>
std::unique_ptr<Thumb> makeThumb(const ThumbInfo& info = {}, const QImage& image = {}) {
    // The default arguments give an empty info and a null image, which the frame and badge tests
    // use to see the bare cell with nothing painted over it.
    auto t = std::make_unique<Thumb>();
    t->setPalette(testPalette());
    t->setInfo(info);
    t->setImage(image);
    return t;
}

QImage shot(QWidget& w) {
    // grab() renders the control offscreen; converting to RGB32 gives every shot the same format
    // before pixelColor() compares it with the QColor constants.
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QColor at(const QImage& img, int x, int y) {
    return img.pixelColor(x, y);
}

// Pixels in the rectangle that are not the box's colour.
int ink(const QImage& img, const QRect& r) {
    // Counts every pixel not equal to kBox, so an empty result means nothing at all was painted
    // there, not even antialiased edges.
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixelColor(x, y) != kBox) ++n;
    return n;
}

// Pixels clearly lighter than the colour: white text antialiased over it.
int lighter(const QImage& img, const QRect& r, const QColor& c) {
    // Compares channel sums: for kRed the base is 255, so a pixel counts only when its sum exceeds
    // 315, which the red fill itself never does.
    const int base = c.red() + c.green() + c.blue();
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (p.red() + p.green() + p.blue() > base + 60) ++n;
        }
    return n;
}

int count(const QImage& img, const QRect& r, const QColor& c) {
    // Exact matches only, so antialiased pixels of a colour are not counted.
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixelColor(x, y) == c) ++n;
    return n;
}

TEST(ThumbnailWidget, CellSizeSetsControlSize) {
    // Simple control: cell + 6 wide and cell + 34 tall (100 gives 106 x 134, 75 gives 81 x 109).
    // Card: cell + 156 wide and cell + 6 tall (100 gives 256 x 106, 150 gives 306 x 156).
    const struct {
        bool card;
        int cell;
        QSize expected;
    } rows[] = {
        {false, 100, {106, 134}}, {false, 75, {81, 109}}, {true, 100, {256, 106}}, {true, 150, {306, 156}}};
    for (const auto& r : rows) {
        // The card is built through a base-class pointer, so size() and style() are read as
        // callers holding a ThumbnailWidget see them.
        std::unique_ptr<ThumbnailWidget> t = r.card
                                                 ? std::unique_ptr<ThumbnailWidget>(new CardThumbnailWidget)
                                                 : std::make_unique<ThumbnailWidget>();
        t->setCellSize(r.cell);
        EXPECT_EQ(t->size(), r.expected) << r.card << " " << r.cell;
        EXPECT_EQ(t->style(), r.card ? ThumbStyle::Card : ThumbStyle::Simple);
    }
}

TEST(ThumbnailWidget, ImageIsScaledToTheCellAndAgainWhenTheCellShrinks) {
    ThumbnailWidget t;
    // 200 x 100 is fitted into the 100 cell with its aspect kept, giving 100 x 50.
    t.setImage(filled({200, 100}, kRed));
    EXPECT_EQ(t.image().size(), QSize(100, 50));
    // 60 x 40 already fits, so it is kept at its own size and not enlarged.
    t.setImage(filled({60, 40}, kRed));
    EXPECT_EQ(t.image().size(), QSize(60, 40));
    // 60 x 40 at cell 50 gives 50 wide and 40 x 50 / 60, about 33, tall.
    t.setCellSize(50);
    EXPECT_EQ(t.image().size(), QSize(50, 33));
    t.setCellSize(100);  // from the picture as given, not the shrunken one
    EXPECT_EQ(t.image().size(), QSize(60, 40));
    // A null image clears the stored picture instead of being scaled.
    t.setImage(QImage());
    EXPECT_TRUE(t.image().isNull());
}

TEST(ThumbnailWidget, PictureIsDrawnCentredInTheCell) {
    const struct {
        QSize given;
        QRect drawn;
    } rows[] = {
        {{200, 100}, {3, 28, 100, 50}},  // scaled to 100 x 50, top round(50 / 2) + 3
        {{60, 40}, {23, 33, 60, 40}},
        {{95, 97}, {5, 5, 95, 97}},  // halves to even: 2.5 -> 2 across, 1.5 -> 2 down
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.given.width() << "x" << r.given.height());
        auto t = makeThumb<ThumbnailWidget>({}, filled(r.given, kRed));
        const QImage img = shot(*t);
        const QRect d = r.drawn;
        // Red at all four corners plus a non-red pixel just beyond each edge pins the drawn
        // rectangle to the exact pixel without scanning it whole.
        for (const QPoint& p : {d.topLeft(), d.topRight(), d.bottomLeft(), d.bottomRight()})
            EXPECT_EQ(at(img, p.x(), p.y()), kRed) << p.x() << "," << p.y();
        EXPECT_NE(at(img, d.left() - 1, d.top()), kRed);
        EXPECT_NE(at(img, d.left(), d.top() - 1), kRed);
        EXPECT_NE(at(img, d.right() + 1, d.bottom()), kRed);
        EXPECT_NE(at(img, d.right(), d.bottom() + 1), kRed);
    }
}

TEST(ThumbnailWidget, FramesHaveTheirColourAndWidth) {
    const struct {
        bool card;
        bool selected;
        QRect band;
        int thickness;
        QColor colour;
    } rows[] = {
        {false, true, QRect(QPoint(0, 0), QPoint(105, 105)), 3, kHighlight},
        {false, false, QRect(QPoint(2, 2), QPoint(103, 103)), 1, kShadow},
        {true, true, QRect(QPoint(0, 0), QPoint(255, 105)), 3, kHighlight},
        {true, false, QRect(QPoint(2, 2), QPoint(253, 103)), 1, kShadow},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << (r.card ? "card" : "simple") << " selected " << r.selected);
        std::unique_ptr<ThumbnailWidget> t =
            r.card ? std::unique_ptr<ThumbnailWidget>(makeThumb<CardThumbnailWidget>())
                   : std::unique_ptr<ThumbnailWidget>(makeThumb<ThumbnailWidget>());
        t->setSelected(r.selected);
        const QImage img = shot(*t);
        const QRect& b = r.band;
        // Column 50 and row 50 cross the middle of every edge on both sizes, away from the
        // corners.
        const int midX = 50, midY = 50, k = r.thickness;
        for (int i = 0; i < k; ++i) {
            EXPECT_EQ(at(img, b.left() + i, midY), r.colour) << "left " << i;
            EXPECT_EQ(at(img, b.right() - i, midY), r.colour) << "right " << i;
            EXPECT_EQ(at(img, midX, b.top() + i), r.colour) << "top " << i;
            EXPECT_EQ(at(img, midX, b.bottom() - i), r.colour) << "bottom " << i;
        }
        // The pixel one step further in must differ, so the band is exactly k pixels thick.
        EXPECT_NE(at(img, b.left() + k, midY), r.colour);
        EXPECT_NE(at(img, b.right() - k, midY), r.colour);
        EXPECT_NE(at(img, midX, b.top() + k), r.colour);
        EXPECT_NE(at(img, midX, b.bottom() - k), r.colour);
        // The outer side is checked only for the inset line, since x or y of -1 lies outside the
        // image.
        if (b.left() > 0) {
            EXPECT_NE(at(img, b.left() - 1, midY), r.colour);
        }
        if (b.top() > 0) {
            EXPECT_NE(at(img, midX, b.top() - 1), r.colour);
        }
        // Only the card fills its empty cell.
        EXPECT_EQ(at(img, 3 + 40, 3 + 40), r.card ? kLight : kBox);
    }
}

// The badge rectangles as the control computes them with its own font.
std::array<Badge, 4> badgesFor(const ThumbInfo& info, int cell) {
    // Lays out the badges with the control's own badge font and the same layoutBadges function, so
    // the probes land where the control paints.
    const QFontMetrics fm(ThumbnailWidget::badgeFont());
    return layoutBadges(info, cell, fm.height(), [&](const QString& s) { return fm.horizontalAdvance(s); });
}

TEST(ThumbnailWidget, BadgesShowInTheirColoursAtTheirSlots) {
    // Slot colours in slot order; slot 2 is the rate badge, as BadgeRate in the empty-picture test
    // shows.
    const QColor colours[4] = {QColor(42, 162, 238), QColor(106, 192, 138), QColor(237, 186, 33),
                               QColor(255, 0, 0)};
    const auto info = [](int cats, int persons, int rate, bool priv, bool show) {
        ThumbInfo i;
        i.catNum = cats;
        i.persNum = persons;
        i.rate = rate;
        i.isPrivate = priv;
        i.showIndicators = show;
        return i;
    };
    const struct {
        const char* name;
        ThumbInfo info;
        bool shown[4];
    } rows[] = {
        {"all four", info(3, 2, 4, true, true), {true, true, true, true}},
        {"persons only, in the second slot", info(0, 2, 0, false, true), {false, true, false, false}},
        {"private only, after three empty slots", info(0, 0, 0, true, true), {false, false, false, true}},
        {"indicators switched off", info(3, 2, 4, true, false), {false, false, false, false}},
    };
    // Both kinds are probed with the layout for cell 100, so the card must put its badges at the
    // same spots as the simple control.
    for (bool card : {false, true}) {
        for (const auto& r : rows) {
            SCOPED_TRACE(testing::Message() << (card ? "card: " : "simple: ") << r.name);
            std::unique_ptr<ThumbnailWidget> t =
                card ? std::unique_ptr<ThumbnailWidget>(makeThumb<CardThumbnailWidget>(r.info))
                     : std::unique_ptr<ThumbnailWidget>(makeThumb<ThumbnailWidget>(r.info));
            const QImage img = shot(*t);
            const std::array<Badge, 4> badges = badgesFor(r.info, 100);
            for (int i = 0; i < 4; ++i) {
                const QRect& rect = badges[i].rect;
                // The column left of the text and the cell's last row hold no text.
                const QColor c = at(img, rect.left() + 1, rect.bottom());
                if (r.shown[i]) {
                    // 102 is the last row of the cell, which runs from 3 to 102 at cell 100.
                    EXPECT_EQ(rect.bottom(), 102);
                    EXPECT_EQ(c, colours[i]) << "slot " << i;
                    // Some pixel clearly lighter than the badge colour shows the white label was
                    // drawn on it.
                    EXPECT_GT(lighter(img, rect, colours[i]), 0) << "text of slot " << i;
                } else {
                    // A hidden badge must leave its slot without its colour; nothing else about
                    // the slot is required.
                    EXPECT_NE(c, colours[i]) << "slot " << i;
                }
            }
        }
    }
}

TEST(ThumbnailWidget, CaptionIsCentredBelowTheCellOnHighlightWhenSelected) {
    ThumbInfo info;
    info.caption = QStringLiteral("IMG_0001.JPG");
    auto t = makeThumb<ThumbnailWidget>(info, filled({100, 100}, kRed));
    const QFontMetrics fm(t->font());
    // The caption row starts at y 110, below the cell and its frame, and is one font line high.
    const QRect row(0, 110, t->width(), fm.height());

    const QImage plain = shot(*t);
    // Unselected, the caption has no highlight behind it.
    EXPECT_EQ(count(plain, row, kHighlight), 0);
    int first = t->width(), last = -1;
    // Finds the first and last columns with any ink in the caption row, to compare the left and
    // right margins.
    for (int x = 0; x < t->width(); ++x)
        if (ink(plain, QRect(x, row.top(), 1, row.height())) > 0) {
            first = std::min(first, x);
            last = std::max(last, x);
        }
    ASSERT_GE(last, first);
    // Side bearings of the first and last glyphs differ by a pixel or two.
    EXPECT_LE(std::abs(first - (t->width() - 1 - last)), 3) << first << " " << last;

    t->setSelected(true);
    const QImage selected = shot(*t);
    EXPECT_GT(count(selected, row, kHighlight), 0);
    // Selected, the caption row gets a highlight background with white text on it.
    EXPECT_GT(count(selected, row, Qt::white), 0);
    // The highlight stops at the caption row: rows below it down to 134, the control's height at
    // cell 100, hold none.
    EXPECT_EQ(count(selected, QRect(0, row.bottom() + 1, t->width(), 134 - row.bottom() - 1), kHighlight), 0);
}

// Whatever way a caption is laid out, it looks as the general text layout draws it: centred,
// shortened with "..." when too wide.
TEST(ThumbnailWidget, CaptionsLookAsTheTextLayoutDrawsThem) {
    const QString captions[] = {
        QStringLiteral("IMG_0001.JPG"),
        QStringLiteral("AVA To.jpg"),  // pairs a font may kern
        QStringLiteral("Ärger über Öl.jpg"),
        QStringLiteral("ダム.jpg"),
        QStringLiteral("a caption far too long for the cell.jpg"),
    };
    for (const QString& caption : captions) {
        ThumbInfo info;
        info.caption = caption;
        auto t = makeThumb<ThumbnailWidget>(info);
        const QFontMetrics fm(t->font());
        const QRect row(0, simpleCaptionTop(t->cellSize()), t->width(), fm.height());
        // Only the caption row is compared, so frame and badges do not enter the comparison.
        const QImage got = shot(*t).copy(row);

        // The expected row is drawn by QPainter on the same background, black pen and font as the
        // control.
        QImage want(row.size(), QImage::Format_RGB32);
        want.fill(kBox);
        {
            QPainter p(&want);
            p.setFont(t->font());
            p.setPen(Qt::black);
            const auto width = [&fm](const QString& s) { return fm.horizontalAdvance(s); };
            // shortenToWidth adds "..." only when the caption is wider than the control;
            // centredLeft then centres the shown text.
            const QString shown = shortenToWidth(caption, t->width(), width);
            // In row-local coordinates the baseline sits at the font's ascent, as the row starts
            // at the top of the line.
            p.drawText(centredLeft(t->width(), fm.horizontalAdvance(shown)), fm.ascent(), shown);
        }
        // Images must be equal pixel for pixel, so kerning, accents and CJK glyphs have to come
        // out exactly as the text layout draws them.
        EXPECT_EQ(got, want) << caption.toStdString();
    }
}

TEST(ThumbnailWidget, EmptyPictureStillPaintsFrameCaptionAndBadges) {
    ThumbInfo info;
    info.caption = QStringLiteral("broken.jpg");
    info.rate = 3;
    auto t = makeThumb<ThumbnailWidget>(info);
    const QImage img = shot(*t);
    // (2, 50) is on the plain 1-pixel frame inset by 2, so the frame is drawn without a picture.
    EXPECT_EQ(at(img, 2, 50), kShadow);
    EXPECT_GT(ink(img, QRect(0, 110, t->width(), 20)), 0);
    const QRect rate = badgesFor(info, 100)[BadgeRate].rect;
    EXPECT_EQ(at(img, rate.left() + 1, rate.bottom()), QColor(237, 186, 33));
    // The upper 60 rows of the cell stay empty: no placeholder is drawn where the picture would
    // be.
    EXPECT_EQ(ink(img, QRect(3, 3, 100, 60)), 0);
}

TEST(CommentThumb, TextsStayInTheirColumnAndBelowTheirTops) {
    ThumbInfo info;
    info.caption = QStringLiteral("A subject much too long to fit into the card's text column");
    info.dateText = QStringLiteral("13.12.2026 10:15:00 and then some more words");
    // The text column of the card starts at cardTextLeft(cell) and is kCardTextWidth wide.
    const int cell = 100, column = cardTextLeft(cell);
    // A two-pixel strip right of the column, which wrapped or clipped text must never reach.
    const QRect beyond(column + kCardTextWidth, 3, 2, 100);  // between the column and the frame

    auto bare = makeThumb<CardThumbnailWidget>(info);
    const QImage noComment = shot(*bare);
    // Without a comment, the caption and date rows have ink while the comment area and the rows
    // above the caption stay empty.
    EXPECT_GT(ink(noComment, QRect(column, kCardCaptionTop, kCardTextWidth, 14)), 0);
    EXPECT_GT(ink(noComment, QRect(column, kCardDateTop, kCardTextWidth, 14)), 0);
    EXPECT_EQ(ink(noComment, beyond), 0);
    EXPECT_EQ(ink(noComment, QRect(column, kCardCommentTop, kCardTextWidth, 60)), 0);
    EXPECT_EQ(ink(noComment, QRect(column, 3, kCardTextWidth, kCardCaptionTop - 3)), 0);

    // Eight lines, the first long enough to wrap, so the comment runs past the space it has.
    info.comment = QStringLiteral(
        "First line of a comment that wraps at its spaces\nsecond\nthird\nfourth\nfifth\nsixth\n"
        "seventh\neighth");
    auto full = makeThumb<CardThumbnailWidget>(info);
    const QImage commented = shot(*full);
    EXPECT_GT(ink(commented, QRect(column, kCardCommentTop, kCardTextWidth, 20)), 0);
    EXPECT_EQ(ink(commented, beyond), 0);
    // Lines stop before the bottom: below the frame's last row the column stays empty.
    EXPECT_EQ(ink(commented, QRect(column, cell + 4, kCardTextWidth, 2)), 0);
}

TEST(ThumbnailWidget, SelectionChangesAreReportedOnce) {
    ThumbnailWidget t;
    std::vector<bool> changes;
    QObject::connect(&t, &ThumbnailWidget::selectedChanged, [&](bool s) { changes.push_back(s); });
    // The control starts unselected, so setting false first reports nothing, and repeating true
    // reports nothing.
    t.setSelected(false);
    t.setSelected(true);
    t.setSelected(true);
    t.setSelected(false);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST(ThumbnailWidget, HintIsTheTooltip) {
    ThumbnailWidget t;
    ThumbInfo info;
    info.caption = QStringLiteral("Sunset");
    info.hint = QStringLiteral("Sunset");
    t.setInfo(info);
    EXPECT_EQ(t.toolTip(), "Sunset");
    // An empty info clears the tooltip instead of keeping the old one.
    t.setInfo(ThumbInfo());
    EXPECT_EQ(t.toolTip(), "");
}

// One mouse event for a gesture table.
struct Mouse {
    QEvent::Type type;
    Qt::MouseButton button;
    QPoint pos;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
};

void send(QWidget& w, const Mouse& m) {
    // Press and double-click hold the button that caused them; a release holds none.
    Qt::MouseButtons held = Qt::NoButton;
    if (m.type == QEvent::MouseButtonPress || m.type == QEvent::MouseButtonDblClick) held = m.button;
    if (m.type == QEvent::MouseMove) held = m.button;  // the button held while moving
    // A move has no button of its own; the table's button is used only as the held state.
    const Qt::MouseButton button = m.type == QEvent::MouseMove ? Qt::NoButton : m.button;
    // The global position comes from mapToGlobal, so the gesture test can compare the right-press
    // point with t.mapToGlobal(p).
    QMouseEvent e(m.type, m.pos, w.mapToGlobal(m.pos), button, held, m.mods);
    QCoreApplication::sendEvent(&w, &e);
}

TEST(ThumbnailWidget, MouseGesturesGiveTheirSignals) {
    using E = QEvent;
    const Qt::MouseButton L = Qt::LeftButton, R = Qt::RightButton;
    const QPoint p(30, 40);
    // Two pixels beyond the drag threshold, so a move this far must start a drag.
    const int far = QApplication::startDragDistance() + 2;
    const struct {
        const char* name;
        std::vector<Mouse> events;
        int clicks, doubles, rights, drags;
        Qt::KeyboardModifiers clickMods;
    } rows[] = {
        {"plain click", {{E::MouseButtonPress, L, p}, {E::MouseButtonRelease, L, p}}, 1, 0, 0, 0, {}},
        {"ctrl click",
         {{E::MouseButtonPress, L, p, Qt::ControlModifier},
          {E::MouseButtonRelease, L, p, Qt::ControlModifier}},
         1,
         0,
         0,
         0,
         Qt::ControlModifier},
        {"shift click",
         {{E::MouseButtonPress, L, p, Qt::ShiftModifier}, {E::MouseButtonRelease, L, p, Qt::ShiftModifier}},
         1,
         0,
         0,
         0,
         Qt::ShiftModifier},
        {"small move is still a click",
         {{E::MouseButtonPress, L, p},
          {E::MouseMove, L, p + QPoint(1, 0)},
          {E::MouseButtonRelease, L, p + QPoint(1, 0)}},
         1,
         0,
         0,
         0,
         {}},
        {"drag, reported once, no click",
         {{E::MouseButtonPress, L, p},
          {E::MouseMove, L, p + QPoint(far, 0)},
          {E::MouseMove, L, p + QPoint(far + 5, 3)},
          {E::MouseButtonRelease, L, p + QPoint(far + 5, 3)}},
         0,
         0,
         0,
         1,
         {}},
        {"move without the button is no drag",
         {{E::MouseMove, Qt::NoButton, p}, {E::MouseMove, Qt::NoButton, p + QPoint(far, 0)}},
         0,
         0,
         0,
         0,
         {}},
        {"released outside",
         {{E::MouseButtonPress, L, p}, {E::MouseButtonRelease, L, {-5, 40}}},
         0,
         0,
         0,
         0,
         {}},
        {"double click",
         {{E::MouseButtonPress, L, p},
          {E::MouseButtonRelease, L, p},
          {E::MouseButtonDblClick, L, p},
          {E::MouseButtonRelease, L, p}},
         1,
         1,
         0,
         0,
         {}},
        {"right press", {{E::MouseButtonPress, R, p}, {E::MouseButtonRelease, R, p}}, 0, 0, 1, 0, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh control for each row, so counters and press state do not carry over between
        // gestures.
        ThumbnailWidget t;
        int clicks = 0, doubles = 0, rights = 0, drags = 0;
        Qt::KeyboardModifiers mods;
        QPoint hotSpot, rightAt;
        QObject::connect(&t, &ThumbnailWidget::clicked, [&](Qt::KeyboardModifiers m) {
            ++clicks;
            mods = m;
        });
        QObject::connect(&t, &ThumbnailWidget::doubleClicked, [&] { ++doubles; });
        QObject::connect(&t, &ThumbnailWidget::rightButtonPressed, [&](QPoint g) {
            ++rights;
            rightAt = g;
        });
        QObject::connect(&t, &ThumbnailWidget::dragStarted, [&](QPoint h) {
            ++drags;
            hotSpot = h;
        });
        for (const Mouse& m : r.events) send(t, m);
        EXPECT_EQ(clicks, r.clicks);
        EXPECT_EQ(doubles, r.doubles);
        EXPECT_EQ(rights, r.rights);
        EXPECT_EQ(drags, r.drags);
        if (clicks) {
            EXPECT_EQ(mods, r.clickMods);
        }
        if (drags) {
            // The drag reports the press point as its hot spot, not the point where the threshold
            // was crossed.
            EXPECT_EQ(hotSpot, p);
        }
        if (rights) {
            // The right-press point is global, as send() gave mapToGlobal(p) as the event's global
            // position.
            EXPECT_EQ(rightAt, t.mapToGlobal(p));
        }
    }
}

}  // namespace
}  // namespace pelorin::test
