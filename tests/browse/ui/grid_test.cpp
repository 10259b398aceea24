// The thumbnail grid of the main window: pages and tabs, click and keyboard selection, the
// style change and the view filters, on an album of generated pictures.
#include <gtest/gtest.h>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeView>
#include <QWheelEvent>

#include "annotate/ui/propertiescontroller.h"
#include "annotate/ui/propertiespage.h"
#include "annotate/ui/treeeditcontroller.h"
#include "app/ui/controlpanel.h"
#include "browse/browsestate.h"
#include "browse/paging.h"
#include "browse/ui/gridcontroller.h"
#include "browse/ui/pagetabbar.h"
#include "browse/ui/templistbox.h"
#include "browse/ui/templistcontroller.h"
#include "browse/ui/thumbnailbox.h"
#include "browse/ui/thumbnailwidget.h"
#include "catalog/store/imagestore.h"
#include "common/ui/appcontext.h"
#include "common/ui/statusbar.h"
#include "imaging/imageops.h"
#include "support/albumbuilder.h"
#include "support/testsupport.h"
#include "support/treesupport.h"
#include "support/uievents.h"
#include "support/windowfixture.h"
#include "view/previewloader.h"
#include "view/ui/previewcontroller.h"
#include "view/ui/previewwindow.h"

namespace pelorin::test {
namespace {

constexpr int kPictures = 75;

// Picture i (from 0) has FileID 1000 + i, rate i mod 6 and is private when i mod 5 is 0; all lie
// in one folder of one disc. Picture `damaged`, when given, points its thumbnail at bytes that
// are no JPEG.
void makePictureAlbum(const QString& folder, int count, int damaged = -1) {
    AlbumBuilder album(folder);
    album.sharedPieces(QSize(100, 75));
    const long long junk = album.storeBytes(QByteArray(400, 'x'));
    ASSERT_GE(junk, 0);
    for (int i = 0; i < count; ++i) {
        Fields fields{{"Drive", "1234"}, {"Rate", i % 6}, {"Private", i % 5 == 0}};
        if (i == damaged) fields.insert(fields.end(), {{"IconPos", Value(junk)}, {"IconSize", 400}});
        album.picture(1000 + i, QStringLiteral("pic%1.jpg").arg(i, 3, 10, QLatin1Char('0')), fields);
    }
    album.drive("1234");
    ASSERT_TRUE(album.write().isEmpty());
}

std::vector<int> selectedIndexes(const ThumbnailBox* box) {
    std::vector<int> out;
    for (int i = 0; i < box->thumbCount(); ++i)
        if (box->thumbAt(i)->isSelected()) out.push_back(i);
    return out;
}

class Grid : public ::testing::Test {
protected:
    // Pages of 30 unless fitting is asked for; the album opens on the root of the Location tree.
    void openWith(bool fitToScreen, int damaged = -1) {
        makePictureAlbum(f.album("Main"), kPictures, damaged);
        f.shell.settings().write(keys::FitToScreen, fitToScreen);
        f.shell.settings().write(keys::NumPerPage, 30);
        w = &f.open();
        w->show();
        ASSERT_TRUE(waitUntil([&] { return w->isVisible() && box() && box()->thumbCount() > 0; }));
    }

    ThumbnailBox* box() const { return w->grid()->gridBox(); }
    int currentFileId() {
        return static_cast<int>(f.shell.catalog().pictureTable().field(u"FileID").toInt());
    }
    QStringList tabTexts() const {
        QStringList out;
        for (int i = 0; i < w->grid()->pageTabs()->count(); ++i) out << w->grid()->pageTabs()->tabText(i);
        return out;
    }
    // Runs the queued work (the disposal of replaced boxes) until only the shown box is left.
    int boxesInPanel() {
        waitUntil([&] { return w->gridPanel()->findChildren<ThumbnailBox*>().size() == 1; }, 2000);
        return static_cast<int>(w->gridPanel()->findChildren<ThumbnailBox*>().size());
    }

