// Editing categories, persons, volume names and day events; deleting nodes and pictures;
// linking pictures, on small albums made by each test.
#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>

#include "annotate/names.h"
#include "browse/selection.h"
#include "catalog/tables.h"
#include "support/catalogrows.h"
#include "support/sandbox.h"
#include "support/testsupport.h"

namespace pelorin {
namespace {

using test::addLink;
using test::addName;
using test::Sandbox;

// One picture row to add; `date` is the day number passed to Value::dateTime, and tests that need
// distinct dates pass 40000 plus the id.
struct Pic {
    int32_t id;
    const char* drive;
    const char* path;
    double date = 40000;
};

// Appends and posts one picture with both link counters at zero; the file name is built from the
// id, so id 12 gives "f12.jpg".
void addPicture(Catalog& c, const Pic& p) {
    Table& t = c.pictureTable();
    t.append();
    t.setField(u"FileID", p.id);
    t.setField(u"Drive", p.drive);
    t.setField(u"Path", p.path);
    t.setField(u"FileName", QStringLiteral("f%1.jpg").arg(p.id));
    t.setField(u"DateTime", Value::dateTime(p.date));
    t.setField(u"CatNum", 0);
    t.setField(u"PersNum", 0);
    t.post();
}

// Lists the full names of the Persons section or, for any other section, of the categories, in
// ByName index order, so tests compare against lists written in that order.
QStringList names(Catalog& c, Section s) {
    Table& t = s == Section::Persons ? c.personTable() : c.categoryTable();
    t.setIndex(u"ByName");
    QStringList out;
    for (t.first(); !t.eof(); t.next()) out << t.field(s == Section::Persons ? u"Person" : u"Category").toText();
    return out;
}

// Counts link rows, where type 0 matches any type and a negative source matches any picture; `n`
// grows by the bool of the test. The count walks whatever filter the links table has on, which is
// why the linking test clears its filter before calling this.
int linkRows(Catalog& c, int type = 0, int32_t source = -1) {
    Table& t = c.linkTable();
    int n = 0;
    for (t.first(); !t.eof(); t.next())
        n += (type == 0 || t.field(u"Type").toInt() == type) && (source < 0 || t.field(u"Source").toInt() == source);
    return n;
}

// Returns the (CatNum, PersNum) pair of one picture found through the ByID index, or (-1, -1) when
// no record has that FileID; it leaves the picture table on ByID.
std::pair<int, int> counters(Catalog& c, int32_t fileId) {
    Table& t = c.pictureTable();
    t.setIndex(u"ByID");
    if (!t.findKey({Value(fileId)})) return {-1, -1};
    return {static_cast<int>(t.field(u"CatNum").toInt()), static_cast<int>(t.field(u"PersNum").toInt())};
}

// An album folder with its tables bound; `reopened` reads the files back as a later run would.
class Names : public ::testing::Test {
protected:
    // SetUp opens the album in the sandbox folder without checking the result; only `reopened`
    // turns an open error into a failed expectation.
    void SetUp() override { c.openAlbum(box.path()); }
    // A second Catalog on the same folder sees only what the first has already written to its
    // files, so a matching result here shows that an edit reached the disk and was not only held
    // in memory.
    std::unique_ptr<Catalog> reopened() {
        auto back = std::make_unique<Catalog>();
        EXPECT_TRUE(back->openAlbum(box.path()).isEmpty());
        return back;
    }
    // Writes the text "x" into five index cache files so that a test can check afterwards which of
    // them an edit deleted; the tests expect ByCategory.tre to survive every picture deletion
    // while the ByPath and ByDate files go.
    void touchCaches() {
        for (const char* f : {"ByPath.tre", "ByPath.nds", "ByDate.tre", "ByDate.nds", "ByCategory.tre"})
            ASSERT_TRUE(test::writeAll(box.file(QString::fromLatin1(f)), "x"));
    }
    bool exists(const char* f) const { return QFile::exists(box.file(QString::fromLatin1(f))); }

