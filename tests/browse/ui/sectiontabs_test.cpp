// The section tabs of the main window: switching opens the section's tree and selects its root,
// the cache pair is written, and blind mode 2 leaves the tree without a selected node.
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTreeView>

#include "browse/sectiontreemodel.h"
#include "browse/ui/sectiontreepanel.h"
#include "common/settings.h"
#include "support/windowfixture.h"

namespace pelorin {
namespace {

using test::WindowFixture;

void makePictureAlbum(WindowFixture& f) {
    // Category Nature\Flowers with ID 1 and two pictures on drive 42, only the first with a path.
    // The cases below expect a first child under each section root built from these records.
    test::AlbumBuilder album(f.album("Main"));
    album.category("Nature\\Flowers", 1);
    album.picture(1, {}, {{"Drive", "42"}, {"Path", "Photos\\2004"}});
    album.picture(2, {}, {{"Drive", "42"}});
    album.write();
}

TEST(SectionTabs, SwitchingOpensTheTreeAndSelectsItsRoot) {
    WindowFixture f;
    makePictureAlbum(f);
    MainWindow& w = f.open();
    SectionTreePanel& trees = *w.trees();
    ASSERT_EQ(trees.tabs()->count(), 4);
    EXPECT_EQ(trees.tabs()->tabText(0), QStringLiteral("Location"));
    EXPECT_EQ(trees.tabs()->tabText(3), QStringLiteral("Persons"));

    const struct {
        int tab;
        const char* base;
        const char* firstChild;
    } cases[] = {{2, "ByCategory", "Nature"}, {0, "ByPath", "42"}, {1, "ByDate", "1899"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.base);
        trees.tabs()->setCurrentIndex(k.tab);
        EXPECT_EQ(trees.sectionIndex(), k.tab);
        EXPECT_EQ(trees.sectionIndexNames().at(k.tab), QString::fromLatin1(k.base));
        // Row 0 of the model is the section's root: it carries no key, while its children do.
        const QModelIndex root = trees.model().index(0, 0);
        ASSERT_TRUE(root.isValid());
        EXPECT_TRUE(root.data(SectionTreeModel::IsRootRole).toBool());
        EXPECT_FALSE(root.data(SectionTreeModel::KeyRole).isValid());
        EXPECT_EQ(trees.view()->currentIndex(), root);
        ASSERT_GE(trees.model().rowCount(root), 1);
        const QModelIndex first = trees.model().index(0, 0, root);
        EXPECT_EQ(first.data().toString(), QString::fromLatin1(k.firstChild));
        ASSERT_TRUE(first.data(SectionTreeModel::KeyRole).isValid());
        // Each switch leaves the section's tree cache as a .tre and .nds pair named by its base
        // name, such as ByCategory.tre.
        EXPECT_TRUE(QFile::exists(f.album("Main", QString::fromLatin1(k.base) + ".tre")));
        EXPECT_TRUE(QFile::exists(f.album("Main", QString::fromLatin1(k.base) + ".nds")));
    }
    EXPECT_EQ(f.shell.settings().read(keys::Index), 1);

    // The shown tree, saved again from the model, reads back as the built one.
    const QByteArray built = treeText(trees.model().tree());
    // saveTree rewrites the cache from the model's tree; loading it back must succeed and print
    // the same text.
    trees.saveTree();
    SectionTree loaded;
    ASSERT_EQ(LoadTreeNodes(loaded, f.album("Main"), Section::Date), CacheResult::Done);
    EXPECT_EQ(treeText(loaded), built);
    f.closeAndRelease();
}

TEST(SectionTabs, BlindModeTwoSelectsNoNode) {
    WindowFixture f;
    makePictureAlbum(f);
    MainWindow& w = f.open();
    // The setting is written before the switch on the next line, so the switch reads mode 2: the
    // root exists, but the view gets no current index.
    f.shell.settings().write(keys::SectionShow, 2);
    w.trees()->tabs()->setCurrentIndex(1);
    ASSERT_TRUE(w.trees()->model().index(0, 0).isValid());
    EXPECT_FALSE(w.trees()->view()->currentIndex().isValid());
    f.closeAndRelease();
}

}  // namespace
}  // namespace pelorin
