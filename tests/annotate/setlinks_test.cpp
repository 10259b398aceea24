// The Set category / Set person rule: the three set modes, records made for checked names,
// typed paths, entries deleted meanwhile, and IDs that never collide.
#include <gtest/gtest.h>

#include <QDir>
#include <map>
#include <set>

#include "annotate/setlinks.h"
#include "app/appsession.h"
#include "catalog/tables.h"
#include "support/catalogrows.h"
#include "support/clirun.h"
#include "support/sandbox.h"
#include "support/scriptedprompts.h"

namespace pelorin {
namespace {

using test::addLink;
using test::addName;
using test::Sandbox;
using Links = std::map<int32_t, std::set<int32_t>>;  // FileID -> Dest

// Appends one picture on drive C, path p, dated 40000 plus the id, with both counters at zero.
void addPicture(Catalog& c, int32_t id) {
    Table& t = c.pictureTable();
    t.append();
    t.setField(u"FileID", id);
    t.setField(u"Drive", QStringLiteral("C"));
    t.setField(u"Path", QStringLiteral("p"));
    t.setField(u"FileName", QStringLiteral("f%1.jpg").arg(id));
    t.setField(u"DateTime", Value::dateTime(40000 + id));
    t.setField(u"CatNum", 0);
    t.setField(u"PersNum", 0);
    t.post();
}

// Maps each FileID to the set of Dest values of its links of one type; pictures without such links
// have no entry, so whole maps can be compared exactly.
Links linksOf(Catalog& c, int type) {
    Links out;
    Table& t = c.linkTable();
    for (t.first(); !t.eof(); t.next())
        if (t.field(u"Type").toInt() == type)
            out[static_cast<int32_t>(t.field(u"Source").toInt())].insert(
                static_cast<int32_t>(t.field(u"Dest").toInt()));
    return out;
}

// Reads one counter field of a picture found by ID, or -1 when no such picture exists.
int counter(Catalog& c, int32_t fileId, const char16_t* field) {
    Table& t = c.pictureTable();
    t.setIndex(u"ByID");
    if (!t.findKey({Value(fileId)})) return -1;
    return static_cast<int>(t.field(QStringView(field)).toInt());
}

// Maps each full name to its ID; two records with one name would leave a single entry holding the
// ID read last.
std::map<QString, int32_t> records(Catalog& c, Section s) {
    Table& t = s == Section::Persons ? c.personTable() : c.categoryTable();
    std::map<QString, int32_t> out;
    for (t.first(); !t.eof(); t.next())
        out[t.field(s == Section::Persons ? u"Person" : u"Category").toText()] =
            static_cast<int32_t>(t.field(s == Section::Persons ? u"PersonID" : u"CatID").toInt());
    return out;
}

// Three pictures; categories A (1), B (2), C (3); picture 11 in A and B, 12 in B, 13 in none.
// Picture 11 also has a person link with Dest 2, which no category mode may touch.
void fillThree(Catalog& c) {
    for (int32_t id : {11, 12, 13}) addPicture(c, id);
    addName(c, Section::Categories, "A", 1);
    addName(c, Section::Categories, "B", 2);
    addName(c, Section::Categories, "C", 3);
    // Ann's ID 2 equals category B's ID, so a category mode that ignored the link type would touch
    // picture 11's person link.
    addName(c, Section::Persons, "Ann", 2);
    addLink(c, kLinkCategory, 11, 1);
    addLink(c, kLinkCategory, 11, 2);
    addLink(c, kLinkCategory, 12, 2);
    addLink(c, kLinkPerson, 11, 2);
    // After recounting, pictures 11, 12 and 13 start with category counts of 2, 1 and 0.
    for (int32_t id : {11, 12, 13}) recountPicture(c, id);
}

class SetLinks : public ::testing::Test {
protected:
    void SetUp() override {
        c.openAlbum(box.path());
        fillThree(c);
    }

