// The section tabs of the main window: switching opens the section's tree and selects its root,
// the cache pair is written, and blind mode 2 leaves the tree without a selected node.
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTreeWidget>

#include "browse/ui/sectiontreeitem.h"
#include "common/settings.h"
#include "support/windowfixture.h"

namespace pelorin {
namespace {

using test::WindowFixture;

void makePictureAlbum(WindowFixture& f) {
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
    ASSERT_EQ(w.TreeTab->count(), 4);
    EXPECT_EQ(w.TreeTab->tabText(0), QStringLiteral("Location"));
    EXPECT_EQ(w.TreeTab->tabText(3), QStringLiteral("Persons"));

    const struct {
        int tab;
        const char* base;
        const char* firstChild;
    } cases[] = {{2, "ByCategory", "Nature"}, {0, "ByPath", "42"}, {1, "ByDate", "1899"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.base);
        w.TreeTab->setCurrentIndex(k.tab);
        EXPECT_EQ(w.sectionIndex(), k.tab);
        EXPECT_EQ(w.IndexSelector.at(k.tab), QString::fromLatin1(k.base));
        QTreeWidgetItem* root = w.TreeView->topLevelItem(0);
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(isRootNode(root));
        EXPECT_EQ(nodeData(root), nullptr);
        EXPECT_EQ(w.TreeView->currentItem(), root);
        ASSERT_GE(root->childCount(), 1);
        EXPECT_EQ(root->child(0)->text(0), QString::fromLatin1(k.firstChild));
        ASSERT_NE(nodeData(root->child(0)), nullptr);
        EXPECT_TRUE(QFile::exists(f.album("Main", QString::fromLatin1(k.base) + ".tre")));
        EXPECT_TRUE(QFile::exists(f.album("Main", QString::fromLatin1(k.base) + ".nds")));
    }
    EXPECT_EQ(f.shell.settings().read(keys::Index), 1);

    // The shown tree, saved again from the view, reads back as the built one.
    const QByteArray built = treeText(treeFromWidget(w.TreeView));
    w.SaveTreeNodes();
    SectionTree loaded;
    ASSERT_EQ(LoadTreeNodes(loaded, f.album("Main"), Section::Date), CacheResult::Done);
    EXPECT_EQ(treeText(loaded), built);
    f.closeAndRelease();
}

TEST(SectionTabs, BlindModeTwoSelectsNoNode) {
    WindowFixture f;
    makePictureAlbum(f);
    MainWindow& w = f.open();
    f.shell.settings().write(keys::SectionShow, 2);
    w.TreeTab->setCurrentIndex(1);
    ASSERT_NE(w.TreeView->topLevelItem(0), nullptr);
    EXPECT_EQ(w.TreeView->currentItem(), nullptr);
    f.closeAndRelease();
}

}  // namespace
}  // namespace pelorin