    Sandbox box;
    Catalog c;
};

// Numbering of a taken name starts at 2 and keeps counting, the match against siblings is case
// sensitive, and the wanted text is trimmed before the check.
TEST(NamesText, UniqueChildNameCountsOnFromTwo) {
    struct Case {
        QStringList siblings;
        QString wanted, expected;
    };
    const Case cases[] = {
        {{}, "New category", "New category"},
        {{"New category"}, "New category", "New category 2"},
        {{"New category", "New category 2"}, "New category", "New category 3"},
        {{"new category"}, "New category", "New category"},  // case counts
        {{"Sea"}, "  Sea ", "Sea 2"},                          // trimmed first
    };
    for (const Case& k : cases) EXPECT_EQ(uniqueChildName(k.siblings, k.wanted), k.expected) << k.wanted.toStdString();
}

TEST(NamesText, NodeTextRulesRefuseTakenBlankPaddedAndNestingTexts) {
    // The siblings include the renamed node's own current text, so typing "Nature" again is
    // refused like any other taken text.
    const QStringList siblings = {"Nature", "Sea"};  // the node being renamed is Nature
    struct Case {
        QString typed;
        bool accepted;
    };
    // A text is refused when it is blank, has leading or trailing blanks, equals a sibling
    // exactly, or holds a backslash, which would nest the node; "sea" passes because the sibling
    // check is case sensitive.
    const Case cases[] = {
        {"Outdoor", true},       {"Mum's \"best\"", true}, {"Sea", false},      {"Nature", false},
        {"", false},             {"   ", false},          {" Outdoor", false}, {"Outdoor ", false},
        {"Out\\door", false},    {"sea", true},
    };
    for (const Case& k : cases) EXPECT_EQ(acceptNodeText(siblings, k.typed), k.accepted) << k.typed.toStdString();
}

// The event name is what the typed text leaves once the day number is taken out of it; the bare
// day or an empty text gives an empty name, which the rename test treats as deleting the event.
TEST(NamesText, DayEventNameFollowsTheDayNumber) {
    struct Case {
        QString day, typed, expected;
    };
    const Case cases[] = {
        {"15", "15. Birthday", "Birthday"}, {"15", "15", ""},       {"15", "", ""},
        {"5", "5. Party", "Party"},         {"15", "Birthday", "Birthday"}, {"15", " . Trip ", "Trip"},
        {"15", "15.. Trip", ". Trip"},  // one dot goes with the number's next character, one more after
        {"1", "Party on 21st", "t"},  // the first occurrence counts, wherever it is
    };
    for (const Case& k : cases) EXPECT_EQ(dayEventName(k.day, k.typed), k.expected) << k.typed.toStdString();
}

// The second call lists the first node's text among the siblings, which is how it gets "New
// category 2"; the key joins the parent's full name and the text with a backslash, and level 1
// means one below the top. A person made with an empty parent becomes the top-level name "New
// person".
TEST_F(Names, TwoNewNodesUnderOneParentGetNumberedTextsAndOwnIdsOnDisk) {
    const auto a = addNamedNode(c, Section::Categories, "Nature", {"Flowers"});
    ASSERT_TRUE(a);
    const auto b = addNamedNode(c, Section::Categories, "Nature", {"Flowers", a->text});
    ASSERT_TRUE(b);
    EXPECT_EQ(a->text, "New category");
    EXPECT_EQ(b->text, "New category 2");
    EXPECT_EQ(b->data.key, "Nature\\New category 2");
    EXPECT_TRUE(b->data.split);
    EXPECT_EQ(b->data.level, 1);
    EXPECT_NE(a->data.id, b->data.id);
    EXPECT_TRUE(a->errors.isEmpty());
    const auto p = addNamedNode(c, Section::Persons, "", {});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->data.key, "New person");
    EXPECT_TRUE(p->data.singlePerson);
    auto back = reopened();
    EXPECT_EQ(names(*back, Section::Categories), QStringList({"Nature\\New category", "Nature\\New category 2"}));
    EXPECT_EQ(names(*back, Section::Persons), QStringList({"New person"}));
    // A parent whose full name leaves no room is refused, not cut.
    EXPECT_FALSE(addNamedNode(c, Section::Categories, QString(250, 'x'), {}));
}

// "Naturism" and "Nature Trails" share the prefix "Nature" but not "Nature\", so the rename must
// match on the separator and leave them alone, while the two names below Nature follow it.
TEST_F(Names, RenameRenamesEveryNameBelowAndLeavesLookAlikesAlone) {
    addName(c, Section::Categories, "Nature", 1);
    addName(c, Section::Categories, "Nature\\Flowers", 2);
    addName(c, Section::Categories, "Nature\\Flowers\\Roses", 3);
    addName(c, Section::Categories, "Naturism", 4);
    addName(c, Section::Categories, "Nature Trails", 5);
    addName(c, Section::Categories, "Sea", 6);
    addName(c, Section::Categories, "Seaside", 7);
    // Saving before the renames means that a reopen showing the new names proves the renames wrote
    // to disk themselves.
    c.saveAll();
    EXPECT_TRUE(renameNamed(c, Section::Categories, "Nature", "Outdoor").done);
    // Moving Sea under Outdoor is the same renaming to a longer name.
    EXPECT_TRUE(renameNamed(c, Section::Categories, "Sea", "Outdoor\\Sea").done);
    const QStringList expected = {"Nature Trails", "Naturism", "Outdoor", "Outdoor\\Flowers",
                                  "Outdoor\\Flowers\\Roses", "Outdoor\\Sea", "Seaside"};
    EXPECT_EQ(names(c, Section::Categories), expected);
    EXPECT_EQ(names(*reopened(), Section::Categories), expected);
    // The IDs stay with their names, so links need no change.
    c.categoryTable().setIndex(u"ByID");
    ASSERT_TRUE(c.categoryTable().findKey({Value(3)}));
    EXPECT_EQ(c.categoryTable().field(u"Category").toText(), "Outdoor\\Flowers\\Roses");
}

TEST_F(Names, RenameWorksWithQuotesAndRefusesWhatWouldMergeOrBeCut) {
    // Names carrying single and double quotes, which the rename has to carry through to the name
    // below, "Mum's \"side\"\\Ann".
    addName(c, Section::Persons, "Mum's \"side\"", 1);
    addName(c, Section::Persons, "Mum's \"side\"\\Ann", 2);
    addName(c, Section::Persons, "Dad", 3);
    // A 200-character node with a 40-character child, whose full name is 241 characters long.
    addName(c, Section::Persons, QString(200, 'a'), 4);
    addName(c, Section::Persons, QString(200, 'a') + "\\" + QString(40, 'b'), 5);
    EXPECT_TRUE(renameNamed(c, Section::Persons, "Mum's \"side\"", "O'Brien").done);
    const QStringList before = names(c, Section::Persons);
    EXPECT_TRUE(before.contains("O'Brien\\Ann"));
    EXPECT_FALSE(renameNamed(c, Section::Persons, "Dad", "O'Brien").done);             // taken
    EXPECT_FALSE(renameNamed(c, Section::Persons, "O'Brien", "O'Brien\\Inner").done);  // into itself
    // 200 + 1 + 40 fits; 230 + 1 + 40 would pass the key's 255 characters below the node.
    EXPECT_FALSE(renameNamed(c, Section::Persons, QString(200, 'a'), QString(230, 'c')).done);
    // A 256-character name is refused even for a node with nothing below it.
    EXPECT_FALSE(renameNamed(c, Section::Persons, "Dad", QString(256, 'd')).done);
    // None of the refused renames changed any name.
    EXPECT_EQ(names(c, Section::Persons), before);
}

// An existing name returns its stored ID 17 with `created` false; a new name gets a record with a
// fresh ID. The bad names are the empty string, a trailing or leading separator, a part starting
// with a blank, and 256 characters.
TEST_F(Names, EnsureNamedRecordFindsOrMakesAndRefusesMalformedNames) {
    addName(c, Section::Categories, "Nature", 17);
    const auto found = ensureNamedRecord(c, Section::Categories, "Nature");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, 17);
    EXPECT_FALSE(found->created);
    const auto made = ensureNamedRecord(c, Section::Categories, "Nature\\Tom's");
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->created);
    EXPECT_NE(made->id, 17);
    for (const QString& bad : {QString(), QString("Nature\\"), QString("\\x"), QString("a\\ b"), QString(256, 'x')})
        EXPECT_FALSE(ensureNamedRecord(c, Section::Categories, bad)) << bad.toStdString();
    // The reopened album holds only the two accepted names, so no refused name left a record
    // behind.
    EXPECT_EQ(names(*reopened(), Section::Categories), QStringList({"Nature", "Nature\\Tom's"}));
}

