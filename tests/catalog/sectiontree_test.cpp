// Building the four section trees from the tables, their order and icons, and the cache pair.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <vector>

#include "catalog/sections/sectiontree.h"
#include "catalog/tables.h"
#include "common/datetime.h"
#include "common/platform/nativefs.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

using test::Sandbox;

// One line per node: indent, text, then key, level, split, single-person, images and ID.
QString dump(const SectionTree& tree) {
    // The root has no parent, so its line is only its text, "All"; every other node adds the
    // bracketed fields, for example a disc at depth 1 prints two spaces and then "Backup
    // [200|1|--|5/5|0]".
    QString out;
    for (const TreeNode* n : tree.preorder()) {
        // Two spaces per level of depth, so the expected strings show the nesting by indentation
        // alone.
        out += QString(n->depth() * 2, u' ') + n->text;
        if (n->parent())
            out += QStringLiteral(" [%1|%2|%3%4|%5/%6|%7]")
                       .arg(n->data.key)
                       .arg(n->data.level)
                       .arg(n->data.split ? "s" : "-", n->data.singlePerson ? "p" : "-")
                       .arg(n->image)
                       .arg(n->selectedImage)
                       .arg(n->data.id);
        // Each node ends its own line, so two dumps are equal only when both trees hold the same
        // nodes in the same preorder with the same fields.
        out += u'\n';
    }
    return out;
}

// Each test gets a fresh catalog whose tables it fills through the helpers below, and a sandbox
// folder that receives the cache files; nextId makes each picture's FileID and file name unique
// (f1.jpg, f2.jpg and so on).
class SectionTreeTest : public ::testing::Test {
protected:
    Catalog c;
    Sandbox box;
    int32_t nextId = 1;

    // Pictures default to 6 May 2004, which the Date section would put under 2004, May, day 6;
    // only the Date tests pass their own dates.
    void addPic(const QString& drive, const QString& path, const QDate& date = QDate(2004, 5, 6)) {
        Table& t = c.pictureTable();
        t.append();
        t.setField(u"FileID", nextId);
        t.setField(u"Drive", drive);
        t.setField(u"Path", path);
        t.setField(u"FileName", QStringLiteral("f%1.jpg").arg(nextId++));
        // Noon is used and the date goes through toCatalogDate before it is stored as a date-time
        // value.
        t.setField(u"DateTime", Value::dateTime(toCatalogDate(QDateTime(date, QTime(12, 0)))));
        // Every helper writes a row as append, then setField for each column, then post, in that
        // order.
        t.post();
    }
    // The serial is the text that pictures carry in their Drive field, and the type chooses the
    // disc node's icon, as the drive type test lists.
    void addDrive(const QString& serial, const QString& name, int type) {
        Table& t = c.driveTable();
        t.append();
        t.setField(u"Serial", serial);
        t.setField(u"VolumeName", name);
        t.setField(u"DriveType", type);
        t.post();
    }
    // The key is a date written as year, month and day in one number, e.g. 20041210 for 10
    // December 2004, the day whose node shows "10. " and the name.
    void addDayEvent(int key, const QString& name) {
        Table& t = c.dayEventTable();
        t.append();
        t.setField(u"CatID", key);
        t.setField(u"Datename", name);
        t.post();
    }
    // Persons go into the person table under PersonID and Person; any other section writes CatID
    // and Category into the category table.
    void addName(Section s, int32_t id, const QString& name) {
        Table& t = s == Section::Persons ? c.personTable() : c.categoryTable();
        t.append();
        t.setField(s == Section::Persons ? u"PersonID" : u"CatID", id);
        t.setField(s == Section::Persons ? u"Person" : u"Category", name);
        t.post();
    }
    // Builds with an empty progress argument and, unless told otherwise, the C locale, then
    // returns the dump for comparison with a literal.
    QString built(Section s, const QLocale& locale = QLocale::c()) {
        SectionTree tree;
        InitTreeView(c, s, tree, {}, locale);
        return dump(tree);
    }
    // A small album with something in every section.
    void fillAlbum() {
        // The quotes in the volume name and the apostrophe in the person's name are carried into
        // the saved .tre text, which the cache tests read back.
        addDrive("11", "Holiday 'CD' \"1\"", 5);
        addPic("11", "Photos\\2004");
        addPic("11", "Photos\\2005", QDate(2005, 1, 2));
        // An empty path puts the picture in the volume's root folder, so it adds the disc node but
        // no folder node.
        addPic("11", "");
        addName(Section::Categories, 7, "Nature\\Flowers");
        addName(Section::Persons, 3, "Family\\O'Brien");
    }
};

