// Tree editing in the main window: new nodes named in the tree's editor, linking thumbnails
// to a category, renaming, day events and deletions, on an album of generated pictures.
#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTabBar>
#include <QTreeView>

#include "annotate/ui/treeeditcontroller.h"
#include "browse/ui/gridcontroller.h"
#include "browse/ui/thumbnailbox.h"
#include "browse/ui/thumbnailwidget.h"
#include "catalog/store/imagestore.h"
#include "common/datetime.h"
#include "common/ui/statusbar.h"
#include "imaging/imageops.h"
#include "support/albumbuilder.h"
#include "support/testsupport.h"
#include "support/treesupport.h"
#include "support/uievents.h"
#include "support/windowfixture.h"

namespace pelorin::test {
namespace {

// Every picture of the album sits in the root's grid at once, so tests compare thumbCount() with
// this count and click thumbnails 0 to 4.
constexpr int kPictures = 5;

// Pictures 500 to 504, one folder, all taken on 15 June 2005; one shared thumbnail.
void makeAlbumWithPictures(const QString& folder) {
    AlbumBuilder album(folder);
    album.sharedPieces(QSize(100, 75), {}, QColor(60, 160, 90));
    // Noon on one day; picture i adds i/1000 of a day, so picture 4 comes only 0.004 day (about
    // six minutes) later. All five stay on 15 June, and the Date tree holds a single day node
    // "15".
    const double day = toCatalogDate(QDateTime(QDate(2005, 6, 15), QTime(12, 0)));
    // FileIDs 500 to 504 and names pic0.jpg to pic4.jpg. CatNum and PersNum start at 0, so a later
    // single link shows as catNum 1.
    for (int i = 0; i < kPictures; ++i)
        album.picture(500 + i, QStringLiteral("pic%1.jpg").arg(i),
                      {{"Drive", "1234"},
                       {"DateTime", Value::dateTime(day + i / 1000.0)},
                       {"CatNum", 0},
                       {"PersNum", 0}});
    // The one drive record that every picture points at through "Drive". Its VolumeName is the
    // "Disc" that the folder deletion's question names.
    album.drive("1234", {{"VolumeName", "Disc"}});
    // The test requires write() to return an empty result before the window opens the album.
    ASSERT_TRUE(album.write().isEmpty());
}

class NamesWindow : public ::testing::Test {
protected:
    // The album is written and the settings stored before f.open(), so the window starts on these
    // files. Fit-to-screen is off and 30 per page exceeds kPictures, so all five thumbnails share
    // one grid page.
    void SetUp() override {
        makeAlbumWithPictures(f.album("Main"));
        f.shell.settings().write(keys::FitToScreen, false);
        f.shell.settings().write(keys::NumPerPage, 30);
        w = &f.open();
        w->show();
        // box() can be null until the grid exists, so the condition checks it before counting
        // thumbnails.
        ASSERT_TRUE(waitUntil([&] { return w->isVisible() && box() && box()->thumbCount() > 0; }));
    }

    ThumbnailBox* box() const { return w->grid()->gridBox(); }
    QTreeView* view() const { return w->trees()->view(); }
    TreeEditController* edits() const { return w->treeEdits(); }
    // Tree paths given to node() separate levels with '/', while keyOf() and the files on disk use
    // a backslash: "Nature/Flowers" against "Nature\\Flowers".
    QModelIndex root() const { return rootOf(*w->trees()); }
    QModelIndex node(const QString& path) const { return nodeAt(*w->trees(), path); }
    // Changing the tab is what switches the tree's section; the asserts make sure the switch took
    // and the section has a root.
    void showSection(int tab) {
        w->trees()->tabs()->setCurrentIndex(tab);
        ASSERT_EQ(w->trees()->sectionIndex(), tab);
        ASSERT_TRUE(root().isValid());
    }
    // Making a node current is also how the tests make the grid follow it, which is why a wait on
    // thumbCount() usually follows.
    void select(const QModelIndex& index) { view()->setCurrentIndex(index); }

