// The slide show over the preview and a real grid, with no main window around them. The timer is
// never waited for: each test calls the tick itself.
#include <gtest/gtest.h>
#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>

#include "browse/selection.h"
#include "browse/ui/gridcontroller.h"
#include "browse/ui/pagetabbar.h"
#include "browse/ui/thumbnailbox.h"
#include "browse/ui/thumbnailwidget.h"
#include "support/albumbuilder.h"
#include "support/fakecontext.h"
#include "support/uievents.h"
#include "view/ui/previewcontroller.h"
#include "view/ui/previewwindow.h"
#include "view/ui/slideshowcontroller.h"
#include "view/ui/slideshowoptionswindow.h"

namespace pelorin::test {
namespace {

// Fixture that builds a grid controller inside `panel`, a preview controller and a slide show
// controller on that preview, all sharing `ctx`, so a show steps the grid's current picture
// through `ctx.browse` and the preview follows it.
class SlideShow : public ::testing::Test {
protected:
    // Five pictures, 800 to 804, three to a page; all share one green 500 x 375 sample, so that
    // any black pixel on screen is the window's own.
    void SetUp() override {
        AlbumBuilder album(ctx.albumFolder());
        album.sharedPieces(QSize(100, 75), QSize(500, 375), QColor(30, 160, 60));
        for (int i = 0; i < 5; ++i) album.picture(800 + i, QStringLiteral("s%1.jpg").arg(i));
        ASSERT_TRUE(album.write().isEmpty());
        ASSERT_TRUE(ctx.openTables().isEmpty());
        // Written before `readSettings()` so the grid reads them; three to a page puts 803 and 804
        // on a second page, which the stepping test checks through the page tab index 1.
        ctx.settings().write(keys::FitToScreen, false);
        ctx.settings().write(keys::NumPerPage, 3);
        panel.resize(700, 500);
        grid = std::make_unique<GridController>(ctx.context, &panel);
        grid->readSettings();
        // The Location root ordered by the ByID index lists the pictures as 800 to 804, the order
        // every expected sequence below relies on.
        grid->showNode([](RecordSelection& sel) {
            sel.setPicIndex(QStringLiteral("ByID"));
            return sel.selectRoot(Section::Location);
        });
        preview = std::make_unique<PreviewController>(ctx.context);
        // The show holds the preview; `preview` is declared before `show`, so members are
        // destroyed in reverse order and the show goes first.
        show = std::make_unique<SlideShowController>(ctx.context, *preview);
    }
    // The picture at `steps` from the first one current, and the preview open on it.
    void openAt(int steps) {
        // The click makes 800 current; each step moves one picture on, so `openAt(4)` ends on 804.
        sendClick(grid->gridBox()->thumbAt(0));
        for (int i = 0; i < steps; ++i) ctx.browse.stepPicture(1);
        preview->open();
        ASSERT_TRUE(window()->isVisible());
    }
    PreviewWindow* window() { return preview->window(); }
    QAction* menuItem(const QString& caption) {
        for (QAction* a : window()->menu()->actions())
            if (a->text() == caption) return a;
        return nullptr;
    }
    // Ticks until the show stops; the pictures it stepped to, at most `limit` of them.
    QList<int> runToTheEnd(int limit = 10) {
        QList<int> shown;
        for (int i = 0; i < limit && show->running(); ++i) {
            show->advance();
            if (show->running()) shown << ctx.browse.currentPicture();
        }
        return shown;
    }

