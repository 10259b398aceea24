// What a node of each section selects, through the view filters and sort options, cut into pages.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <optional>

#include "browse/selection.h"
#include "catalog/sections/sectiontree.h"
#include "catalog/tables.h"
#include "common/datetime.h"
#include "support/testsupport.h"

namespace pelorin {
namespace {

// One picture row as addPic writes it. An empty rate leaves the Rate field unset, which is not the
// same as rate 0, and priv defaults to false.
struct Pic {
    int32_t id;
    QString drive, path;
    QDateTime when;
    std::optional<int> rate;
    bool priv = false;
};

// Minutes are always zero, so tests put pictures on one day and order them by the hour alone;
// at(2004, 1, 1, 3) sorts after at(2004, 1, 1, 2).
QDateTime at(int y, int m, int d, int h = 12) { return QDateTime(QDate(y, m, d), QTime(h, 0)); }

// Fixture with one catalog and one selection over it; every helper writes rows straight into the
// catalog's tables through append, setField and post.
class SelectionTest : public ::testing::Test {
protected:
    Catalog c;
    // Members are built in declaration order, so c exists before sel is given it; swapping the two
    // lines would hand sel an unbuilt catalog.
    RecordSelection sel{c};

    // FileName comes from the ID (ID 7 gives "f7.jpg"), and Rate is written only when set, so
    // ViewFiltersCombine can have an unrated picture beside one rated 0.
    void addPic(const Pic& p) {
        Table& t = c.pictureTable();
        t.append();
        t.setField(u"FileID", p.id);
        t.setField(u"Drive", p.drive);
        t.setField(u"Path", p.path);
        t.setField(u"FileName", QStringLiteral("f%1.jpg").arg(p.id));
        t.setField(u"DateTime", Value::dateTime(toCatalogDate(p.when)));
        if (p.rate) t.setField(u"Rate", *p.rate);
        t.setField(u"Private", p.priv);
        t.post();
    }
    // A picture dated by its ID, so that link order follows the ID order unless told otherwise.
    void addPic(int32_t id, int hour) { addPic({id, "1", "P", at(2004, 1, 1, hour), 1}); }
    // Any section other than Persons writes to the category table, and the ID and name field names
    // switch with the table.
    void addName(Section s, int32_t id, const QString& name) {
        Table& t = s == Section::Persons ? c.personTable() : c.categoryTable();
        t.append();
        t.setField(s == Section::Persons ? u"PersonID" : u"CatID", id);
        t.setField(s == Section::Persons ? u"Person" : u"Category", name);
        t.post();
    }
    // Source is the picture's FileID and Dest the name's ID; in these tests a link selection comes
    // out in Sort order, as the hours in CategoryNesting show.
    void link(int type, int32_t source, int32_t dest, const QDateTime& sort) {
        Table& t = c.linkTable();
        t.append();
        t.setField(u"Type", type);
        t.setField(u"Source", source);
        t.setField(u"Dest", dest);
        t.setField(u"Sort", Value::dateTime(toCatalogDate(sort)));
        t.post();
    }
    // Links a picture made by addPic(id, hour) with its own date as the sort key.
    void linkCat(int32_t source, int32_t dest, int hour) { link(kLinkCategory, source, dest, at(2004, 1, 1, hour)); }

