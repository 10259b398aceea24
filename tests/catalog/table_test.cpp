/*
 * Tests for the catalog table engine: indexes and key ranges, the filter grammar, cursor moves,
 * bookmarks, edits, deletions, state guards, value conversion, catalog dates and table images.
 * Most of the early tests share a fixture that fills a fresh catalog's picture table with seven
 * records in a fixed order, so ties in any index fall back to that insertion order. The later
 * tests build tables of thousands of records from seeded generators and hold the engine's orders,
 * ranges, filters and look-ups against a plain sort or scan of a model kept beside the table.
 * Several of them change the table between checks (edits that move records, deletions, appends,
 * repeated rounds), so each index and view must still agree with the model afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <tuple>

#include "catalog/engine/table.h"
#include "catalog/engine/tablestate.h"
#include "catalog/tables.h"
#include "common/datetime.h"

namespace pelorin {
namespace {

// One fixture record: where the file lies, its id and its date; a missing rate leaves the Rate
// field null, which the null-first orders below depend on.
struct Pic {
    const char* drive;
    const char* path;
    const char* name;
    int id;
    int year, month, day;
    std::optional<int> rate = std::nullopt;
    bool priv = false;
};

// Three volumes, nested folders, two pictures in a volume root, and equal file names on purpose.
const Pic kPics[] = {
    {"100", "Photos\\2004", "b.jpg", 1, 2004, 12, 31, 5},
    {"100", "Photos\\2004", "a.jpg", 2, 2004, 6, 1, 3, true},
    {"100", "Photos\\2005", "a.jpg", 3, 2005, 1, 2},
    {"100", "", "root.jpg", 4, 2005, 1, 2, 1},
    {"200", "Trip", "c.jpg", 5, 2003, 3, 4, 4},
    {"200", "Trip\\Day 1", "d.jpg", 6, 2003, 3, 5},
    {"300", "", "e.jpg", 7, 2004, 6, 1, 3},
};

// Gives every test a fresh Catalog whose picture table holds the kPics records, appended in array
// order, so that order decides every tie.
class TableTest : public ::testing::Test {
protected:
    // Each record is appended and posted on its own; the date is noon of the given day, turned
    // into a catalog date number.
    void SetUp() override {
        Table& t = pics();
        for (const Pic& p : kPics) {
            t.append();
            t.setField(u"Drive", p.drive);
            t.setField(u"Path", p.path);
            t.setField(u"FileName", p.name);
            t.setField(u"FileID", p.id);
            t.setField(u"DateTime", Value::dateTime(toCatalogDate(QDateTime(QDate(p.year, p.month, p.day), QTime(12, 0)))));
            // Only present rates are written, so records 3 and 6 keep a null Rate.
            if (p.rate) t.setField(u"Rate", *p.rate);
            t.setField(u"Private", p.priv);
            t.post();
        }
    }
    Table& pics() { return catalog.pictureTable(); }
    // Walks the cursor from first to eof in the current view (index, range and filter all apply)
    // and leaves the cursor at eof.
    std::vector<int> visibleIds() {
        std::vector<int> ids;
        for (pics().first(); !pics().eof(); pics().next()) ids.push_back(static_cast<int>(pics().field(u"FileID").toInt()));
        return ids;
    }
    Catalog catalog;
};

TEST_F(TableTest, IndexesOrderRecordsAndKeepInsertionOrderForEqualKeys) {
    EXPECT_EQ(pics().indexName(), "ByFilename");
    // Names in order: a.jpg (ids 2 and 3, tied, 2 appended first), b.jpg, c.jpg, d.jpg, e.jpg,
    // root.jpg.
    EXPECT_EQ(visibleIds(), (std::vector<int>{2, 3, 1, 5, 6, 7, 4}));
    pics().setIndex(u"ByPath");
    // Drive, then folder, then name: volume 100's root picture (4) sorts before its folders
    // because its empty path is smallest.
    EXPECT_EQ(visibleIds(), (std::vector<int>{4, 2, 1, 3, 5, 6, 7}));
    pics().setIndex(u"ByDate");
    // 2003-03-04 (5), 2003-03-05 (6), then 2004-06-01 where 2 and 7 tie in insertion order,
    // 2004-12-31 (1), and 2005-01-02 where 3 and 4 tie.
    EXPECT_EQ(visibleIds(), (std::vector<int>{5, 6, 2, 7, 1, 3, 4}));
    pics().setIndexDescending(u"ByDate", true);
    // Descending reverses the keys but not the ties: 3 still comes before 4 and 2 before 7.
    EXPECT_EQ(visibleIds(), (std::vector<int>{3, 4, 1, 2, 7, 6, 5}));
    pics().setIndexFields({"Rate", "FileID"});
    // Null rates (3, 6) come first, then rate 1 (4), rate 3 (2 and 7, by FileID), rate 4 (5) and
    // rate 5 (1).
    EXPECT_EQ(visibleIds(), (std::vector<int>{3, 6, 4, 2, 7, 5, 1}));  // nulls first
}

// Each case restricts one index to a start and end key that fill only its leading fields, and the
// view must hold exactly the listed ids in index order.
TEST_F(TableTest, KeyRangesOverOneToThreeLeadingFields) {
    struct Case {
        const char* index;
        std::vector<Value> start, end;
        bool descending;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {"ByPath", {"100"}, {"100"}, false, {4, 2, 1, 3}},
        {"ByPath", {"100", "Photos\\2004"}, {"100", "Photos\\2004"}, false, {2, 1}},
        {"ByPath", {"100", ""}, {"100", ""}, false, {4}},
        {"ByPath", {"200", "Trip", "c.jpg"}, {"200", "Trip", "c.jpg"}, false, {5}},
        {"ByPath", {"150"}, {"250"}, false, {5, 6}},
        {"ByDate", {2004}, {2004}, false, {2, 7, 1}},
        {"ByDate", {2004, 6}, {2004, 6}, false, {2, 7}},
        {"ByDate", {2005, 1, 2}, {2005, 1, 2}, false, {3, 4}},
        {"ByDate", {2003}, {2004}, true, {1, 2, 7, 6, 5}},
        {"ByDate", {2004}, {2003}, true, {1, 2, 7, 6, 5}},  // bounds in index order
        {"ByID", {10}, {20}, false, {}},
    };
    for (const Case& c : cases) {
        // Set before each case, so a descending ByDate from one case never leaks into the next
        // ByDate case.
        pics().setIndexDescending(u"ByDate", c.descending);
        pics().setIndex(QString::fromLatin1(c.index));
        // A bound shorter than the index key covers every record sharing those leading fields,
        // e.g. {"100"} to {"100"} takes all four pictures on volume 100; "150" to "250" compares
        // drive texts and catches only "200".
        pics().setRange(c.start, c.end);
        EXPECT_EQ(visibleIds(), c.ids) << c.index << " " << c.start.front().toText().toStdString();
        // The record count follows the range, and cancelling it brings back all seven.
        EXPECT_EQ(pics().recordCount(), static_cast<int>(c.ids.size()));
        pics().cancelRange();
        EXPECT_EQ(pics().recordCount(), 7);
    }
}

// isFirstInGroup(n) is true when the current record differs from the visible record before it in
// the first n fields of the index.
TEST_F(TableTest, GroupStateMarksTheFirstRecordOfEachGroup) {
    pics().setIndex(u"ByPath");
    std::vector<std::pair<bool, bool>> flags;
    for (pics().first(); !pics().eof(); pics().next())
        flags.emplace_back(pics().isFirstInGroup(1), pics().isFirstInGroup(2));
    // order 4 2 1 3 | 5 6 | 7: volumes and folders
    const std::vector<std::pair<bool, bool>> want = {{true, true},  {false, true}, {false, false}, {false, true},
                                                     {true, true},  {false, true}, {true, true}};
    // Traced: 2 shares volume and folder root-versus-Photos only in the drive, 1 shares both with
    // 2, 3 opens a new folder, 5 and 7 open new volumes.
    EXPECT_EQ(flags, want);
    // The range leaves records 2 and 1; record 2 counts as a group start although record 4
    // precedes it in the full order.
    pics().setRange({"100", "Photos\\2004"}, {"100", "Photos\\2004"});
    pics().first();
    EXPECT_TRUE(pics().isFirstInGroup(1));  // among the visible records
    pics().last();
    EXPECT_TRUE(pics().isLastInGroup(2));
}

// Each expression is applied with filtering on, and the visible ids, read in ByID order, must
// match.
TEST_F(TableTest, FiltersFollowTheGrammar) {
    struct Case {
        const char* expr;
        std::vector<int> ids;  // in ByID order
    };
    // Traced: a null Rate fails every comparison, so "Rate<2" keeps only 4; a trailing star
    // matches by prefix, so 'Trip\*' takes "Trip\Day 1" but not "Trip"; field names ignore case
    // and spaces, and a literal may stand on the left.
    const Case cases[] = {
        {"(Rate>=3) AND (NOT Private)", {1, 5, 7}},
        {"NOT Private", {1, 3, 4, 5, 6, 7}},
        {"Private", {2}},
        {"Rate>=3 OR FileID=4", {1, 2, 4, 5, 7}},
        {"Drive='200' AND (FileID=6 OR FileID=0)", {6}},
        {"Path='Photos*'", {1, 2, 3}},
        {"Path='Photos\\2004*'", {1, 2}},
        {"Path='Photos\\*'", {1, 2, 3}},
        {"Path='Trip\\*'", {6}},
        {"Path='Trip' OR Path='Trip\\*'", {5, 6}},
        {"Path=''", {4, 7}},
        {"Path<>'Trip*'", {1, 2, 3, 4, 7}},
        {"fileid = 3", {3}},
        {"3 = FileID", {3}},
        {"Rate>4", {1}},
        {"Rate<2", {4}},
    };
    pics().setIndex(u"ByID");
    pics().setFiltered(true);
    for (const Case& c : cases) {
        // setFilter replaces the previous expression; filtering stays on throughout.
        ASSERT_TRUE(pics().setFilter(QString::fromLatin1(c.expr))) << c.expr;
        EXPECT_EQ(visibleIds(), c.ids) << c.expr;
    }
}

// Filters read small fields from arrays kept beside the records: edits must reach them.
TEST_F(TableTest, FiltersFollowEditsAppendsAndDeletes) {
    pics().setIndex(u"ByID");
    pics().setFiltered(true);
    ASSERT_TRUE(pics().setFilter("(Rate>=3) AND (NOT Private)"));
    EXPECT_EQ(visibleIds(), (std::vector<int>{1, 5, 7}));
    // Filtering is switched off for the edits, so records hidden by the filter, such as private
    // record 2, are reachable.
    pics().setFiltered(false);
    pics().findKey({2});
    pics().edit();
    pics().setField(u"Private", false);
    pics().post();
    pics().findKey({5});
    pics().edit();
    // An empty Value stores null, which drops 5 from "Rate>=3".
    pics().setField(u"Rate", Value());
    pics().post();
    // Record 8 gets no Private value and no Path.
    pics().append();
    pics().setField(u"FileID", 8);
    pics().setField(u"Rate", 4);
    pics().post();
    pics().findKey({7});
    pics().remove();
    pics().setFiltered(true);
    EXPECT_EQ(visibleIds(), (std::vector<int>{1, 2, 8}));  // 8: a null Private is not private
    // Record 8 has no Path, so the prefix test rules it out.
    ASSERT_TRUE(pics().setFilter("(Rate>=3) AND (NOT Private) AND Path='Photos*'"));
    EXPECT_EQ(visibleIds(), (std::vector<int>{1, 2}));
}

// A category's sub-categories are written with a backslash, and 'Nature\*' must take only them:
// "Nature\Flowers" and "Nature\Flowers\Red", not "Nature" or "Naturescapes".
TEST_F(TableTest, FilterPrefixMatchesNestedNamesOnly) {
    Table& cats = catalog.categoryTable();
    int id = 1;
    for (const char* name : {"Nature", "Nature\\Flowers", "Naturescapes", "Nature\\Flowers\\Red", "O'Brien's"}) {
        cats.append();
        cats.setField(u"Category", name);
        cats.setField(u"CatID", id++);
        cats.post();
    }
    cats.setFiltered(true);
    ASSERT_TRUE(cats.setFilter("Category='Nature\\*'"));
    EXPECT_EQ(cats.recordCount(), 2);
    ASSERT_TRUE(cats.setFilter("Category='Nature' OR Category='Nature\\*'"));
    EXPECT_EQ(cats.recordCount(), 3);
    // filterLiteral turns a text with apostrophes into a literal the grammar accepts, and the
    // filter must match it exactly.
    ASSERT_TRUE(cats.setFilter(filterLiteral("O'Brien's").prepend("Category=")));
    EXPECT_EQ(cats.recordCount(), 1);
    // With one record visible the cursor stands on it.
    EXPECT_EQ(cats.field(u"Category").toText(), "O'Brien's");
}

TEST_F(TableTest, BadFiltersAreRefusedAndLeaveTheOldOne) {
    pics().setFiltered(true);
    ASSERT_TRUE(pics().setFilter("Private"));
    // Each is refused with a message: a missing operand, an unclosed bracket, an unknown field, a
    // dangling AND, an open quote, an unknown operator, and a field on the right-hand side.
    for (const char* bad : {"Rate>=", "(Rate>=3", "Nope=1", "Rate>=3 AND", "Path='open", "Rate ! 3", "FileID=Rate"}) {
        QString err;
        EXPECT_FALSE(pics().setFilter(QString::fromLatin1(bad), &err)) << bad;
        EXPECT_FALSE(err.isEmpty()) << bad;
    }
    QString err;
    // Very deep nesting, of brackets or of NOTs, is refused rather than accepted.
    EXPECT_FALSE(pics().setFilter(QString(100000, QChar('(')) + "Rate>=1", &err));
    EXPECT_FALSE(pics().setFilter(QString("NOT ").repeated(100000) + "Private", &err));
    // Every refusal keeps the old filter in force, which still shows only record 2.
    EXPECT_EQ(pics().filter(), "Private");
    EXPECT_EQ(pics().recordCount(), 1);
}

TEST_F(TableTest, FindKeyAndLocate) {
    pics().setIndex(u"ByID");
    // findKey searches the active index; a miss returns false without moving the cursor.
    EXPECT_TRUE(pics().findKey({5}));
    EXPECT_EQ(pics().field(u"FileName").toText(), "c.jpg");
    EXPECT_FALSE(pics().findKey({42}));
    EXPECT_EQ(pics().field(u"FileID").toInt(), 5);  // the cursor stays
    pics().setIndex(u"ByPath");
    // A partial key finds the first record under it in the ByPath order.
    EXPECT_TRUE(pics().findKey({"100", "Photos\\2005"}));
    EXPECT_EQ(pics().field(u"FileID").toInt(), 3);

    // locate compares case-sensitively unless its third argument is true.
    EXPECT_FALSE(pics().locate("FileName", {"A.JPG"}));
    EXPECT_TRUE(pics().locate("FileName", {"A.JPG"}, true));
    // Both a.jpg records match; in ByPath order Photos\2004 (id 2) comes before Photos\2005 (id
    // 3).
    EXPECT_EQ(pics().field(u"FileID").toInt(), 2);  // first in the active order
    // Several fields are named in one string split by semicolons, with one value each.
    EXPECT_TRUE(pics().locate("Drive;FileName", {"100", "a.jpg"}));
    EXPECT_FALSE(pics().locate("Drive;FileName", {"200", "a.jpg"}));
    // containsKey asks a named index, here not the active one.
    EXPECT_TRUE(pics().containsKey(u"ByID", {7}));
    EXPECT_FALSE(pics().containsKey(u"ByID", {8}));
}

TEST_F(TableTest, BookmarksSurviveIndexChangesButNotDeletion) {
    pics().setIndex(u"ByID");
    pics().findKey({6});
    const Table::Bookmark b = pics().bookmark();
    // Changing the index and moving away makes the jump back real.
    pics().setIndex(u"ByDate");
    pics().first();
    ASSERT_TRUE(pics().gotoBookmark(b));
    EXPECT_EQ(pics().field(u"FileID").toInt(), 6);
    pics().remove();
    EXPECT_FALSE(pics().gotoBookmark(b));
}

// A pass that reorders, filters, restricts and walks a table puts back what it was asked to keep.
TEST_F(TableTest, StateGuardPutsBackWhatItKeeps) {
    // keep names the parts the guard restores; index, filtered and current are what each case
    // expects once the guard is gone, and current 0 skips the cursor check.
    struct Case {
        int keep;
        const char* index;  // expected afterwards
        bool filtered;
        int current;
    } const cases[] = {
        {TableStateGuard::All, "", true, 5},
        {TableStateGuard::Order | TableStateGuard::Position, "", false, 5},
        {TableStateGuard::Filter, "ByID", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep);
        // Each case starts from the same state: an unnamed order, the "not private" filter on, and
        // the cursor on record 5.
        pics().setIndexFields({"Rate", "FileID"});  // an ad-hoc order has no name
        ASSERT_TRUE(pics().setFilter("(NOT Private)"));
        pics().setFiltered(true);
        ASSERT_TRUE(pics().locate("FileID", {5}));
        {
            // While the guard lives, display updates are suspended; the block inside changes
            // filter, order, range and position.
            const TableStateGuard keep(pics(), c.keep);
            EXPECT_TRUE(pics().controlsDisabled());
            pics().setFiltered(false);
            pics().setIndex(u"ByID");
            pics().setRange({Value(2)}, {Value(3)});
            pics().first();
        }
        EXPECT_FALSE(pics().controlsDisabled());
        // Every case expects no range afterwards, whichever parts were kept.
        EXPECT_FALSE(pics().hasRange());
        // With Order kept the unnamed order returns, so the index name is empty; with only Filter
        // kept, ByID stays.
        EXPECT_EQ(pics().indexName(), QString::fromLatin1(c.index));
        EXPECT_EQ(pics().filtered(), c.filtered);
        if (c.current) {
            EXPECT_EQ(pics().field(u"FileID").toInt(), c.current);
        }
        if (QString::fromLatin1(c.index).isEmpty()) {  // the ad-hoc order again, nulls first
            // Private record 2 drops out when the filter is back on.
            EXPECT_EQ(visibleIds(), c.filtered ? (std::vector<int>{3, 6, 4, 7, 5, 1})
                                               : (std::vector<int>{3, 6, 4, 2, 7, 5, 1}));
        }
    }
}

// ByDate first holds record 5 (2003-03-04); moving its date to the last evening of 2004 must
// reorder it and keep the cursor on it.
TEST_F(TableTest, EditMovesTheRecordAndKeepsTheCursorOnIt) {
    pics().setIndex(u"ByDate");
    pics().first();
    ASSERT_EQ(pics().field(u"FileID").toInt(), 5);
    pics().edit();
    pics().setField(u"DateTime", Value::dateTime(toCatalogDate(QDateTime(QDate(2004, 12, 31), QTime(23, 59)))));
    // The change stays pending until post.
    EXPECT_EQ(pics().state(), Table::State::Edit);
    pics().post();
    // the save rule derived the date parts, and the record moved in the date order
    EXPECT_EQ(pics().field(u"Year").toInt(), 2004);
    EXPECT_EQ(pics().field(u"Month").toInt(), 12);
    EXPECT_EQ(pics().field(u"Day").toInt(), 31);
    EXPECT_EQ(pics().field(u"FileID").toInt(), 5);
    // Record 5 now shares 2004-12-31 with record 1 and sorts after it.
    EXPECT_EQ(visibleIds(), (std::vector<int>{6, 2, 7, 1, 5, 3, 4}));

    pics().first();
    pics().edit();
    pics().setField(u"Subject", "changed");
    // cancel throws away the unposted change.
    pics().cancel();
    EXPECT_TRUE(pics().field(u"Subject").isNull());
}

TEST_F(TableTest, DeleteMakesTheNextRecordCurrent) {
    pics().setIndex(u"ByID");
    pics().findKey({3});
    // After a deletion the following record becomes current.
    pics().remove();
    EXPECT_EQ(pics().field(u"FileID").toInt(), 4);
    EXPECT_EQ(pics().recordCount(), 6);
    pics().last();
    pics().remove();
    EXPECT_EQ(pics().field(u"FileID").toInt(), 6);  // the last one gone: the one before it
    // The deleted record has left the other indexes too, not only the active one.
    EXPECT_FALSE(pics().containsKey(u"ByPath", {"300", "", "e.jpg"}));
    // empty() removes every record; fields then read as null.
    pics().empty();
    EXPECT_TRUE(pics().isEmpty());
    EXPECT_TRUE(pics().eof());
    EXPECT_TRUE(pics().field(u"FileID").isNull());
}

TEST_F(TableTest, CursorMovesAndStops) {
    pics().setIndex(u"ByID");
    pics().first();
    // bof is true on the first record right after first().
    EXPECT_TRUE(pics().bof());
    // moveBy returns how far it actually moved; recNo counts from 1, so three steps from record 1
    // give 4.
    EXPECT_EQ(pics().moveBy(3), 3);
    EXPECT_EQ(pics().recNo(), 4);
    // From 4 only three steps remain; the cursor stops on record 7 and eof turns true.
    EXPECT_EQ(pics().moveBy(10), 3);
    EXPECT_TRUE(pics().eof());
    EXPECT_EQ(pics().recNo(), 7);
    // Back from 7 the cursor can move only six places, to record 1.
    EXPECT_EQ(pics().moveBy(-100), -6);
    EXPECT_TRUE(pics().bof());
    // In ByID order the fifth position holds FileID 5.
    pics().setRecNo(5);
    EXPECT_EQ(pics().field(u"FileID").toInt(), 5);
}

// Texts longer than their field are cut at a character boundary: "éxyz" keeps only "é", and 70 CJK
// characters keep 64.
TEST_F(TableTest, TextIsCutToTheFieldWidthWithoutSplittingCharacters) {
    Table& drives = catalog.driveTable();
    drives.append();
    drives.setField(u"Letter", "\u00e9xyz");
    drives.setField(u"VolumeName", QString(70, QChar(0x4e2d)));
    drives.post();
    EXPECT_EQ(drives.field(u"Letter").toText(), "\u00e9");
    EXPECT_EQ(drives.field(u"VolumeName").toText(), QString(64, QChar(0x4e2d)));
}

TEST_F(TableTest, ValuesTakeTheTypeOfTheirField) {
    pics().first();
    pics().edit();
    // Text that is not a number becomes null in an integer field; " 4 " is trimmed and read as 4.
    pics().setField(u"Rate", "abc");
    EXPECT_TRUE(pics().field(u"Rate").isNull());
    pics().setField(u"Rate", " 4 ");
    EXPECT_EQ(pics().field(u"Rate").toInt(), 4);
    // 65538 stores as 2, the value modulo 65536.
    pics().setField(u"IconType", 65536 + 2);
    EXPECT_EQ(pics().field(u"IconType").toInt(), 2);
    // A number written to a text field is stored as its decimal text.
    pics().setField(u"Drive", 4294967295LL);
    EXPECT_EQ(pics().field(u"Drive").toText(), "4294967295");
    // Any non-zero number reads as true in a boolean field.
    pics().setField(u"Private", 7);
    EXPECT_TRUE(pics().field(u"Private").toBool());
    pics().post();
    EXPECT_EQ(pics().field(u"Rate").toInt(), 4);
    EXPECT_EQ(pics().field(u"Drive").toText(), "4294967295");
}

// dataChanged is counted: three posts while updates are suspended must produce no call, and
// re-enabling produces exactly one.
TEST_F(TableTest, DisplayUpdatesWaitWhileSuspended) {
    int told = 0;
    pics().events().dataChanged = [&](Table&) { ++told; };
    pics().disableControls();
    for (int i = 0; i < 3; ++i) {
        pics().first();
        pics().edit();
        pics().setField(u"Comment", QString::number(i));
        pics().post();
    }
    EXPECT_EQ(told, 0);
    pics().enableControls();
    EXPECT_EQ(told, 1);
}

TEST_F(TableTest, IdentifierDrawsSkipNumbersInUse) {
    // The same bounds a FileID draw uses, so the test can repeat the first draw itself.
    std::uniform_int_distribution<int32_t> dist(0, 999999999);
    catalog.random().seed(7);
    const int32_t firstDraw = dist(catalog.random());
    pics().append();
    pics().setField(u"FileID", firstDraw);
    pics().post();
    // Reseeding with 7 repeats the generator's sequence, so the first number drawFileId tries is
    // firstDraw, which is already taken.
    catalog.random().seed(7);
    const int32_t id = drawFileId(catalog);
    EXPECT_NE(id, firstDraw);
    EXPECT_GE(id, 0);
    EXPECT_LE(id, 999999999);
    catalog.random().seed(7);
    // Category ids come from a smaller range than file ids.
    const int32_t cat = drawCategoryId(catalog);
    EXPECT_LE(cat, 999999);
}

// Catalog dates count days from 1899-12-30 with the time of day as the fraction.
TEST(CatalogDate, ConvertsBothWays) {
    EXPECT_EQ(toCatalogDate(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    // Two days plus 18 of 24 hours: 2 + 0.75 = 2.75.
    EXPECT_DOUBLE_EQ(toCatalogDate(QDateTime(QDate(1900, 1, 1), QTime(18, 0))), 2.75);
    // Before day zero the fraction carries the day's sign: day -1 plus 6 hours is -1 - 0.25 =
    // -1.25.
    EXPECT_DOUBLE_EQ(toCatalogDate(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    EXPECT_EQ(fromCatalogDate(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    const QDateTime t(QDate(2004, 12, 31), QTime(23, 59, 30));
    // A round trip keeps whole seconds.
    EXPECT_EQ(fromCatalogDate(toCatalogDate(t)), t);
    EXPECT_EQ(catalogDatePart(1e300), QDate(9999, 12, 31));  // absurd values are clamped, not UB
}

}  // namespace
}  // namespace pelorin

namespace pelorin {
namespace {

// Ranges, filters and deletions on a larger table against a plain scan of the same records:
// the engine takes different paths for narrow and wide views.
// Orders of many records built at once, against a sort written out here: texts sharing long
// prefixes or holding zero bytes, negative numbers, -0 and 0 dates, nulls, and ties kept in
// insertion order; then edits and deletions must still find their records in the order.
TEST(TableOrders, LargeSortsMatchTheFieldComparison) {
    // 4000 pictures with random paths, dates and rates; the model rows let the test build the
    // expected order itself.
    Table t(pictureSchema());
    std::mt19937 rng(5);
    // A missing optional means the field was left null; id turns negative once the record is
    // deleted.
    struct Row {
        int id;
        std::optional<QByteArray> path;
        std::optional<double> when;
        std::optional<int> rate;
    };
    std::vector<Row> rows;
    // Stems that are prefixes of each other, an empty stem, and one holding a zero byte, so texts
    // share long prefixes.
    const QByteArray stems[] = {"Photos\\2004\\", "Photos\\2004", "Photo", "", QByteArray("Pho\0x", 5)};
    t.disableControls();
    for (int i = 0; i < 4000; ++i) {
        Row r{i + 1, {}, {}, {}};
        // About one record in eight keeps a null path; the rest get a stem plus a number from 0 to
        // 29.
        if (rng() % 8) r.path = stems[rng() % 5] + QByteArray::number(static_cast<int>(rng() % 30));
        if (rng() % 8) {
            // 0.0 and -0.0, a negative date, a fractional one and a spread of dates above it.
            const double dates[] = {0.0, -0.0, -1.5, 38000.25, 38000.25 + (rng() % 100) / 7.0};
            r.when = dates[rng() % 5];
        }
        if (rng() % 8) r.rate = static_cast<int>(rng() % 7) - 1;
        t.append();
        t.setField(u"FileID", r.id);
        // fromLatin1 maps each byte to one character, so the zero byte reaches the table.
        t.setField(u"Path", r.path ? Value(QString::fromLatin1(*r.path)) : Value());
        t.setField(u"DateTime", r.when ? Value::dateTime(*r.when) : Value());
        t.setField(u"Rate", r.rate ? Value(*r.rate) : Value());
        t.post();
        rows.push_back(r);
    }
    t.enableControls();
    // Live rows only; stable_sort over rows in insertion order keeps ties in that order, and false
    // < true in each pair puts nulls first.
    auto order = [&](auto key) {  // nulls first, then the value, then insertion order
        std::vector<Row> want;
        for (const Row& r : rows)
            if (r.id > 0) want.push_back(r);
        std::stable_sort(want.begin(), want.end(), [&](const Row& a, const Row& b) { return key(a) < key(b); });
        std::vector<int> ids;
        for (const Row& r : want) ids.push_back(r.id);
        return ids;
    };
    auto byPath = [](const Row& r) { return std::pair{r.path.has_value(), r.path.value_or(QByteArray())}; };
    // -0.0 and 0.0 are both keyed as 0.0, so they tie and keep insertion order.
    auto byWhen = [](const Row& r) { return std::pair{r.when.has_value(), r.when.value_or(0) == 0 ? 0.0 : *r.when}; };
    auto byRate = [](const Row& r) { return std::pair{r.rate.has_value(), r.rate.value_or(0)}; };
    auto shown = [&] {
        std::vector<int> ids;
        for (t.first(); !t.eof(); t.next()) ids.push_back(static_cast<int>(t.field(u"FileID").toInt()));
        return ids;
    };
    // Round 0 deletes ids ending in 0 or 5 (id % 5 == 0), round 1 those with id % 5 == 1; each
    // round rechecks every order first.
    for (int round = 0; round < 2; ++round) {
        t.setIndexFields({"Path"});
        EXPECT_EQ(shown(), order(byPath)) << "round " << round;
        t.setIndexFields({"DateTime"});
        EXPECT_EQ(shown(), order(byWhen)) << "round " << round;
        t.setIndexFields({"Rate"});
        EXPECT_EQ(shown(), order(byRate)) << "round " << round;
        // Several fields: exact images of both, and a text image that ties
        t.setIndexFields({"Rate", "DateTime"});
        // Several fields compare left to right, like the nested pairs here.
        EXPECT_EQ(shown(), order([&](const Row& r) {
                      return std::pair{byRate(r), byWhen(r)};
                  }))
            << "round " << round;
        t.setIndexFields({"Rate", "Path", "DateTime"});
        EXPECT_EQ(shown(), order([&](const Row& r) {
                      return std::tuple{byRate(r), byPath(r), byWhen(r)};
                  }))
            << "round " << round;
        t.setIndexFields({"Rate"});
        // Delete every fifth record through the rate order: each must be found in it.
        for (Row& r : rows) {
            if (r.id <= 0 || r.id % 5 != round) continue;
            // The record is found by FileID while the Rate order is active, then deleted from it.
            ASSERT_TRUE(t.locate(QStringLiteral("FileID"), {Value(r.id)})) << r.id;
            t.remove();
            // The negative id removes the row from every expected order.
            r.id = -r.id;
        }
        EXPECT_EQ(shown(), order(byRate)) << "after deleting, round " << round;
    }
}

// 3000 links with random type, source 0–499 and dest 0–19, compared with the model under each
// filter and range.
TEST(TableViews, MatchAPlainScan) {
    Table links(linkSchema());
    std::mt19937 rng(11);
    struct Row {
        int type, source, dest;
        bool live = true;
    };
    std::vector<Row> rows;
    links.disableControls();
    for (int i = 0; i < 3000; ++i) {
        Row r{rng() % 2 ? kLinkCategory : kLinkPerson, static_cast<int>(rng() % 500), static_cast<int>(rng() % 20)};
        links.append();
        links.setField(u"Type", r.type);
        links.setField(u"Source", r.source);
        links.setField(u"Dest", r.dest);
        links.post();
        rows.push_back(r);
    }
    links.enableControls();
    struct Case {
        const char* filter;
        std::function<bool(const Row&)> want;
    };
    const Case cases[] = {
        {"Type=10 AND (Dest=12 OR Dest=0)", [](const Row& r) { return r.type == 10 && (r.dest == 12 || r.dest == 0); }},
        {"NOT (Dest>=5)", [](const Row& r) { return r.dest < 5; }},
        {"Source=123", [](const Row& r) { return r.source == 123; }},
    };
    links.setIndex(u"BySource");
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            // The first pair means no range; 100–110 is a narrow view of BySource and 0–400 a wide
            // one.
            for (const auto& [lo, hi] : {std::pair{-1, -1}, std::pair{100, 110}, std::pair{0, 400}}) {
                if (lo >= 0) links.setRange({lo}, {hi});
                else links.cancelRange();
                ASSERT_TRUE(links.setFilter(QString::fromLatin1(c.filter)));
                links.setFiltered(true);
                // Multisets, because equal (source, dest) pairs occur and their order within a tie
                // is not checked.
                std::multiset<std::pair<int, int>> got, want;
                for (links.first(); !links.eof(); links.next())
                    got.emplace(links.field(u"Source").toInt(), links.field(u"Dest").toInt());
                for (const Row& r : rows)
                    if (r.live && c.want(r) && (lo < 0 || (r.source >= lo && r.source <= hi)))
                        want.emplace(r.source, r.dest);
                EXPECT_EQ(got, want) << c.filter << " range " << lo << " round " << round;
                // The count must reflect range and filter together.
                EXPECT_EQ(links.recordCount(), static_cast<int>(want.size()));
                links.setFiltered(false);
            }
        }
        // delete some and look again
        links.cancelRange();
        links.first();
        // Up to 300 deletions spread along BySource; the model marks one live row with the same
        // fields, any of several identical ones will do.
        for (int i = 0; i < 300 && !links.eof(); ++i) {
            const int source = static_cast<int>(links.field(u"Source").toInt());
            const int dest = static_cast<int>(links.field(u"Dest").toInt());
            const int type = static_cast<int>(links.field(u"Type").toInt());
            for (Row& r : rows)
                if (r.live && r.source == source && r.dest == dest && r.type == type) {
                    r.live = false;
                    break;
                }
            links.remove();
            // After remove the next record is current, so this skips three more before the next
            // deletion.
            links.moveBy(3);
        }
    }
}

// Edits leave the old bytes of a record behind until the table repacks them: many rounds of
// edits, appends and deletions go through several repackings, and every record, index order,
// bookmark and pending change stays right.
TEST(TableViews, ManyEditsKeepEveryRecordOrderAndChange) {
    // 4000 links edited 90 times over; the model keyed by Source lists records in BySource order.
    Table links(linkSchema());
    std::mt19937 rng(5);
    std::map<int, std::pair<int, double>> model;  // Source -> (Dest, Sort)
    links.disableControls();
    for (int i = 0; i < 4000; ++i) {
        links.append();
        links.setField(u"Type", kLinkCategory);
        links.setField(u"Source", i);
        links.setField(u"Dest", 0);
        links.setField(u"Sort", Value::dateTime(i));
        links.post();
        model[i] = {0, i};
    }
    links.setIndex(u"BySource");
    const Table::Bookmark kept = links.bookmarkOfKey(u"BySource", {Value(1234)});
    // Each round rewrites Dest and Sort of every record, deletes one and appends one.
    for (int round = 0; round < 90; ++round) {  // about 30 MB of replaced records
        // Source is never edited, so the BySource walk visits each record once while Sort changes
        // beneath it.
        for (links.first(); !links.eof(); links.next()) {
            const int source = static_cast<int>(links.field(u"Source").toInt());
            const double sort = static_cast<double>(rng() % 100000);
            links.edit();
            links.setField(u"Dest", round);
            links.setField(u"Sort", Value::dateTime(sort));
            links.post();
            model[source] = {round, sort};
        }
        // A random source may already be gone, so the deletion happens only when findKey finds it.
        const int gone = static_cast<int>(rng() % 4000);
        if (links.findKey({Value(gone)})) {
            links.remove();
            model.erase(gone);
        }
        links.append();
        links.setField(u"Type", kLinkPerson);
        // 10000 * round + 5000 is unique per round and above every original source (0–3999).
        links.setField(u"Source", 10000 * round + 5000);
        links.setField(u"Dest", round);
        links.setField(u"Sort", Value::dateTime(-round));
        links.post();
        model[10000 * round + 5000] = {round, -round};
    }
    links.enableControls();
    std::vector<std::tuple<int, int, double>> got, want;
    for (links.first(); !links.eof(); links.next())
        got.emplace_back(links.field(u"Source").toInt(), links.field(u"Dest").toInt(),
                         links.field(u"Sort").toDateTime());
    // std::map iterates sources in ascending order, matching the BySource walk.
    for (const auto& [source, v] : model) want.emplace_back(source, v.first, v.second);
    EXPECT_EQ(got, want);
    links.setIndex(u"BySort");
    double last = -1e9;
    int n = 0;
    for (links.first(); !links.eof(); links.next(), ++n) {
        const double sort = links.field(u"Sort").toDateTime();
        // BySort must be non-decreasing after all the moves.
        EXPECT_LE(last, sort);
        last = sort;
    }
    EXPECT_EQ(n, static_cast<int>(model.size()));
    ASSERT_TRUE(links.gotoBookmark(kept));
    EXPECT_EQ(links.field(u"Source").toInt(), 1234);
    // markWritten is never called on this table, so every live record counts as changed; each
    // upsert points at record bytes whose Source is read through the layout.
    const Table::ChangeSet changes = links.changes();
    EXPECT_EQ(changes.upserts.size(), model.size());
    const int source = links.fieldNo(u"Source");
    std::set<int64_t> upserted;
    for (const uint8_t* rec : changes.upserts) upserted.insert(links.layout().intAt(rec, source));
    // Distinct sources equal the live count, so no record is listed twice.
    EXPECT_EQ(upserted.size(), model.size());
}

// A table read back from bytes checks every record and index order before it trusts them: a
// record that runs past its neighbours or an order that names a record twice would otherwise
// send later reads out of bounds.
TEST(TableImage, RefusesRecordsAndOrdersThatDoNotFit) {
    // 100 links with Source 99 - i and Dest i, so BySource reverses insertion order.
    Table t(linkSchema());
    for (int i = 0; i < 100; ++i) {
        t.append();
        t.setField(u"Source", 99 - i);
        t.setField(u"Dest", i);
        t.post();
    }
    t.markWritten();
    QByteArray image;
    // The writer receives the image in pieces and appends each; returning true lets writing
    // continue.
    ASSERT_TRUE(t.writeImage([&](const void* data, size_t size) {
        image.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
        return true;
    }));
    // The reader hands out the next bytes and fails when fewer remain; the last callback reports
    // whether the whole image was consumed.
    const auto read = [](Table& into, const QByteArray& bytes) {
        qsizetype at = 0;
        return into.readImage(
            [&](void* data, size_t size) {
                if (static_cast<qsizetype>(size) > bytes.size() - at) return false;
                std::memcpy(data, bytes.constData() + at, size);
                at += static_cast<qsizetype>(size);
                return true;
            },
            static_cast<uint64_t>(bytes.size()), [&] { return at == bytes.size(); });
    };
    // The header, the records, then four orders of 100 ids, each after four bytes of flags.
    const int kHeader = 48, kFirstOrder = static_cast<int>(image.size()) - 4 * (4 + 400) + 4;
    const auto patched = [&](int at, QByteArray bytes) {
        QByteArray copy = image;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    // Four bytes of v in the machine's byte order.
    const auto u32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Each case damages one part: the first record's length, the record count, the first order
    // (its first id overwritten by the second, or by 100 where ids run 0–99), the image's end, or
    // the whole image.
    const Case cases[] = {
        {"a record longer than it is", patched(kHeader + 4, QByteArray("\xff\x00", 2))},
        {"a record shorter than its fields", patched(kHeader + 4, QByteArray("\x05\x00", 2))},
        {"one record more than there are", patched(8 + 8, u32(101))},
        {"an order naming a record twice", patched(kFirstOrder, image.mid(kFirstOrder + 4, 4))},
        {"an order naming no record", patched(kFirstOrder, u32(100))},
        {"cut short", image.left(image.size() - 3)},
        {"another table's image",
         [] {
             Table other(categorySchema());
             other.markWritten();
             QByteArray b;
             other.writeImage([&](const void* d, size_t n) {
                 b.append(static_cast<const char*>(d), static_cast<qsizetype>(n));
                 return true;
             });
             return b;
         }()},
    };
    for (const Case& c : cases) {
        Table back(linkSchema());
        EXPECT_FALSE(read(back, c.bytes)) << c.name;
        // A refused image leaves the table empty.
        EXPECT_EQ(back.recordCount(), 0) << c.name;
    }
    Table back(linkSchema());
    ASSERT_TRUE(read(back, image));
    back.setIndex(u"BySource");
    back.first();
    // Source 0 was the last record appended (i = 99), so its Dest is 99.
    EXPECT_EQ(back.field(u"Source").toInt(), 0);
    EXPECT_EQ(back.field(u"Dest").toInt(), 99);
    EXPECT_EQ(back.recordCount(), 100);
}

// Folders and camera models are kept once per table: an image carries them, the table read back
// sorts by them as the one written did, and new records reuse them or add to them.
TEST(TableImage, CarriesSharedTextsAndKeepsUsingThem) {
    // Records i from..to-1: for i = 3, Drive "USB-7", Path "Pictures\2001\" (21 % 5 = 1), FileName
    // "IMG_0010.JPG" (111 % 101 = 10) and the camera model, since i is odd and not a multiple of
    // 4.
    const auto fill = [](Table& t, int from, int to) {
        for (int i = from; i < to; ++i) {
            t.append();
            t.setField(u"Drive", i % 3 == 0 ? QStringLiteral("USB-7") : QStringLiteral("Disc 2"));
            t.setField(u"Path", QStringLiteral("Pictures\\%1\\").arg(2000 + (i * 7) % 5));
            t.setField(u"FileName",
                       QStringLiteral("IMG_%1.JPG").arg((i * 37) % 101, 4, 10, QLatin1Char('0')));
            if (i % 4) t.setField(u"EXIF_Model", i % 2 ? QStringLiteral("Canon EOS 5D") : QString());
            t.setField(u"FileID", 1000 + i);
            t.post();
        }
    };
    // One line per record in the given index's order, with a null model shown as "null".
    const auto rows = [](Table& t, const char* index) {
        t.setIndex(QString::fromLatin1(index));
        std::vector<QString> v;
        for (t.first(); !t.eof(); t.next())
            v.push_back(t.field(u"Drive").toText() + '|' + t.field(u"Path").toText() + '|' +
                        t.field(u"FileName").toText() + '|' +
                        (t.isNull(t.fieldNo(u"EXIF_Model")) ? QStringLiteral("null")
                                                            : t.field(u"EXIF_Model").toText()));
        return v;
    };
    Table t(pictureSchema());
    fill(t, 0, 101);
    t.markWritten();
    QByteArray image;
    ASSERT_TRUE(t.writeImage([&](const void* data, size_t size) {
        image.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
        return true;
    }));
    Table back(pictureSchema());
    qsizetype at = 0;
    ASSERT_TRUE(back.readImage(
        [&](void* data, size_t size) {
            if (static_cast<qsizetype>(size) > image.size() - at) return false;
            std::memcpy(data, image.constData() + at, size);
            at += static_cast<qsizetype>(size);
            return true;
        },
        static_cast<uint64_t>(image.size()), [&] { return at == image.size(); }));
    // Both tables get the same 39 records in the existing folders.
    fill(t, 101, 140);  // the same folders and a new one in both
    fill(back, 101, 140);
    // Then both add a record in the same new folder, with no model set.
    for (Table* x : {&t, &back}) {
        x->append();
        x->setField(u"Drive", QStringLiteral("Disc 2"));
        x->setField(u"Path", QStringLiteral("A new folder\\"));
        x->setField(u"FileName", QStringLiteral("x.jpg"));
        x->post();
    }
    EXPECT_EQ(back.layout().pool().size(), t.layout().pool().size());  // reused, not added again
    const std::vector<QString> sorted = rows(t, "ByPath");
    ASSERT_EQ(sorted.size(), 141u);
    // ByPath order equals the byte order of the joined lines, so the folder texts sort as the
    // table written them.
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                               [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); }));
    // "Disc 2" sorts before "USB-7" and "A new folder" before "Pictures".
    EXPECT_EQ(sorted.front(), QStringLiteral("Disc 2|A new folder\\|x.jpg|null"));
    for (const char* index : {"ByPath", "ByFilename", "ByDate", "ByID"})
        EXPECT_EQ(rows(back, index), rows(t, index)) << index;
}

// The bulk look-up answers as one containsKey per key: ids with gaps and runs, records without
// an id (they sort first), keys below, between and above them, repeated keys, both directions.
TEST(TableOrders, BulkKeyLookupsMatchOneLookupPerKey) {
    // 3000 pictures, about one in twenty without FileID, and 500 repeated file names.
    Table t(pictureSchema());
    std::mt19937 rng(11);
    t.disableControls();
    for (int i = 0; i < 3000; ++i) {
        t.append();
        // Ids 10 to 29,999 with most missing, a few twice, and some records with none.
        if (rng() % 20) t.setField(u"FileID", 10 + static_cast<int>(rng() % 30000));
        t.setField(u"FileName", QStringLiteral("n%1.jpg").arg(i % 500));
        t.post();
    }
    t.enableControls();
    // Keys close together (found from the last one's place) and far apart (searched for).
    std::vector<int64_t> dense = {-5, 0, 9, 10, 11, 29999, 30009, 40000, 1LL << 40}, sparse;
    for (int i = 0; i < 4000; ++i) dense.push_back(static_cast<int64_t>(rng() % 30100));
    std::sort(dense.begin(), dense.end());
    for (size_t i = 0; i < dense.size(); i += 25) sparse.push_back(dense[i]);
    for (const std::vector<int64_t>& keys : {dense, sparse}) {
        for (const bool descending : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << keys.size() << " keys, " << (descending ? "descending" : "ascending"));
            t.setIndexDescending(u"ByID", descending);
            // One answer per key, in the order the keys were given.
            const std::vector<bool> found = t.containsKeys(u"ByID", keys);
            ASSERT_EQ(found.size(), keys.size());
            int present = 0;
            for (size_t i = 0; i < keys.size(); ++i) {
                EXPECT_EQ(found[i], t.containsKey(u"ByID", {Value(static_cast<long long>(keys[i]))}))
                    << keys[i];
                present += found[i];
            }
            // The keys hit as well as miss.
            EXPECT_GT(present, static_cast<int>(keys.size()) / 20);
            EXPECT_LT(present, static_cast<int>(keys.size()) - static_cast<int>(keys.size()) / 20);
        }
    }
    // Not an integer index: the same answers, one search per key.
    t.setIndexDescending(u"ByID", false);
    const std::vector<int64_t> none = {1, 2};
    // Integer keys against a text index find nothing; an unknown index gives all false, and no
    // keys give no answers.
    EXPECT_EQ(t.containsKeys(u"ByFilename", none), (std::vector<bool>{false, false}));
    EXPECT_TRUE(t.containsKeys(u"NoSuchIndex", dense) == std::vector<bool>(dense.size(), false));
    EXPECT_TRUE(t.containsKeys(u"ByID", {}).empty());
}

// Ranges of a date order large enough for searches that start from packed summaries of its
// records, against a plain scan: years at the ends of the field's range, null years, months
// within years, both directions, and again after edits move records, deletions and appends.
TEST(TableOrders, LargeRangesAndLookUpsMatchAPlainScan) {
    // 20000 pictures whose Year and Month are set directly; ByDate ranges and ByID look-ups are
    // held against the model.
    Table t(pictureSchema());
    std::mt19937 rng(29);
    struct Row {
        std::optional<int> year;
        int month = 1;
        bool live = true;
    };
    // A null year, both ends of the 32-bit range and their neighbours, and ordinary years.
    const std::optional<int> years[] = {std::nullopt, INT32_MIN, INT32_MIN + 1, INT32_MIN + 2, 1999,     2000,
                                        2003,         2004,      2005,          INT32_MAX - 1, INT32_MAX};
    // Two draws in three take 1999, 2000, 2003 or 2004; the rest take any entry, the null year
    // included.
    const auto drawYear = [&] { return rng() % 3 ? years[4 + rng() % 4] : years[rng() % std::size(years)]; };
    std::vector<Row> rows;  // by FileID
    const auto setRow = [&](const Row& r) {
        t.setField(u"Year", r.year ? Value(*r.year) : Value());
        t.setField(u"Month", r.month);
    };
    t.disableControls();
    for (int id = 0; id < 20000; ++id) {
        rows.push_back({drawYear(), static_cast<int>(rng() % 12) + 1});
        t.append();
        t.setField(u"FileID", id);
        setRow(rows.back());
        t.post();
    }
    const int fId = t.fieldNo(u"FileID");
    const auto check = [&](const char* when) {
        for (const bool descending : {false, true}) {
            SCOPED_TRACE(testing::Message() << when << (descending ? ", descending" : ""));
            t.setIndexDescending(u"ByDate", descending);
            t.setIndex(u"ByDate");
            std::vector<std::pair<std::vector<Value>, std::vector<Value>>> ranges;
            for (const std::optional<int>& y : years)
                if (y) ranges.push_back({{Value(*y)}, {Value(*y)}});
            ranges.push_back({{Value(1990)}, {Value(1990)}});  // no such year
            ranges.push_back({{Value(2000)}, {Value(2004)}});
            ranges.push_back({{Value(2004), Value(6)}, {Value(2004), Value(6)}});
            // Only December of INT32_MIN + 1, every month of INT32_MIN + 2, and January 1999.
            ranges.push_back({{Value(INT32_MIN + 1), Value(12)}, {Value(1999), Value(1)}});
            for (const auto& [lo, hi] : ranges) {
                t.setRange(lo, hi);
                std::multiset<int> got, want;
                for (t.first(); !t.eof(); t.next()) got.insert(static_cast<int>(t.intField(fId)));
                // A null year gets false first, so it sorts before every year and never falls
                // inside a bound, whose first element is true.
                const auto at = [](const Row& r) {
                    return std::tuple{r.year.has_value(), r.year.value_or(0), r.month};
                };
                // A one-field bound is widened with month 0 below and 13 above: {2000} to {2004}
                // spans (2000, 0) to (2004, 13), so December 2004 counts.
                const auto bound = [](const std::vector<Value>& k, int month) {
                    return std::tuple{true, static_cast<int>(k[0].toInt()),
                                      k.size() > 1 ? static_cast<int>(k[1].toInt()) : month};
                };
                for (int id = 0; id < static_cast<int>(rows.size()); ++id)
                    if (rows[id].live && at(rows[id]) >= bound(lo, 0) && at(rows[id]) <= bound(hi, 13))
                        want.insert(id);
                EXPECT_EQ(got, want) << lo[0].toInt() << " to " << hi[0].toInt();
                EXPECT_EQ(t.recordCount(), static_cast<int>(want.size()));
            }
            t.cancelRange();
            t.setIndexDescending(u"ByID", descending);
            t.setIndex(u"ByID");
            // Ids 20000–20999 exist only after the appends; 21000 and -1 never do.
            for (int id : {0, 1, 7777, 19999, 20000, 20999, 21000, -1}) {
                const bool live = id >= 0 && id < static_cast<int>(rows.size()) && rows[id].live;
                EXPECT_EQ(t.containsKey(u"ByID", {Value(id)}), live) << id;
                // ASSERT, because the next line reads the record findKey moved to.
                ASSERT_EQ(t.findKey({Value(id)}), live) << id;
                if (live) {
                    EXPECT_EQ(t.intField(fId), id);
                }
            }
        }
    };
    check("filled");
    // Edits that move records to other years, deletions found by id, appends.
    t.setIndex(u"ByID");
    // Random picks: every third deletes, the others move the record to a new year and month; dead
    // picks are skipped.
    for (int i = 0; i < 3000; ++i) {
        const int id = static_cast<int>(rng() % rows.size());
        if (!rows[id].live) continue;
        ASSERT_TRUE(t.findKey({Value(id)}));
        if (i % 3 == 0) {
            t.remove();
            rows[id].live = false;
        } else {
            rows[id] = {drawYear(), static_cast<int>(rng() % 12) + 1};
            t.edit();
            setRow(rows[id]);
            t.post();
        }
    }
    for (int i = 0; i < 1000; ++i) {
        rows.push_back({drawYear(), static_cast<int>(rng() % 12) + 1});
        t.append();
        // The new id equals the row's index in the model.
        t.setField(u"FileID", static_cast<int>(rows.size()) - 1);
        setRow(rows.back());
        t.post();
    }
    check("changed");
    t.enableControls();
}

// The search's read-only passes and look-ups against the cursor and a plain scan, in both orders
// of an index of three fields, with nulls, a range and a filter.
TEST(TableViews, KeyLookupsAndPassesMatchTheCursor) {
    // 2000 links, one dest in ten left null, checked through read-only passes and key look-ups in
    // both directions of ByDest.
    Table links(linkSchema());
    std::mt19937 rng(23);
    struct Row {
        int type, source;
        std::optional<int> dest;
    };
    std::vector<Row> rows;
    links.disableControls();
    for (int i = 0; i < 2000; ++i) {
        Row r{rng() % 2 ? kLinkCategory : kLinkPerson, static_cast<int>(rng() % 300), {}};
        if (rng() % 10) r.dest = static_cast<int>(rng() % 15);
        links.append();
        links.setField(u"Type", r.type);
        links.setField(u"Source", r.source);
        links.setField(u"Dest", r.dest ? Value(*r.dest) : Value());
        links.post();
        rows.push_back(r);
    }
    links.enableControls();
    const RecordLayout& layout = links.layout();
    const int typeNo = links.fieldNo(u"Type"), sourceNo = links.fieldNo(u"Source"),
              destNo = links.fieldNo(u"Dest");
    // The ByDest order as the model sees it: type, null dest first, dest, then source.
    auto key = [](const Row& r) {
        return std::tuple{r.type, r.dest.has_value(), r.dest.value_or(0), r.source};
    };
    // Reads the same key straight from a record's bytes through the layout.
    auto recKey = [&](const uint8_t* rec) {
        const bool hasDest = !layout.isNull(rec, destNo);
        return std::tuple{static_cast<int>(layout.intAt(rec, typeNo)), hasDest,
                          hasDest ? static_cast<int>(layout.intAt(rec, destNo)) : 0,
                          static_cast<int>(layout.intAt(rec, sourceNo))};
    };
    for (bool descending : {false, true}) {
        links.setIndexDescending(u"ByDest", descending);
        links.setIndex(u"ByDest");
        links.cancelRange();
        links.setFiltered(false);
        std::vector<std::tuple<int, bool, int, int>> want;
        for (const Row& r : rows) want.push_back(key(r));
        std::sort(want.begin(), want.end());
        if (descending) std::reverse(want.begin(), want.end());
        std::vector<std::tuple<int, bool, int, int>> got;
        // forEachVisible calls back once per visible record, in view order.
        links.forEachVisible([&](const uint8_t* rec) { got.push_back(recKey(rec)); });
        EXPECT_EQ(got, want) << "descending " << descending;

        // Range and filter: the pass sees what the cursor sees, and each record's place in it.
        links.setRange({Value(kLinkPerson), Value(3)}, {Value(kLinkPerson), Value(9)});
        ASSERT_TRUE(links.setFilter(QStringLiteral("Source<150")));
        links.setFiltered(true);
        std::vector<std::tuple<int, bool, int, int>> cursor, pass;
        std::vector<Table::Bookmark> marks;
        for (links.first(); !links.eof(); links.next()) {
            cursor.emplace_back(static_cast<int>(links.intField(typeNo)), !links.isNull(destNo),
                                static_cast<int>(links.intField(destNo)),
                                static_cast<int>(links.intField(sourceNo)));
            marks.push_back(links.bookmark());
        }
        ASSERT_FALSE(cursor.empty());
        // The cursor sits on the second visible record before the pass.
        links.setRecNo(2);
        links.forEachVisible([&](const uint8_t* rec) { pass.push_back(recKey(rec)); });
        EXPECT_EQ(pass, cursor);
        EXPECT_EQ(links.recNo(), 2) << "a pass leaves the cursor";
        // visiblePos gives a record's zero-based place in the view, checked for every seventh
        // bookmark.
        for (size_t i = 0; i < marks.size(); i += 7)
            EXPECT_EQ(links.visiblePos(marks[i]), static_cast<int>(i));
        links.setFiltered(false);
        links.cancelRange();
    }

    // Key look-ups see every record, whatever the view.
    links.setRange({Value(kLinkCategory)}, {Value(kLinkCategory)});
    // Dest 15 is never drawn (0–14), so both sides stay empty.
    for (int dest : {0, 7, 14, 15}) {
        std::multiset<int> got, want;
        links.forEachWithKey(u"ByDest", {Value(kLinkPerson), Value(dest)}, [&](const uint8_t* rec) {
            got.insert(static_cast<int>(layout.intAt(rec, sourceNo)));
        });
        for (const Row& r : rows)
            if (r.type == kLinkPerson && r.dest == dest) want.insert(r.source);
        EXPECT_EQ(got, want) << "dest " << dest;
    }
    const Row& some =
        *std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r.type == kLinkPerson && r.dest; });
    // In ByType the key runs type, source, dest.
    const Table::Bookmark mark =
        links.bookmarkOfKey(u"ByType", {Value(some.type), Value(some.source), Value(*some.dest)});
    ASSERT_GE(mark, 0);
    EXPECT_EQ(links.visiblePos(mark), -1) << "a person link lies outside the category range";
    links.cancelRange();
    // Once the range is gone the bookmarked record is visible again.
    ASSERT_TRUE(links.gotoBookmark(mark));
    EXPECT_EQ(links.intField(sourceNo), some.source);
    // recNo counts from 1 and visiblePos from 0.
    EXPECT_EQ(links.visiblePos(mark), links.recNo() - 1);
    // Sources run 0–299, so 999 matches no record.
    EXPECT_EQ(links.bookmarkOfKey(u"ByType", {Value(kLinkPerson), Value(999), Value(1)}), -1);
    EXPECT_EQ(links.bookmarkOfKey(u"NoSuchIndex", {Value(1)}), -1);
    EXPECT_EQ(links.visiblePos(-1), -1);
}

}  // namespace
}  // namespace pelorin