// The drive record is found by its serial: a blank name is Refused, an unknown serial gives
// NoRecord, and 70 characters are stored cut to 64, both in `stored` and on disk.
TEST_F(Names, VolumeRenameStoresTheNameCutToItsWidthAndRefusesBlank) {
    c.driveTable().append();
    c.driveTable().setField(u"Serial", "1234");
    c.driveTable().setField(u"VolumeName", "CD-ROM D");
    c.driveTable().post();
    QString stored;
    EXPECT_EQ(renameVolume(c, "1234", "  ", &stored), VolumeRename::Refused);
    EXPECT_EQ(renameVolume(c, "999", "Other", &stored), VolumeRename::NoRecord);
    EXPECT_EQ(renameVolume(c, "1234", "Holidays '04", &stored), VolumeRename::Renamed);
    EXPECT_EQ(stored, "Holidays '04");
    EXPECT_EQ(renameVolume(c, "1234", QString(70, 'v'), &stored), VolumeRename::Renamed);
    EXPECT_EQ(stored, QString(64, 'v'));
    auto back = reopened();
    back->driveTable().first();
    EXPECT_EQ(back->driveTable().field(u"VolumeName").toText(), QString(64, 'v'));
}

TEST_F(Names, DayEventIsStoredShownAndDeletedByABareDay) {
    // The return value is the text the tree shows for the day, while the record keeps only the
    // event name.
    EXPECT_EQ(renameDayEvent(c, "2005", "6", "15", "15. Birthday"), "15. Birthday");
    c.dayEventTable().setIndex(u"ByID");
    // The record's key is the date as one number: 2005 × 10000 + 6 × 100 + 15 = 20050615.
    ASSERT_TRUE(c.dayEventTable().findKey({Value(20050615)}));
    EXPECT_EQ(c.dayEventTable().field(u"Datename").toText(), "Birthday");
    EXPECT_EQ(reopened()->dayEventTable().recordCount(), 1);
    // Renaming an existing day edits its record rather than adding a second one.
    EXPECT_EQ(renameDayEvent(c, "2005", "6", "15", "15. Party"), "15. Party");
    EXPECT_EQ(c.dayEventTable().recordCount(), 1);
    // A bare day number deletes the record; the text "Trip" is then shown with the day put in
    // front, and a blank text leaves no record.
    EXPECT_EQ(renameDayEvent(c, "2005", "6", "15", "15"), "15");
    EXPECT_EQ(c.dayEventTable().recordCount(), 0);
    EXPECT_EQ(renameDayEvent(c, "2005", "6", "15", "Trip"), "15. Trip");
    EXPECT_EQ(renameDayEvent(c, "2005", "6", "15", "   "), "15");
    EXPECT_EQ(reopened()->dayEventTable().recordCount(), 0);
}

