// Tree editing in the main window: new nodes named in the tree's editor, linking thumbnails
// to a category, renaming, day events and deletions, on an album of generated pictures.
#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTabBar>
#include <QTreeWidget>

#include "browse/ui/gridcontroller.h"
#include "browse/ui/sectiontreeitem.h"
#include "browse/ui/thumbnailbox.h"
#include "browse/ui/thumbnailwidget.h"
#include "catalog/store/imagestore.h"
#include "common/datetime.h"
#include "common/ui/statusbar.h"
#include "imaging/imageops.h"
#include "support/albumbuilder.h"
#include "support/testsupport.h"
#include "support/uievents.h"
#include "support/windowfixture.h"

namespace pelorin::test {
namespace {

constexpr int kPictures = 5;

// Pictures 500 to 504, one folder, all taken on 15 June 2005; one shared thumbnail.
void makeAlbumWithPictures(const QString& folder) {
    AlbumBuilder album(folder);
    album.sharedPieces(QSize(100, 75), {}, QColor(60, 160, 90));
    const double day = toCatalogDate(QDateTime(QDate(2005, 6, 15), QTime(12, 0)));
    for (int i = 0; i < kPictures; ++i)
        album.picture(500 + i, QStringLiteral("pic%1.jpg").arg(i),
                      {{"Drive", "1234"},
                       {"DateTime", Value::dateTime(day + i / 1000.0)},
                       {"CatNum", 0},
                       {"PersNum", 0}});
    album.drive("1234", {{"VolumeName", "Disc"}});
    ASSERT_TRUE(album.write().isEmpty());
}

class NamesWindow : public ::testing::Test {
protected:
    void SetUp() override {
        makeAlbumWithPictures(f.album("Main"));
        f.shell.settings().write(keys::FitToScreen, false);
        f.shell.settings().write(keys::NumPerPage, 30);
        w = &f.open();
        w->show();
        ASSERT_TRUE(waitUntil([&] { return w->isVisible() && box() && box()->thumbCount() > 0; }));
    }

    ThumbnailBox* box() const { return w->grid()->gridBox(); }
    QTreeWidgetItem* root() const { return w->TreeView->topLevelItem(0); }
    void showSection(int tab) {
        w->TreeTab->setCurrentIndex(tab);
        ASSERT_EQ(w->sectionIndex(), tab);
        ASSERT_TRUE(root());
    }
    void select(QTreeWidgetItem* item) { w->TreeView->setCurrentItem(item); }

