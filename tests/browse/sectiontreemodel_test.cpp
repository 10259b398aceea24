// The item model over a section tree: its rows and roles, edits announced to the views, renames
// through the core's renamer, and check boxes. Qt's model tester watches every test.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QIconEngine>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include "browse/sectiontreemodel.h"
#include "support/albumbuilder.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

using test::AlbumBuilder;
using test::Sandbox;

// Every warning, the model tester's complaints among them, fails the test that caused it.
class WarningTrap {
public:
    // Clears the shared list first, so messages kept from an earlier test cannot fail this one,
    // then installs the handler and keeps the one it replaces.
    WarningTrap() {
        caught().clear();
        mOld = qInstallMessageHandler(&WarningTrap::handle);
    }
    // Puts back the handler that was active before this trap was made.
    ~WarningTrap() { qInstallMessageHandler(mOld); }
    // A function-local static, because the handler Qt calls is a plain function with no object to
    // store messages in.
    static QStringList& caught() {
        static QStringList messages;
        return messages;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        // Debug and info messages pass; every other type is kept as "[category] text".
        if (type == QtDebugMsg || type == QtInfoMsg) return;
        caught() << QStringLiteral("[%1] %2").arg(QString::fromUtf8(context.category), message);
    }
    QtMessageHandler mOld = nullptr;
};

// An icon that tells which image it was made for, without a running application.
class NamedIconEngine : public QIconEngine {
public:
    // The name is all this engine holds, and painting draws nothing, so no display is needed.
    explicit NamedIconEngine(QString name) : mName(std::move(name)) {}
    void paint(QPainter*, const QRect&, QIcon::Mode, QIcon::State) override {}
    // Copies keep the name, so a QIcon passed around by value still reports it.
    [[nodiscard]] QIconEngine* clone() const override { return new NamedIconEngine(mName); }
    // QIcon::name() asks the engine for this text.
    QString iconName() override { return mName; }

private:
    QString mName;
};

// The fixture's icon provider: image number 7 gives an icon named image7, so a test can tell which
// image a row's decoration was made for.
QIcon iconFor(int image) {
    return QIcon(new NamedIconEngine(QStringLiteral("image%1").arg(image)));
}

// Adds a level 1 child with closed and open book images. A child of the root takes its text as
// key; deeper ones join the parent's key and their text with a backslash, e.g. Animals then Cats
// gives Animals\Cats. The images go both into the data and onto the node itself.
TreeNode* addNamed(TreeNode* parent, const QString& text) {
    TSectionNodeData d;
    d.level = 1;
    d.key = parent->parent() ? parent->data.key + u'\\' + text : text;
    d.split = true;
    d.image = treeimage::BookClosed;
    d.selectedImage = treeimage::BookOpen;
    TreeNode* n = parent->addChild(text, d);
    n->image = d.image;
    n->selectedImage = d.selectedImage;
    return n;
}

// All > Animals (Cats, Dogs), Nature (Flowers, Trees), Zoo: a small categories tree.
SectionTree categoriesTree() {
    // Children are added in alphabetical order, so the tree is already sorted as the categories
    // section expects.
    SectionTree tree;
    TreeNode* root = tree.addRoot();
    TreeNode* animals = addNamed(root, QStringLiteral("Animals"));
    addNamed(animals, QStringLiteral("Cats"));
    addNamed(animals, QStringLiteral("Dogs"));
    TreeNode* nature = addNamed(root, QStringLiteral("Nature"));
    addNamed(nature, QStringLiteral("Flowers"));
    addNamed(nature, QStringLiteral("Trees"));
    addNamed(root, QStringLiteral("Zoo"));
    return tree;
}

// All > 2004 > May > 6, 1: days in the order they were built, which the Date section keeps.
SectionTree dateTree() {
    // Keys are bare values, not joined paths: the year's key is 2004, the month's is 5 and each
    // day's key is its own text.
    SectionTree tree;
    TreeNode* root = tree.addRoot();
    TSectionNodeData d;
    d.level = 1;
    d.key = QStringLiteral("2004");
    TreeNode* year = root->addChild(QStringLiteral("2004"), d);
    d.level = 2;
    d.key = QStringLiteral("5");
    TreeNode* month = year->addChild(QStringLiteral("May"), d);
    d.level = 3;
    for (const char* day : {"6", "1"}) {
        d.key = QString::fromLatin1(day);
        month->addChild(d.key, d);
    }
    return tree;
}