    // The page as visitPage walks it, each item checked against the record it was visited on.
    std::vector<std::pair<int32_t, int>> visited(int p, int s) {
        // The callback also checks that the picture table is positioned on the visited record, so
        // an item whose fileId disagrees with the current row fails.
        std::vector<std::pair<int32_t, int>> out;
        const int n = sel.visitPage(p, s, [&](const PageItem& it) {
            EXPECT_EQ(c.pictureTable().field(u"FileID").toInt(), it.fileId);
            out.emplace_back(it.fileId, it.position);
        });
        // visitPage's returned count must equal the number of callbacks, and afterwards the table
        // must be back on ByID with no range.
        EXPECT_EQ(n, static_cast<int>(out.size()));
        expectByIdWithoutRange();
        return out;
    }
    std::vector<std::pair<int32_t, int>> paged(int p, int s) {
        std::vector<std::pair<int32_t, int>> out;
        // page() returns the same (fileId, position) pairs as a list; the default page size of
        // 1000 in ids() keeps every test selection on one page.
        for (const PageItem& it : sel.page(p, s)) out.emplace_back(it.fileId, it.position);
        return out;
    }
    // The IDs of a page; visiting it must give the same items.
    std::vector<int32_t> ids(int p = 0, int s = 1000) {
        const auto items = paged(p, s);
        EXPECT_EQ(visited(p, s), items);
        std::vector<int32_t> out;
        for (const auto& it : items) out.push_back(it.first);
        return out;
    }
    // Each selection and paging call must leave the picture table this way, so the helpers check
    // it after every visit.
    void expectByIdWithoutRange() {
        EXPECT_EQ(c.pictureTable().indexName(), QStringLiteral("ByID"));
        EXPECT_FALSE(c.pictureTable().hasRange());
    }
};

using Ids = std::vector<int32_t>;

// The first field hides private pictures and the second sets a minimum rate; rate 0 adds no
// condition, and both set are joined by AND.
TEST(ViewFilters, TextJoinsTheConditionsThatAreSet) {
    const struct {
        bool priv;
        int rate;
        const char* text;
    } rows[] = {{false, 0, ""},
                {true, 0, "(NOT Private)"},
                {false, 1, "(Rate>=1)"},
                {false, 5, "(Rate>=5)"},
                {true, 3, "(NOT Private) AND (Rate>=3)"}};
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    for (const auto& r : rows) EXPECT_EQ((ViewFilters{r.priv, r.rate}.text()), QString::fromUtf8(r.text)) << r.text;
}

// A chain runs from the node up to the root as (level, key) pairs, and the keys come out root
// first. The three-level date chain gives year, month, day. Of the repeated level 2 folders only
// the first, deepest one is kept, and a level 0 entry gives no keys.
TEST(RangeKeys, TakeOneKeyPerLevelTheDeepestFolderWins) {
    const struct {
        std::vector<std::pair<int, QString>> chain;
        QStringList keys;
    } rows[] = {
        {{{3, "5"}, {2, "7"}, {1, "2004"}}, {"2004", "7", "5"}},
        {{{2, "Photos\\2004\\Sub"}, {2, "Photos\\2004"}, {2, "Photos"}, {1, "111"}}, {"111", "Photos\\2004\\Sub"}},
        {{{1, "111"}}, {"111"}},
        {{}, {}},
        {{{0, "x"}}, {}},  // a damaged node record gives no range
    };
    for (const auto& r : rows) EXPECT_EQ(rangeKeys(r.chain), r.keys) << r.keys.join('|').toStdString();
}

// Nature (1), Nature\Flowers (2), Nature\Flowers\Roses (3), Naturalism (4).
class CategoryNesting : public SelectionTest {
protected:
    // Names are added out of ID order, so results cannot depend on insertion order in the category
    // table.
    void SetUp() override {
        addName(Section::Categories, 4, "Naturalism");
        addName(Section::Categories, 2, "Nature\\Flowers");
        addName(Section::Categories, 1, "Nature");
        addName(Section::Categories, 3, "Nature\\Flowers\\Roses");
        // Hour is ID minus 100, so picture 101 links at 1 o'clock and 105 at 5.
        for (int32_t id : {101, 102, 103, 104, 105}) addPic(id, id - 100);
        linkCat(101, 1, 1);
        linkCat(102, 2, 2);
        linkCat(103, 3, 3);
        linkCat(104, 4, 4);
        linkCat(105, 1, 5);  // linked to Nature and to Nature\Flowers
        linkCat(105, 2, 5);
        // A person link with a category's ID must not count as a category link.
        link(kLinkPerson, 104, 1, at(2004, 1, 1, 6));
    }
};

// A nested node takes its own links plus those of every name under "Nature\". Picture 105 has two
// links yet appears once, and Naturalism shares the letters "Natur" but is not a child.
TEST_F(CategoryNesting, NestedNodeTakesItsSubCategoriesOnceEach) {
    const struct {
        const char* name;
        bool nested;
        Ids expected;
    } rows[] = {
        {"Nature", true, {101, 102, 103, 105}},
        {"Nature", false, {101, 105}},
        {"Nature\\Flowers", true, {102, 103, 105}},
        {"Naturalism", true, {104}},
        {"Natur", true, {}},  // a prefix of a name is not a parent
    };
    for (const auto& r : rows) {
        // The return value is the number of selected items, checked against the expected list.
        const int n = sel.selectLinks(Section::Categories, r.name, r.nested);
        EXPECT_EQ(n, static_cast<int>(r.expected.size())) << r.name;
        EXPECT_EQ(sel.kind(), RecordSelection::Kind::Links);
        EXPECT_EQ(ids(), r.expected) << r.name << " nested " << r.nested;
        expectByIdWithoutRange();
    }
}

TEST_F(CategoryNesting, ListingKeepsEveryLinkAndIgnoresTheViewFilters) {
    // findKey is given a FileID, so the ByID index is set before the lookup.
    c.pictureTable().setIndex(u"ByID");
    ASSERT_TRUE(c.pictureTable().findKey({Value(101)}));
    c.pictureTable().edit();
    c.pictureTable().setField(u"Private", true);
    c.pictureTable().post();
    sel.setViewFilters({true, 0});
    // 101 is now private and the filter hides private pictures, so three of the four nested
    // pictures remain.
    EXPECT_EQ(sel.selectLinks(Section::Categories, "Nature", true), 3);
    EXPECT_EQ(ids(), (Ids{102, 103, 105}));
    // listAll goes by link rows rather than the filtered page: 101 is back, and 105 is listed once
    // per link.
    EXPECT_EQ(sel.listAll(), (QStringList{"101", "102", "103", "105", "105"}));
    EXPECT_FALSE(c.linkTable().filtered());
    expectByIdWithoutRange();
}

TEST_F(CategoryNesting, LinksToPicturesNotInTheAlbumAreLeftOut) {
    linkCat(999, 1, 6);  // below and above every picture's ID, and between two of them
    linkCat(7, 2, 0);
    linkCat(103, 2, 7);  // again after another: kept, as each run of one picture is
    linkCat(104, 1, 8);
    // 999 and 7 are not in the picture table and are dropped. The second 103 sorts after 105 (hour
    // 7), so both 103 items are counted: 6 in all.
    EXPECT_EQ(sel.selectLinks(Section::Categories, "Nature", true), 6);
    EXPECT_EQ(ids(), (Ids{101, 102, 103, 105, 103, 104}));
}

TEST_F(CategoryNesting, DescendingLinksComeNewestFirst) {
    // The second flag turns link order newest first; in LocationTest the first flag does the same
    // for date selections.
    c.applySortOptions(false, true);
    EXPECT_EQ(sel.selectLinks(Section::Categories, "Nature", true), 4);
    EXPECT_EQ(ids(), (Ids{105, 103, 102, 101}));
}

TEST_F(SelectionTest, IntermediateNodeSelectsNothingWithoutNesting) {
    addName(Section::Persons, 7, "Family\\Anna");
    addName(Section::Persons, 8, "Family\\Ben");
    addPic(1, 1);
    addPic(2, 2);
    link(kLinkPerson, 1, 7, at(2004, 1, 1, 1));
    link(kLinkPerson, 2, 8, at(2004, 1, 1, 2));
    link(kLinkPerson, 2, 0, at(2004, 1, 1, 3));  // a dangling link to ID 0 is not selected by nesting
    // Nesting picks up Anna and Ben but not the row whose Dest is 0.
    EXPECT_EQ(sel.selectLinks(Section::Persons, "Family", true), 2);
    EXPECT_EQ(ids(), (Ids{1, 2}));
    EXPECT_EQ(sel.selectLinks(Section::Persons, "Family", false), 1);  // only the row pointing at 0
    EXPECT_EQ(sel.selectLinks(Section::Persons, "Family\\Anna", false), 1);
    EXPECT_EQ(ids(), (Ids{1}));
}

// Quotes and query-like text in names are matched literally, and "All" is an ordinary category
// rather than the root.
TEST_F(SelectionTest, NamesWithQuotesAndTheNameAllAreOrdinaryNodes) {
    const QStringList names = {"O'Brien's \"best\"", "O'Brien's \"best\"\\Pub", "x' OR Category='Nature", "Nature",
                               "All", "All\\Sub"};
    for (int i = 0; i < names.size(); ++i) {
        addName(Section::Categories, i + 1, names[i]);
        addPic(i + 1, i + 1);
        linkCat(i + 1, i + 1, i + 1);
    }
    addPic(99, 20);  // not linked: only the root holds it
    const struct {
        QString name;
        Ids expected;
    } rows[] = {{names[0], {1, 2}}, {names[1], {2}}, {names[2], {3}}, {"All", {5, 6}}, {"'", {}}};
    for (const auto& r : rows) {
        const int n = sel.selectLinks(Section::Categories, r.name, true);
        EXPECT_EQ(n, static_cast<int>(r.expected.size())) << r.name.toStdString();
        EXPECT_EQ(ids(), r.expected) << r.name.toStdString();
    }
    // The root counts pictures, not links: the six linked pictures plus the unlinked 99 make 7.
    EXPECT_EQ(sel.selectRoot(Section::Categories), 7);
}

// Disc 111: Photos\2004 (2), Photos\2004\Sub (1), the disc's root folder (1). Disc 222: Photos\2004 (1).
class LocationTest : public SelectionTest {
protected:
    // Pictures 1 and 2 share a folder but 2 is older, which shows whether an order comes from the
    // path or from the date.
    void SetUp() override {
        addPic({1, "111", "Photos\\2004", at(2004, 3, 1), {}});
        addPic({2, "111", "Photos\\2004", at(2004, 1, 1), {}});
        addPic({3, "111", "Photos\\2004\\Sub", at(2005, 1, 1), {}});
        addPic({4, "111", "", at(2003, 1, 1), {}});
        addPic({5, "222", "Photos\\2004", at(2006, 1, 1), {}});
        addPic({6, "111", "All", at(2002, 1, 1), {}});
    }
};

// Keys are the disc serial, then the folder path. A folder takes only pictures whose path equals
// it, while a disc takes all of its own pictures.
TEST_F(LocationTest, FolderTakesItsOwnPicturesDiscTakesAll) {
    const struct {
        QStringList keys;
        Ids expected;
    } rows[] = {
        {{"111", "Photos\\2004"}, {1, 2}},
        {{"111", "Photos\\2004\\Sub"}, {3}},
        {{"111", "Photos"}, {}},  // an intermediate folder without pictures of its own
        {{"111"}, {4, 6, 1, 2, 3}},  // path order: "", "All", "Photos\2004", ...
        {{"222"}, {5}},
        {{"111", "All"}, {6}},
        {{"333"}, {}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(sel.selectRange(Section::Location, r.keys), static_cast<int>(r.expected.size()))
            << r.keys.join('|').toStdString();
        EXPECT_EQ(ids(), r.expected) << r.keys.join('|').toStdString();
        expectByIdWithoutRange();
    }
}

// With descending dates, the Location root still runs disc 111 by path and then disc 222. The
// Date, Categories and Persons roots hold all six pictures and list them newest first: 5 (2006), 3
// (2005), 1 (March 2004), 2 (January 2004), 4, 6.
TEST_F(LocationTest, DescendingDatesReverseDateSelectionsButNotPathOrder) {
    c.applySortOptions(true, false);
    EXPECT_EQ(sel.selectRoot(Section::Location), 6);
    EXPECT_EQ(ids(), (Ids{4, 6, 1, 2, 3, 5}));
    for (Section s : {Section::Date, Section::Categories, Section::Persons}) {
        EXPECT_EQ(sel.selectRoot(s), 6);
        EXPECT_EQ(ids(), (Ids{5, 3, 1, 2, 4, 6})) << static_cast<int>(s);
    }
    // Year 2004 holds pictures 1 and 2; descending puts 1 (March) first, ascending puts 2
    // (January) first.
    EXPECT_EQ(sel.selectRange(Section::Date, {"2004"}), 2);
    EXPECT_EQ(ids(), (Ids{1, 2}));
    c.applySortOptions(false, false);
    EXPECT_EQ(sel.selectRange(Section::Date, {"2004"}), 2);
    EXPECT_EQ(ids(), (Ids{2, 1}));
    // Keys are year, month and day, so "2004", "3", "1" is 1 March, which only picture 1 has.
    EXPECT_EQ(sel.selectRange(Section::Date, {"2004", "3", "1"}), 1);
    EXPECT_EQ(ids(), (Ids{1}));
}

// Positions count from 1 across the whole range, so page 1 of size 2 starts at position 3. A page
// past the end is empty, page -1 gives the same as page 0, and size 0 gives nothing.
TEST_F(LocationTest, PagesCountPositionsWithinTheRange) {
    EXPECT_EQ(sel.selectRange(Section::Location, {"111"}), 5);
    const struct {
        int p, s;
        std::vector<std::pair<int32_t, int>> expected;
    } rows[] = {
        {0, 2, {{4, 1}, {6, 2}}},
        {1, 2, {{1, 3}, {2, 4}}},
        {2, 2, {{3, 5}}},
        {3, 2, {}},
        {-1, 2, {{4, 1}, {6, 2}}},
        {0, 0, {}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(paged(r.p, r.s), r.expected) << r.p << "/" << r.s;
        expectByIdWithoutRange();
        EXPECT_EQ(visited(r.p, r.s), r.expected) << r.p << "/" << r.s;
    }
    EXPECT_EQ(sel.listAll(), (QStringList{"4", "6", "1", "2", "3"}));
    expectByIdWithoutRange();
}

TEST_F(SelectionTest, LinkPagesSkipDeletedPicturesAndKeepListPositions) {
    addName(Section::Categories, 1, "Trips");
    for (int32_t id = 1; id <= 6; ++id) {
        addPic(id, id);
        linkCat(id, 1, id);
    }
    EXPECT_EQ(sel.selectLinks(Section::Categories, "Trips", true), 6);
    c.pictureTable().setIndex(u"ByID");
    ASSERT_TRUE(c.pictureTable().findKey({Value(2)}));
    // Picture 2 is deleted after the selection was made, so its link is still in the selection
    // while its record is gone.
    c.pictureTable().remove();
    const struct {
        int p, s;
        std::vector<std::pair<int32_t, int>> expected;
    } rows[] = {
        {0, 2, {{1, 1}, {3, 3}}},  // 2 is gone: the next ID fills the page
        {1, 2, {{3, 3}, {4, 4}}},
        {2, 2, {{5, 5}, {6, 6}}},
        {3, 2, {}},
    };
    // Pages start at list position p*s+1 and skip missing pictures; page 0 takes 3 to stay full,
    // so page 1 repeats 3 at its own position 3.
    for (const auto& r : rows) {
        EXPECT_EQ(paged(r.p, r.s), r.expected) << r.p;
        EXPECT_EQ(visited(r.p, r.s), r.expected) << r.p;
    }
    // selectIds keeps the given order and counts the deleted 2. The page skips it, but 4 keeps
    // list position 3, and listAll still names 2.
    EXPECT_EQ(sel.selectIds({6, 2, 4}), 3);
    EXPECT_EQ(sel.kind(), RecordSelection::Kind::Search);
    EXPECT_EQ(ids(), (Ids{6, 4}));
    EXPECT_EQ(sel.page(0, 5).back().position, 3);
    EXPECT_EQ(sel.listAll(), (QStringList{"6", "2", "4"}));
    expectByIdWithoutRange();
}

// An unrated picture and one rated 0 both fail Rate>=1. Each filter row must give the same IDs for
// the Date and Location roots, the day's date range and the category links.
TEST_F(SelectionTest, ViewFiltersCombine) {
    // rate: none, 0, 1, 3, 5; 13 and 15 are private
    addPic({10, "1", "P", at(2004, 1, 1, 1), {}});
    addPic({11, "1", "P", at(2004, 1, 1, 2), 0});
    addPic({12, "1", "P", at(2004, 1, 1, 3), 1});
    addPic({13, "1", "P", at(2004, 1, 1, 4), 3, true});
    addPic({14, "1", "P", at(2004, 1, 1, 5), 3});
    addPic({15, "1", "P", at(2004, 1, 1, 6), 5, true});
    addPic({16, "1", "P", at(2004, 1, 1, 7), 5});
    addName(Section::Categories, 1, "Cat");
    for (int32_t id = 10; id <= 16; ++id) linkCat(id, 1, id);
    const struct {
        ViewFilters f;
        Ids expected;
    } rows[] = {
        {{false, 0}, {10, 11, 12, 13, 14, 15, 16}},
        {{false, 1}, {12, 13, 14, 15, 16}},
        {{false, 5}, {15, 16}},
        {{true, 0}, {10, 11, 12, 14, 16}},
        {{true, 3}, {14, 16}},
    };
    for (const auto& r : rows) {
        sel.setViewFilters(r.f);
        const auto n = static_cast<int>(r.expected.size());
        for (Section s : {Section::Date, Section::Location}) {
            // All seven pictures sit on 1 January 2004 at drive "1", path "P", so the order is the
            // same in every section.
            EXPECT_EQ(sel.selectRoot(s), n) << r.f.text().toStdString();
            EXPECT_EQ(ids(), r.expected) << r.f.text().toStdString();
        }
        EXPECT_EQ(sel.selectRange(Section::Date, {"2004", "1", "1"}), n) << r.f.text().toStdString();
        EXPECT_EQ(ids(), r.expected) << r.f.text().toStdString();
        EXPECT_EQ(sel.selectLinks(Section::Categories, "Cat", true), n) << r.f.text().toStdString();
        EXPECT_EQ(ids(), r.expected) << r.f.text().toStdString();
    }
}

// With private hidden and rate 3 or more, only 1 (rate 4) and 3 (rate 5) stay.
TEST_F(SelectionTest, FilterOffLeavesNoFilterAndKeepsTheOrderingOptions) {
    addPic({1, "1", "P", at(2004, 1, 1), 4});
    addPic({2, "1", "P", at(2005, 1, 1), 1});
    addPic({3, "1", "P", at(2006, 1, 1), 5});
    c.applySortOptions(true, false);
    sel.setViewFilters({true, 3});
    EXPECT_TRUE(c.pictureTable().filtered());
    sel.setPicIndex("ByDate");
    EXPECT_EQ(c.pictureTable().indexName(), QStringLiteral("ByDate"));
    EXPECT_EQ(sel.selectRoot(Section::Date), 2);
    // ids() still expects the table on ByID after paging, whatever index setPicIndex chose before
    // the selection.
    EXPECT_EQ(ids(), (Ids{3, 1}));  // still newest first under a filter
    sel.setPicIndex("");
    EXPECT_TRUE(c.pictureTable().indexName().isEmpty());
    sel.setViewFilters({false, 0});
    // Turning the filters off clears the filter text and shows all three records again, while
    // descending dates still apply.
    EXPECT_FALSE(c.pictureTable().filtered());
    EXPECT_TRUE(c.pictureTable().filter().isEmpty());
    EXPECT_EQ(c.pictureTable().recordCount(), 3);
    EXPECT_EQ(sel.selectRoot(Section::Date), 3);
    EXPECT_EQ(ids(), (Ids{3, 2, 1}));
}

TEST_F(SelectionTest, TreeNodesSelectTheirPictures) {
    c.driveTable().append();
    // The volume name stands in for serial 111 as the disc node's text; disc 222 has no drives
    // row.
    c.driveTable().setField(u"Serial", "111");
    c.driveTable().setField(u"VolumeName", "Holiday disc");
    c.driveTable().post();
    c.dayEventTable().append();
    // This event row goes with the day of picture 1, whose node reads "9. Birthday" below.
    c.dayEventTable().setField(u"CatID", 20040309);
    c.dayEventTable().setField(u"Datename", "Birthday");
    c.dayEventTable().post();
    addPic({1, "111", "Photos\\2004", at(2004, 3, 9), {}});
    addPic({2, "111", "Photos\\2004\\Sub", at(2004, 3, 10), {}});
    addPic({3, "222", "Photos", at(2005, 1, 1), {}});
    addName(Section::Categories, 5, "All\\Inner");
    addName(Section::Categories, 6, "All");
    linkCat(2, 5, 1);
    linkCat(3, 6, 2);
    const struct {
        Section s;
        QString path;
        bool found;
        Ids expected;
    } rows[] = {
        {Section::Location, "", true, {1, 2, 3}},
        {Section::Location, "Holiday disc", true, {1, 2}},
        {Section::Location, "Holiday disc/Photos/2004", true, {1}},
        {Section::Location, "Holiday disc/Photos/2004/Sub", true, {2}},
        {Section::Location, "Holiday disc/Photos", true, {}},
        {Section::Location, "222/Photos", true, {3}},  // no drives record: the serial is the text
        {Section::Location, "Holiday disc/Nope", false, {}},
        {Section::Date, "", true, {1, 2, 3}},
        {Section::Date, "2004/March/10", true, {2}},
        {Section::Date, "2004/March/9. Birthday", true, {1}},
        {Section::Date, "2004/March", true, {1, 2}},
        {Section::Date, "2004/April", false, {}},
        {Section::Categories, "", true, {1, 2, 3}},
        {Section::Categories, "All", true, {2, 3}},  // a category named "All" is not the root
        {Section::Categories, "All/Inner", true, {2}},
        {Section::Categories, "Inner", false, {}},
    };
    for (const auto& r : rows) {
        SectionTree tree;
        // The tree is built anew for each row, with an English locale so that month nodes read
        // "March".
        InitTreeView(c, r.s, tree, {}, QLocale(QLocale::English));
        const TreeNode* node = findNodeByPath(tree, r.path);
        ASSERT_EQ(node != nullptr, r.found) << r.path.toStdString();
        if (!node) continue;
        // The last argument selects nested, which is why "All" also takes picture 2 from
        // "All\Inner".
        EXPECT_EQ(selectTreeNode(sel, r.s, *node, true), static_cast<int>(r.expected.size())) << r.path.toStdString();
        EXPECT_EQ(ids(), r.expected) << r.path.toStdString();
    }
}

}  // namespace
}  // namespace pelorin
