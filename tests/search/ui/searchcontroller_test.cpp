// The "Search" page without a window: its searches ask the grid (through BrowseState) to page the
// result, its messages, its chosen lists and the search mode.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "search/ui/searchcontroller.h"
#include "search/ui/searchpage.h"
#include "support/albumbuilder.h"
#include "support/fakecontext.h"

namespace pelorin::test {
namespace {

// The message shown whenever a search finds no picture. The tests compare the shown prompts
// against it word for word.
const QString kNotFound = QStringLiteral("Sorry, but not found any images for this conditions");

// Pictures 1 (subject "Sea", Anna and Ben), 2 (Anna), 3 (comment "sea shells", 2005).
class SearchControllerTest : public ::testing::Test {
protected:
    // Builds the album on disk and opens it; both calls must return empty for the test to go on.
    void SetUp() override {
        AlbumBuilder album(ctx.albumFolder());
        album.picture(1, "a.jpg", {{"Subject", "Sea"}});
        album.picture(2, "b.jpg");
        album.picture(3, "c.jpg", {{"Comment", "sea shells"}});
        album.person("Anna", 40).person("Ben", 41);
        album.link(kLinkPerson, 1, 40).link(kLinkPerson, 1, 41).link(kLinkPerson, 2, 40);
        ASSERT_TRUE(album.write().isEmpty());
        ASSERT_TRUE(ctx.openTables().isEmpty());
        search = std::make_unique<SearchController>(ctx.context, &area);
        // The picker records each request with the names chosen at that moment and returns
        // `answer`. A null answer acts as a cancelled dialog.
        search->setPicker([this](SearchController::PickKind kind, const QStringList& chosen) {
            picked.emplace_back(kind, chosen);
            return answer;
        });
        // Opens the page once, as the program would before any search.
        search->pageOpened();
    }
    SearchPage& page() { return *search->page(); }
    // Runs a simple search for `text`; the FileIDs the grid was asked to show, or null when it
    // was not asked.
    std::optional<QList<int>> simple(const QString& text) {
        page().showSub(SearchPage::Sub::Simple);
        page().searchText()->setText(text);
        return click(page().simpleSearchButton());
    }
    // Spies on the grid request around the click. The FileIDs come from the first argument of the
    // last request, and the result is null when no request was made, as after an invalid word.
    std::optional<QList<int>> click(QPushButton* button) {
        QSignalSpy asked(&ctx.browse, &BrowseState::picturesRequested);
        button->click();
        if (asked.isEmpty()) return std::nullopt;
        return asked.last()[0].value<QList<int>>();
    }
    QStringList messages() const {
        QStringList out;
        for (const auto& m : ctx.prompts.messages) out << m.text;
        return out;
    }