    // Types `text` into the open item editor and presses Enter; false when no editor opened.
    bool typeIntoEditor(const QString& text) {
        QLineEdit* editor = nullptr;
        // A closed editor may linger until deleted: the open one is the visible one.
        for (QLineEdit* e : view()->findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
        if (!editor) return false;
        editor->setText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
        // The node takes its text once the editor has closed.
        const QPointer<QLineEdit> open(editor);
        // The wait's result is ignored: if the editor never hides within 2000 ms, the checks after
        // the call fail instead. The QPointer turns null should the editor be deleted while
        // waiting.
        waitUntil([&] { return !open || !open->isVisible(); }, 2000);
        // A second pass also delivers events posted while the first pass ran.
        QApplication::processEvents();
        QApplication::processEvents();
        return true;
    }
    // editNode() opens the editor on the current node, so the node is selected first; the assert
    // stops the test if no editor appeared.
    void editNode(const QModelIndex& index, const QString& text) {
        select(index);
        edits()->editNode();
        ASSERT_TRUE(typeIntoEditor(text));
    }

    // The last message was the question `text`, with "No" as its default button: every deletion
    // asks so, since Enter must not delete.
    void expectDeleteQuestion(const QString& text) const {
        ASSERT_FALSE(f.prompts.messages.empty());
        // ScriptedPrompts records every message in order, so back() is the question asked by the
        // call just made.
        const ScriptedPrompts::Message& m = f.prompts.messages.back();
        EXPECT_EQ(m.text, text);
        EXPECT_EQ(m.icon, Prompts::Icon::Question);
        EXPECT_EQ(m.buttons, Prompts::Yes | Prompts::No | Prompts::DefaultNo) << text.toStdString();
    }

    // The categories on disk in name order (they are stored in the order of their random IDs).
    QStringList sortedCategories() const {
        // categoriesIn() reads the album's files, not the window's catalog, so a change shows here
        // only once it is saved.
        QStringList names = categoriesIn(f.album("Main"));
        names.sort();
        return names;
    }

    WindowFixture f;
    // Points into the fixture f, which owns the window; it is set by f.open() in SetUp.
    MainWindow* w = nullptr;
};

TEST_F(NamesWindow, NewNodesNamedInTheEditorTakeLinksAndShowThemNestedAndRenamed) {
    showSection(2);  // Categories: only the root
    select(root());
    // newNode() adds a child named "New category" under the current node, makes it current and
    // opens its editor, which typeIntoEditor() then fills.
    edits()->newNode();
    const QModelIndex made = node("New category");
    ASSERT_TRUE(made.isValid());
    EXPECT_EQ(view()->currentIndex(), made);
    ASSERT_TRUE(typeIntoEditor("Nature"));
    ASSERT_TRUE(node("Nature").isValid());
    select(node("Nature"));
    edits()->newNode();
    ASSERT_TRUE(typeIntoEditor("Flowers"));
    ASSERT_TRUE(node("Nature/Flowers").isValid());
    // The stored key joins the levels with a backslash, the parent's name first.
    EXPECT_EQ(keyOf(node("Nature/Flowers")), "Nature\\Flowers");
    // Both the parent and the nested child got a record of their own on disk.
    EXPECT_EQ(sortedCategories(), QStringList({"Nature", "Nature\\Flowers"}));

    // Three thumbnails of the root's grid dropped on Flowers.
    select(root());
    // Selecting the root reloads the grid with all five pictures before thumbnails are clicked.
    ASSERT_TRUE(waitUntil([&] { return box() && box()->thumbCount() == kPictures; }));
    // A plain click and two Ctrl+clicks select thumbnails 0, 1 and 3; linkPictures() acts on that
    // selection.
    sendClick(box()->thumbAt(0));
    sendClick(box()->thumbAt(1), Qt::ControlModifier);
    sendClick(box()->thumbAt(3), Qt::ControlModifier);
    edits()->linkPictures(node("Nature/Flowers"));
    // catNum counts a picture's category links: 1 for each linked picture, while thumbnail 2 was
    // not selected and keeps 0.
    for (int i : {0, 1, 3}) EXPECT_EQ(box()->thumbAt(i)->info().catNum, 1) << i;
    EXPECT_EQ(box()->thumbAt(2)->info().catNum, 0);
    edits()->linkPictures(node("Nature/Flowers"));  // a second drop adds nothing
    EXPECT_EQ(box()->thumbAt(0)->info().catNum, 1);
    {
        Catalog disk;
        disk.openAlbum(f.album("Main"));
        // A fresh Catalog reads the files: three selected pictures with one link each make 3
        // records, so the second drop wrote none.
        EXPECT_EQ(disk.linkTable().recordCount(), 3);
    }

    // With nesting on, Nature shows the pictures of Flowers.
    select(node("Nature"));
    // Nature has no links of its own, so its 3 thumbnails can only come from Flowers.
    ASSERT_TRUE(waitUntil([&] { return box() && box()->thumbCount() == 3; }));
    EXPECT_EQ(w->status()->text(), "Selected: 3");

    // A refused rename leaves the text; an accepted one renames the whole branch.
    editNode(node("Nature"), "  ");
    EXPECT_EQ(childTexts(root()), QStringList{"Nature"});
    editNode(node("Nature"), "Outdoor");
    EXPECT_EQ(childTexts(root()), QStringList{"Outdoor"});
    // The child's key follows the parent's new name.
    EXPECT_EQ(keyOf(node("Outdoor/Flowers")), "Outdoor\\Flowers");
    EXPECT_EQ(sortedCategories(), QStringList({"Outdoor", "Outdoor\\Flowers"}));
    const QByteArray tre = readAll(f.album("Main", "ByCategory.tre"));
    // The tree cache indents each level by one more tab and ends lines with CR LF: Outdoor at one
    // tab, Flowers at two.
    EXPECT_TRUE(tre.contains("\tOutdoor\r\n\t\tFlowers\r\n")) << tre.toStdString();
    select(node("Outdoor/Flowers"));
    // The links survive the rename: the renamed Flowers still shows the 3 linked pictures.
    ASSERT_TRUE(waitUntil([&] { return box() && box()->thumbCount() == 3; }));
}

TEST_F(NamesWindow, ADayNodeTakesItsEventNameAndLosesItToTheBareNumber) {
    showSection(1);  // Date: 2005, June, 15
    // Section 1 nests year, month and day; with one date in the album each level has a single
    // child.
    const QModelIndex year = root().model()->index(0, 0, root());
    ASSERT_TRUE(year.isValid());
    ASSERT_EQ(childTexts(year).size(), 1);
    // A persistent index stays valid when the model changes under the edit, which a plain
    // QModelIndex does not promise.
    const QPersistentModelIndex day = year.model()->index(0, 0, year.model()->index(0, 0, year));
    ASSERT_TRUE(day.isValid());
    ASSERT_EQ(day.data().toString(), "15");
    // The shown text keeps the day number, while only the event name after "15. " goes to the
    // Datename field.
    editNode(day, "15. Birthday");
    EXPECT_EQ(day.data().toString(), "15. Birthday");
    {
        Catalog disk;
        disk.openAlbum(f.album("Main"));
        disk.dayEventTable().setIndex(u"ByID");
        // The day event is keyed by the date written as one number, year then month then day.
        ASSERT_TRUE(disk.dayEventTable().findKey({Value(20050615)}));
        EXPECT_EQ(disk.dayEventTable().field(u"Datename").toText(), "Birthday");
    }
    // Typing back the bare day number removes the record rather than storing an empty name.
    editNode(day, "15");
    EXPECT_EQ(day.data().toString(), "15");
    Catalog disk;
    disk.openAlbum(f.album("Main"));
    EXPECT_EQ(disk.dayEventTable().recordCount(), 0);
}

TEST_F(NamesWindow, DeletingSelectedPicturesFreesTheirThumbnailsAndRenumbersTheRest) {
    // Thumbnails 1, 2 and 4 are selected, so thumbnail 3 is one of the two that survive.
    sendClick(box()->thumbAt(1));
    sendClick(box()->thumbAt(2), Qt::ControlModifier);
    sendClick(box()->thumbAt(4), Qt::ControlModifier);
    const int keptId = box()->thumbAt(3)->fileId();
    // Answers are taken in order: this "No" cancels the first deletion, so all five thumbnails
    // remain.
    f.prompts.answers.push_back(Prompts::No);
    edits()->deletePictures();
    expectDeleteQuestion("Are you sure to delete 3 selected images from database?");
    EXPECT_EQ(box()->thumbCount(), kPictures);
    f.prompts.answers.push_back(Prompts::Yes);
    edits()->deletePictures();
    // Both calls asked the same question, which names the count of selected pictures.
    EXPECT_EQ(f.prompts.count("Are you sure to delete 3 selected images from database?"), 2);
    // 5 − 3 leaves thumbnails 0 and 3. The former thumbnail 3 now sits at position 1, and its own
    // index() is renumbered to match.
    ASSERT_EQ(box()->thumbCount(), 2);
    EXPECT_EQ(box()->thumbAt(1)->fileId(), keptId);
    EXPECT_EQ(box()->thumbAt(1)->index(), 1);
    EXPECT_EQ(box()->currentThumb(), nullptr);
    Catalog disk;
    disk.openAlbum(f.album("Main"));
    EXPECT_EQ(disk.pictureTable().recordCount(), 2);
}

TEST_F(NamesWindow, DeletingAFolderNodeAsksFirstAndEmptiesTheGrid) {
    // The disc node is the root's first child; a persistent index keeps it usable after the folder
    // under it is deleted.
    const QPersistentModelIndex disc = root().model()->index(0, 0, root());
    ASSERT_TRUE(disc.isValid());
    // The folder path is built from the disc node's own text and "Photos".
    const QModelIndex folder = node(disc.data().toString() + "/Photos");
    ASSERT_TRUE(folder.isValid());
    select(folder);
    f.prompts.answers.push_back(Prompts::No);
    edits()->deleteNode();
    // The question names the folder by its backslash path under the disc.
    expectDeleteQuestion("Do you really want delete all images from 'Disc\\Photos'?");
    EXPECT_EQ(childTexts(disc).size(), 1);
    f.prompts.answers.push_back(Prompts::Yes);
    edits()->deleteNode();
    // Every picture lies in this one folder, so deleting it empties the disc node, the grid and
    // the picture table.
    EXPECT_EQ(childTexts(disc).size(), 0);
    // With the folder gone, the current node falls back to the root.
    EXPECT_EQ(view()->currentIndex(), root());
    EXPECT_EQ(w->status()->text(), "Selected: 0");
    EXPECT_EQ(w->status()->progressPanel()->total(), 0);
    Catalog disk;
    disk.openAlbum(f.album("Main"));
    EXPECT_EQ(disk.pictureTable().recordCount(), 0);
}

TEST_F(NamesWindow, MovingANodeRenamesItsBranchAndLinkingToAGroupingNodeGivesItARecord) {
    // Records are added straight to the window's live catalog with IDs 1 to 5, then buildTree()
    // rebuilds the tree from them.
    Catalog& c = f.shell.catalog();
    int id = 1;
    // There is no record named "Trips", only "Trips\\Rome", so the tree shows Trips as a grouping
    // node with ID 0.
    for (const char* name : {"Nature", "Sea", "Sea\\Waves", "Seaside", "Trips\\Rome"}) {
        c.categoryTable().append();
        c.categoryTable().setField(u"Category", name);
        c.categoryTable().setField(u"CatID", id++);
        c.categoryTable().post();
    }
    showSection(2);
    w->trees()->buildTree();
    ASSERT_TRUE(node("Nature").isValid() && node("Sea").isValid());
    // Sea cannot move into its own child Waves; the call leaves both where they were.
    edits()->moveNode(node("Sea"), node("Sea/Waves"));  // into its own branch: nothing
    EXPECT_TRUE(node("Sea").isValid());
    EXPECT_FALSE(node("Nature/Sea").isValid());
    // The move renames Sea and Sea\\Waves. Seaside starts with the same three letters but is a
    // different name, so it keeps its own.
    edits()->moveNode(node("Sea"), node("Nature"));
    EXPECT_FALSE(node("Sea").isValid());
    ASSERT_TRUE(node("Nature/Sea").isValid());
    EXPECT_EQ(keyOf(node("Nature/Sea/Waves")), "Nature\\Sea\\Waves");
    EXPECT_EQ(categoriesIn(f.album("Main")),
              QStringList({"Nature", "Nature\\Sea", "Nature\\Sea\\Waves", "Seaside", "Trips\\Rome"}));
    // Sea now sits at depth two (two tabs) and Waves at depth three.
    EXPECT_TRUE(readAll(f.album("Main", "ByCategory.tre")).contains("\t\tSea\r\n\t\t\tWaves\r\n"));

    // Trips has no record of its own; linking to it makes one rather than links to ID 0.
    ASSERT_TRUE(node("Trips").isValid());
    ASSERT_EQ(node("Trips").data(SectionTreeModel::IdRole).toInt(), 0);
    select(root());
    ASSERT_TRUE(waitUntil([&] { return box() && box()->thumbCount() == kPictures; }));
    // A single click makes thumbnail 2 the only selected picture.
    sendClick(box()->thumbAt(2));
    edits()->linkPictures(node("Trips"));
    // Linking to the grouping node first gives it a category record, so its ID is no longer 0.
    EXPECT_NE(node("Trips").data(SectionTreeModel::IdRole).toInt(), 0);
    EXPECT_EQ(box()->thumbAt(2)->info().catNum, 1);
    EXPECT_TRUE(categoriesIn(f.album("Main")).contains("Trips"));
}

TEST_F(NamesWindow, DeletingACategoryDropsTheShownBadgesAndTheRootDeletesEveryPicture) {
    Catalog& c = f.shell.catalog();
    // Nature gets ID 1 and its child Nature\\Flowers ID 2.
    for (const auto& [name, id] : {std::pair{"Nature", 1}, std::pair{"Nature\\Flowers", 2}}) {
        c.categoryTable().append();
        c.categoryTable().setField(u"Category", name);
        c.categoryTable().setField(u"CatID", id);
        c.categoryTable().post();
    }
    showSection(2);
    w->trees()->buildTree();
    ASSERT_TRUE(node("Nature").isValid());
    select(root());
    ASSERT_TRUE(waitUntil([&] { return box() && box()->thumbCount() == kPictures; }));
    sendClick(box()->thumbAt(0));
    edits()->linkPictures(node("Nature/Flowers"));
    ASSERT_EQ(box()->thumbAt(0)->info().catNum, 1);

    // Deleting Nature takes its whole branch, including Flowers and Flowers' link, after a "Yes"
    // queued before the call.
    select(node("Nature"));
    f.prompts.answers.push_back(Prompts::Yes);
    edits()->deleteNode();
    expectDeleteQuestion("Do you really want delete information about 'Nature'?");
    EXPECT_EQ(childTexts(root()).size(), 0);
    EXPECT_EQ(view()->currentIndex(), root());
    // The current node moves to the root, so the grid reloads and the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return box() && box()->thumbCount() == kPictures; }));
    // The badge count on the shown thumbnail drops with the deleted link.
    EXPECT_EQ(box()->thumbAt(0)->info().catNum, 0);
    EXPECT_TRUE(categoriesIn(f.album("Main")).isEmpty());

    // The root is now current, so this deletion asks about every picture in the album.
    f.prompts.answers.push_back(Prompts::Yes);
    edits()->deleteNode();
    expectDeleteQuestion("Do you really want delete all images from Pelorin?");
    EXPECT_EQ(w->trees()->model().rowCount(), 0);
    // With every picture gone the grid box no longer exists.
    EXPECT_FALSE(box());
    Catalog disk;
    disk.openAlbum(f.album("Main"));
    EXPECT_EQ(disk.pictureTable().recordCount(), 0);
    EXPECT_EQ(disk.linkTable().recordCount(), 0);
    // The path tree's cache file is removed too.
    EXPECT_FALSE(QFile::exists(f.album("Main", "ByPath.tre")));
}

}  // namespace
}  // namespace pelorin::test
