// The grid with no window around it: it pages a node's pictures, publishes the current picture
// and the selection through BrowseState, steps across pages when asked, and follows deletions
// reported through CatalogEvents.
#include <gtest/gtest.h>
#include <QSignalSpy>

#include "browse/selection.h"
#include "browse/ui/gridcontroller.h"
#include "browse/ui/pagetabbar.h"
#include "browse/ui/thumbnailbox.h"
#include "browse/ui/thumbnailwidget.h"
#include "support/albumbuilder.h"
#include "support/fakecontext.h"
#include "support/uievents.h"

namespace pelorin::test {
namespace {

class GridControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        AlbumBuilder album(ctx.albumFolder());
        album.sharedPieces(QSize(100, 75));
        for (int i = 0; i < 5; ++i) album.picture(800 + i, QStringLiteral("g%1.jpg").arg(i));
        ASSERT_TRUE(album.write().isEmpty());
        ASSERT_TRUE(ctx.openTables().isEmpty());
        ctx.settings().write(keys::FitToScreen, false);
        ctx.settings().write(keys::NumPerPage, 3);
        panel.resize(700, 500);
        grid = std::make_unique<GridController>(ctx.context, &panel);
        grid->readSettings();
    }
    void showAll() {
        grid->showNode([](RecordSelection& sel) {
            sel.setPicIndex(QStringLiteral("ByID"));
            return sel.selectRoot(Section::Location);
        });
    }
    [[nodiscard]] QList<int> shownIds() const {
        QList<int> ids;
        for (int i = 0; ThumbnailBox* box = grid->gridBox(); ++i) {
            if (!box->thumbAt(i)) break;
            ids << box->thumbAt(i)->fileId();
        }
        return ids;
    }

    FakeContext ctx;
    QWidget panel;
    std::unique_ptr<GridController> grid;
};

TEST_F(GridControllerTest, PagesTheNodeAndPublishesItsFirstPicture) {
    QSignalSpy shown(grid.get(), &GridController::nodeShown);
    QSignalSpy node(&ctx.browse, &BrowseState::nodeChanged);
    showAll();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(node.size(), 1);
    EXPECT_EQ(shown[0][0].toInt(), 5);
    EXPECT_EQ(grid->pageTabs()->count(), 2);
    EXPECT_EQ(shownIds(), QList<int>({800, 801, 802}));
    EXPECT_EQ(ctx.browse.currentPicture(), 800);
    EXPECT_EQ(ctx.status.text(), "Selected: 5");
    EXPECT_EQ(ctx.browse.nodePictures(), &grid->selection());
}

// A search result comes through BrowseState and is paged in its own order; the status bar keeps
// the search's count, and an empty result has the single tab "0".
TEST_F(GridControllerTest, PagesPicturesRequestedThroughBrowseState) {
    QSignalSpy shown(grid.get(), &GridController::nodeShown);
    ctx.status.setText(QStringLiteral("Found 4 images"));
    ctx.browse.requestPictures({804, 800, 802, 801});
    EXPECT_EQ(ctx.status.text(), "Found 4 images");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0][0].toInt(), 4);
    EXPECT_EQ(grid->pageTabs()->count(), 2);
    EXPECT_EQ(shownIds(), QList<int>({804, 800, 802}));
    EXPECT_EQ(ctx.browse.nodePictures()->kind(), RecordSelection::Kind::Search);
    ctx.browse.requestPictures({});
    EXPECT_EQ(shown.last()[0].toInt(), 0);
    EXPECT_TRUE(shownIds().isEmpty());
    ASSERT_EQ(grid->pageTabs()->count(), 1);
    EXPECT_EQ(grid->pageTabs()->tabText(0), "0");
}

// Saved records show in their thumbnails even before any thumbnail was clicked (an import of
// descriptions right after the album opened).
TEST_F(GridControllerTest, SavedRecordsShowWithoutABoxInUse) {
    showAll();
    Table& pictures = ctx.catalog().pictureTable();
    ASSERT_TRUE(pictures.locate(QStringLiteral("FileID"), {Value(801)}));
    pictures.edit();
    pictures.setField(u"Subject", QStringLiteral("Old harbour"));
    pictures.post();
    grid->refreshPictures({801}, false);
    EXPECT_EQ(grid->gridBox()->thumbAt(1)->info().caption, "Old harbour");
}

// Thumbnails made elsewhere (a rescan) replace the shown pictures of those thumbnails only.
TEST_F(GridControllerTest, ThumbnailsMadeElsewhereReplaceTheirPicturesOnly) {
    showAll();
    const QImage untouched = grid->gridBox()->thumbAt(0)->image();
    QImage fresh(40, 30, QImage::Format_RGB32);
    fresh.fill(Qt::magenta);
    grid->showThumbnails({{801, fresh}, {804, fresh}});  // 804 is on the other page
    EXPECT_EQ(grid->gridBox()->thumbAt(1)->image().pixel(20, 15), fresh.pixel(20, 15));
    EXPECT_EQ(grid->gridBox()->thumbAt(1)->image().size(), fresh.size());
    EXPECT_EQ(grid->gridBox()->thumbAt(0)->image(), untouched);
}

TEST_F(GridControllerTest, ClicksAndStepsMoveTheCurrentPicture) {
    showAll();
    QSignalSpy current(&ctx.browse, &BrowseState::currentPictureChanged);
    sendClick(grid->gridBox()->thumbAt(1));
    ASSERT_EQ(current.size(), 1);
    EXPECT_EQ(current[0][0].toInt(), 801);
    EXPECT_EQ(ctx.browse.activeBox(), BrowseState::Box::Grid);
    sendClick(grid->gridBox()->thumbAt(2), Qt::ShiftModifier);
    EXPECT_EQ(ctx.browse.selectedPictures(), QList<int>({801, 802}));

    // ">" past the page's end shows the next page with its first picture current.
    ctx.browse.stepPicture(1);
    EXPECT_EQ(grid->pageTabs()->currentIndex(), 1);
    EXPECT_EQ(ctx.browse.currentPicture(), 803);
    ctx.browse.stepPicture(-1);
    EXPECT_EQ(grid->pageTabs()->currentIndex(), 0);
    EXPECT_EQ(ctx.browse.currentPicture(), 802);
}

TEST_F(GridControllerTest, DeletedPicturesLeaveThePageAndTheCount) {
    showAll();
    emit ctx.events.picturesRemoved({801, 804});  // 804 is on the other page
    EXPECT_EQ(shownIds(), QList<int>({800, 802}));
    EXPECT_EQ(grid->total(), 4);
    EXPECT_EQ(ctx.status.text(), "Selected: 4");
}

TEST_F(GridControllerTest, TypedValuesShowOnTheCurrentThumbnailOnly) {
    showAll();
    sendClick(grid->gridBox()->thumbAt(0));
    ctx.browse.previewCaption(800, QStringLiteral("typed"));
    ctx.browse.previewCaption(801, QStringLiteral("elsewhere"));  // not current: nothing changes
    ctx.browse.previewRate(800, 4);
    EXPECT_EQ(grid->gridBox()->thumbAt(0)->info().caption, "typed");
    EXPECT_EQ(grid->gridBox()->thumbAt(0)->info().rate, 4);
    EXPECT_EQ(grid->gridBox()->thumbAt(1)->info().caption, "g1.jpg");
}

}  // namespace
}  // namespace pelorin::test
