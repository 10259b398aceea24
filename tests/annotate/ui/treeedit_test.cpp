// Tree editing without the main window: a small context over an album, a model and its view.
#include <gtest/gtest.h>
#include <QTreeView>
#include <QWidget>

#include "annotate/ui/treeeditcontroller.h"
#include "browse/browsestate.h"
#include "browse/sectiontreemodel.h"
#include "catalog/catalogevents.h"
#include "catalog/tables.h"
#include "common/ui/appcontext.h"
#include "common/ui/statusbar.h"
#include "common/ui/taskrunner.h"
#include "support/albumbuilder.h"
#include "support/fakecontext.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

namespace pelorin::test {
namespace {

// Builds the category tree from the catalog into a model and shows it in a real QTreeView.
// saveTree only counts calls. Apart from the prompts, no main window is involved. The single
// top-level row, Trips, is made current.
class TreeEdit : public ::testing::Test {
protected:
    // Pictures 1 and 2, the category "Trips\Rome": "Trips" only groups and has no record.
    void SetUp() override {
        AlbumBuilder builder(c.albumFolder());
        builder.picture(1, QStringLiteral("a.jpg")).picture(2, QStringLiteral("b.jpg"));
        builder.category(QStringLiteral("Trips\\Rome"), 5);
        ASSERT_TRUE(builder.write().isEmpty());
        ASSERT_TRUE(c.openTables().isEmpty());
        SectionTree tree;
        InitTreeView(c.catalog(), Section::Categories, tree);
        model.setTree(std::move(tree), Section::Categories);
        view.setModel(&model);
        edits = std::make_unique<TreeEditController>(c.context, model, &view);
        // saveTree is replaced by a counter, so the test sees how often the tree would be saved
        // without writing anything.
        edits->saveTree = [this] { ++saved; };
        view.setCurrentIndex(model.index(0, 0));
    }

    FakeContext c;
    SectionTreeModel model;
    QTreeView view;
    std::unique_ptr<TreeEditController> edits;
    int saved = 0;
};

TEST_F(TreeEdit, LinkingReportsTheNewCountersAndGivesAGroupingNodeItsRecord) {
    c.browse.setSelectionSource([] { return QList<int>{1, 2}; });
    c.browse.setActiveBox(BrowseState::Box::Grid);
    QList<LinkCounts> reported;
    int reports = 0;
    // Each batch replaces the last one, and reports counts the batches, so a second call that
    // sends nothing shows as an unchanged count.
    QObject::connect(&c.events, &CatalogEvents::linksCounted, [&](const QList<LinkCounts>& counts) {
        reported = counts;
        ++reports;
    });
    const QModelIndex trips = model.nodeAtPath(QStringLiteral("Trips"));
    // An IdRole of 0 marks a node with no record; Trips starts that way.
    ASSERT_EQ(trips.data(SectionTreeModel::IdRole).toInt(), 0);

    // Links pictures 1 and 2 to Trips. One batch reports both pictures, each with one category and
    // no person.
    edits->linkPictures(trips);
    ASSERT_EQ(reports, 1);
    ASSERT_EQ(reported.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(reported[i].fileId, i + 1);
        EXPECT_EQ(reported[i].catNum, 1);
        EXPECT_EQ(reported[i].persNum, 0);
    }
    // The node now carries the record id made for it.
    EXPECT_NE(model.nodeAtPath(QStringLiteral("Trips")).data(SectionTreeModel::IdRole).toInt(), 0);
    EXPECT_EQ(saved, 1);  // the node's new record goes into the cache
    EXPECT_EQ(c.completed, 1);

    // Without an active box nothing is linked and nothing reported.
    c.browse.setActiveBox(BrowseState::Box::None);
    // With box None, Trips/Rome gets no links. The two links from the first call remain, and no
    // batch is sent.
    edits->linkPictures(model.nodeAtPath(QStringLiteral("Trips/Rome")));
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(c.catalog().linkTable().recordCount(), 2);
}

TEST_F(TreeEdit, DeletingTheRootAsksThenEmptiesTheTreeAndReportsIt) {
    int emptied = 0;
    QObject::connect(&c.events, &CatalogEvents::allPicturesRemoved, [&] { ++emptied; });
    // The first answer is No: no pictures are removed, no signal fires, and the row stays.
    c.prompts.answers.push_back(Prompts::No);
    edits->deleteNode();
    EXPECT_EQ(emptied, 0);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(c.catalog().pictureTable().recordCount(), 2);

    c.prompts.answers.push_back(Prompts::Yes);
    edits->deleteNode();
    // The confirmation was asked on both deleteNode calls; only the Yes emptied the tree and the
    // picture table.
    EXPECT_EQ(c.prompts.count("Do you really want delete all images from Pelorin?"), 2);
    EXPECT_EQ(emptied, 1);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(c.catalog().pictureTable().recordCount(), 0);
    EXPECT_EQ(c.completed, 1);
}

}  // namespace
}  // namespace pelorin::test