    FakeContext ctx;
    QWidget area;
    std::unique_ptr<SearchController> search;
    // Each picker call as (kind, names passed in), in call order.
    std::vector<std::pair<SearchController::PickKind, QStringList>> picked;
    std::optional<QStringList> answer;
};

// "SEA" matches picture 1's subject and picture 3's comment regardless of case. "anna" reaches
// pictures 1 and 2 only through the person field, so turning that box off leaves nothing.
TEST_F(SearchControllerTest, SimpleSearchHasTheGridShowTheResult) {
    EXPECT_EQ(simple("SEA"), (QList<int>{1, 3}));
    EXPECT_EQ(simple("anna"), (QList<int>{1, 2}));
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
    EXPECT_EQ(ctx.status.text(), QStringLiteral("Found 2 images"));
    page().fieldBox(2)->setChecked(false);  // "Persons"
    EXPECT_EQ(simple("anna"), QList<int>{});
    EXPECT_EQ(messages(), QStringList{kNotFound});
}

// Messages are cleared for each row, so each text must raise exactly one not-found message of its
// own.
TEST_F(SearchControllerTest, NoHitShowsAnEmptyResultAndSaysSo) {
    const struct { const char* text; } rows[] = {{""}, {"zebra"}, {"]"}};
    for (const auto& r : rows) {
        ctx.prompts.messages.clear();
        EXPECT_EQ(simple(QString::fromUtf8(r.text)), QList<int>{}) << r.text;
        EXPECT_EQ(messages(), QStringList{kNotFound}) << r.text;
    }
}

// The invalid word stops the search. The grid is not asked, exactly one error prompt names the
// word, and both the last result and the status text stay as they were.
TEST_F(SearchControllerTest, WordThatIsNoPatternKeepsTheLastResult) {
    ASSERT_EQ(simple("sea"), (QList<int>{1, 3}));
    const QString statusBefore = ctx.status.text();
    EXPECT_EQ(simple("sea, [unclosed"), std::nullopt);
    ASSERT_EQ(ctx.prompts.messages.size(), 1u);
    EXPECT_TRUE(messages()[0].contains(QLatin1String("\"[unclosed\""))) << messages()[0].toStdString();
    EXPECT_EQ(ctx.prompts.messages[0].icon, Prompts::Icon::Error);
    EXPECT_EQ(search->result(), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(ctx.status.text(), statusBefore);
}

// "Nobody" matches no person record, so only Anna and Ben are kept. AND finds the only picture
// with both (1), and OR at index 1 adds picture 2.
TEST_F(SearchControllerTest, ChosenPersonsWithAndOrAndClear) {
    page().showSub(SearchPage::Sub::Parameters);
    page().personsBox()->setChecked(true);
    answer = QStringList{"Anna", "Ben", "Nobody"};
    search->choose(SearchController::PickKind::Persons, *answer);
    EXPECT_EQ(page().personNames(), (QStringList{"Anna", "Ben"}));  // a name no record holds is left out
    EXPECT_EQ(click(page().parametersSearchButton()), QList<int>{1});
    page().personsLogic()->setCurrentIndex(1);  // "OR"
    EXPECT_EQ(click(page().parametersSearchButton()), (QList<int>{1, 2}));
    // The simple search leaves the chosen persons alone.
    simple("sea");
    EXPECT_EQ(page().personNames(), (QStringList{"Anna", "Ben"}));
    // Cleared: OR with no one finds nothing; AND with no one finds everything.
    search->choose(SearchController::PickKind::Persons, {});
    page().showSub(SearchPage::Sub::Parameters);
    EXPECT_EQ(click(page().parametersSearchButton()), QList<int>{});
    page().personsLogic()->setCurrentIndex(0);
    EXPECT_EQ(click(page().parametersSearchButton()), (QList<int>{1, 2, 3}));
}

// The picker is handed the names already in the list, and the names it returns replace them. Anna
// resolves to ID 40, as set up.
TEST_F(SearchControllerTest, PickerFillsTheListFromTheNamesItReturns) {
    page().showSub(SearchPage::Sub::Parameters);
    page().personsBox()->setChecked(true);
    search->choose(SearchController::PickKind::Persons, {"Ben"});
    answer = QStringList{"Anna"};
    emit page().pickPersonsRequested();
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].first, SearchController::PickKind::Persons);
    EXPECT_EQ(picked[0].second, QStringList{"Ben"});
    EXPECT_EQ(page().personNames(), QStringList{"Anna"});
    EXPECT_EQ(search->chosenIds(SearchController::PickKind::Persons), std::vector<int32_t>{40});
    answer.reset();  // cancelled: the list stays
    emit page().pickPersonsRequested();
    EXPECT_EQ(page().personNames(), QStringList{"Anna"});
}

// Ben is removed after being chosen. The search goes on with Anna alone, and the list drops his
// name.
TEST_F(SearchControllerTest, PersonDeletedMeanwhileLeavesTheList) {
    page().showSub(SearchPage::Sub::Parameters);
    page().personsBox()->setChecked(true);
    search->choose(SearchController::PickKind::Persons, {"Anna", "Ben"});
    Table& persons = ctx.catalog().personTable();
    ASSERT_TRUE(persons.locate(QStringLiteral("PersonID"), {Value(41)}));
    persons.remove();
    EXPECT_EQ(click(page().parametersSearchButton()), (QList<int>{1, 2}));
    EXPECT_EQ(page().personNames(), QStringList{"Anna"});
}

// From after To makes an empty range, and a checked range also applies to the simple search.
TEST_F(SearchControllerTest, DateRangeFromAfterToFindsNothing) {
    page().showSub(SearchPage::Sub::Parameters);
    page().dateBox()->setChecked(true);
    page().fromDate()->setDate(QDate(2010, 1, 1));
    page().toDate()->setDate(QDate(2000, 1, 1));
    EXPECT_EQ(click(page().parametersSearchButton()), QList<int>{});
    EXPECT_EQ(messages(), QStringList{kNotFound});
    EXPECT_EQ(simple("sea"), QList<int>{});  // the range holds for the simple search too
}

// Another page opened with false keeps search mode: it returns false and leaves the search buttons
// disabled. Reopening the search page then returns false, enables the buttons and asks the grid
// for nothing. Opening with true ends the mode, and the next pageOpened returns true and
// re-requests the last result.
TEST_F(SearchControllerTest, SearchModeLastsUntilTheSelectionPageOpens) {
    ASSERT_EQ(simple("sea"), (QList<int>{1, 3}));
    QSignalSpy asked(&ctx.browse, &BrowseState::picturesRequested);
    EXPECT_FALSE(search->otherPageOpened(false));  // "Image properties" keeps the mode
    EXPECT_TRUE(search->searchMode());
    EXPECT_FALSE(page().simpleSearchButton()->isEnabled());
    EXPECT_FALSE(search->pageOpened());
    EXPECT_TRUE(page().simpleSearchButton()->isEnabled());
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(search->otherPageOpened(true));
    EXPECT_FALSE(search->searchMode());
    // Opened again: the last result from its first page.
    EXPECT_TRUE(search->pageOpened());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0].value<QList<int>>(), (QList<int>{1, 3}));
}

// resetForAlbum ends search mode, clears the result and the chosen persons, and the next opening
// asks the grid for an empty list.
TEST_F(SearchControllerTest, AnotherAlbumStartsWithNoResultAndNoChosenNames) {
    ASSERT_EQ(simple("sea"), (QList<int>{1, 3}));
    search->choose(SearchController::PickKind::Persons, {"Anna"});
    search->resetForAlbum();
    EXPECT_FALSE(search->searchMode());
    EXPECT_TRUE(search->result().empty());
    EXPECT_TRUE(page().personNames().isEmpty());
    EXPECT_TRUE(search->chosenIds(SearchController::PickKind::Persons).empty());
    QSignalSpy asked(&ctx.browse, &BrowseState::picturesRequested);
    EXPECT_TRUE(search->pageOpened());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0][0].value<QList<int>>().isEmpty());
}

}  // namespace
}  // namespace pelorin::test