SectionTree treeOf(Section s) {
    // The Date section gets the date tree; every other section gets the categories tree.
    return s == Section::Date ? dateTree() : categoriesTree();
}

// trap is declared first, so it is installed before the model and its tester are built and also
// catches their construction warnings. The tester reports in Warning mode, so its complaints reach
// the trap instead of ending the run.
class SectionTreeModelTest : public ::testing::Test {
protected:
    WarningTrap trap;
    SectionTreeModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Warning};

    void TearDown() override {
        // Fails the test with every caught message, one per line.
        EXPECT_TRUE(trap.caught().isEmpty()) << trap.caught().join(u'\n').toStdString();
    }

    // Looks a node up by its slash path below the root; a miss fails the test but still returns
    // the invalid index, so the test carries on.
    QModelIndex at(const QString& path) {
        const QModelIndex i = model.nodeAtPath(path);
        EXPECT_TRUE(i.isValid()) << path.toStdString();
        return i;
    }
    // Display texts of a parent's children, in row order.
    QStringList childTexts(const QModelIndex& parent) {
        QStringList out;
        for (int r = 0; r < model.rowCount(parent); ++r) out << model.index(r, 0, parent).data().toString();
        return out;
    }
    // The tree as the views see it: one line per row, indented by depth.
    QString dump(const QModelIndex& parent = {}, int depth = 0) {
        QString out;
        for (int r = 0; r < model.rowCount(parent); ++r) {
            const QModelIndex i = model.index(r, 0, parent);
            out += QString(depth * 2, u' ') + i.data().toString() + u'\n' + dump(i, depth + 1);
        }
        return out;
    }
};

TEST_F(SectionTreeModelTest, ShowsABuiltCategoriesTreeWithTheRecordsOfItsNodes) {
    Sandbox box;
    AlbumBuilder album(box.path());
    // Records in no sorted order: the tree still comes out sorted, and Nature appears although
    // only its children have records.
    album.picture(1, QStringLiteral("a.jpg"))
        .category(QStringLiteral("Zoo"), 9)
        .category(QStringLiteral("Nature\\Trees"), 8)
        .category(QStringLiteral("Animals"), 3)
        .category(QStringLiteral("Nature\\Flowers"), 7)
        .category(QStringLiteral("Animals\\Cats"), 4);
    SectionTree tree;
    InitTreeView(album.catalog(), Section::Categories, tree);
    model.setIconProvider(&iconFor);
    model.setTree(std::move(tree), Section::Categories);

    EXPECT_EQ(model.section(), Section::Categories);
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex root = model.index(0, 0);
    EXPECT_EQ(root.data().toString(), QStringLiteral("All"));
    EXPECT_TRUE(root.data(SectionTreeModel::IsRootRole).toBool());
    EXPECT_FALSE(root.data(SectionTreeModel::KeyRole).isValid());
    // No Dogs here: only categories with records, or with children that have them, appear.
    EXPECT_EQ(dump(), QStringLiteral("All\n"
                                     "  Animals\n"
                                     "    Cats\n"
                                     "  Nature\n"
                                     "    Flowers\n"
                                     "    Trees\n"
                                     "  Zoo\n"));

    const struct {
        QString path;
        QString key;
        int id;
    } rows[] = {
        {"Animals", "Animals", 3},
        {"Animals/Cats", "Animals\\Cats", 4},
        {"Nature", "Nature", 0},  // made only as the parent of its children: no ID
        {"Nature/Flowers", "Nature\\Flowers", 7},
        {"Zoo", "Zoo", 9},
    };
    // Each row checks every role on one node; the trace names the path when a check fails.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path.toStdString());
        const QModelIndex i = at(r.path);
        // The edit text is the node's own text only, the last part of its path.
        EXPECT_EQ(i.data(Qt::EditRole).toString(), r.path.section(u'/', -1));
        EXPECT_EQ(i.data(SectionTreeModel::KeyRole).toString(), r.key);
        EXPECT_EQ(i.data(SectionTreeModel::IdRole).toInt(), r.id);
        EXPECT_EQ(i.data(SectionTreeModel::LevelRole).toInt(), 1);
        EXPECT_TRUE(i.data(SectionTreeModel::SplitRole).toBool());
        EXPECT_FALSE(i.data(SectionTreeModel::IsRootRole).toBool());
        EXPECT_EQ(i.data(SectionTreeModel::ImageRole).toInt(), treeimage::BookClosed);
        EXPECT_EQ(i.data(SectionTreeModel::SelectedImageRole).toInt(), treeimage::BookOpen);
        // Both decorations come from the provider set above, which names each icon after its image
        // number.
        EXPECT_EQ(i.data(Qt::DecorationRole).value<QIcon>().name(), QStringLiteral("image1"));
        EXPECT_EQ(i.data(SectionTreeModel::SelectedDecorationRole).value<QIcon>().name(),
                  QStringLiteral("image2"));
    }
}

