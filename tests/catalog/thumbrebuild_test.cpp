/*
 * Tests rebuildThumbnails over a whole album. SetUp writes four pictures sharing a 60 x 40 sample
 * and a thumbnail made for size 100, then opens the album. Results are checked through the
 * RebuildResult fields, the size of images.db, and IconMax values read back through a second,
 * freshly opened Catalog, so only what reached disk counts. The progress callback gets a position,
 * and returning false ends the run.
 */
#include <gtest/gtest.h>
#include <QFileInfo>
#include <memory>

#include "catalog/maintenance/thumbrebuild.h"
#include "catalog/pictures/thumbcache.h"
#include "catalog/tables.h"
#include "imaging/imageops.h"
#include "support/albumbuilder.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

using test::AlbumBuilder;
using test::Sandbox;

// Four pictures sharing a 60 x 40 sample and a thumbnail made for the default size 100.
class ThumbRebuild : public ::testing::Test {
protected:
    void SetUp() override {
        {
            // The builder lives in its own block, so it is gone before the album is opened.
            AlbumBuilder b(box.path());
            b.sharedPieces({100, 67}, {60, 40});
            for (int id = 1; id <= 4; ++id) b.picture(id, QStringLiteral("p%1.jpg").arg(id));
            ASSERT_TRUE(b.write().isEmpty());
        }
        catalog = open();
    }
    std::unique_ptr<Catalog> open() {
        auto c = std::make_unique<Catalog>();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(c->openAlbum(box.path()).isEmpty());
        return c;
    }
    int64_t storeSize() const { return QFileInfo(box.file(QStringLiteral("images.db"))).size(); }
    // The IconMax of every picture of the pictures file, in FileID order.
    std::vector<int64_t> iconMaxOnDisk() {
        // A separate Catalog reads the pictures file from disk, not the test's in-memory table.
        auto c = open();
        Table& t = c->pictureTable();
        t.setIndex(u"ByID");
        std::vector<int64_t> out;
        for (t.first(); !t.eof(); t.next()) out.push_back(t.field(u"IconMax").toInt());
        return out;
    }

    Sandbox box;
    std::unique_ptr<Catalog> catalog;
};

TEST_F(ThumbRebuild, ASizeChangeRemakesEveryThumbnailOnceAndWritesTheTable) {
    ThumbSettings s;
    s.size = 150;
    const int64_t before = storeSize();
    const RebuildResult r = rebuildThumbnails(*catalog, box.path(), s);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.remade, 4);
    EXPECT_GT(storeSize(), before);
    EXPECT_EQ(iconMaxOnDisk(), std::vector<int64_t>(4, 150));

    const int64_t once = storeSize();
    // The same settings a second time remake nothing and leave the store the same size.
    const RebuildResult again = rebuildThumbnails(*catalog, box.path(), s);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.remade, 0);
    EXPECT_EQ(storeSize(), once);
}

TEST_F(ThumbRebuild, StopHalfWayKeepsWhatWasRemadeAndWritesIt) {
    Table& t = catalog->pictureTable();
    // The ByID index set here must still be current after the rebuild.
    t.setIndex(u"ByID");
    ThumbSettings s;
    s.size = 80;
    std::vector<int> told;
    // The callback sees positions 1 and 2 and returns false at 2. The run stops there with two
    // pictures remade, so the first two by FileID get 80 and the rest keep 100.
    const RebuildResult r = rebuildThumbnails(*catalog, box.path(), s, [&](int position) {
        told.push_back(position);
        return position < 2;
    });
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(told, std::vector<int>({1, 2}));
    EXPECT_EQ(r.remade, 2);
    EXPECT_EQ(iconMaxOnDisk(), std::vector<int64_t>({80, 80, 100, 100}));
    EXPECT_EQ(t.indexName(), QStringLiteral("ByID"));
}

TEST_F(ThumbRebuild, APictureWhoseSampleIsGoneIsListedAndTheOthersAreRemade) {
    Table& t = catalog->pictureTable();
    // Moves picture 3's sample far past the end of the store. The run must list it under its file
    // name and still remake the other three to 90.
    ASSERT_TRUE(t.locate(QStringLiteral("FileID"), {Value(3)}));
    t.edit();
    t.setField(u"StartPos", Value(1LL << 40));
    t.post();
    ThumbSettings s;
    s.size = 90;
    const RebuildResult r = rebuildThumbnails(*catalog, box.path(), s);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    ASSERT_EQ(r.problems.size(), 1);
    EXPECT_TRUE(r.problems[0].startsWith(QStringLiteral("p3.jpg: "))) << r.problems[0].toStdString();
    EXPECT_EQ(iconMaxOnDisk(), std::vector<int64_t>({90, 90, 100, 90}));
}

TEST(ThumbRebuildEmpty, AnEmptyAlbumGetsTheMessageAndItsTableStaysLive) {
    Sandbox box;
    {
        AlbumBuilder b(box.path());
        ASSERT_TRUE(b.write().isEmpty());
    }
    Catalog c;
    ASSERT_TRUE(c.openAlbum(box.path()).isEmpty());
    int notified = 0;
    // Counts dataChanged notifications, to show that changes reach listeners again after the
    // rebuild has run.
    c.pictureTable().events().dataChanged = [&](Table&) { ++notified; };
    const RebuildResult r = rebuildThumbnails(c, box.path(), ThumbSettings{});
    EXPECT_TRUE(r.empty);
    EXPECT_EQ(r.message, QStringLiteral("Database is empty. No thumbnails for rebuilding."));
    // Display updates are on again: a later change still reaches the grid.
    EXPECT_FALSE(c.pictureTable().controlsDisabled());
    c.pictureTable().append();
    c.pictureTable().setField(u"FileID", 1);
    c.pictureTable().post();
    EXPECT_GT(notified, 0);
}

}  // namespace
}  // namespace pelorin