// The expected tree shows discs ordered by their texts ("999" before "Archive"), folders ordered
// by character code so "Zoo" comes before "apple", one node for each distinct folder on a disc
// however many pictures lie in it, and each folder's key holding its whole path from the volume
// root.
TEST_F(SectionTreeTest, LocationSharesFolderNodesPerDiscAndOrdersByCharacterCode) {
    addDrive("200", "Backup", 3);
    addDrive("100", "Archive", 4);
    addDrive("300", "Stick", 2);
    addPic("200", "Photos\\2005");
    addPic("200", "Photos\\2004");
    addPic("200", "Photos\\2004");
    addPic("200", "apple");
    addPic("200", "Zoo");
    addPic("100", "Photos\\2004");
    addPic("100", "");  // a file in the volume's root folder: reached through the disc
    addPic("300", "B\\a");
    addPic("999", "X");  // no drives record: named by its serial, default icon
    EXPECT_EQ(built(Section::Location), QStringLiteral("All\n"
                                                       "  999 [999|1|--|0/0|0]\n"
                                                       "    X [X|2|s-|8/9|0]\n"
                                                       "  Archive [100|1|--|6/6|0]\n"
                                                       "    Photos [Photos|2|s-|8/9|0]\n"
                                                       "      2004 [Photos\\2004|2|s-|8/9|0]\n"
                                                       "  Backup [200|1|--|5/5|0]\n"
                                                       "    Photos [Photos|2|s-|8/9|0]\n"
                                                       "      2004 [Photos\\2004|2|s-|8/9|0]\n"
                                                       "      2005 [Photos\\2005|2|s-|8/9|0]\n"
                                                       "    Zoo [Zoo|2|s-|8/9|0]\n"
                                                       "    apple [apple|2|s-|8/9|0]\n"
                                                       "  Stick [300|1|--|4/4|0]\n"
                                                       "    B [B|2|s-|8/9|0]\n"
                                                       "      a [B\\a|2|s-|8/9|0]\n"));
    // Building the Location tree leaves the picture table on its ByPath index.
    EXPECT_EQ(c.pictureTable().indexName(), QStringLiteral("ByPath"));
}

// Drive type to icon: 5 gives 3, 2 gives 4, 3 and 6 give 5, 4 gives 6, and 0, 1 and 7 fall back to
// 0.
TEST_F(SectionTreeTest, DriveTypesGiveTheirIcons) {
    const struct {
        int type, image;
    } cases[] = {{5, 3}, {2, 4}, {3, 5}, {6, 5}, {4, 6}, {0, 0}, {1, 0}, {7, 0}};
    for (const auto& k : cases) {
        TreeNode node;
        // Both the image and the selected image get the same number for a disc node.
        SetNodeIcons(node, 1, NodeKind::LocationOrDate, Section::Location, k.type);
        EXPECT_EQ(node.image, k.image) << "drive type " << k.type;
        EXPECT_EQ(node.selectedImage, k.image) << "drive type " << k.type;
    }
}