// Without a provider the decoration role is empty; setting one later announces a data change so
// the views fetch the icons again.
TEST_F(SectionTreeModelTest, NoIconProviderMeansNoDecoration) {
    model.setTree(categoriesTree(), Section::Categories);
    EXPECT_FALSE(at("Zoo").data(Qt::DecorationRole).isValid());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setIconProvider(&iconFor);
    EXPECT_FALSE(changed.isEmpty());  // the views ask again
    EXPECT_EQ(at("Zoo").data(Qt::DecorationRole).value<QIcon>().name(), QStringLiteral("image1"));
}

// A drive and three picture folders on it; InitTreeView puts the drive at the top with its folders
// below.
TEST_F(SectionTreeModelTest, LocationNodesGiveTheRangeKeysOfTheirChain) {
    Sandbox box;
    AlbumBuilder album(box.path());
    album
        .drive(QStringLiteral("1"),
               {{QStringLiteral("VolumeName"), "Disc"}, {QStringLiteral("DriveType"), 3}})
        .picture(1, QStringLiteral("a.jpg"), {{QStringLiteral("Path"), "Photos\\2004"}})
        .picture(2, QStringLiteral("b.jpg"), {{QStringLiteral("Path"), "Photos\\2005"}})
        .picture(3, QStringLiteral("c.jpg"), {{QStringLiteral("Path"), "Trips"}});
    SectionTree tree;
    InitTreeView(album.catalog(), Section::Location, tree);
    model.setTree(std::move(tree), Section::Location);

    // RangeKeys is the drive's key followed by the key of the node's own folder; a nested folder
    // stays at level 2 and keeps its whole backslash path as key.
    const struct {
        QString path;
        int level;
        QString key;
        QStringList rangeKeys;
    } rows[] = {
        {"Disc", 1, "1", {"1"}},
        {"Disc/Photos", 2, "Photos", {"1", "Photos"}},
        // Of nested folders only the deepest counts.
        {"Disc/Photos/2004", 2, "Photos\\2004", {"1", "Photos\\2004"}},
        {"Disc/Trips", 2, "Trips", {"1", "Trips"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path.toStdString());
        const QModelIndex i = at(r.path);
        EXPECT_EQ(i.data(SectionTreeModel::LevelRole).toInt(), r.level);
        EXPECT_EQ(i.data(SectionTreeModel::KeyRole).toString(), r.key);
        EXPECT_EQ(i.data(SectionTreeModel::RangeKeysRole).toStringList(), r.rangeKeys);
    }
    // The drive and its folders get images of their own rather than the books.
    EXPECT_EQ(at("Disc").data(SectionTreeModel::ImageRole).toInt(), treeimage::FixedDisk);
    EXPECT_EQ(at("Disc/Trips").data(SectionTreeModel::SelectedImageRole).toInt(), treeimage::FolderOpen);
}

// For every node in preorder, node to index, index to path and path back to index must round-trip.
TEST_F(SectionTreeModelTest, PathsAndIndexesLeadToEachOther) {
    model.setTree(categoriesTree(), Section::Categories);
    for (const TreeNode* n : model.tree().preorder()) {
        const QModelIndex i = model.indexOf(n);
        EXPECT_EQ(model.node(i), n);
        EXPECT_EQ(model.nodeAtPath(model.pathOf(i)), i) << model.pathOf(i).toStdString();
        // The same node as findNodeByPath takes it.
        EXPECT_EQ(findNodeByPath(model.tree(), model.pathOf(i)), n);
    }
    // The root's path is empty: paths start below All, which is why a bare Flowers finds nothing.
    EXPECT_EQ(model.pathOf(model.index(0, 0)), QString());
    EXPECT_EQ(model.nodeAtPath(QString()), model.index(0, 0));
    EXPECT_EQ(model.pathOf(at("Nature/Flowers")), QStringLiteral("Nature/Flowers"));
    EXPECT_EQ(at("Nature/Flowers").parent(), at("Nature"));
    EXPECT_FALSE(model.nodeAtPath(QStringLiteral("Nature/Nope")).isValid());
    EXPECT_FALSE(model.nodeAtPath(QStringLiteral("Flowers")).isValid());
    EXPECT_EQ(model.node(QModelIndex()), nullptr);
}

// With no root there is nothing to look up, and an invalid parent makes addNode refuse and return
// an invalid index.
TEST_F(SectionTreeModelTest, AnEmptyTreeHasNoRows) {
    model.setTree(SectionTree(), Section::Persons);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.nodeAtPath(QString()).isValid());
    EXPECT_FALSE(model.addNode(QModelIndex(), QStringLiteral("x"), {}).isValid());
}