TEST_F(Names, LinkingTwiceAddsNoSecondLinkAndSkipsPicturesWithoutRecords) {
    // Pictures 10, 11 and 12 get the dates 40010, 40011 and 40012, so the Sort value of each new
    // link shows which picture's date it took.
    for (int32_t id : {10, 11, 12}) addPicture(c, {id, "1", "A", 40000.0 + id});
    addName(c, Section::Categories, "Flowers", 5);
    addLink(c, kLinkCategory, 12, 99);  // an earlier link of picture 12
    // A filter on the links table (a selected category node) is put back afterwards.
    c.linkTable().setFilter("Type=10 AND (Dest=99)");
    c.linkTable().setFiltered(true);
    std::vector<LinkedPicture> told;
    // Two identical rounds: the second must add no duplicate links, and `told` keeps only the
    // second round's callbacks, three in all because 777 has no picture record.
    for (int round = 0; round < 2; ++round) {
        told.clear();
        const NamesResult r = linkPictures(c, kLinkCategory, 5, {10, 11, 12, 777},
                                           [&](const LinkedPicture& p) { told.push_back(p); });
        EXPECT_TRUE(r.done);
        EXPECT_TRUE(r.errors.isEmpty());
    }
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[2].fileId, 12);
    // Picture 12 counts 2: its earlier link to 99 and the new one to 5.
    EXPECT_EQ(told[2].catNum, 2);
    EXPECT_TRUE(c.linkTable().filtered());
    EXPECT_EQ(c.linkTable().recordCount(), 1);
    c.linkTable().setFiltered(false);
    // Four rows: the link to 99 plus one link to 5 for each of pictures 10, 11 and 12.
    EXPECT_EQ(linkRows(c), 4);
    EXPECT_EQ(linkRows(c, kLinkCategory, 777), 0);
    EXPECT_EQ(counters(c, 10), std::make_pair(1, 0));
    EXPECT_EQ(counters(c, 12), std::make_pair(2, 0));
    // Sort carries the picture's date.
    c.linkTable().setIndex(u"ByType");
    ASSERT_TRUE(c.linkTable().findKey({Value(kLinkCategory), Value(11), Value(5)}));
    EXPECT_EQ(c.linkTable().field(u"Sort").toDateTime(), 40011.0);

    auto back = reopened();
    EXPECT_EQ(linkRows(*back), 4);
    EXPECT_EQ(counters(*back, 12), std::make_pair(2, 0));

    // Pictures deleted since their thumbnails were shown get no link.
    EXPECT_EQ(deletePictures(c, {10, 11}, box.path()), std::vector<int32_t>({10, 11}));
    linkPictures(c, kLinkPerson, 8, {10, 11});
    EXPECT_EQ(linkRows(c, kLinkPerson), 0);

    // Unlinking drops picture 12's count from 2 to 1, and the reopen shows that the lowered count
    // was written.
    EXPECT_TRUE(unlinkPictures(c, kLinkCategory, 5, {12}).done);
    EXPECT_EQ(counters(c, 12), std::make_pair(1, 0));
    EXPECT_EQ(counters(*reopened(), 12), std::make_pair(1, 0));
}