// The pictures are added out of order; the tree orders them by date, names months in the given
// locale ("März", "Dezember"), and shows a day that has a day event as "10. " followed by the
// event's name, quotes kept.
TEST_F(SectionTreeTest, DateFollowsTheIndexWithLocaleMonthsAndDayEvents) {
    addPic("1", "P", QDate(2004, 12, 10));
    addPic("1", "P", QDate(2004, 12, 2));
    addPic("1", "P", QDate(2004, 2, 29));
    addPic("1", "P", QDate(2003, 3, 1));
    addDayEvent(20041210, "Nils' \"party\"");
    const QLocale german(QLocale::German, QLocale::Germany);
    const QString ascending = QStringLiteral(
        "All\n"
        "  2003 [2003|1|--|12/12|0]\n"
        "    März [3|2|--|12/12|0]\n"
        "      1 [1|3|--|12/12|0]\n"
        "  2004 [2004|1|--|12/12|0]\n"
        "    Februar [2|2|--|12/12|0]\n"
        "      29 [29|3|--|12/12|0]\n"
        "    Dezember [12|2|--|12/12|0]\n"
        "      2 [2|3|--|12/12|0]\n"
        "      10. Nils' \"party\" [10|3|--|12/12|0]\n");
    EXPECT_EQ(built(Section::Date, german), ascending);

    // With applySortOptions(true, false) the same catalog builds years, months and days in
    // descending order instead, as the second expectation shows.
    c.applySortOptions(true, false);
    EXPECT_EQ(built(Section::Date, german), QStringLiteral("All\n"
                                                           "  2004 [2004|1|--|12/12|0]\n"
                                                           "    Dezember [12|2|--|12/12|0]\n"
                                                           "      10. Nils' \"party\" [10|3|--|12/12|0]\n"
                                                           "      2 [2|3|--|12/12|0]\n"
                                                           "    Februar [2|2|--|12/12|0]\n"
                                                           "      29 [29|3|--|12/12|0]\n"
                                                           "  2003 [2003|1|--|12/12|0]\n"
                                                           "    März [3|2|--|12/12|0]\n"
                                                           "      1 [1|3|--|12/12|0]\n"));
}

// A node's ID comes from the row whose name equals the node's whole key; a level with no row of
// its own, like Sport, gets 0, and when one name has two rows the first row added wins (22, not
// 21).
TEST_F(SectionTreeTest, CategoriesCarryTheIdOfTheirExactName) {
    addPic("1", "P");
    addName(Section::Categories, 5, "Nature\\Flowers");
    addName(Section::Categories, 9, "Nature");
    addName(Section::Categories, 4, "Sport\\Ski");  // only the long name: Sport is intermediate
    addName(Section::Categories, 22, "Zed");
    addName(Section::Categories, 21, "Zed");  // same name twice: one node, the first one's ID
    addName(Section::Categories, 8, "l'été \"beau\"");
    EXPECT_EQ(built(Section::Categories), QStringLiteral("All\n"
                                                         "  Nature [Nature|1|s-|1/2|9]\n"
                                                         "    Flowers [Nature\\Flowers|1|s-|1/2|5]\n"
                                                         "  Sport [Sport|1|s-|1/2|0]\n"
                                                         "    Ski [Sport\\Ski|1|s-|1/2|4]\n"
                                                         "  Zed [Zed|1|s-|1/2|22]\n"
                                                         "  l'été \"beau\" [l'été \"beau\"|1|s-|1/2|8]\n"));
    // Building the Categories tree leaves the picture table on its ByID index.
    EXPECT_EQ(c.pictureTable().indexName(), QStringLiteral("ByID"));
}

// InitTreeView_Cat adds the missing "Art" node, keeps "Flowers" where it was, and gives the
// existing "Nature" node the ID of the new row, 9, instead of adding a second node.
TEST_F(SectionTreeTest, AddingCategoriesToAShownTreeAddsOnlyWhatIsMissing) {
    addPic("1", "P");
    addName(Section::Categories, 5, "Nature\\Flowers");
    SectionTree tree;
    InitTreeView(c, Section::Categories, tree);
    tree.root()->child(0)->text = QStringLiteral("Nature");  // the same node must be met again
    addName(Section::Categories, 9, "Nature");
    addName(Section::Categories, 3, "Art");
    InitTreeView_Cat(c, tree);
    EXPECT_EQ(dump(tree), QStringLiteral("All\n"
                                         "  Art [Art|1|s-|1/2|3]\n"
                                         "  Nature [Nature|1|s-|1/2|9]\n"
                                         "    Flowers [Nature\\Flowers|1|s-|1/2|5]\n"));
}

