// The search over the tables: which pictures each sub-page finds, in which order, and what the
// tables look like afterwards.
#include <gtest/gtest.h>

#include <QDateTime>
#include <array>

#include "catalog/tables.h"
#include "common/datetime.h"
#include "search/picturesearch.h"
#include "support/catalogrows.h"
#include "support/testsupport.h"

namespace pelorin {
namespace {

using Ids = std::vector<int32_t>;
using Kind = SearchQuery::Kind;
using Logic = SearchQuery::Logic;

// One row for the pictures table: subject and comment default to empty, the path to "Photos" and
// the private flag to off, so each picture in SetUp spells out only what differs.
struct Pic {
    int32_t id;
    QDate day;
    const char* subject = "";
    const char* comment = "";
    const char* path = "Photos";
    bool priv = false;
};

// Pictures 1 to 6 over three days of 2004 and one of 2005; categories Nature (10),
// Nature\Flowers (11), Town (12); persons Anna (20), Ben (21); an event on 2004-05-02.
class PictureSearchTest : public ::testing::Test {
protected:
    Catalog c;

    // Where "flower" hides: picture 1 in its subject, 2 in its comment in capitals, 3 in its path,
    // 4 through category 11 "Nature\Flowers", and 3 and 4 through the day event of their day.
    // Pictures 5 and 6 are the only ones with the words "cat" and "dog", and 5 is the only private
    // one.
    void SetUp() override {
        for (const Pic& p : {Pic{1, {2004, 5, 1}, "Sunflower field"}, Pic{2, {2004, 5, 1}, "", "two FLOWERS"},
                             Pic{3, {2004, 5, 2}, "", "", "Holiday\\Flower shop"}, Pic{4, {2004, 5, 2}},
                             Pic{5, {2004, 5, 3}, "cat", "", "Photos", true}, Pic{6, {2005, 1, 1}, "dog"}})
            addPic(p);
        addName(c.categoryTable(), u"CatID", u"Category", 10, "Nature");
        addName(c.categoryTable(), u"CatID", u"Category", 11, "Nature\\Flowers");
        addName(c.categoryTable(), u"CatID", u"Category", 12, "Town");
        addName(c.personTable(), u"PersonID", u"Person", 20, "Anna");
        addName(c.personTable(), u"PersonID", u"Person", 21, "Ben");
        link(kLinkCategory, 4, 11);
        link(kLinkCategory, 6, 12);
        link(kLinkPerson, 1, 20);
        link(kLinkPerson, 1, 21);
        link(kLinkPerson, 2, 20);
        link(kLinkPerson, 2, 20);  // a repeated row counts once
        link(kLinkPerson, 6, 21);
        link(kLinkCategory, 3, 20);  // a category link with a person's ID is no person link
        // The day-event row keys its day as the number 20040502 in CatID; pictures 3 and 4 fall on
        // that day, so they pick up "Flower show".
        Table& days = c.dayEventTable();
        days.append();
        days.setField(u"CatID", 20040502);
        days.setField(u"Datename", QStringLiteral("Flower show"));
        days.post();
    }

    void addPic(const Pic& p) {
        Table& t = c.pictureTable();
        t.append();
        t.setField(u"FileID", p.id);
        t.setField(u"Drive", QStringLiteral("1"));
        t.setField(u"Path", QString::fromUtf8(p.path));
        t.setField(u"FileName", QStringLiteral("p%1.jpg").arg(p.id));
        t.setField(u"Subject", QString::fromUtf8(p.subject));
        t.setField(u"Comment", QString::fromUtf8(p.comment));
        // The minute is the picture's ID (picture 3 is at 12:03), so two pictures on the same day
        // still differ and keep a fixed order under the date index.
        t.setField(u"DateTime", Value::dateTime(toCatalogDate(QDateTime(p.day, QTime(12, p.id)))));
        t.setField(u"Private", p.priv);
        t.post();
    }
    // Serves both the category and the person table; the caller names the ID and name fields
    // because the tables differ.
    static void addName(Table& t, QStringView idField, QStringView nameField, int32_t id, const char* name) {
        t.append();
        t.setField(idField, id);
        t.setField(nameField, QString::fromUtf8(name));
        t.post();
    }
    void link(int type, int32_t source, int32_t dest) { test::addLink(c, type, source, dest); }