// Each new node goes to its sorted place among its siblings, a single rowsInserted announces it,
// and its data come back through the roles.
TEST_F(SectionTreeModelTest, AddedNodesGoToTheirSortedPlace) {
    const struct {
        Section section;
        QString parent;
        QString text;
        int row;
        QStringList siblings;
    } rows[] = {
        {Section::Categories, "Nature", "Bees", 0, {"Bees", "Flowers", "Trees"}},
        {Section::Categories, "Nature", "Grass", 1, {"Flowers", "Grass", "Trees"}},
        {Section::Categories, "Nature", "Zinnia", 2, {"Flowers", "Trees", "Zinnia"}},
        {Section::Categories, "", "Mountains", 1, {"Animals", "Mountains", "Nature", "Zoo"}},
        // By character code: lower case after every capital.
        {Section::Categories, "", "apples", 3, {"Animals", "Nature", "Zoo", "apples"}},
        // Equal to a sibling: after it.
        {Section::Categories, "Animals", "Cats", 1, {"Cats", "Cats", "Dogs"}},
        // In the Date section every pair is equal: the new node comes last.
        {Section::Date, "2004/May", "3", 2, {"6", "1", "3"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text.toStdString());
        // A fresh tree for each row, so earlier additions cannot shift the rows that follow.
        model.setTree(treeOf(r.section), r.section);
        const QModelIndex parent = at(r.parent);
        // Made after setTree, so only the addition is counted.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        TSectionNodeData d;
        d.level = 3;
        d.key = r.text;
        d.id = 42;
        d.image = treeimage::PersonGroup;
        d.selectedImage = treeimage::SinglePerson;
        const QModelIndex added = model.addNode(parent, r.text, d);
        ASSERT_TRUE(added.isValid());
        EXPECT_EQ(added.row(), r.row);
        EXPECT_EQ(added.parent(), parent);
        EXPECT_EQ(childTexts(parent), r.siblings);
        // One insertion, with the parent and the new row as its first two arguments.
        ASSERT_EQ(inserted.count(), 1);
        EXPECT_EQ(inserted[0][0].value<QModelIndex>(), parent);
        EXPECT_EQ(inserted[0][1].toInt(), r.row);
        EXPECT_EQ(added.data(SectionTreeModel::KeyRole).toString(), r.text);
        EXPECT_EQ(added.data(SectionTreeModel::LevelRole).toInt(), 3);
        EXPECT_EQ(added.data(SectionTreeModel::IdRole).toInt(), 42);
        EXPECT_EQ(added.data(SectionTreeModel::ImageRole).toInt(), treeimage::PersonGroup);
        EXPECT_EQ(added.data(SectionTreeModel::SelectedImageRole).toInt(), treeimage::SinglePerson);
    }
}

// Flowers inside Nature and Zoo are checked; removing Nature must drop the Flowers check with it.
TEST_F(SectionTreeModelTest, RemovingANodeTakesItsSubtreeAndItsChecks) {
    model.setTree(categoriesTree(), Section::Categories);
    model.setCheckable(true);
    ASSERT_TRUE(model.setData(at("Nature/Flowers"), Qt::Checked, Qt::CheckStateRole));
    ASSERT_TRUE(model.setData(at("Zoo"), Qt::Checked, Qt::CheckStateRole));
    const QPersistentModelIndex zoo = at("Zoo");
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    EXPECT_TRUE(model.removeNode(at("Nature")));

    ASSERT_EQ(removed.count(), 1);
    // rowsRemoved names the root as parent and 1, the row Nature had.
    EXPECT_EQ(removed[0][0].value<QModelIndex>(), model.index(0, 0));
    EXPECT_EQ(removed[0][1].toInt(), 1);
    EXPECT_EQ(dump(), QStringLiteral("All\n"
                                     "  Animals\n"
                                     "    Cats\n"
                                     "    Dogs\n"
                                     "  Zoo\n"));
    // The persistent index kept for Zoo moves up from row 2 to row 1.
    EXPECT_EQ(zoo.row(), 1);
    EXPECT_FALSE(model.nodeAtPath(QStringLiteral("Nature/Flowers")).isValid());
    EXPECT_EQ(model.checkedNodes(), std::vector<const TreeNode*>{model.node(zoo)});
    // An invalid index removes nothing and reports false.
    EXPECT_FALSE(model.removeNode(QModelIndex()));
}

// Unlike a move or a rename, removing the root is allowed and leaves an empty tree.
TEST_F(SectionTreeModelTest, RemovingTheRootEmptiesTheTree) {
    model.setTree(categoriesTree(), Section::Categories);
    EXPECT_TRUE(model.removeNode(model.index(0, 0)));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.tree().isEmpty());
}