// A person node with children is a group (icons 10/10, no p flag); a leaf is a single person
// (icons 11/11, flag p), and "Solo", named twice, keeps the first ID, 4.
TEST_F(SectionTreeTest, PersonsAreGroupsOrSinglePersons) {
    addPic("1", "P");
    addName(Section::Persons, 1, "Family\\Anna");
    addName(Section::Persons, 2, "Family\\Ben");
    addName(Section::Persons, 3, "Family");
    addName(Section::Persons, 4, "Solo");
    addName(Section::Persons, 5, "Solo");
    EXPECT_EQ(built(Section::Persons), QStringLiteral("All\n"
                                                      "  Family [Family|1|s-|10/10|3]\n"
                                                      "    Anna [Family\\Anna|1|sp|11/11|1]\n"
                                                      "    Ben [Family\\Ben|1|sp|11/11|2]\n"
                                                      "  Solo [Solo|1|sp|11/11|4]\n"));
}

// A category row alone gives no tree: every section stays empty, its text is empty, no .tre file
// is written, and openSectionTree reports false.
TEST_F(SectionTreeTest, EmptyAlbumGivesEmptyTreesAndNoCache) {
    addName(Section::Categories, 1, "Nature");
    for (int s = 0; s < kSectionCount; ++s) {
        const auto section = static_cast<Section>(s);
        SectionTree tree;
        EXPECT_FALSE(openSectionTree(c, box.path(), section, tree));
        EXPECT_TRUE(tree.isEmpty()) << sectionItemText(section).toStdString();
        EXPECT_TRUE(treeText(tree).isEmpty());
        EXPECT_FALSE(QFile::exists(treeFilePath(box.path(), section)));
    }
}

// For each section the text callback gets the rebuild message and then an empty text, and the bar
// starts with done at 0, reports done equal to total just before the end, and ends with (0, 0).
TEST_F(SectionTreeTest, ProgressNamesTheTreeAndEndsCleared) {
    fillAlbum();
    const struct {
        Section s;
        const char* text;
    } cases[] = {{Section::Location, "Rebuilding the locations tree..."},
                 {Section::Date, "Rebuilding the dates tree..."},
                 {Section::Categories, "Rebuilding the categories tree..."},
                 {Section::Persons, "Rebuilding the persons tree..."}};
    for (const auto& k : cases) {
        QStringList texts;
        std::vector<std::pair<int, int>> bar;
        TreeProgress p{[&](const QString& t) { texts << t; },
                       [&](int total, int done) { bar.emplace_back(total, done); }};
        SectionTree tree;
        InitTreeView(c, k.s, tree, p);
        EXPECT_EQ(texts, QStringList({QString::fromUtf8(k.text), QString()}));
        ASSERT_GE(bar.size(), 2u);
        EXPECT_EQ(bar.front().second, 0);
        EXPECT_EQ(bar.back(), std::make_pair(0, 0));
        EXPECT_EQ(bar[bar.size() - 2].first, bar[bar.size() - 2].second);  // the last report is "all done"
    }
}

// ---------------------------------------------------------------- cache files