    // A fresh PictureSearch with C-locale case folding for each query, so nothing carries over
    // from one run to the next.
    SearchOutcome run(const SearchQuery& q) { return PictureSearch(c, CaseFold(QLocale::c())).run(q); }
    // A default-constructed Fields searches every field, as the "all" row of the first test shows.
    Ids simple(const QString& text, SearchQuery::Fields in = {}) {
        SearchQuery q;
        q.words = splitSearchWords(text);
        q.fields = in;
        return run(q).found;
    }
    // Empty categories count as not checked, so only the persons restrict the result unless
    // categories are passed.
    Ids params(SearchQuery::Chosen persons, SearchQuery::Chosen categories = {}) {
        SearchQuery q;
        q.kind = Kind::Parameters;
        q.persons = std::move(persons);
        q.categories = std::move(categories);
        return run(q).found;
    }
};

// The person field finds no "flower", and picture 3's category link to ID 20 adds nothing, because
// no category 20 exists.
TEST_F(PictureSearchTest, SimpleSearchLooksInEachCheckedField) {
    const SearchQuery::Fields all;
    // Turns off all six field checks and then turns back on the one the member pointer names.
    auto only = [](bool SearchQuery::Fields::*f) {
        SearchQuery::Fields in{false, false, false, false, false, false};
        in.*f = true;
        return in;
    };
    const struct {
        const char* name;
        SearchQuery::Fields in;
        Ids found;
    } rows[] = {
        {"all", all, {1, 2, 3, 4}},
        {"subjects", only(&SearchQuery::Fields::subjects), {1}},
        {"comments", only(&SearchQuery::Fields::comments), {2}},
        {"path", only(&SearchQuery::Fields::path), {3}},
        {"categories", only(&SearchQuery::Fields::categories), {4}},
        {"day events", only(&SearchQuery::Fields::dayEvents), {3, 4}},
        {"persons", only(&SearchQuery::Fields::persons), {}},
    };
    for (const auto& r : rows) EXPECT_EQ(simple("flower", r.in), r.found) << r.name;
    // With every field checked, "ann" reaches Anna through the person links of pictures 1 and 2.
    // Picture 2 shows up once even though its link row is there twice.
    EXPECT_EQ(simple("ann"), (Ids{1, 2}));
    EXPECT_EQ(simple("ben", only(&SearchQuery::Fields::persons)), (Ids{1, 6}));
}

// Words are alternatives. The empty word left by a lone comma matches every picture, so ", zebra"
// finds all six, while an empty text has no words and finds none. A "]" outside a set stands for
// itself, and no picture has one.
TEST_F(PictureSearchTest, SimpleSearchTexts) {
    const struct {
        const char* text;
        Ids found;
    } rows[] = {
        {"cat, dog", {5, 6}},
        {"  cat  ", {5}},
        {"", {}},
        {",", {1, 2, 3, 4, 5, 6}},
        {",,,,,,", {1, 2, 3, 4, 5, 6}},
        {", zebra", {1, 2, 3, 4, 5, 6}},
        {"p?.jpg", {1, 2, 3, 4, 5, 6}},
        {"[56].jpg", {5, 6}},
        {"]", {}},
        {"*", {1, 2, 3, 4, 5, 6}},
        {"\\", {1, 2, 3, 4, 5, 6}},  // every path has its "\" before the file name
        {"zebra", {}},
    };
    for (const auto& r : rows) EXPECT_EQ(simple(QString::fromUtf8(r.text)), r.found) << r.text;
    // A single 10000-letter word must come back with no hit and not hang.
    EXPECT_EQ(simple(QString(10000, QLatin1Char('x'))), Ids{});
}

// Each Chosen is {checked, logic, IDs}. AND with no IDs finds all and OR with none finds nothing.
// Category 10 finds nothing, because only its sub-category 11 is linked (to picture 4). A repeated
// ID under AND behaves like the single ID.
TEST_F(PictureSearchTest, ParameterSearchCombinesChosenNames) {
    const struct {
        const char* name;
        SearchQuery::Chosen persons, categories;
        Ids found;
    } rows[] = {
        {"none checked", {}, {}, {1, 2, 3, 4, 5, 6}},
        {"Anna and Ben", {true, Logic::And, {20, 21}}, {}, {1}},
        {"Anna or Ben", {true, Logic::Or, {20, 21}}, {}, {1, 2, 6}},
        {"empty and", {true, Logic::And, {}}, {}, {1, 2, 3, 4, 5, 6}},
        {"empty or", {true, Logic::Or, {}}, {}, {}},
        {"Nature alone, not its sub-category", {}, {true, Logic::Or, {10}}, {}},
        {"Flowers", {}, {true, Logic::Or, {11}}, {4}},
        {"Ben and Town", {true, Logic::And, {21}}, {true, Logic::And, {12}}, {6}},
        {"an ID twice", {true, Logic::And, {20, 20}}, {}, {1, 2}},
    };
    for (const auto& r : rows) EXPECT_EQ(params(r.persons, r.categories), r.found) << r.name;
}

// Ben (21) is removed after being chosen. AND drops him and narrows on Anna alone (pictures 1 and
// 2), and the outcome lists 21 as missing. OR with only the removed person finds nothing.
TEST_F(PictureSearchTest, ChosenPersonsDeletedMeanwhileAreLeftOut) {
    Table& persons = c.personTable();
    ASSERT_TRUE(persons.locate(QStringLiteral("PersonID"), {Value(21)}));
    persons.remove();
    SearchQuery q;
    q.kind = Kind::Parameters;
    q.persons = {true, Logic::And, {20, 21}};
    const SearchOutcome out = run(q);
    EXPECT_EQ(out.found, (Ids{1, 2}));
    EXPECT_EQ(out.missingPersons, Ids{21});
    q.persons = {true, Logic::Or, {21}};
    EXPECT_EQ(run(q).found, Ids{});
}

// With no names chosen, the parameter search keeps every dated picture in range. The whole of 2004
// gives 1 to 5 against the simple search's 1 to 4, and picture 6 (2005) is always out.
TEST_F(PictureSearchTest, DateRangeRestrictsBothKinds) {
    const struct {
        QDate from, to;
        Ids simple, params;
    } rows[] = {
        {{2004, 5, 2}, {2004, 5, 2}, {3, 4}, {3, 4}},
        {{2004, 1, 1}, {2004, 12, 31}, {1, 2, 3, 4}, {1, 2, 3, 4, 5}},
        {{2004, 5, 3}, {2004, 5, 1}, {}, {}},  // From after To
        {{1990, 1, 1}, {1990, 1, 2}, {}, {}},
    };
    for (const auto& r : rows) {
        SearchQuery q;
        q.words = {"flower"};
        q.dates = SearchQuery::Dates{r.from, r.to};
        EXPECT_EQ(run(q).found, r.simple) << r.from.toString().toStdString();
        q.kind = Kind::Parameters;
        EXPECT_EQ(run(q).found, r.params) << r.from.toString().toStdString();
    }
}

// After the sort options change, the result comes out as 6 down to 1, so it follows the table's
// order and is not sorted by ID.
TEST_F(PictureSearchTest, OrderFollowsTheDateIndexAndItsDirection) {
    c.applySortOptions(true, false);
    EXPECT_EQ(simple(","), (Ids{6, 5, 4, 3, 2, 1}));
}

// The pictures of chosen names are placed among the visible pictures: the date range, the sort
// direction and the view filter act on them as on the pass.
TEST_F(PictureSearchTest, ChosenNamesKeepTheRangeTheOrderAndTheFilter) {
    // Pictures 1 and 6 already link to Ben. Now 5 does too, along with an ID 99 that has no
    // picture row.
    link(kLinkPerson, 5, 21);   // the private picture
    link(kLinkPerson, 99, 21);  // a picture no longer in the album
    const SearchQuery::Chosen ben{true, Logic::Or, {21}};
    // 99 is dropped because it has no picture, and the private 5 stays while no filter is set.
    EXPECT_EQ(params(ben), (Ids{1, 5, 6}));
    SearchQuery q;
    q.kind = Kind::Parameters;
    q.persons = ben;
    q.dates = SearchQuery::Dates{{2004, 1, 1}, {2004, 12, 31}};
    // The 2004 range drops picture 6.
    EXPECT_EQ(run(q).found, (Ids{1, 5}));
    c.applySortOptions(true, false);
    EXPECT_EQ(params(ben), (Ids{6, 5, 1}));
    Table& pics = c.pictureTable();
    // With the view filter on, the private picture 5 drops out of the chosen names' result too.
    ASSERT_TRUE(pics.setFilter(QStringLiteral("(NOT Private)")));
    pics.setFiltered(true);
    EXPECT_EQ(params(ben), (Ids{6, 1}));
    EXPECT_EQ(params(ben, {true, Logic::Or, {12}}), Ids{6}) << "persons and categories both hold";
}

// The filter hides picture 5 from "cat, dog" and is still on after the search.
TEST_F(PictureSearchTest, ViewFilterOfThePicturesTableStaysInForce) {
    Table& pics = c.pictureTable();
    ASSERT_TRUE(pics.setFilter(QStringLiteral("(NOT Private)")));
    pics.setFiltered(true);
    EXPECT_EQ(simple("cat, dog"), Ids{6});
    EXPECT_TRUE(pics.filtered());
}

// The path range on "Photos" leaves out picture 3. The current FileID is noted so the record
// position can be checked after the failed run.
TEST_F(PictureSearchTest, InvalidWordLeavesTablesAsTheyWere) {
    Table& pics = c.pictureTable();
    pics.setIndex(u"ByPath");
    pics.setRange({Value("1"), Value("Photos")}, {Value("1"), Value("Photos")});
    pics.setRecNo(2);
    const int before = pics.field(u"FileID").toInt();
    Table& links = c.linkTable();
    links.setIndex(u"BySort");
    int progressCalls = 0;
    PictureSearch search(c);
    search.setProgress([&](int, int, int) { ++progressCalls; });
    SearchQuery q;
    q.words = {"flower", "[oops"};
    // The second word has an unclosed set. The run fails before any record is visited: it reports
    // no progress, finds nothing and names the word in quotes.
    const SearchOutcome out = search.run(q);
    EXPECT_TRUE(out.error.contains(QLatin1String("\"[oops\""))) << out.error.toStdString();
    EXPECT_TRUE(out.found.empty());
    EXPECT_EQ(progressCalls, 0);
    EXPECT_EQ(pics.indexName(), QStringLiteral("ByPath"));
    EXPECT_TRUE(pics.hasRange());
    EXPECT_EQ(pics.field(u"FileID").toInt(), before);
    EXPECT_EQ(links.indexName(), QStringLiteral("BySort"));
}

// The date range leaves 5 of the 6 pictures, so the total is 5. With a step of 4, progress comes
// after record 4, when 4 have been found, and again at the end.
TEST_F(PictureSearchTest, SearchPutsTablesBackAndReportsProgress) {
    Table& pics = c.pictureTable();
    pics.setIndex(u"ByID");
    pics.setRecNo(3);
    std::vector<std::array<int, 3>> told;
    PictureSearch search(c);
    search.setProgress([&](int done, int total, int found) { told.push_back({done, total, found}); }, 4);
    SearchQuery q;
    q.words = {"flower"};
    q.dates = SearchQuery::Dates{{2004, 1, 1}, {2004, 12, 31}};
    EXPECT_EQ(search.run(q).found, (Ids{1, 2, 3, 4}));
    // Every fourth record and the end, with the count found so far.
    EXPECT_EQ(told, (std::vector<std::array<int, 3>>{{4, 5, 4}, {5, 5, 4}}));
    // Afterwards the index is back to ByID with no range, and the current record is again FileID
    // 3.
    EXPECT_EQ(pics.indexName(), QStringLiteral("ByID"));
    EXPECT_FALSE(pics.hasRange());
    EXPECT_EQ(pics.field(u"FileID").toInt(), 3);
}

// Each pattern, even the one that matches everything, finds nothing in an album with no pictures.
// A chosen person who does not exist is reported as missing.
TEST(PictureSearchEmpty, EmptyAlbumFindsNothing) {
    Catalog c;
    for (const char* text : {",", "x", "[ab]"}) {
        SearchQuery q;
        q.words = splitSearchWords(QString::fromUtf8(text));
        EXPECT_TRUE(PictureSearch(c).run(q).found.empty()) << text;
    }
    SearchQuery q;
    q.kind = Kind::Parameters;
    q.persons = {true, Logic::And, {1}};
    const SearchOutcome out = PictureSearch(c).run(q);
    EXPECT_TRUE(out.found.empty());
    EXPECT_EQ(out.missingPersons, Ids{1});
}

}  // namespace
}  // namespace pelorin