// Trees moves below Animals and lands after Cats and Dogs, at row 2.
TEST_F(SectionTreeModelTest, AMovedNodeIsSortedAmongItsNewSiblings) {
    model.setTree(categoriesTree(), Section::Categories);
    const TreeNode* trees = model.node(at("Nature/Trees"));
    const QPersistentModelIndex kept = at("Nature/Trees");
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);

    const QModelIndex now = model.moveNode(at("Nature/Trees"), at("Animals"));

    ASSERT_TRUE(now.isValid());
    EXPECT_EQ(model.node(now), trees);
    EXPECT_EQ(now.row(), 2);
    EXPECT_EQ(now.parent(), at("Animals"));
    // A persistent index taken before the move points at the moved row afterwards.
    EXPECT_EQ(QModelIndex(kept), now);  // the views' selection and expansion follow
    EXPECT_EQ(childTexts(at("Animals")), QStringList({"Cats", "Dogs", "Trees"}));
    EXPECT_EQ(childTexts(at("Nature")), QStringList({"Flowers"}));
    ASSERT_EQ(moved.count(), 1);
    // rowsMoved carries source parent, first and last row, destination parent and destination row:
    // Trees was row 1 of Nature and becomes row 2 of Animals.
    EXPECT_EQ(moved[0][0].value<QModelIndex>(), at("Nature"));
    EXPECT_EQ(moved[0][1].toInt(), 1);
    EXPECT_EQ(moved[0][3].value<QModelIndex>(), at("Animals"));
    EXPECT_EQ(moved[0][4].toInt(), 2);
}

// The whole subtree goes along, and paths taken through persistent indexes show the new parent.
TEST_F(SectionTreeModelTest, MovingIntoALaterSiblingGivesTheNodeItsNewIndex) {
    model.setTree(categoriesTree(), Section::Categories);
    const TreeNode* animals = model.node(at("Animals"));
    const QPersistentModelIndex cats = at("Animals/Cats");

    // Zoo is row 2 before the move and row 1 after it.
    const QModelIndex now = model.moveNode(at("Animals"), at("Zoo"));

    ASSERT_TRUE(now.isValid());
    EXPECT_EQ(model.node(now), animals);
    EXPECT_EQ(now.row(), 0);
    EXPECT_EQ(now.parent().row(), 1);
    EXPECT_EQ(model.pathOf(now), QStringLiteral("Zoo/Animals"));
    EXPECT_EQ(model.pathOf(cats), QStringLiteral("Zoo/Animals/Cats"));
    EXPECT_EQ(dump(), QStringLiteral("All\n"
                                     "  Nature\n"
                                     "    Flowers\n"
                                     "    Trees\n"
                                     "  Zoo\n"
                                     "    Animals\n"
                                     "      Cats\n"
                                     "      Dogs\n"));
}