// Person Ann shares ID 10 with the category Nature, so the deletion must match on link type as
// well as on Dest; picture 4 has no links at all.
TEST_F(Names, DeletingACategoryRemovesItsLinksAndThoseBelowAndRecountsEveryPicture) {
    for (int32_t id : {1, 2, 3, 4}) addPicture(c, {id, "1", "A"});
    addName(c, Section::Categories, "Nature", 10);
    addName(c, Section::Categories, "Nature\\Flowers", 11);
    addName(c, Section::Categories, "Naturism", 12);
    addName(c, Section::Persons, "Ann", 10);  // same number as a category: a person link stays
    addLink(c, kLinkCategory, 1, 10);
    addLink(c, kLinkCategory, 1, 11);
    addLink(c, kLinkCategory, 2, 11);  // only below the node: found without nesting too
    addLink(c, kLinkCategory, 3, 12);
    addLink(c, kLinkPerson, 1, 10);
    // The counters are built from the links: picture 1 has two category links and one person link.
    for (int32_t id : {1, 2, 3}) recountPicture(c, id);
    EXPECT_EQ(counters(c, 1), std::make_pair(2, 1));
    c.saveAll();
    // The caches are written after the save, so their absence later shows the deletion removed the
    // ByPath and ByDate files.
    touchCaches();

    const NamesResult r = deleteNamedNode(c, Section::Categories, "Nature", box.path());
    EXPECT_TRUE(r.done);
    EXPECT_EQ(names(c, Section::Categories), QStringList({"Naturism"}));
    // Only the link to Naturism (12) is left among the categories, and picture 3 keeps its count
    // of 1.
    EXPECT_EQ(linkRows(c, kLinkCategory), 1);
    EXPECT_EQ(linkRows(c, kLinkPerson), 1);
    EXPECT_EQ(counters(c, 1), std::make_pair(0, 1));
    EXPECT_EQ(counters(c, 2), std::make_pair(0, 0));
    EXPECT_EQ(counters(c, 3), std::make_pair(1, 0));
    EXPECT_FALSE(exists("ByPath.tre"));
    EXPECT_FALSE(exists("ByDate.nds"));
    auto back = reopened();
    EXPECT_EQ(linkRows(*back), 2);
    EXPECT_EQ(counters(*back, 2), std::make_pair(0, 0));

    // Deleting the person section's only name then removes picture 1's remaining person link.
    EXPECT_TRUE(deleteNamedNode(c, Section::Persons, "Ann", box.path()).done);
    EXPECT_EQ(counters(c, 1), std::make_pair(0, 0));
    EXPECT_EQ(names(c, Section::Persons), QStringList());
}