TEST(NodeRecord, LayoutIsLittleEndianAt276Bytes) {
    // The expected bytes give the layout: level at 0, key length at 4, key bytes from 5 up to 260,
    // split flag at 260, image at 264, selected image at 268 and ID at 272, each number four
    // bytes, least significant first.
    TSectionNodeData d;
    d.level = 2;
    d.key = QStringLiteral("Ab\\é");
    d.split = true;
    d.id = 0x01020304;
    char rec[kNodeRecordSize];
    ASSERT_TRUE(packNodeRecord(d, 8, 9, rec));
    const QByteArray bytes(rec, kNodeRecordSize);
    EXPECT_EQ(bytes.mid(0, 4), QByteArray("\x02\0\0\0", 4));
    // Five, not four: the key has four characters but "é" takes two bytes in UTF-8.
    EXPECT_EQ(static_cast<int>(bytes[4]), 5);
    EXPECT_EQ(bytes.mid(5, 5), QByteArray("Ab\\\xC3\xA9"));
    EXPECT_EQ(bytes.mid(260, 4), QByteArray("\x01\0\0\0", 4));
    EXPECT_EQ(bytes.mid(264, 4), QByteArray("\x08\0\0\0", 4));
    EXPECT_EQ(bytes.mid(268, 4), QByteArray("\x09\0\0\0", 4));
    EXPECT_EQ(bytes.mid(272, 4), QByteArray("\x04\x03\x02\x01", 4));
    TSectionNodeData back;
    ASSERT_TRUE(unpackNodeRecord(rec, back));
    EXPECT_EQ(back.key, d.key);
    EXPECT_EQ(back.level, 2);
    EXPECT_EQ(back.id, d.id);
    EXPECT_EQ(back.image, 8);
    EXPECT_EQ(back.selectedImage, 9);

    // 85 characters of three bytes each make 255 bytes, the most that the one length byte can
    // count.
    d.key = QString(85, QChar(0x20AC));  // 255 bytes of three-byte characters: fits
    EXPECT_TRUE(packNodeRecord(d, 0, 0, rec));
    d.key += u'x';  // one byte more: the key would be cut
    EXPECT_FALSE(packNodeRecord(d, 0, 0, rec));
}

TEST_F(SectionTreeTest, SavedTreesLoadWithTheSameTextsKeysIdsAndIcons) {
    fillAlbum();
    // A name holding bytes that are no UTF-8 is added alongside the album's pictures.
    addPic("11", QString::fromUtf8("Caf\xC3\xA9\\") + textFromNative("b\xE9z"));  // a name that is no UTF-8
    for (int s = 0; s < kSectionCount; ++s) {
        const auto section = static_cast<Section>(s);
        SectionTree tree;
        InitTreeView(c, section, tree);
        // SaveTreeNodes writes the .tre text, which must equal treeText of the tree, and a nodes
        // file next to it.
        ASSERT_EQ(SaveTreeNodes(tree, box.path(), section), CacheResult::Done);
        QFile tre(treeFilePath(box.path(), section));
        ASSERT_TRUE(tre.open(QIODevice::ReadOnly));
        EXPECT_EQ(tre.readAll(), treeText(tree));
        EXPECT_EQ(QFileInfo(nodesFilePath(box.path(), section)).size(),
                  (tree.nodeCount() - 1) * kNodeRecordSize);
        SectionTree loaded;
        ASSERT_EQ(LoadTreeNodes(loaded, box.path(), section), CacheResult::Done);
        EXPECT_EQ(dump(loaded), dump(tree));
    }
    // The saved text ends each line with a carriage return and line feed and puts one tab per
    // level ahead of the text.
    EXPECT_TRUE(treeText([&] {
                    SectionTree t;
                    LoadTreeNodes(t, box.path(), Section::Location);
                    return t;
                }())
                    .startsWith("All\r\n\tHoliday 'CD' \"1\"\r\n\t\tCaf\xC3\xA9\r\n\t\t\tb"));
}