    Sandbox box;
    Catalog c;
};

// Each case builds its own album, so the cases cannot affect one another; the list includes 99,
// which has no record. The per-picture results are indexed by id minus 11, so they are expected in
// the order the ids were passed.
TEST(SetLinksModes, TheThreeModesOnThreePictures) {
    struct Case {
        const char* what;
        SetMode mode;
        std::vector<CheckedEntry> checked;
        Links expected;
    };
    // SetAndClear leaves exactly the checked names on every picture, SetOnly adds to what is
    // there, and ClearOnly removes only the checked names.
    const Case cases[] = {
        {"set and clear: exactly the checked",
         SetMode::SetAndClear,
         {{"C", 3}},
         {{11, {3}}, {12, {3}}, {13, {3}}}},
        {"set and clear, nothing checked", SetMode::SetAndClear, {}, {}},
        {"set only keeps the others",
         SetMode::SetOnly,
         {{"C", 3}},
         {{11, {1, 2, 3}}, {12, {2, 3}}, {13, {3}}}},
        {"set only, already linked", SetMode::SetOnly, {{"B", 2}}, {{11, {1, 2}}, {12, {2}}, {13, {2}}}},
        {"clear only the checked", SetMode::ClearOnly, {{"B", 2}}, {{11, {1}}}},
        {"clear only, two checked", SetMode::ClearOnly, {{"A", 1}, {"B", 2}}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Sandbox box;
        Catalog cat;
        cat.openAlbum(box.path());
        fillThree(cat);
        const SetLinksResult r = applySetLinks(cat, Section::Categories, k.mode, k.checked, {11, 12, 13, 99});
        EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join(';').toStdString();
        ASSERT_EQ(r.pictures.size(), 3u);  // 99 has no record
        const Links got = linksOf(cat, kLinkCategory);
        EXPECT_EQ(got, k.expected);
        for (int32_t id : {11, 12, 13}) {
            const int expectedCount = k.expected.count(id) ? static_cast<int>(k.expected.at(id).size()) : 0;
            EXPECT_EQ(counter(cat, id, u"CatNum"), expectedCount) << id;
            EXPECT_EQ(r.pictures[static_cast<size_t>(id - 11)].catNum, expectedCount) << id;
        }
        // Every category mode leaves picture 11's person link and its count of 1 as they were.
        EXPECT_EQ(linksOf(cat, kLinkPerson), (Links{{11, {2}}}));
        EXPECT_EQ(counter(cat, 11, u"PersNum"), 1);
        // What was applied is on disk.
        Catalog back;
        back.openAlbum(box.path());
        EXPECT_EQ(linksOf(back, kLinkCategory), k.expected);
    }
}

// Only picture 11 is passed, so it loses B while picture 12 keeps its own link to B.
TEST_F(SetLinks, OnePictureUncheckingOneCategoryRemovesExactlyThatLink) {
    const SetLinksResult r = applySetLinks(c, Section::Categories, SetMode::SetAndClear, {{"A", 1}}, {11});
    EXPECT_EQ(linksOf(c, kLinkCategory), (Links{{11, {1}}, {12, {2}}}));
    ASSERT_EQ(r.pictures.size(), 1u);
    EXPECT_EQ(r.pictures[0].catNum, 1);
    EXPECT_EQ(counter(c, 11, u"CatNum"), 1);
    EXPECT_EQ(counter(c, 12, u"CatNum"), 1);
}

// Entries with ID -1 have no record yet: only the checked levels get one, so in the first case
// "Family" is made for neither the record list nor the links. All records must have distinct IDs.
TEST(SetLinksNew, TypedPathMakesOnlyTheCheckedLevelsWithFreshIds) {
    struct Case {
        std::vector<CheckedEntry> checked;
        QStringList created;
    };
    const Case cases[] = {
        {{{"Family\\Cousins", -1}}, {"Family\\Cousins"}},
        {{{"Family", -1}, {"Family\\Cousins", -1}}, {"Family", "Family\\Cousins"}},
    };
    for (const Case& k : cases) {
        Sandbox b;
        Catalog cat;
        cat.openAlbum(b.path());
        addPicture(cat, 11);
        addName(cat, Section::Categories, "A", 1);
        addLink(cat, kLinkCategory, 11, 1);
        const SetLinksResult r = applySetLinks(cat, Section::Categories, SetMode::SetOnly, k.checked, {11});
        EXPECT_EQ(r.created, k.created);
        Catalog back;
        back.openAlbum(b.path());
        const std::map<QString, int32_t> recs = records(back, Section::Categories);
        // One record for A plus one for each created name.
        EXPECT_EQ(recs.size(), 1u + k.created.size());
        std::set<int32_t> ids;
        for (const auto& [name, id] : recs) ids.insert(id);
        EXPECT_EQ(ids.size(), recs.size()) << "two records share an ID";
        std::set<int32_t> expectedLinks = {1};
        for (const QString& name : k.created) {
            ASSERT_TRUE(recs.count(name)) << name.toStdString();
            expectedLinks.insert(recs.at(name));
        }
        EXPECT_EQ(linksOf(back, kLinkCategory), (Links{{11, expectedLinks}}));
        EXPECT_EQ(counter(back, 11, u"CatNum"), static_cast<int>(expectedLinks.size()));
    }
}

// Smith exists only as the prefix of Smith\John; checking it makes a record of its own, whose ID
// must differ from John's 5 and from Ann's 2.
TEST_F(SetLinks, CheckedIntermediateNodeBecomesARecordOfItsOwn) {
    addName(c, Section::Persons, "Smith\\John", 5);
    const SetLinksResult r = applySetLinks(c, Section::Persons, SetMode::SetOnly, {{"Smith", -1}}, {13});
    EXPECT_EQ(r.created, QStringList{"Smith"});
    const std::map<QString, int32_t> recs = records(c, Section::Persons);
    ASSERT_TRUE(recs.count("Smith"));
    EXPECT_NE(recs.at("Smith"), 5);
    EXPECT_NE(recs.at("Smith"), 2);
    EXPECT_EQ(linksOf(c, kLinkPerson)[13], std::set<int32_t>{recs.at("Smith")});
    EXPECT_EQ(counter(c, 13, u"PersNum"), 1);
}

// Clearing makes no record for "Nowhere", and "A" passed with ID -1 is found by its name, so
// picture 11 loses its link to 1.
TEST_F(SetLinks, ClearingANameWithoutRecordMakesNone) {
    const SetLinksResult r =
        applySetLinks(c, Section::Categories, SetMode::ClearOnly, {{"Nowhere", -1}, {"A", -1}}, {11});
    EXPECT_TRUE(r.created.isEmpty());
    EXPECT_EQ(records(c, Section::Categories).size(), 3u);
    EXPECT_EQ(linksOf(c, kLinkCategory), (Links{{11, {2}}, {12, {2}}}));  // A found by name
}

TEST_F(SetLinks, EntryDeletedMeanwhileIsSkippedAndTold) {
    // Record C is removed while the entry still carries its ID 3.
    Table& t = c.categoryTable();
    t.setIndex(u"ByID");
    ASSERT_TRUE(t.findKey({Value(3)}));
    t.remove();  // C goes while the window still shows it checked
    const SetLinksResult r =
        applySetLinks(c, Section::Categories, SetMode::SetOnly, {{"C", 3}, {"A", 1}}, {12});
    // C is reported as vanished and skipped, while A is still linked next to picture 12's existing
    // B.
    EXPECT_EQ(r.vanished, QStringList{"C"});
    EXPECT_EQ(linksOf(c, kLinkCategory)[12], (std::set<int32_t>{1, 2}));
    EXPECT_EQ(counter(c, 12, u"CatNum"), 2);
}

// 255 characters fit and 256 do not; 200 + 1 + 54 = 255 fits while one more y does not; 1000 ß are
// far over; an empty part and the empty string are refused.
TEST_F(SetLinks, OverlongAndBlankNamesAreRefusedWithoutARecord) {
    const QString part(200, QLatin1Char('x'));
    struct Case {
        QString name;
        bool made;
    };
    const Case cases[] = {
        {QString(255, QLatin1Char('n')), true},
        {QString(256, QLatin1Char('n')), false},
        {QString(1000, QChar(0x00DF)), false},
        {part + "\\" + QString(54, QLatin1Char('y')), true},  // 255 in all
        {part + "\\" + QString(55, QLatin1Char('y')), false},
        {"A\\\\B", false},  // the window cleans typed paths; a raw one with an empty part is refused
        {"", false},
    };
    for (const Case& k : cases) {
        // Taken per case, since the accepted cases add records as the loop goes on.
        const size_t before = records(c, Section::Categories).size();
        const SetLinksResult r =
            applySetLinks(c, Section::Categories, SetMode::SetOnly, {{k.name, -1}}, {13});
        EXPECT_EQ(r.created.size(), k.made ? 1u : 0u) << k.name.size();
        EXPECT_EQ(r.refused.size(), k.made ? 0u : 1u) << k.name.size();
        EXPECT_EQ(records(c, Section::Categories).size(), before + (k.made ? 1 : 0)) << k.name.size();
        if (k.made) {
            EXPECT_EQ(records(c, Section::Categories).count(k.name), 1u);
        }
    }
}

TEST(SetLinksText, TypedPathsLoseEmptyPartsAndBlanks) {
    struct Case {
        QString typed, expected;
    };
    const Case cases[] = {
        {"Family\\Cousins", "Family\\Cousins"},
        {"A\\\\B", "A\\B"},
        {"A\\", "A"},
        {"\\A", "A"},
        {" A \\  B ", "A\\B"},
        {"\\\\", ""},
        {"   ", ""},
        {"", ""},
    };
    // Parts are trimmed and empty ones dropped, so "\\\\" and blanks both clean to an empty name.
    for (const Case& k : cases) EXPECT_EQ(typedFullName(k.typed), k.expected) << k.typed.toStdString();
    // The ancestors are the proper prefixes of a name, shortest first, without the name itself; a
    // top-level name has none.
    EXPECT_EQ(ancestorNames("A\\B\\C"), (QStringList{"A", "A\\B"}));
    EXPECT_TRUE(ancestorNames("A").isEmpty());
}

// The predicate tells whether an ID is taken: with only 4 free in 0 to 9 the draw ends on 4, with
// all taken it returns -1, and a range of 0 yields 0.
TEST(NewIds, CrowdedRangeStillEndsOnTheFreeNumberOrTellsItIsFull) {
    for (unsigned seed : {1u, 2u, 3u, 99u}) {
        std::mt19937 rng(seed);
        EXPECT_EQ(drawFreeId(rng, 9, [](int32_t id) { return id != 4; }), 4) << seed;
        EXPECT_EQ(drawFreeId(rng, 9, [](int32_t) { return true; }), -1) << seed;
        EXPECT_EQ(drawFreeId(rng, 0, [](int32_t) { return false; }), 0) << seed;
    }
}

// The catalog's generator is seeded with 7 to make 64 IDs that are all given to categories, then
// seeded with 7 again, so the same sequence comes back and draws that follow the same distribution
// land on IDs in use.
TEST(NewIds, NewCategoryIdAvoidsEveryIdInUseEvenWhenEveryDrawHits) {
    Catalog c;
    std::uniform_int_distribution<int32_t> dist(0, 999999);
    c.random().seed(7);
    std::set<int32_t> used;
    for (int i = 0; i < 64; ++i) used.insert(dist(c.random()));
    for (int32_t id : used) addName(c, Section::Categories, QStringLiteral("c%1").arg(id), id);
    c.random().seed(7);
    const int32_t id = drawCategoryId(c);
    EXPECT_GE(id, 0);
    EXPECT_LE(id, 999999);
    EXPECT_EQ(used.count(id), 0u);
}

// A program folder whose Main album holds the three pictures, written and closed.
struct CliAlbum {
    Sandbox home;
    // Writes a Main album filled by fillThree, then hands its folder to the command runs below.
    CliAlbum() { test::makeMainAlbum(home.path(), fillThree); }
    QString folder() const { return QDir(home.path()).filePath("Albums/Main"); }
    // Runs the command line with "setlinks" in front of the arguments; it returns the exit code
    // and, when asked, the error text.
    int setlinks(const QStringList& args, QString* err = nullptr) const {
        const test::CliResult r = test::runCli(home.path(), QStringList{"setlinks"} + args);
        if (err) *err = r.err;
        return r.code;
    }
};

TEST(SetLinksCommand, AppliesTheModesAndMakesTypedNames) {
    CliAlbum a;
    const QString odd = "Mum's \"best\"; $(touch x) \u00DF";
    QString err;
    // The trailing separator in "Family\\Cousins\\" is cleaned away, and the odd name with quotes,
    // a semicolon, shell-like text and ß must be stored exactly as given.
    ASSERT_EQ(a.setlinks({"11", "13", "category", "--mode", "set", "Family\\Cousins\\", odd, "A"}, &err), 0)
        << err.toStdString();
    {
        Catalog back;
        ASSERT_TRUE(back.openAlbum(a.folder()).isEmpty());
        const std::map<QString, int32_t> recs = records(back, Section::Categories);
        // A, B and C plus the two typed names; "Family" is not made because only the checked level
        // is created.
        ASSERT_EQ(recs.size(), 5u);
        ASSERT_TRUE(recs.count("Family\\Cousins") && recs.count(odd));
        const int32_t cousins = recs.at("Family\\Cousins"), mum = recs.at(odd);
        EXPECT_EQ(linksOf(back, kLinkCategory),
                  (Links{{11, {1, 2, cousins, mum}}, {12, {2}}, {13, {1, cousins, mum}}}));
        EXPECT_EQ(counter(back, 13, u"CatNum"), 3);
    }
    // Clearing B from pictures 11 and 12 leaves 12 with no category link, and the unknown name
    // "Nowhere" makes no record.
    ASSERT_EQ(a.setlinks({"11", "12", "category", "--mode", "clear", "B", "Nowhere"}, &err), 0)
        << err.toStdString();
    // Only picture 13 is given, so picture 11 keeps its person link to Ann.
    ASSERT_EQ(a.setlinks({"13", "person", "--mode", "set-and-clear", "Ann"}, &err), 0) << err.toStdString();
    Catalog back;
    ASSERT_TRUE(back.openAlbum(a.folder()).isEmpty());
    EXPECT_EQ(records(back, Section::Categories).count("Nowhere"), 0u);
    EXPECT_EQ(linksOf(back, kLinkCategory)[11].count(2), 0u);
    EXPECT_EQ(linksOf(back, kLinkCategory).count(12), 0u);
    EXPECT_EQ(linksOf(back, kLinkPerson), (Links{{11, {2}}, {13, {2}}}));
    EXPECT_EQ(counter(back, 12, u"CatNum"), 0);
    EXPECT_EQ(counter(back, 13, u"PersNum"), 1);
}

TEST(SetLinksCommand, RefusesBadArgumentsAndMissingPicturesWithoutChange) {
    CliAlbum a;
    struct Case {
        QStringList args;
        int rc;
        const char* told;
    };
    // Argument errors give exit code 2 with the offending text or "usage" in the message; a
    // missing picture gives 1.
    const Case cases[] = {
        {{"11", "category", "--mode", "replace", "A"}, 2, "replace"},
        {{"category", "--mode", "set", "A"}, 2, "usage"},
        {{"11", "category", "set", "A"}, 2, "usage"},
        {{"11", "-3", "category", "--mode", "set", "A"}, 2, "-3"},
        {{"11", "category", "--mode", "set", QString(256, QLatin1Char('n'))}, 2, "not a full name"},
        {{"11", "category", "--mode", "set", "\\"}, 2, "not a full name"},
        {{"11", "424242", "category", "--mode", "set", "A", "New"}, 1, "424242"},
    };
    for (const Case& k : cases) {
        QString err;
        EXPECT_EQ(a.setlinks(k.args, &err), k.rc) << k.args.join(' ').toStdString();
        EXPECT_TRUE(err.contains(QLatin1String(k.told))) << err.toStdString();
    }
    // After all the refused runs the album still holds the three names and the original links, so
    // "New" was not made.
    Catalog back;
    ASSERT_TRUE(back.openAlbum(a.folder()).isEmpty());
    EXPECT_EQ(records(back, Section::Categories).size(), 3u);
    EXPECT_EQ(linksOf(back, kLinkCategory), (Links{{11, {1, 2}}, {12, {2}}}));
}

}  // namespace
}  // namespace pelorin