    FakeContext ctx;
    QWidget panel;
    std::unique_ptr<GridController> grid;
    std::unique_ptr<PreviewController> preview;
    std::unique_ptr<SlideShowController> show;
};

TEST_F(SlideShow, ItsItemsFollowFullScreenInThePreviewMenu) {
    openAt(0);
    QStringList captions;
    // Separators are listed as "-" so their places are checked along with the captions.
    for (QAction* a : window()->menu()->actions()) captions << (a->isSeparator() ? "-" : a->text());
    const qsizetype at = captions.indexOf("Full screen");
    ASSERT_GE(at, 0);
    EXPECT_EQ(captions.mid(at, 6),
              QStringList({"Full screen", "-", "Slide show", "Monitor", "Slide show options", "-"}));
}

// At the last picture the first tick has nowhere to go. Stopping resets `lastShown` to -1, leaves
// full screen and stretch, and unchecks both menu items.
TEST_F(SlideShow, StartedAtTheLastPictureStopsAtTheFirstTickAndLeavesFullScreen) {
    openAt(4);
    ASSERT_EQ(ctx.browse.currentPicture(), 804);
    menuItem(QStringLiteral("Slide show"))->trigger();
    ASSERT_TRUE(show->running());
    EXPECT_TRUE(window()->fullScreen());
    EXPECT_TRUE(window()->stretched());
    EXPECT_TRUE(show->timer()->isActive());
    // 3000 ms is the default interval, matching the defaults named for the option fields further
    // down.
    EXPECT_EQ(show->timer()->interval(), 3000);
    EXPECT_EQ(show->lastShown(), 804);

    show->advance();
    EXPECT_FALSE(show->running());
    EXPECT_EQ(ctx.browse.currentPicture(), 804);
    EXPECT_FALSE(window()->fullScreen());
    EXPECT_FALSE(window()->stretched());
    EXPECT_FALSE(show->timer()->isActive());
    EXPECT_EQ(show->lastShown(), -1);
    EXPECT_FALSE(menuItem(QStringLiteral("Slide show"))->isChecked());
    EXPECT_FALSE(menuItem(QStringLiteral("Full screen"))->isChecked());
}

// From 800, the show crosses from page 0 to page 1 and ends on 804 with no message.
TEST_F(SlideShow, StepsThroughTheListAcrossThePageAndStopsAtItsEnd) {
    openAt(0);
    show->setRunning(true);
    EXPECT_EQ(runToTheEnd(), QList<int>({801, 802, 803, 804}));
    EXPECT_FALSE(show->running());
    EXPECT_EQ(grid->pageTabs()->currentIndex(), 1);
    EXPECT_EQ(window()->windowTitle(), "s4.jpg");
    EXPECT_TRUE(ctx.prompts.messages.empty());
    EXPECT_FALSE(window()->fullScreen());
}

// The picture frame: borderless and on top, the main window out of sight; a show in it leaves the
// window as it is, and Monitor off gives everything back.
TEST_F(SlideShow, MonitorRunsTheShowInTheFrameWithoutFullScreen) {
    openAt(2);
    // The x of 40 is checked again after hiding and after restoring; the y of 150 is not restored,
    // since Monitor off puts the window at `kMainWindowTop`.
    ctx.window.move(40, 150);
    ctx.window.show();
    menuItem(QStringLiteral("Monitor"))->trigger();
    ASSERT_TRUE(show->monitor());
    const Qt::WindowFlags frame = window()->windowFlags();
    EXPECT_TRUE(frame & Qt::FramelessWindowHint);
    EXPECT_TRUE(frame & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(show->transparent());
    // Falls back to the primary screen when the main window has no screen of its own.
    const QRect screen =
        (ctx.window.screen() ? ctx.window.screen() : QGuiApplication::primaryScreen())->geometry();
    // Hidden by moving it 5 pixels below the screen's bottom edge, with x unchanged.
    EXPECT_EQ(ctx.window.pos(), QPoint(40, screen.bottom() + 1 + 5));
    EXPECT_FALSE(ctx.window.isVisible());

    show->setRunning(true);
    EXPECT_FALSE(window()->fullScreen());
    EXPECT_TRUE(window()->stretched());  // "Stretch to full screen" is on
    // Started at 802, so only 803 and 804 are stepped to before the end.
    EXPECT_EQ(runToTheEnd(), QList<int>({803, 804}));
    EXPECT_FALSE(show->running());
    EXPECT_FALSE(window()->fullScreen());
    EXPECT_FALSE(window()->stretched());
    // Ending the show leaves the Monitor frame's flags as they were.
    EXPECT_EQ(window()->windowFlags(), frame);
    EXPECT_TRUE(show->monitor());

    menuItem(QStringLiteral("Monitor"))->trigger();
    EXPECT_FALSE(show->monitor());
    EXPECT_FALSE(window()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(window()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window()->isVisible());
    EXPECT_FALSE(show->transparent());
    EXPECT_TRUE(window()->mask().isEmpty());
    EXPECT_EQ(ctx.window.pos(), QPoint(40, SlideShowController::kMainWindowTop));
    EXPECT_TRUE(ctx.window.isVisible());
}

// Monitor lasts, but the main window comes back while the preview is closed.
TEST_F(SlideShow, TheMainWindowIsOutOfSightOnlyWhileTheFrameShows) {
    openAt(0);
    ctx.window.show();
    show->setMonitor(true);
    ASSERT_FALSE(ctx.window.isVisible());
    // Escape closes the preview; the main window comes back at `kMainWindowTop` while Monitor
    // stays on, and reopening the preview hides it again.
    sendKey(window(), Qt::Key_Escape);
    EXPECT_TRUE(ctx.window.isVisible());
    EXPECT_EQ(ctx.window.y(), SlideShowController::kMainWindowTop);
    EXPECT_TRUE(show->monitor());
    preview->open();
    EXPECT_FALSE(ctx.window.isVisible());
    EXPECT_TRUE(window()->windowFlags() & Qt::FramelessWindowHint);
}

// The window's black lets the desktop through; the picture and the panel texts do not.
TEST_F(SlideShow, MonitorMakesTheBlackSeeThrough) {
    openAt(0);
    // 375 plus two panels, so the subject panel runs from y 375 down and 375 + 12 lies within its
    // height.
    ASSERT_EQ(window()->size(), QSize(500, 375 + 2 * PreviewWindow::kPanelHeight));
    show->setMonitor(true);
    // Called directly so the mask is computed without waiting for a repaint.
    show->updateSeeThrough();
    const QRegion seen = window()->mask();
    ASSERT_FALSE(seen.isEmpty());
    // The mask is the region that stays visible: (250, 187) is near the centre of the 500 x 375
    // picture.
    EXPECT_TRUE(seen.contains(QPoint(250, 187)));        // the picture
    EXPECT_FALSE(seen.contains(QPoint(495, 375 + 12)));  // the subject panel's empty end
    const QLabel* indicator = window()->label(QStringLiteral("lInd"));
    ASSERT_FALSE(indicator->text().isEmpty());
    // Checked by intersection, since only the text's pixels and not the whole label need to stay
    // visible.
    EXPECT_TRUE(seen.intersects(QRect(indicator->mapTo(window(), QPoint(0, 0)), indicator->size())));
}

TEST_F(SlideShow, ANewIntervalSetsThePaceFromTheNextTick) {
    openAt(0);
    show->setRunning(true);
    show->showOptions();
    QLineEdit* seconds = show->optionsWindow()->intervalEdit();
    // Setting the text alone applies the value, without Return; 10 seconds becomes 10000 ms and
    // the running timer takes it.
    seconds->setText(QStringLiteral("10"));
    EXPECT_EQ(show->interval(), 10000);
    EXPECT_EQ(show->timer()->interval(), 10000);
    EXPECT_TRUE(show->timer()->isActive());
    show->advance();
    EXPECT_EQ(ctx.browse.currentPicture(), 801);

    // 0 seconds: no steps, until a positive interval comes.
    seconds->setText(QStringLiteral("0"));
    // Zero stops the timer but not the show: `running()` stays true and a tick leaves 801 current.
    EXPECT_FALSE(show->timer()->isActive());
    show->advance();
    EXPECT_EQ(ctx.browse.currentPicture(), 801);
    EXPECT_TRUE(show->running());
    // A positive value restarts the timer, and the next tick steps again, to 802.
    seconds->setText(QStringLiteral("2"));
    EXPECT_TRUE(show->timer()->isActive());
    EXPECT_EQ(show->timer()->interval(), 2000);
    show->advance();
    EXPECT_EQ(ctx.browse.currentPicture(), 802);
}

// What the fields show when the window opens: the interval in whole seconds, halves to even.
TEST_F(SlideShow, OptionsShowTheValuesInForce) {
    // The options window exists before `showOptions()`, and each call refills its fields from the
    // values in force: 2500 ms is 2.5 s, shown as 2, 3500 ms as 4 and 3499 ms as 3.
    SlideShowOptionsWindow* options = show->optionsWindow();
    for (const auto& [ms, shown] : {std::pair{2500, "2"}, {3500, "4"}, {3499, "3"}, {0, "0"}}) {
        show->setInterval(ms);
        show->showOptions();
        EXPECT_EQ(options->intervalEdit()->text(), shown) << ms;
        EXPECT_EQ(show->interval(), ms);  // showing does not round the interval in force
    }
    show->setTransparency(77);
    show->showOptions();
    EXPECT_EQ(options->transparencyEdit()->text(), "77");
    EXPECT_EQ(options->transparencySlider()->value(), 77);
    EXPECT_TRUE(options->isWindow());
    EXPECT_TRUE(options->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(options->isModal());
    EXPECT_EQ(options->windowTitle(), "Slide show options");
    options->okButton()->click();
    EXPECT_FALSE(options->isVisible());
}

// The slider and the edit follow each other; the opacity changes only while the transparent box is
// checked.
TEST_F(SlideShow, TheSliderAt128WithTransparencyMakesThePreviewHalfSeeThrough) {
    openAt(0);
    show->showOptions();
    SlideShowOptionsWindow* options = show->optionsWindow();
    options->transparencySlider()->setValue(128);
    EXPECT_EQ(options->transparencyEdit()->text(), "128");
    EXPECT_EQ(show->transparency(), 128);
    EXPECT_DOUBLE_EQ(window()->windowOpacity(), 1.0);  // not switched on yet
    options->transparentBox()->click();
    // 128 of 255 is about 0.502, checked within one step of 1/255.
    EXPECT_NEAR(window()->windowOpacity(), 128 / 255.0, 1 / 255.0);
    options->transparencyEdit()->setText(QStringLiteral("64"));
    EXPECT_EQ(options->transparencySlider()->value(), 64);
    EXPECT_NEAR(window()->windowOpacity(), 64 / 255.0, 1 / 255.0);
    options->transparentBox()->click();
    EXPECT_DOUBLE_EQ(window()->windowOpacity(), 1.0);
}

// Stretch is on by default. Unchecking it unstretches the window at once, and with Monitor on
// there is no full screen to stretch it either.
TEST_F(SlideShow, TheStretchOptionActsAtOnceAndOnStart) {
    openAt(0);
    show->showOptions();
    QCheckBox* stretch = show->optionsWindow()->stretchBox();
    ASSERT_TRUE(stretch->isChecked());
    stretch->click();
    EXPECT_FALSE(window()->stretched());
    show->setMonitor(true);  // no full screen to stretch it either
    show->setRunning(true);
    EXPECT_FALSE(window()->stretched());
    show->setRunning(false);
    // With the show stopped, checking the box stretches the window at once.
    stretch->click();
    EXPECT_TRUE(window()->stretched());
}

TEST_F(SlideShow, ClosingThePreviewStopsTheShow) {
    // Started at 801; after Escape a further tick is ignored and 801 stays current.
    openAt(1);
    show->setRunning(true);
    sendKey(window(), Qt::Key_Escape);
    EXPECT_FALSE(window()->isVisible());
    EXPECT_FALSE(show->running());
    EXPECT_FALSE(show->timer()->isActive());
    EXPECT_EQ(show->lastShown(), -1);
    EXPECT_FALSE(window()->fullScreen());
    show->advance();
    EXPECT_EQ(ctx.browse.currentPicture(), 801);
}

// "Slide show" of the main window waits for a thumbnail click, opens the preview on the current
// picture and starts once the preview is the active window.
TEST_F(SlideShow, TheCommandWaitsForAClickAndStartsWhenThePreviewIsActive) {
    QAction* command = ctx.commands.action(QStringLiteral("aSlideShow"));
    ASSERT_EQ(command, show->slideShowCommand());
    // States are recomputed on demand: the command stays disabled until a thumbnail has been
    // clicked.
    ctx.commands.updateStates();
    EXPECT_FALSE(command->isEnabled());

    sendClick(grid->gridBox()->thumbAt(1));
    ctx.commands.updateStates();
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    ASSERT_TRUE(window()->isVisible());
    // Waited for, since the show starts only once the preview has become the active window.
    ASSERT_TRUE(waitUntil([&] { return show->running(); }));
    EXPECT_EQ(window()->windowTitle(), "s1.jpg");
    EXPECT_EQ(show->lastShown(), 801);
    EXPECT_TRUE(window()->fullScreen());
}

// One field at a time, from the defaults (3 seconds, 255), the text typed and Return pressed.
struct FieldCase {
    // `name` names the test instance and its printout; `refused` means a message quoting the typed
    // text is expected and the field goes back to its previous text.
    const char* name;
    bool interval;  // else the transparency
    const char* typed;
    int value;  // interval in ms, or the transparency
    bool refused;
};

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.name;
}

// No album is built; members are built in declaration order, so `ctx` exists before the preview,
// and the preview before the show that holds it.
class OptionFields : public ::testing::TestWithParam<FieldCase> {
protected:
    FakeContext ctx;
    PreviewController preview{ctx.context};
    SlideShowController show{ctx.context, preview};
};

TEST_P(OptionFields, TakeWholeNumbersAndKeepThePreviousValueOtherwise) {
    const FieldCase& c = GetParam();
    show.showOptions();
    SlideShowOptionsWindow* options = show.optionsWindow();
    QLineEdit* field = c.interval ? options->intervalEdit() : options->transparencyEdit();
    const QString before = field->text();
    field->setText(QLatin1String(c.typed));
    // Return commits the field; the checks below cover both the value in force and what the field
    // then shows.
    sendKey(field, Qt::Key_Return);
    EXPECT_EQ(c.interval ? show.interval() : show.transparency(), c.value);
    ASSERT_EQ(ctx.prompts.messages.size(), c.refused ? 1u : 0u);
    if (c.refused) {
        EXPECT_TRUE(ctx.prompts.messages[0].text.contains(QStringLiteral("\"%1\"").arg(c.typed)))
            << ctx.prompts.messages[0].text.toStdString();
        EXPECT_EQ(field->text(), before);
    } else {
        EXPECT_EQ(field->text(), c.typed);
    }
    if (!c.interval) {
        // An accepted or refused transparency also leaves the slider on the value in force.
        EXPECT_EQ(options->transparencySlider()->value(), c.value);
    }
}

// An interval is typed in seconds and kept in milliseconds: 7 gives 7000. "3000000" would be
// 3,000,000,000 ms, beyond the largest int a QTimer interval takes, so it is refused. Transparency
// is taken from 0 to 255, so 300 is refused.
INSTANTIATE_TEST_SUITE_P(
    SlideShow, OptionFields,
    ::testing::Values(FieldCase{"IntervalLetters", true, "abc", 3000, true},
                      FieldCase{"IntervalEmpty", true, "", 3000, true},
                      FieldCase{"IntervalZero", true, "0", 0, false},
                      FieldCase{"IntervalNegative", true, "-3", 3000, true},
                      FieldCase{"IntervalSeven", true, "7", 7000, false},
                      FieldCase{"IntervalThreeHundred", true, "300", 300000, false},
                      FieldCase{"IntervalOneTwentyEight", true, "128", 128000, false},
                      FieldCase{"IntervalTooLongForTheTimer", true, "3000000", 3000, true},
                      FieldCase{"TransparencyLetters", false, "abc", 255, true},
                      FieldCase{"TransparencyEmpty", false, "", 255, true},
                      FieldCase{"TransparencyZero", false, "0", 0, false},
                      FieldCase{"TransparencyNegative", false, "-3", 255, true},
                      FieldCase{"TransparencySeven", false, "7", 7, false},
                      FieldCase{"TransparencyOverTheTop", false, "300", 255, true},
                      FieldCase{"TransparencyHalf", false, "128", 128, false}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelorin::test