// A loaded tree lives in one block and its texts share their keys' strings: edits, moves and
// copies that outlive it behave as with a built tree (the sanitizer build sees any slip).
TEST_F(SectionTreeTest, LoadedTreesEditLikeBuiltOnes) {
    fillAlbum();
    addPic("11", "Photos\\2004\\Summer");
    addPic("11", "Scans\\Old");
    SectionTree built;
    InitTreeView(c, Section::Location, built);
    ASSERT_EQ(SaveTreeNodes(built, box.path(), Section::Location), CacheResult::Done);
    const auto load = [&] {
        SectionTree t;
        EXPECT_EQ(LoadTreeNodes(t, box.path(), Section::Location), CacheResult::Done);
        return t;
    };
    // Two loads of the same files give two trees; moving one onto the other must drop the first
    // tree's storage only after its nodes are gone.
    SectionTree loaded = load(), again = load();
    loaded = std::move(again);  // the old block goes after its nodes
    ASSERT_EQ(dump(loaded), dump(built));

    // The same edits are made to the built and the loaded tree, so their dumps must still agree
    // afterwards.
    for (SectionTree* t : {&built, &loaded}) {
        TreeNode* disc = t->root()->child(0);
        TreeNode *photos = disc->findChild("Photos"), *scans = disc->findChild("Scans");
        ASSERT_TRUE(photos && scans);
        // The first child of Photos is 2004, whose only child is Summer.
        TreeNode* summer = photos->child(0)->child(0);
        ASSERT_EQ(summer->text, QStringLiteral("Summer"));
        summer->text += QStringLiteral(" 04");
        photos->child(1)->setText(QStringLiteral("2005b"));
        // Moving a subtree and changing a text leave the keys as they were, as the check on the
        // taken node shows.
        scans->insertChild(0, photos->takeChild(0));
        scans->child(1)->addChild(QStringLiteral("New"),
                                  TSectionNodeData{2, QStringLiteral("Scans\\Old\\New")});
        // Scans now holds the moved 2004 node at index 0 and Old at index 1; taking index 0 out
        // again gives the 2004 node back.
        std::unique_ptr<TreeNode> gone = scans->takeChild(0);
        EXPECT_EQ(gone->child(0)->data.key, QStringLiteral("Photos\\2004\\Summer"));
    }
    EXPECT_EQ(dump(loaded), dump(built));
    // A text that shares its key's string, copied, outlives both.
    const TreeNode* old = loaded.root()->child(0)->findChild("Scans")->child(0);
    const QString kept = old->text, keptKey = old->data.key;
    // After clear the tree's storage is gone; the copies taken above must still read "Old" and
    // "Scans\Old".
    loaded.clear();
    EXPECT_EQ(kept, QStringLiteral("Old"));
    EXPECT_EQ(keptKey, QStringLiteral("Scans\\Old"));
}

// A large loaded tree keeps its strings in pieces of shared chunks: each string keeps its own
// characters through copies, edits and the tree's end (the sanitizer build sees any slip).
TEST_F(SectionTreeTest, LargeLoadedTreesKeepEveryStringApart) {
    addDrive("11", "Disc", 5);
    // Many short keys, each a node's text as well, then enough long keys for several chunks,
    // some not ASCII at their start or end, and a folder inside each folder.
    for (int i = 0; i < 400; ++i) addPic(QString::number(1000 + i), QString());
    // Folder names run from 90 to 129 x's after their prefix; every fiftieth starts with "Café"
    // and those at 25 past it end in "é", and each folder holds one "In" folder.
    for (int i = 0; i < 700; ++i) {
        const QString name = QStringLiteral("%1 %2 ").arg(i % 50 == 0 ? u"Caf\u00e9" : u"Folder").arg(i) +
                             QString(90 + i % 40, u'x') + QString(i % 50 == 25 ? 1 : 0, u'\u00e9');
        addPic("11", QStringLiteral("Deep\\") + name + QStringLiteral("\\In %1").arg(i));
    }
    SectionTree built, loaded;
    InitTreeView(c, Section::Location, built);
    ASSERT_EQ(SaveTreeNodes(built, box.path(), Section::Location), CacheResult::Done);
    ASSERT_EQ(LoadTreeNodes(loaded, box.path(), Section::Location), CacheResult::Done);
    ASSERT_EQ(dump(loaded), dump(built));
    // 400 discs, the Disc node, Deep, 700 folders and 700 inner folders make 1801 nodes under the
    // root, 1802 with it.
    ASSERT_GT(loaded.nodeCount(), 1800);

    std::vector<QString> kept, expected;
    const std::vector<const TreeNode*> nodes = loaded.preorder(), builtNodes = built.preorder();
    // Index 0 is the root, skipped here; each node gives its text and its key, and each expected
    // string is the built tree's string with the mark that the edit below appends.
    for (size_t i = 1; i < nodes.size(); ++i) {
        kept.insert(kept.end(), {nodes[i]->text, nodes[i]->data.key});
        expected.insert(expected.end(), {builtNodes[i]->text + u'!', builtNodes[i]->data.key + u'?'});
    }
    loaded.clear();
    // Each edit copies a string that others still share; the last one may change in place.
    for (size_t i = 0; i < kept.size(); ++i) kept[i] += i % 2 == 0 ? u'!' : u'?';
    EXPECT_EQ(kept, expected);
}