    // Types `text` into the open item editor and presses Enter; false when no editor opened.
    bool typeIntoEditor(const QString& text) {
        QLineEdit* editor = nullptr;
        // A closed editor may linger until deleted: the open one is the visible one.
        for (QLineEdit* e : w->TreeView->findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
        if (!editor) return false;
        editor->setText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
        // The node takes its text once the editor has closed.
        const QPointer<QLineEdit> open(editor);
        waitUntil([&] { return !open || !open->isVisible(); }, 2000);
        QApplication::processEvents();
        QApplication::processEvents();
        return true;
    }
    void editNode(QTreeWidgetItem* item, const QString& text) {
        select(item);
        w->aEditNodeExecute();
        ASSERT_TRUE(typeIntoEditor(text));
    }
    QTreeWidgetItem* child(QTreeWidgetItem* parent, const QString& text) {
        for (int i = 0; parent && i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == text) return parent->child(i);
        return nullptr;
    }

    // The last message was the question `text`, with "No" as its default button: every deletion
    // asks so, since Enter must not delete.
    void expectDeleteQuestion(const QString& text) const {
        ASSERT_FALSE(f.prompts.messages.empty());
        const ScriptedPrompts::Message& m = f.prompts.messages.back();
        EXPECT_EQ(m.text, text);
        EXPECT_EQ(m.icon, Prompts::Icon::Question);
        EXPECT_EQ(m.buttons, Prompts::Yes | Prompts::No | Prompts::DefaultNo) << text.toStdString();
    }

    // The categories on disk in name order (they are stored in the order of their random IDs).
    QStringList sortedCategories() const {
        QStringList names = categoriesIn(f.album("Main"));
        names.sort();
        return names;
    }

    WindowFixture f;
    MainWindow* w = nullptr;
};

TEST_F(NamesWindow, NewNodesNamedInTheEditorTakeLinksAndShowThemNestedAndRenamed) {
    showSection(2);  // Categories: only the root
    select(root());
    w->aNewCategoryExecute();
    QTreeWidgetItem* made = child(root(), "New category");
    ASSERT_TRUE(made);
    EXPECT_EQ(w->TreeView->currentItem(), made);
    ASSERT_TRUE(typeIntoEditor("Nature"));
    QTreeWidgetItem* nature = child(root(), "Nature");
    ASSERT_TRUE(nature);
    select(nature);
    w->aNewCategoryExecute();
    ASSERT_TRUE(typeIntoEditor("Flowers"));
    QTreeWidgetItem* flowers = child(nature, "Flowers");
    ASSERT_TRUE(flowers);
    EXPECT_EQ(nodeData(flowers)->key, "Nature\\Flowers");
    EXPECT_EQ(sortedCategories(), QStringList({"Nature", "Nature\\Flowers"}));

    // Three thumbnails of the root's grid dropped on Flowers.
    select(root());
    ASSERT_TRUE(waitUntil([&] { return box() && box()->thumbCount() == kPictures; }));
    sendClick(box()->thumbAt(0));
    sendClick(box()->thumbAt(1), Qt::ControlModifier);
    sendClick(box()->thumbAt(3), Qt::ControlModifier);
    w->LinkImagesToNode(flowers);
    for (int i : {0, 1, 3}) EXPECT_EQ(box()->thumbAt(i)->info().catNum, 1) << i;
    EXPECT_EQ(box()->thumbAt(2)->info().catNum, 0);
    w->LinkImagesToNode(flowers);  // a second drop adds nothing
    EXPECT_EQ(box()->thumbAt(0)->info().catNum, 1);
    {
        Catalog disk;
        disk.openAlbum(f.album("Main"));
        EXPECT_EQ(disk.linkTable().recordCount(), 3);
    }

    // With nesting on, Nature shows the pictures of Flowers.
    select(nature);
    ASSERT_TRUE(waitUntil([&] { return box() && box()->thumbCount() == 3; }));
    EXPECT_EQ(w->StatusBar1->text(), "Selected: 3");

    // A refused rename leaves the text; an accepted one renames the whole branch.
    editNode(nature, "  ");
    EXPECT_EQ(nature->text(0), "Nature");
    editNode(nature, "Outdoor");
    EXPECT_EQ(nature->text(0), "Outdoor");
    EXPECT_EQ(nodeData(flowers)->key, "Outdoor\\Flowers");
    EXPECT_EQ(sortedCategories(), QStringList({"Outdoor", "Outdoor\\Flowers"}));
    const QByteArray tre = readAll(f.album("Main", "ByCategory.tre"));
    EXPECT_TRUE(tre.contains("\tOutdoor\r\n\t\tFlowers\r\n")) << tre.toStdString();
    select(flowers);
    ASSERT_TRUE(waitUntil([&] { return box() && box()->thumbCount() == 3; }));
}

TEST_F(NamesWindow, ADayNodeTakesItsEventNameAndLosesItToTheBareNumber) {
    showSection(1);  // Date: 2005, June, 15
    QTreeWidgetItem* year = root()->child(0);
    ASSERT_TRUE(year && year->childCount() == 1);
    QTreeWidgetItem* day = year->child(0)->child(0);
    ASSERT_TRUE(day);
    ASSERT_EQ(day->text(0), "15");
    editNode(day, "15. Birthday");
    EXPECT_EQ(day->text(0), "15. Birthday");
    {
        Catalog disk;
        disk.openAlbum(f.album("Main"));
        disk.dayEventTable().setIndex(u"ByID");
        ASSERT_TRUE(disk.dayEventTable().findKey({Value(20050615)}));
        EXPECT_EQ(disk.dayEventTable().field(u"Datename").toText(), "Birthday");
    }
    editNode(day, "15");
    EXPECT_EQ(day->text(0), "15");
    Catalog disk;
    disk.openAlbum(f.album("Main"));
    EXPECT_EQ(disk.dayEventTable().recordCount(), 0);
}

TEST_F(NamesWindow, DeletingSelectedPicturesFreesTheirThumbnailsAndRenumbersTheRest) {
    sendClick(box()->thumbAt(1));
    sendClick(box()->thumbAt(2), Qt::ControlModifier);
    sendClick(box()->thumbAt(4), Qt::ControlModifier);
    const int keptId = box()->thumbAt(3)->fileId();
    f.prompts.answers.push_back(Prompts::No);
    w->aDeleteExecute();
    expectDeleteQuestion("Are you sure to delete 3 selected images from database?");
    EXPECT_EQ(box()->thumbCount(), kPictures);
    f.prompts.answers.push_back(Prompts::Yes);
    w->aDeleteExecute();
    EXPECT_EQ(f.prompts.count("Are you sure to delete 3 selected images from database?"), 2);
    ASSERT_EQ(box()->thumbCount(), 2);
    EXPECT_EQ(box()->thumbAt(1)->fileId(), keptId);
    EXPECT_EQ(box()->thumbAt(1)->index(), 1);
    EXPECT_EQ(box()->currentThumb(), nullptr);
    Catalog disk;
    disk.openAlbum(f.album("Main"));
    EXPECT_EQ(disk.pictureTable().recordCount(), 2);
}

TEST_F(NamesWindow, DeletingAFolderNodeAsksFirstAndEmptiesTheGrid) {
    QTreeWidgetItem* disc = root()->child(0);
    ASSERT_TRUE(disc);
    QTreeWidgetItem* folder = child(disc, "Photos");
    ASSERT_TRUE(folder);
    select(folder);
    f.prompts.answers.push_back(Prompts::No);
    w->aDeleteNodeExecute();
    expectDeleteQuestion("Do you really want delete all images from 'Disc\\Photos'?");
    EXPECT_EQ(disc->childCount(), 1);
    f.prompts.answers.push_back(Prompts::Yes);
    w->aDeleteNodeExecute();
    EXPECT_EQ(disc->childCount(), 0);
    EXPECT_EQ(w->TreeView->currentItem(), root());
    EXPECT_EQ(w->StatusBar1->text(), "Selected: 0");
    EXPECT_EQ(w->StatusBar1->progressPanel()->total(), 0);
    Catalog disk;
    disk.openAlbum(f.album("Main"));
    EXPECT_EQ(disk.pictureTable().recordCount(), 0);
}

TEST_F(NamesWindow, MovingANodeRenamesItsBranchAndLinkingToAGroupingNodeGivesItARecord) {
    Catalog& c = f.shell.catalog();
    int id = 1;
    for (const char* name : {"Nature", "Sea", "Sea\\Waves", "Seaside", "Trips\\Rome"}) {
        c.categoryTable().append();
        c.categoryTable().setField(u"Category", name);
        c.categoryTable().setField(u"CatID", id++);
        c.categoryTable().post();
    }
    showSection(2);
    w->InitTreeView();
    QTreeWidgetItem* nature = child(root(), "Nature");
    QTreeWidgetItem* sea = child(root(), "Sea");
    ASSERT_TRUE(nature && sea);
    w->MoveNode(sea, child(sea, "Waves"));  // into its own branch: nothing
    EXPECT_EQ(sea->parent(), root());
    w->MoveNode(sea, nature);
    EXPECT_EQ(sea->parent(), nature);
    EXPECT_EQ(nodeData(child(sea, "Waves"))->key, "Nature\\Sea\\Waves");
    EXPECT_EQ(categoriesIn(f.album("Main")),
              QStringList({"Nature", "Nature\\Sea", "Nature\\Sea\\Waves", "Seaside", "Trips\\Rome"}));
    EXPECT_TRUE(readAll(f.album("Main", "ByCategory.tre")).contains("\t\tSea\r\n\t\t\tWaves\r\n"));

    // Trips has no record of its own; linking to it makes one rather than links to ID 0.
    QTreeWidgetItem* trips = child(root(), "Trips");
    ASSERT_TRUE(trips);
    ASSERT_EQ(nodeData(trips)->id, 0);
    select(root());
    ASSERT_TRUE(waitUntil([&] { return box() && box()->thumbCount() == kPictures; }));
    sendClick(box()->thumbAt(2));
    w->LinkImagesToNode(trips);
    EXPECT_NE(nodeData(trips)->id, 0);
    EXPECT_EQ(box()->thumbAt(2)->info().catNum, 1);
    EXPECT_TRUE(categoriesIn(f.album("Main")).contains("Trips"));
}

TEST_F(NamesWindow, DeletingACategoryDropsTheShownBadgesAndTheRootDeletesEveryPicture) {
    Catalog& c = f.shell.catalog();
    for (const auto& [name, id] : {std::pair{"Nature", 1}, std::pair{"Nature\\Flowers", 2}}) {
        c.categoryTable().append();
        c.categoryTable().setField(u"Category", name);
        c.categoryTable().setField(u"CatID", id);
        c.categoryTable().post();
    }
    showSection(2);
    w->InitTreeView();
    QTreeWidgetItem* nature = child(root(), "Nature");
    ASSERT_TRUE(nature);
    select(root());
    ASSERT_TRUE(waitUntil([&] { return box() && box()->thumbCount() == kPictures; }));
    sendClick(box()->thumbAt(0));
    w->LinkImagesToNode(child(nature, "Flowers"));
    ASSERT_EQ(box()->thumbAt(0)->info().catNum, 1);

    select(nature);
    f.prompts.answers.push_back(Prompts::Yes);
    w->aDeleteNodeExecute();
    expectDeleteQuestion("Do you really want delete information about 'Nature'?");
    EXPECT_EQ(root()->childCount(), 0);
    EXPECT_EQ(w->TreeView->currentItem(), root());
    ASSERT_TRUE(waitUntil([&] { return box() && box()->thumbCount() == kPictures; }));
    EXPECT_EQ(box()->thumbAt(0)->info().catNum, 0);
    EXPECT_TRUE(categoriesIn(f.album("Main")).isEmpty());

    f.prompts.answers.push_back(Prompts::Yes);
    w->aDeleteNodeExecute();
    expectDeleteQuestion("Do you really want delete all images from Pelorin?");
    EXPECT_EQ(w->TreeView->topLevelItemCount(), 0);
    EXPECT_FALSE(box());
    Catalog disk;
    disk.openAlbum(f.album("Main"));
    EXPECT_EQ(disk.pictureTable().recordCount(), 0);
    EXPECT_EQ(disk.linkTable().recordCount(), 0);
    EXPECT_FALSE(QFile::exists(f.album("Main", "ByPath.tre")));
}

}  // namespace
}  // namespace pelorin::test