// Each refused move leaves the tree as it was and sends no rowsAboutToBeMoved.
TEST_F(SectionTreeModelTest, ImpossibleMovesAreRefused) {
    const struct {
        const char* what;
        QString node;
        QString newParent;
        bool newParentValid;
    } rows[] = {
        {"the root", "", "Nature", true},
        {"into itself", "Nature", "Nature", true},
        {"into its own child", "Animals", "Animals/Cats", true},
        {"below nothing", "Zoo", "", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        model.setTree(categoriesTree(), Section::Categories);
        const QString before = dump();
        QSignalSpy moved(&model, &QAbstractItemModel::rowsAboutToBeMoved);
        // An invalid index means no parent at all.
        const QModelIndex to = r.newParentValid ? at(r.newParent) : QModelIndex();
        EXPECT_FALSE(model.moveNode(at(r.node), to).isValid());
        EXPECT_EQ(dump(), before);
        EXPECT_EQ(moved.count(), 0);
    }
}

// A new text re-sorts the node among its siblings; the returned index and the persistent one both
// point at its new row.
TEST_F(SectionTreeModelTest, ANewTextMovesTheNodeToItsSortedPlace) {
    const struct {
        Section section;
        QString path;
        QString text;
        int row;
        QStringList siblings;
    } rows[] = {
        {Section::Categories, "Nature/Flowers", "Zinnia", 1, {"Trees", "Zinnia"}},
        {Section::Categories, "Nature/Trees", "Apple", 0, {"Apple", "Flowers"}},
        {Section::Categories, "Animals", "Birds", 0, {"Birds", "Nature", "Zoo"}},
        {Section::Categories, "Zoo", "Aardvark", 0, {"Aardvark", "Animals", "Nature"}},
        {Section::Categories, "Animals", "Oceans", 1, {"Nature", "Oceans", "Zoo"}},
        // Equal to its neighbour, so in order where it is.
        {Section::Categories, "Animals", "Nature", 0, {"Nature", "Nature", "Zoo"}},
        {Section::Date, "2004/May/6", "6. Party", 0, {"6. Party", "1"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text.toStdString());
        model.setTree(treeOf(r.section), r.section);
        // Persistent, so it can be compared with the returned index after the row changes.
        const QPersistentModelIndex kept = at(r.path);
        const TreeNode* node = model.node(kept);
        const QModelIndex parent = kept.parent();

        const QModelIndex now = model.setNodeText(kept, r.text);

        EXPECT_EQ(model.node(now), node);
        EXPECT_EQ(now.row(), r.row);
        EXPECT_EQ(QModelIndex(kept), now);
        EXPECT_EQ(now.data().toString(), r.text);
        EXPECT_EQ(childTexts(parent), r.siblings);
    }
}

// A parent this wide finds its children through a look-up by text, which must follow the edits.
TEST_F(SectionTreeModelTest, AWideParentFindsItsChildrenAfterEdits) {
    SectionTree tree;
    TreeNode* root = tree.addRoot();
    for (int i = 0; i < 20; ++i) addNamed(root, QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0')));
    model.setTree(std::move(tree), Section::Categories);
    const QModelIndex c05 = at("c05");  // builds the look-up

    // A rename must take the old text out of the look-up and enter the new one.
    const QModelIndex renamed = model.setNodeText(c05, QStringLiteral("x"));
    EXPECT_EQ(model.nodeAtPath(QStringLiteral("x")), renamed);
    EXPECT_FALSE(model.nodeAtPath(QStringLiteral("c05")).isValid());

    // A new node may take the text that was freed.
    const QModelIndex added = model.addNode(model.index(0, 0), QStringLiteral("c05"), {});
    EXPECT_EQ(model.nodeAtPath(QStringLiteral("c05")), added);

    // A removed node must leave the look-up.
    ASSERT_TRUE(model.removeNode(at("c07")));
    EXPECT_FALSE(model.nodeAtPath(QStringLiteral("c07")).isValid());

    // A moved node leaves its old parent's look-up and is found below its new one.
    const QModelIndex moved = model.moveNode(at("c10"), at("c11"));
    EXPECT_FALSE(model.nodeAtPath(QStringLiteral("c10")).isValid());
    EXPECT_EQ(model.nodeAtPath(QStringLiteral("c11/c10")), moved);
}

// The renamer's answer is what is shown; nullopt keeps the old text; with no renamer, or a node
// that may not be renamed, setData fails without calling anything.
TEST_F(SectionTreeModelTest, EditsGoThroughTheRenamer) {
    struct Case {
        const char* what;
        bool mayRename;
        bool hasRenamer;
        std::optional<QString> answer;
        bool accepted;
        QString shown;
    };
    const Case rows[] = {
        {"accepted", true, true, QString("Beasts"), true, "Beasts"},
        {"shown as the renamer stored it", true, true, QString("Beasts (2)"), true, "Beasts (2)"},
        {"refused by the renamer", true, true, std::nullopt, false, "Animals"},
        {"no renamer", true, false, QString("Beasts"), false, "Animals"},
        {"not renamable", false, true, QString("Beasts"), false, "Animals"},
    };
    QStringList calls;
    for (const Case& r : rows) {
        SCOPED_TRACE(r.what);
        model.setTree(categoriesTree(), Section::Categories);
        model.setMayRename([&r](const TreeNode&) { return r.mayRename; });
        calls.clear();
        if (r.hasRenamer) {
            // Records each call as old text, a >, then the typed text, e.g. Animals>Beasts.
            model.setRenamer([&calls, &r](const TreeNode& n, const QString& typed) {
                calls << n.text + u'>' + typed;
                return r.answer;
            });
        } else {
            model.setRenamer({});
        }
        const QModelIndex animals = at("Animals");
        // The editable flag follows mayRename alone, with or without a renamer.
        EXPECT_EQ(model.flags(animals).testFlag(Qt::ItemIsEditable), r.mayRename);

        EXPECT_EQ(model.setData(animals, QStringLiteral("Beasts"), Qt::EditRole), r.accepted);

        // Animals is row 0 below the root, and both answers also sort first among Nature and Zoo,
        // so row 0 shows the result.
        EXPECT_EQ(model.index(0, 0, model.index(0, 0)).data().toString(), r.shown);
        // The renamer runs only when there is one and the node may be renamed.
        EXPECT_EQ(calls, r.hasRenamer && r.mayRename ? QStringList{"Animals>Beasts"} : QStringList());
    }
}

// The renamer itself changes the node's key through setNodeData while setData is still running,
// and the edit must survive that call.
TEST_F(SectionTreeModelTest, TheRenamerMayGiveTheNodeANewKeyThroughTheModel) {
    model.setTree(categoriesTree(), Section::Categories);
    model.setMayRename([](const TreeNode&) { return true; });
    // Reaches the model through this and finds the edited node's index with indexOf.
    model.setRenamer([this](const TreeNode& n, const QString& typed) -> std::optional<QString> {
        TSectionNodeData d = n.data;
        d.key = typed;
        model.setNodeData(model.indexOf(&n), d);
        return typed;
    });
    const QPersistentModelIndex zoo = at("Zoo");

    ASSERT_TRUE(model.setData(zoo, QStringLiteral("Aardvark"), Qt::EditRole));

    // Aardvark sorts before Animals, so Zoo moves from row 2 to row 0.
    EXPECT_EQ(zoo.row(), 0);
    EXPECT_EQ(zoo.data().toString(), QStringLiteral("Aardvark"));
    EXPECT_EQ(zoo.data(SectionTreeModel::KeyRole).toString(), QStringLiteral("Aardvark"));
}

// The root refuses edits and checks even when every node may be renamed and check boxes are on.
TEST_F(SectionTreeModelTest, TheRootIsNeitherEditableNorCheckable) {
    model.setTree(categoriesTree(), Section::Categories);
    model.setMayRename([](const TreeNode&) { return true; });
    model.setRenamer([](const TreeNode&, const QString& typed) { return std::optional<QString>(typed); });
    model.setCheckable(true);
    const QModelIndex root = model.index(0, 0);

    EXPECT_FALSE(model.flags(root).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(model.flags(root).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_FALSE(root.data(Qt::CheckStateRole).isValid());
    EXPECT_FALSE(model.setData(root, QStringLiteral("Everything"), Qt::EditRole));
    EXPECT_FALSE(model.setData(root, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(root.data().toString(), QStringLiteral("All"));
    EXPECT_TRUE(model.checkedNodes().empty());
}

// The tree's own drags move nodes: only below the root, and only once the editing asks for it.
TEST_F(SectionTreeModelTest, NodesBelowTheRootAreDraggableWhenAskedFor) {
    model.setTree(categoriesTree(), Section::Categories);
    const QModelIndex root = model.index(0, 0);
    const QModelIndex zoo = at("Zoo");
    // Drags stay off until setDragEnabled, and the root never gets them.
    EXPECT_FALSE(model.flags(zoo).testFlag(Qt::ItemIsDragEnabled));
    model.setDragEnabled(true);
    EXPECT_TRUE(model.flags(zoo).testFlag(Qt::ItemIsDragEnabled));
    EXPECT_TRUE(model.flags(at("Nature/Flowers")).testFlag(Qt::ItemIsDragEnabled));
    EXPECT_FALSE(model.flags(root).testFlag(Qt::ItemIsDragEnabled));
    model.setDragEnabled(false);
    EXPECT_FALSE(model.flags(zoo).testFlag(Qt::ItemIsDragEnabled));
}

// Without setCheckable the check role is empty and setting it fails.
TEST_F(SectionTreeModelTest, CheckBoxesAreOffByDefault) {
    model.setTree(categoriesTree(), Section::Categories);
    const QModelIndex zoo = at("Zoo");
    EXPECT_FALSE(model.isCheckable());
    EXPECT_FALSE(zoo.data(Qt::CheckStateRole).isValid());
    EXPECT_FALSE(model.flags(zoo).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_FALSE(model.setData(zoo, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(model.checkedNodes().empty());
}

// Checks belong to the node, not to its row or its path.
TEST_F(SectionTreeModelTest, ChecksStayWithTheirNodesThroughRenamesAndMoves) {
    model.setTree(categoriesTree(), Section::Categories);
    model.setMayRename([](const TreeNode&) { return true; });
    model.setRenamer([](const TreeNode&, const QString& typed) { return std::optional<QString>(typed); });
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setCheckable(true);
    // Turning check boxes on announces a data change so the views show them.
    EXPECT_FALSE(changed.isEmpty());  // the views learn of the new boxes
    for (const TreeNode* n : model.tree().preorder()) {
        // The root has no box, so it is skipped.
        if (!n->parent()) continue;
        EXPECT_EQ(model.indexOf(n).data(Qt::CheckStateRole).toInt(), Qt::Unchecked) << n->text.toStdString();
        EXPECT_TRUE(model.flags(model.indexOf(n)).testFlag(Qt::ItemIsUserCheckable));
    }

    const TreeNode* flowers = model.node(at("Nature/Flowers"));
    const TreeNode* cats = model.node(at("Animals/Cats"));
    changed.clear();
    ASSERT_TRUE(model.setData(at("Nature/Flowers"), Qt::Checked, Qt::CheckStateRole));
    // One dataChanged, starting at the edited index.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>(), at("Nature/Flowers"));
    ASSERT_TRUE(model.setData(at("Animals/Cats"), Qt::Checked, Qt::CheckStateRole));
    // Only checked or unchecked is accepted; a partial check is refused.
    EXPECT_FALSE(model.setData(at("Zoo"), Qt::PartiallyChecked, Qt::CheckStateRole));
    // checkedNodes is in tree order, not in the order of checking: Cats under Animals comes before
    // Flowers under Nature.
    EXPECT_EQ(model.checkedNodes(), (std::vector<const TreeNode*>{cats, flowers}));

    // Renamed to a place after Trees, then moved below another parent: still checked.
    ASSERT_TRUE(model.setData(at("Nature/Flowers"), QStringLiteral("Violets"), Qt::EditRole));
    // Violets now sorts after Trees, and the check followed the node to its new row.
    EXPECT_EQ(at("Nature/Violets").data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(at("Nature/Trees").data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    const QModelIndex moved = model.moveNode(at("Animals/Cats"), at("Zoo"));
    EXPECT_EQ(moved.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(at("Animals/Dogs").data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // Cats now sits under Zoo, which comes after Nature, so Flowers is listed first.
    EXPECT_EQ(model.checkedNodes(), (std::vector<const TreeNode*>{flowers, cats}));

    ASSERT_TRUE(model.setData(moved, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(model.checkedNodes(), std::vector<const TreeNode*>{flowers});

    // Turning check boxes off forgets every check; turning them back on starts every node
    // unchecked.
    model.setCheckable(false);
    EXPECT_TRUE(model.checkedNodes().empty());
    EXPECT_FALSE(at("Nature/Violets").data(Qt::CheckStateRole).isValid());
    model.setCheckable(true);
    EXPECT_EQ(at("Nature/Violets").data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

// A new tree clears the checks but keeps check boxes on, announced by a single modelReset.
TEST_F(SectionTreeModelTest, ANewTreeStartsUnchecked) {
    model.setTree(categoriesTree(), Section::Categories);
    model.setCheckable(true);
    ASSERT_TRUE(model.setData(at("Zoo"), Qt::Checked, Qt::CheckStateRole));
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    model.setTree(categoriesTree(), Section::Categories);

    EXPECT_EQ(reset.count(), 1);
    EXPECT_TRUE(model.isCheckable());
    EXPECT_TRUE(model.checkedNodes().empty());
    EXPECT_EQ(at("Zoo").data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

}  // namespace
}  // namespace pelorin