// Two discs; disc 1 has pictures in its root, in A and in A\B; picture 100 carries thousands of
// links, so the links go through the BySource index rather than a scan per picture.
class NodeDeletion : public Names {
protected:
    // Picture 100 gets 3000 links alternating between person (even i) and category (odd i), with
    // Dest 0 to 2999. Each other picture gets a category link to 1, and picture 200 also a person
    // link to 2, which makes 3005 links in all.
    void SetUp() override {
        Names::SetUp();
        addPicture(c, {100, "1", "A"});
        addPicture(c, {101, "1", "A"});
        addPicture(c, {102, "1", "A\\B"});
        addPicture(c, {103, "1", ""});
        addPicture(c, {200, "2", "A", 41000});
        for (int i = 0; i < 3000; ++i) addLink(c, i % 2 ? kLinkCategory : kLinkPerson, 100, i);
        for (int32_t id : {101, 102, 103, 200}) addLink(c, kLinkCategory, id, 1);
        addLink(c, kLinkPerson, 200, 2);
        c.saveAll();
        touchCaches();
    }
    // Each call rebuilds `tree` for the given section before looking up the path.
    const TreeNode* node(Section s, const QString& path) {
        InitTreeView(c, s, tree);
        return findNodeByPath(tree, path);
    }
    QStringList statuses;
    // Collects every status text reported during a deletion; the second member is left empty.
    TreeProgress progress{[this](const QString& t) { statuses << t; }, {}};
    SectionTree tree;
};

TEST_F(NodeDeletion, AFolderNodeDeletesItsPicturesSubFoldersFirstWithTheirLinks) {
    const TreeNode* a = node(Section::Location, "1/A");
    ASSERT_TRUE(a);
    // The range for the subfolder A\B comes before the one for A itself, and A's range keys are
    // the drive and the path.
    const std::vector<NodeRange> ranges = nodeDeletionRanges(*a, Section::Location);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].path, "1\\A\\B");
    EXPECT_EQ(ranges[1].keys, QStringList({"1", "A"}));
    QStringList errors;
    // Pictures 100, 101 and 102 go; the last status is an empty text. What stays is picture 103's
    // link to 1 and picture 200's two links, three in all.
    EXPECT_EQ(deleteNodePictures(c, Section::Location, ranges, box.path(), progress, &errors), 3);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(statuses, QStringList({"Delete 1\\A\\B...", "Delete 1\\A...", ""}));
    EXPECT_EQ(c.pictureTable().recordCount(), 2);
    EXPECT_EQ(linkRows(c), 3);
    EXPECT_EQ(linkRows(c, 0, 103), 1);
    EXPECT_FALSE(exists("ByPath.nds"));
    EXPECT_FALSE(exists("ByDate.tre"));
    EXPECT_TRUE(exists("ByCategory.tre"));
    auto back = reopened();
    EXPECT_EQ(back->pictureTable().recordCount(), 2);
    EXPECT_EQ(linkRows(*back), 3);
}

TEST_F(NodeDeletion, ADiscNodeDeletesEveryPictureOfTheDiscAndADateNodeItsWholeYear) {
    // Disc 1 holds pictures 100 to 103, so four go and picture 200 is left with its two links.
    EXPECT_EQ(deleteNodePictures(c, Section::Location, nodeDeletionRanges(*node(Section::Location, "1"), Section::Location),
                                 box.path()),
              4);
    EXPECT_EQ(c.pictureTable().recordCount(), 1);
    EXPECT_EQ(linkRows(c), 2);
    // The year node holds only picture 200 at this point, so deleting its single range empties the
    // pictures and, with them, all the links.
    const TreeNode* year = node(Section::Date, "2012");
    ASSERT_TRUE(year) << treeText(tree).toStdString();
    EXPECT_EQ(nodeDeletionRanges(*year, Section::Date).size(), 1u);
    EXPECT_EQ(deleteNodePictures(c, Section::Date, nodeDeletionRanges(*year, Section::Date), box.path()), 1);
    EXPECT_EQ(c.pictureTable().recordCount(), 0);
    EXPECT_EQ(linkRows(*reopened()), 0);
}

TEST_F(NodeDeletion, ThePrivateFilterKeepsHiddenPicturesOfTheNode) {
    // Picture 101 is marked private before a RecordSelection sets view filters on the catalog.
    c.pictureTable().setIndex(u"ByID");
    ASSERT_TRUE(c.pictureTable().findKey({Value(101)}));
    c.pictureTable().edit();
    c.pictureTable().setField(u"Private", true);
    c.pictureTable().post();
    RecordSelection sel(c);
    sel.setViewFilters({true, 0});
    // Of the two pictures in 1\A only one is deleted; the filters are cleared before the count so
    // that the hidden picture 101 and its link are counted.
    EXPECT_EQ(deleteNodePictures(c, Section::Location, {{"1\\A", {"1", "A"}}}, box.path()), 1);
    sel.setViewFilters({});
    EXPECT_EQ(c.pictureTable().recordCount(), 4);
    EXPECT_EQ(linkRows(c, 0, 101), 1);
}