    WindowFixture f;
    MainWindow* w = nullptr;
};

TEST_F(Grid, PagesOfThirtyGiveThreeTabsAndFifteenOnTheLast) {
    openWith(false);
    EXPECT_EQ(w->controlPanel()->titleLabel()->text(), rootOf(*w->trees()).data().toString());
    EXPECT_EQ(tabTexts(), QStringList({"1-30", "31-60", "61-75"}));
    EXPECT_EQ(w->status()->text(), "Selected: 75");
    EXPECT_EQ(box()->objectName(), "ScrollBox1");
    ASSERT_EQ(box()->thumbCount(), 30);
    EXPECT_EQ(box()->thumbAt(0)->position(), 1);
    EXPECT_EQ(box()->total, 75);
    EXPECT_EQ(box()->selectedCount(), 0);
    // The page's first picture is current without being selected.
    EXPECT_EQ(currentFileId(), box()->thumbAt(0)->fileId());

    ThumbnailBox* first = box();
    w->grid()->pageTabs()->setCurrentIndex(2);
    ASSERT_NE(box(), first);
    ASSERT_EQ(box()->thumbCount(), 15);
    EXPECT_EQ(box()->thumbAt(0)->position(), 61);
    EXPECT_EQ(box()->thumbAt(14)->position(), 75);
    EXPECT_TRUE(first->isHidden());
    EXPECT_TRUE(first->objectName().isEmpty());
    // The replaced box is disposed of after the new page shows.
    EXPECT_EQ(boxesInPanel(), 1);
    // Thumbnails are placed in rows, left to right.
    const int cols = std::max(1, box()->columns());
    if (cols > 1) {
        EXPECT_EQ(box()->thumbAt(1)->y(), box()->thumbAt(0)->y());
    }
    EXPECT_GT(box()->thumbAt(cols)->y(), box()->thumbAt(0)->y());
}

TEST_F(Grid, PlainCtrlAndShiftClicks) {
    openWith(false);
    ThumbnailBox* b = box();
    struct Step {
        int index;
        Qt::KeyboardModifiers mods;
        std::vector<int> selected;
    };
    const Step steps[] = {
        {4, Qt::NoModifier, {4}},
        {7, Qt::ControlModifier, {4, 7}},
        {4, Qt::ControlModifier, {7}},  // also the anchor, though now unselected
        {10, Qt::ShiftModifier, {4, 5, 6, 7, 8, 9, 10}},
        {2, Qt::ShiftModifier, {2, 3, 4}},
        {2, Qt::NoModifier, {2}},
    };
    for (const Step& s : steps) {
        sendClick(b->thumbAt(s.index), s.mods);
        EXPECT_EQ(selectedIndexes(b), s.selected) << "click on " << s.index;
        EXPECT_EQ(b->currentThumb(), b->thumbAt(s.index));
        EXPECT_EQ(currentFileId(), b->thumbAt(s.index)->fileId());
    }
    EXPECT_TRUE(w->grid()->thumbClicked());
    EXPECT_EQ(w->grid()->activeBox(), b);
}

TEST_F(Grid, CtrlASelectsThePageOnly) {
    openWith(false);
    sendClick(box()->thumbAt(3));
    sendKey(box(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(box()->selectedCount(), 30);
    EXPECT_EQ(box()->total, 75);
}

TEST_F(Grid, KeysMoveWithinThePage) {
    openWith(false);
    ThumbnailBox* b = box();
    // No current thumbnail yet: the first key takes the one in the top left corner.
    sendKey(b, Qt::Key_Right);
    ASSERT_EQ(b->currentThumb(), b->thumbAt(0));
    sendKey(b, Qt::Key_Left);  // nothing before the first
    EXPECT_EQ(b->currentThumb(), b->thumbAt(0));
    sendKey(b, Qt::Key_Right);
    EXPECT_EQ(b->currentThumb(), b->thumbAt(1));
    const int cols = std::max(1, b->columns());
    sendKey(b, Qt::Key_Down);
    EXPECT_EQ(b->currentThumb(), b->thumbAt(1 + cols));
    sendKey(b, Qt::Key_Up);
    EXPECT_EQ(b->currentThumb(), b->thumbAt(1));
    sendKey(b, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(selectedIndexes(b), (std::vector<int>{1, 2}));
}

TEST_F(Grid, PageDownShowsTheNextPageWithItsFirstSelectedButNotPastTheLast) {
    openWith(false);
    sendClick(box()->thumbAt(5));
    sendKey(box(), Qt::Key_PageDown);
    ASSERT_EQ(w->grid()->pageTabs()->currentIndex(), 1);
    ASSERT_EQ(box()->thumbCount(), 30);
    EXPECT_EQ(selectedIndexes(box()), std::vector<int>{0});
    EXPECT_EQ(box()->currentThumb(), box()->thumbAt(0));
    EXPECT_EQ(currentFileId(), box()->thumbAt(0)->fileId());

    sendKey(box(), Qt::Key_End);
    ASSERT_EQ(w->grid()->pageTabs()->currentIndex(), 2);
    ThumbnailBox* last = box();
    sendKey(last, Qt::Key_PageDown);
    EXPECT_EQ(box(), last);
    EXPECT_EQ(w->grid()->pageTabs()->currentIndex(), 2);

    sendKey(box(), Qt::Key_Home);
    EXPECT_EQ(w->grid()->pageTabs()->currentIndex(), 0);
    sendKey(box(), Qt::Key_PageUp);  // on the first page: nothing
    EXPECT_EQ(w->grid()->pageTabs()->currentIndex(), 0);
}

TEST_F(Grid, CardStyleRepagesAndKeepsTheCurrentPictureSelected) {
    openWith(true);
    const int simpleSize = fitPage(w->gridPanel()->size(), 100, ThumbStyle::Simple).pageSize();
    const int cardSize = fitPage(w->gridPanel()->size(), 100, ThumbStyle::Card).pageSize();
    ASSERT_NE(simpleSize, cardSize) << "the window gives both styles the same page size";
    // Fitting applies from the second selection on; the first keeps the last page size.
    w->trees()->showNode(rootOf(*w->trees()));
    ASSERT_EQ(box()->thumbCount(), std::min(kPictures, simpleSize));

    // A picture near the end of the first page, whose page differs between the styles.
    const int index = std::min(simpleSize, kPictures) - 1;
    sendClick(box()->thumbAt(index));
    const int picture = box()->thumbAt(index)->fileId();
    const int position = box()->thumbAt(index)->position();

    w->grid()->cardStyleCommand()->trigger();
    EXPECT_TRUE(w->grid()->cardStyleCommand()->isChecked());
    EXPECT_EQ(f.shell.settings().read(keys::ThumbMode), 1);
    EXPECT_EQ(w->grid()->pageTabs()->count(), static_cast<int>(pageTabTexts(kPictures, cardSize).size()));
    EXPECT_EQ(w->grid()->pageTabs()->currentIndex(), tabForPosition(position, kPictures, cardSize));
    ASSERT_NE(box()->currentThumb(), nullptr);
    EXPECT_EQ(box()->currentThumb()->fileId(), picture);
    EXPECT_TRUE(box()->currentThumb()->isSelected());
    EXPECT_EQ(box()->selectedCount(), 1);
    EXPECT_EQ(box()->currentThumb()->style(), ThumbStyle::Card);
    EXPECT_EQ(currentFileId(), picture);
}

TEST_F(Grid, RateAndPrivateFiltersChangeTheCount) {
    openWith(false);
    auto expected = [](bool hidePrivate, int rate) {
        int n = 0;
        for (int i = 0; i < kPictures; ++i)
            if (!(hidePrivate && i % 5 == 0) && i % 6 >= rate) ++n;
        return n;
    };
    struct {
        QAction* command;
        bool hidePrivate;
        int rate;
    } const steps[] = {
        {w->grid()->rateCommand(3), false, 3},         {w->grid()->privateFilterCommand(), true, 3},
        {w->grid()->rateCommand(5), true, 5},          {w->grid()->rateCommand(0), true, 0},
        {w->grid()->privateFilterCommand(), false, 0},
    };
    for (const auto& s : steps) {
        s.command->trigger();
        const int n = expected(s.hidePrivate, s.rate);
        EXPECT_EQ(w->status()->text(), QStringLiteral("Selected: %1").arg(n))
            << s.command->text().toStdString();
        EXPECT_EQ(box()->total, n);
        EXPECT_EQ(tabTexts(), pageTabTexts(n, 30));
        EXPECT_EQ(w->grid()->rateList()->currentIndex(), s.rate);
    }
    // The tool-bar list runs the command of its row.
    w->grid()->rateList()->activated(1);
    EXPECT_TRUE(w->grid()->rateCommand(1)->isChecked());
    EXPECT_EQ(w->status()->text(), QStringLiteral("Selected: %1").arg(expected(false, 1)));
}

TEST_F(Grid, DamagedThumbnailShowsEmptyAndThePageGoesOn) {
    openWith(false, 2);
    ASSERT_EQ(box()->thumbCount(), 30);
    EXPECT_TRUE(box()->thumbAt(2)->image().isNull());
    EXPECT_FALSE(box()->thumbAt(1)->image().isNull());
    EXPECT_FALSE(box()->thumbAt(3)->image().isNull());
    EXPECT_EQ(box()->thumbAt(2)->info().caption, "pic002.jpg");
}

// The image store vanished while browsing: one message naming it, and thumbnails that show the
// icons of their file types.
TEST_F(Grid, VanishedImageStoreIsReportedOnceAndThumbnailsShowTypeIcons) {
    openWith(false);
    ASSERT_TRUE(QFile::remove(f.album("Main", "images.db")));
    w->grid()->pageTabs()->setCurrentIndex(1);
    const QString store = QDir::toNativeSeparators(f.album("Main", "images.db"));
    ASSERT_EQ(f.prompts.messages.size(), 1u);
    EXPECT_TRUE(f.prompts.messages[0].text.contains("\"" + store + "\""))
        << f.prompts.messages[0].text.toStdString();
    EXPECT_EQ(f.prompts.messages[0].icon, Prompts::Icon::Error);
    ASSERT_EQ(box()->thumbCount(), 30);
    for (int i : {0, 29}) EXPECT_EQ(box()->thumbAt(i)->image().size(), QSize(32, 32)) << i;
    w->grid()->pageTabs()->setCurrentIndex(2);
    EXPECT_EQ(f.prompts.messages.size(), 1u);
    EXPECT_FALSE(box()->thumbAt(0)->image().isNull());
}

// Deleting pictures keeps the count, the tabs and the status text in step, in the grid and in
// the temporary list that shows one of them too.
TEST_F(Grid, DeleteUpdatesCountTabsAndBothBoxes) {
    openWith(false);
    w->grid()->pageTabs()->setCurrentIndex(2);  // 61-75
    ASSERT_EQ(box()->thumbCount(), 15);
    w->tempList()->showCommand()->trigger();
    sendClick(box()->thumbAt(0));
    w->tempList()->updateCommands();
    w->tempList()->insertCommand()->trigger();
    ASSERT_EQ(w->tempList()->box()->thumbCount(), 1);
    sendClick(box()->thumbAt(1), Qt::ShiftModifier);
    ASSERT_EQ(box()->selectedCount(), 2);
    f.prompts.answers.push_back(Prompts::Yes);
    w->treeEdits()->deletePictures();
    EXPECT_EQ(box()->thumbCount(), 13);
    EXPECT_EQ(tabTexts(), pageTabTexts(73, 30));
    EXPECT_EQ(w->grid()->pageTabs()->currentIndex(), 2);
    EXPECT_EQ(box()->total, 73);
    EXPECT_EQ(w->status()->text(), "Selected: 73");
    EXPECT_EQ(w->tempList()->box()->thumbCount(), 0);
    EXPECT_EQ(f.shell.catalog().pictureTable().recordCount(), 73);
}

TEST_F(Grid, StartLogoReleasesTheGrid) {
    openWith(false);
    w->showStartLogo();
    EXPECT_EQ(w->grid()->gridBox(), nullptr);
    EXPECT_EQ(w->grid()->pageTabs()->count(), 0);
    EXPECT_FALSE(w->grid()->thumbClicked());
    w->grid()->refreshThumbs(true);  // nothing to re-page
    EXPECT_EQ(w->grid()->gridBox(), nullptr);
    w->trees()->showNode(rootOf(*w->trees()));
    ASSERT_NE(w->grid()->gridBox(), nullptr);
    EXPECT_EQ(box()->thumbCount(), 30);
}

// A box on its own, with thumbnails whose record numbers are 101 and up.
struct LooseBox {
    ThumbnailBox box;
    explicit LooseBox(int count) {
        box.resize(600, 300);
        for (int i = 0; i < count; ++i) {
            auto* t = new ThumbnailWidget(&box);
            t->setCellSize(100);
            t->setRecordNo(101 + i);
            box.placeThumb(t, i);
        }
        box.verticalScrollBar()->setSingleStep(box.thumbAt(0)->height() + 5);
        box.show();
    }
};

void sendWheel(QWidget* w, int notches) {
    QWheelEvent e(QPointF(50, 50), w->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, notches * 120),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

TEST(ThumbnailBox, RightClickActsOnOneButKeepsSeveral) {
    LooseBox b(12);
    auto rightPress = [](ThumbnailWidget* t) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), t->mapToGlobal(QPointF(5, 5)), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(t, &press);
    };
    rightPress(b.box.thumbAt(4));  // nothing selected: the thumbnail is clicked first
    EXPECT_EQ(selectedIndexes(&b.box), std::vector<int>{4});
    rightPress(b.box.thumbAt(6));  // one selected: still acts on the pressed one
    EXPECT_EQ(selectedIndexes(&b.box), std::vector<int>{6});
    sendClick(b.box.thumbAt(8), Qt::ShiftModifier);
    rightPress(b.box.thumbAt(2));  // several selected: kept for the menu
    EXPECT_EQ(selectedIndexes(&b.box), (std::vector<int>{6, 7, 8}));
    EXPECT_EQ(b.box.currentThumb(), b.box.thumbAt(8));
}

TEST(ThumbnailBox, SelByRecNoClicksTheThumbnailOfThatRecord) {
    LooseBox b(5);
    EXPECT_TRUE(b.box.selectByRecordNo(104));
    EXPECT_EQ(b.box.currentThumb(), b.box.thumbAt(3));
    EXPECT_EQ(selectedIndexes(&b.box), std::vector<int>{3});
    EXPECT_FALSE(b.box.selectByRecordNo(99));
    EXPECT_EQ(b.box.currentThumb(), b.box.thumbAt(3));
}

TEST(ThumbnailBox, WheelScrollsAnEighthLineAndWhenFittingClicksOn) {
    LooseBox b(40);
    QScrollBar* bar = b.box.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const int step = wheelPixels(bar->singleStep());
    sendWheel(b.box.viewport(), -2);  // backward: down
    EXPECT_EQ(bar->value(), 2 * step);
    sendWheel(b.box.viewport(), 5);  // forward past the top stops at 0
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(b.box.currentThumb(), nullptr);  // no clicks without fitting

    b.box.fitToScreen = true;
    sendWheel(b.box.viewport(), -1);  // no current thumbnail: the first
    EXPECT_EQ(b.box.currentThumb(), b.box.thumbAt(0));
    sendWheel(b.box.viewport(), -1);
    EXPECT_EQ(b.box.currentThumb(), b.box.thumbAt(1));
    sendWheel(b.box.viewport(), 1);
    sendWheel(b.box.viewport(), 1);  // nothing before the first
    EXPECT_EQ(b.box.currentThumb(), b.box.thumbAt(0));
    EXPECT_EQ(selectedIndexes(&b.box), std::vector<int>{0});
}

// The box draws its thumbnails itself and passes them the mouse presses that land on them.
TEST(ThumbnailBox, ThumbnailsAreDrawnByTheBoxAndTakeItsClicks) {
    LooseBox b(6);
    const QColor colours[] = {QColor(200, 30, 30), QColor(30, 200, 30), QColor(30, 30, 200)};
    for (int i = 0; i < 3; ++i) {
        QImage full(100, 100, QImage::Format_RGB32);
        full.fill(colours[i]);
        b.box.thumbAt(i)->setImage(full);
    }
    const QImage shot = b.box.grab().toImage();
    for (int i = 0; i < 3; ++i) {
        const QPoint centre = b.box.thumbAt(i)->mapTo(&b.box, QPoint(50, 50));
        EXPECT_EQ(shot.pixelColor(centre), colours[i]) << i;
    }

    QWidget* canvas = b.box.canvas();
    auto clickCanvas = [&](QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const QPointF p(at);
        QMouseEvent press(QEvent::MouseButtonPress, p, canvas->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, mods);
        QApplication::sendEvent(canvas, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, canvas->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, mods);
        QApplication::sendEvent(canvas, &release);
    };
    clickCanvas(b.box.thumbAt(4)->geometry().center());
    EXPECT_EQ(selectedIndexes(&b.box), std::vector<int>{4});
    clickCanvas(b.box.thumbAt(1)->geometry().center(), Qt::ControlModifier);
    EXPECT_EQ(selectedIndexes(&b.box), (std::vector<int>{1, 4}));
    // Below the last row nothing is hit.
    clickCanvas(QPoint(2, b.box.thumbAt(5)->geometry().bottom() + 3));
    EXPECT_EQ(selectedIndexes(&b.box), (std::vector<int>{1, 4}));
    EXPECT_EQ(b.box.thumbAtPoint(b.box.thumbAt(2)->mapTo(&b.box, QPoint(10, 10))), b.box.thumbAt(2));

    // A drag or a pop-up menu takes the release of a press away; the next click still counts.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        const QPointF on0(b.box.thumbAt(0)->geometry().center());
        QMouseEvent press(QEvent::MouseButtonPress, on0, canvas->mapToGlobal(on0), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(canvas, &press);
        clickCanvas(b.box.thumbAt(3)->geometry().center());
        EXPECT_EQ(selectedIndexes(&b.box), std::vector<int>{3}) << button;
        EXPECT_EQ(b.box.currentThumb(), b.box.thumbAt(3));
        clickCanvas(b.box.thumbAt(5)->geometry().center());  // back to a known state
    }
}

// Scroll bars of new boxes reuse earlier drawings only while they show the same state.
TEST(ThumbnailBox, ScrollBarDrawingFollowsItsState) {
    LooseBox a(40), b(40);
    QScrollBar* barA = a.box.verticalScrollBar();
    QScrollBar* barB = b.box.verticalScrollBar();
    ASSERT_GT(barA->maximum(), 0);
    EXPECT_EQ(barA->grab().toImage(), barB->grab().toImage());
    const QImage top = barB->grab().toImage();
    barB->setValue(barB->maximum());
    const QImage bottom = barB->grab().toImage();
    EXPECT_NE(bottom, top);
    barA->setValue(barA->maximum());
    EXPECT_EQ(barA->grab().toImage(), bottom);
    barA->setValue(0);
    EXPECT_EQ(barA->grab().toImage(), top);

    // And they are what a plain scroll bar in the same state and window draws.
    QScrollBar plain(Qt::Vertical, &b.box);
    plain.show();
    plain.setRange(barB->minimum(), barB->maximum());
    plain.setPageStep(barB->pageStep());
    plain.resize(barB->size());
    for (int value : {0, barB->maximum() / 2, barB->maximum()}) {
        plain.setValue(value);
        barB->setValue(value);
        EXPECT_EQ(barB->grab().toImage(), plain.grab().toImage()) << value;
    }
}

TEST(ThumbnailBox, WiderBoxLaysOutInMoreColumns) {
    LooseBox b(12);
    const int before = b.box.columns();
    EXPECT_EQ(before, placingColumns(600, 106));
    b.box.resize(900, 300);
    EXPECT_EQ(b.box.columns(), placingColumns(900, 106));
    const int cols = std::max(1, b.box.columns());
    EXPECT_EQ(b.box.thumbAt(cols)->pos(), thumbPlace(cols, cols, b.box.thumbAt(0)->size()));
}

}  // namespace
}  // namespace pelorin::test

namespace pelorin::test {
namespace {

// A double click on the page's last thumbnail opens the preview; Right there turns the grid's
// page and the preview shows the next page's first picture with its place in the node.
TEST_F(Grid, DoubleClickOpensThePreviewWhichStepsAcrossPages) {
    openWith(false);
    ThumbnailWidget* last = box()->thumbAt(29);
    sendClick(last);
    emit last->doubleClicked();
    PreviewController* preview = w->preview();
    ASSERT_TRUE(waitUntil([&] { return preview->window()->isVisible(); }));
    EXPECT_TRUE(preview->window()->label(QStringLiteral("lInd"))->text().startsWith("[ 30/75 ]"));
    // The next page's first pictures are decoded while the last of this page shows, so the step
    // across the page decodes nothing of its own.
    const QList<int> ahead = w->context().browse.picturesAhead(1, 2);
    ASSERT_EQ(ahead.size(), 2);
    PreviewLoader* loader = preview->loaderInUse();
    ASSERT_TRUE(waitUntil([&] { return loader->decodedAhead() >= 3; }));
    const int onDemand = loader->decodedOnDemand();

    sendKey(preview->window(), Qt::Key_Right);
    EXPECT_EQ(w->context().browse.currentPicture(), ahead[0]);
    EXPECT_EQ(loader->decodedOnDemand(), onDemand);
    EXPECT_EQ(w->grid()->pageTabs()->currentIndex(), 1);
    EXPECT_TRUE(preview->window()->label(QStringLiteral("lInd"))->text().startsWith("[ 31/75 ]"));
    EXPECT_EQ(preview->window()->windowTitle(), f.shell.catalog().pictureTable().field(u"FileName").toText());
    // The properties page leaves the picture to the preview while it is open.
    EXPECT_FALSE(w->properties()->page()->sampleShown());
    preview->window()->close();
    EXPECT_TRUE(w->properties()->page()->sampleShown());
}

// Next at the last picture of the last page: the same picture stays.
TEST_F(Grid, PreviewNextAtTheVeryEndStays) {
    openWith(false);
    w->grid()->pageTabs()->setCurrentIndex(2);
    ThumbnailWidget* last = box()->thumbAt(box()->thumbCount() - 1);
    sendClick(last);
    emit last->doubleClicked();
    PreviewController* preview = w->preview();
    ASSERT_TRUE(waitUntil([&] { return preview->window()->isVisible(); }));
    const QString title = preview->window()->windowTitle();
    sendKey(preview->window(), Qt::Key_Right);
    EXPECT_EQ(preview->window()->windowTitle(), title);
    for (QAction* a : preview->window()->menu()->actions()) {
        if (a->text() == "Next") {
            EXPECT_FALSE(a->isEnabled());
        }
        if (a->text() == "Previous") {
            EXPECT_TRUE(a->isEnabled());
        }
    }
    EXPECT_TRUE(preview->window()->label(QStringLiteral("lInd"))->text().startsWith("[ 75/75 ]"));
    EXPECT_EQ(w->grid()->pageTabs()->currentIndex(), 2);
    preview->window()->close();
}

}  // namespace
}  // namespace pelorin::test