TEST_F(SectionTreeTest, DamagedOrMismatchedCachesAreRebuilt) {
    fillAlbum();
    const QString tre = treeFilePath(box.path(), Section::Location),
                  nds = nodesFilePath(box.path(), Section::Location);
    SectionTree good;
    // The first call builds the tree, returns false and writes both cache files, which are read
    // back here as the good bytes.
    ASSERT_FALSE(openSectionTree(c, box.path(), Section::Location, good));
    QFile f(tre);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray goodTre = f.readAll();
    f.close();
    QFile g(nds);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QByteArray goodNds = g.readAll();
    g.close();
    ASSERT_FALSE(goodNds.isEmpty());
    // The Date tree's records, cut to the Location file's length, have the right size but belong
    // to another section.
    QByteArray otherSection;
    {
        SectionTree date;
        InitTreeView(c, Section::Date, date);
        ASSERT_EQ(SaveTreeNodes(date, box.path(), Section::Date), CacheResult::Done);
        QFile d(nodesFilePath(box.path(), Section::Date));
        EXPECT_TRUE(d.open(QIODevice::ReadOnly));
        otherSection = d.readAll();
    }

    const struct {
        const char* name;
        QByteArray tre, nds;
        CacheResult expected;
    } cases[] = {
        {"truncated nds", goodTre, goodNds.left(goodNds.size() - 10), CacheResult::Untrusted},
        {"one record too many", goodTre, goodNds + goodNds.right(kNodeRecordSize), CacheResult::Untrusted},
        {"one line too many", goodTre + "\tExtra\r\n", goodNds, CacheResult::Untrusted},
        {"line two levels deeper", QByteArray(goodTre).replace("\t\tPhotos", "\t\t\tPhotos"), goodNds,
         CacheResult::Untrusted},
        {"second root", QByteArray(goodTre).replace("\tHoliday", "Holiday"), goodNds, CacheResult::Untrusted},
        {"no final line end", goodTre.chopped(2), goodNds, CacheResult::Untrusted},
        {"a line feed without its carriage return",
         QByteArray(goodTre).replace("\r\n\t\tPhotos", "\n\t\tPhotos"), goodNds, CacheResult::Untrusted},
        {"garbage", QByteArray("\x01\x02garbage\xff\xfe"), QByteArray(276, '\xff'), CacheResult::Untrusted},
        {"bytes that are no UTF-8", QByteArray(goodTre).replace("Photos", "Ph\xf4tos"), goodNds,
         CacheResult::Untrusted},
        {"empty files", QByteArray(), QByteArray(), CacheResult::Untrusted},
        {"a folder renamed in the .tre only", QByteArray(goodTre).replace("Photos", "Fotos"), goodNds,
         CacheResult::Untrusted},
        {"records of the Date tree", goodTre, otherSection.left(goodNds.size()), CacheResult::Untrusted},
    };
    // Each case writes both files; loading must report Untrusted and leave the tree empty, and
    // openSectionTree then builds a tree equal to the good one.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(test::writeAll(tre, k.tre));
        ASSERT_TRUE(test::writeAll(nds, k.nds));
        SectionTree tree;
        EXPECT_EQ(LoadTreeNodes(tree, box.path(), Section::Location), k.expected);
        EXPECT_TRUE(tree.isEmpty());
        EXPECT_FALSE(openSectionTree(c, box.path(), Section::Location, tree));  // built, not loaded
        EXPECT_EQ(dump(tree), dump(good));
    }
    // With the nodes file gone, loading reports Missing rather than Untrusted.
    QFile::remove(nds);
    SectionTree tree;
    EXPECT_EQ(LoadTreeNodes(tree, box.path(), Section::Location), CacheResult::Missing);
}