TEST_F(NodeDeletion, SelectedPicturesGoButTheirLinksStay) {
    // Id 555 has no record and is left out of the returned list; deleting pictures by selection
    // keeps their links, so all 3005 rows remain.
    EXPECT_EQ(deletePictures(c, {101, 555, 200}, box.path()), std::vector<int32_t>({101, 200}));
    EXPECT_EQ(c.pictureTable().recordCount(), 3);
    EXPECT_EQ(linkRows(c), 3005);
    EXPECT_FALSE(exists("ByPath.tre"));
    EXPECT_EQ(reopened()->pictureTable().recordCount(), 3);
}

TEST_F(NodeDeletion, TheRootEmptiesPicturesAndLinksAndKeepsTheNames) {
    // A category name added before emptying the album must still be there on reopen, along with
    // the ByCategory.tre cache.
    addName(c, Section::Categories, "Nature", 1);
    EXPECT_TRUE(deleteAllPictures(c, box.path()).done);
    auto back = reopened();
    EXPECT_EQ(back->pictureTable().recordCount(), 0);
    EXPECT_EQ(back->linkTable().recordCount(), 0);
    EXPECT_EQ(back->categoryTable().recordCount(), 1);
    EXPECT_FALSE(exists("ByPath.tre"));
    EXPECT_TRUE(exists("ByCategory.tre"));
}

// A child does a link, a rename and a node deletion through the core and is killed right after
// each returns: a fresh open of the album shows every one.
TEST_F(Names, EachEditSurvivesAKillRightAfterItReturns) {
    // Pictures 1 and 2 with categories Nature (7) and Naturism (8); picture 2 is linked to
    // Naturism and counted, which gives the child a state to change.
    addPicture(c, {1, "1", "A"});
    addPicture(c, {2, "1", "A"});
    addName(c, Section::Categories, "Nature", 7);
    addName(c, Section::Categories, "Naturism", 8);
    addLink(c, kLinkCategory, 2, 8);
    recountPicture(c, 2);
    // Everything must be saved before the child opens the same folder.
    ASSERT_TRUE(c.saveAll().isEmpty());
    // Runs the child program named by PELORIN_NAMES_CRASH_CHILD on the album with one operation;
    // the child kills itself, so only a CrashExit counts as a pass, with up to 60 seconds to wait
    // and the child's stderr shown on failure.
    const auto runChild = [&](const char* op) {
        QProcess child;
        child.start(QStringLiteral(PELORIN_NAMES_CRASH_CHILD), {box.path(), QString::fromLatin1(op)});
        EXPECT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << op << child.readAllStandardError().toStdString();
    };

    // The link operation creates Nature\Flowers and links pictures 1 and 2 to it, making three
    // category links, with picture 2 now counting 2.
    runChild("link");
    auto back = reopened();
    EXPECT_EQ(names(*back, Section::Categories), QStringList({"Nature", "Nature\\Flowers", "Naturism"}));
    EXPECT_EQ(linkRows(*back, kLinkCategory), 3);
    EXPECT_EQ(counters(*back, 1), std::make_pair(1, 0));
    EXPECT_EQ(counters(*back, 2), std::make_pair(2, 0));

    // The rename carries Nature\Flowers along to Outdoor\Flowers.
    runChild("rename");
    back = reopened();
    EXPECT_EQ(names(*back, Section::Categories), QStringList({"Naturism", "Outdoor", "Outdoor\\Flowers"}));

    // The caches are rewritten so that their removal by the child's deletion can be seen.
    touchCaches();
    runChild("delete");
    back = reopened();
    // Deleting Outdoor takes Outdoor\Flowers and both of their links with it, leaving only picture
    // 2's link to Naturism.
    EXPECT_EQ(names(*back, Section::Categories), QStringList({"Naturism"}));
    EXPECT_EQ(linkRows(*back, kLinkCategory), 1);
    EXPECT_EQ(counters(*back, 1), std::make_pair(0, 0));
    EXPECT_EQ(counters(*back, 2), std::make_pair(1, 0));
    EXPECT_FALSE(exists("ByPath.tre"));
}

}  // namespace
}  // namespace pelorin