TEST_F(SectionTreeTest, TreesTheFilesCannotHoldAreNotCached) {
    const struct {
        const char* name;
        QString path;
    } cases[] = {{"key of 240 + 1 + 20 bytes", QString(120, QChar(0xE9)) + u'\\' + QString(20, u'x')},
                 {"text with a leading blank", QStringLiteral(" leading blank")}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Catalog one;
        Table& t = one.pictureTable();
        t.append();
        t.setField(u"FileID", 1);
        t.setField(u"Drive", "1");
        t.setField(u"Path", k.path);
        t.post();
        SectionTree tree;
        // A stale .tre is written first, so the test also shows that a tree the files cannot hold
        // removes old cache files.
        ASSERT_TRUE(test::writeAll(treeFilePath(box.path(), Section::Location), "stale"));
        EXPECT_FALSE(openSectionTree(one, box.path(), Section::Location, tree));
        // Saving that tree again reports Untrusted and still leaves neither file behind.
        EXPECT_EQ(SaveTreeNodes(tree, box.path(), Section::Location), CacheResult::Untrusted);
        EXPECT_FALSE(QFile::exists(treeFilePath(box.path(), Section::Location)));
        EXPECT_FALSE(QFile::exists(nodesFilePath(box.path(), Section::Location)));
        // The tree itself keeps the whole key, so the node still selects its pictures.
        const TreeNode* deepest = tree.root()->child(0);
        while (deepest->childCount()) deepest = deepest->child(0);
        EXPECT_EQ(deepest->data.key, k.path);
    }
}

// Children taken out, put in or renamed: the parent's look-up by text, made once it is wide,
// sees the change, and the nodes know their parent.
TEST(TreeNodeEdits, TakeInsertAndRenameKeepTheLookUpByTextRight) {
    SectionTree tree;
    TreeNode* root = tree.addRoot();
    // Twenty children named c00 to c19, the number padded to two digits with zeros.
    for (int i = 0; i < 20; ++i) root->addChild(QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0')), {});
    TreeNode* other = root->child(19);
    ASSERT_EQ(root->findChild("c03"), root->child(3));  // builds the look-up

    // Taking a child clears its parent and moves each later sibling down one place, so c04 is now
    // at index 3.
    std::unique_ptr<TreeNode> taken = root->takeChild(3);
    EXPECT_EQ(taken->parent(), nullptr);
    EXPECT_EQ(root->childCount(), 19);
    EXPECT_EQ(root->findChild("c03"), nullptr);
    EXPECT_EQ(root->child(3)->text, QStringLiteral("c04"));

    // insertChild takes ownership of the node and returns it with its new parent set.
    TreeNode* put = other->insertChild(0, std::move(taken));
    EXPECT_EQ(put->parent(), other);
    EXPECT_EQ(other->findChild("c03"), put);

    // A second "c05" ahead of the first one is what the look-up finds now.
    TreeNode* first = root->insertChild(0, std::make_unique<TreeNode>());
    first->setText(QStringLiteral("c05"));
    EXPECT_EQ(root->findChild("c05"), first);
    EXPECT_EQ(first->parent(), root);

    // A rename through setText is seen by the next look-up by text.
    root->child(10)->setText(QStringLiteral("renamed"));
    EXPECT_EQ(root->findChild("renamed"), root->child(10));
}

}  // namespace
}  // namespace pelorin
