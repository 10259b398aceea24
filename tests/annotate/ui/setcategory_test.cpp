// The Set category / Set person window without the main window: opening and filling, the set
// modes through OK, typed paths, checking a grouping node, entries deleted meanwhile, following
// the current picture, the picker modes and the dock setting.
#include <gtest/gtest.h>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <set>

#include "annotate/setlinks.h"
#include "annotate/ui/setcategorycontroller.h"
#include "annotate/ui/setcategorydialog.h"
#include "browse/sectiontreemodel.h"
#include "support/albumbuilder.h"
#include "support/fakecontext.h"
#include "support/sandbox.h"

namespace pelorin::test {
namespace {

using Kind = SetCategoryController::Kind;

// Collects data.key of each node the model reports as checked, in the order checkedNodes gives
// them. The tests compare whole lists, so that order counts. Keys join levels with a backslash
// ("Trips\\Rome"), while nodeAtPath takes slash paths ("Trips/Rome").
QStringList checkedKeys(const SetCategoryDialog& d) {
    QStringList out;
    for (const TreeNode* n : d.model().checkedNodes()) out << n->data.key;
    return out;
}

// Turns the linked destination ids into a set, so the expectations below don't depend on the order
// linkedDests returns them in.
std::set<int32_t> dests(Catalog& c, int type, int32_t fileId) {
    const std::vector<int32_t> v = linkedDests(c, type, fileId);
    return {v.begin(), v.end()};
}

// Gives an empty optional when the section has no record of that name. The tests use it to tell
// whether OK made a record for a path.
std::optional<int32_t> idOf(Catalog& c, Section s, const QString& name) {
    return findNamedRecord(c, s, name);
}

// Each test gets a fresh FakeContext with the album below written and its tables opened, a
// controller over that context, and reported, which collects every linksCounted batch sent during
// the test.
class SetCategory : public ::testing::Test {
protected:
    // Pictures 1, 2, 3. Categories Nature (7), Nature\Sea (8), Trips\Rome (5): Trips only
    // groups. Persons Ann (20), Bob (21). Picture 1 is in Nature and Trips\Rome, 2 in Nature.
    void SetUp() override {
        AlbumBuilder builder(c.albumFolder());
        builder.picture(1, "a.jpg").picture(2, "b.jpg").picture(3, "c.jpg");
        builder.category("Nature", 7).category("Nature\\Sea", 8).category("Trips\\Rome", 5);
        builder.person("Ann", 20).person("Bob", 21);
        builder.link(kLinkCategory, 1, 7).link(kLinkCategory, 1, 5).link(kLinkCategory, 2, 7);
        // write and openTables return an error text that is empty on success, and the ASSERTs stop
        // SetUp on any such text.
        ASSERT_TRUE(builder.write().isEmpty());
        ASSERT_TRUE(c.openTables().isEmpty());
        // The pictures are recounted before the linksCounted connection exists, so nothing done
        // here ends up in reported.
        for (int32_t id : {1, 2, 3}) recountPicture(c.catalog(), id);
        controller = std::make_unique<SetCategoryController>(c.context);
        // Each batch is appended rather than replacing the last one, so reported.size() counts
        // pictures over every OK of a test; three pictures set at once give 3.
        QObject::connect(&c.events, &CatalogEvents::linksCounted,
                         [this](const QList<LinkCounts>& counts) { reported += counts; });
    }
    // Makes `selected` what the selection source returns, with the grid active and a thumbnail
    // counted as clicked. The current picture is set last, so a window that refills on a new
    // current picture already sees the new selection.
    void choose(const QList<int>& selected, int current) {
        c.browse.setSelectionSource([selected] { return selected; });
        c.browse.setActiveBox(BrowseState::Box::Grid);
        c.browse.setThumbClicked(true);
        c.browse.setCurrentPicture(current);
    }
    // Dereferences the controller's dialog without a check. The tests call it only after open,
    // trigger or pick has shown the window.
    SetCategoryDialog& dialog() { return *controller->dialog(); }
    // Checks a row the way the check box would, through setData with CheckStateRole. A failed
    // ASSERT here returns only from this helper; the test goes on but is marked failed.
    void setChecked(const QString& path, bool on) {
        const QModelIndex at = dialog().model().nodeAtPath(path);
        ASSERT_TRUE(at.isValid()) << path.toStdString();
        dialog().model().setData(at, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }

    FakeContext c;
    std::unique_ptr<SetCategoryController> controller;
    QList<LinkCounts> reported;
};

TEST_F(SetCategory, OnePictureShowsItsLinksAndUncheckingOneRemovesExactlyThatLink) {
    choose({1}, 1);
    // Command states are recomputed from the choice just made before the command's enabled state
    // is read.
    c.commands.updateStates();
    ASSERT_TRUE(controller->setCategoryCommand()->isEnabled());
    controller->setCategoryCommand()->trigger();
    ASSERT_TRUE(controller->dock()->isVisible());
    EXPECT_EQ(controller->dock()->windowTitle(), "Set categories");
    // With one picture the mode box is disabled and stays at index 0. In that mode the checked
    // rows become the picture's exact links, which the OK below shows by removing only the
    // unchecked one.
    EXPECT_FALSE(dialog().setModeBox()->isEnabled());
    EXPECT_EQ(dialog().setModeBox()->currentIndex(), 0);
    EXPECT_EQ(checkedKeys(dialog()), (QStringList{"Nature", "Trips\\Rome"}));
    // Trips has no record and only groups the checked Trips\Rome, yet it is shown expanded.
    EXPECT_TRUE(dialog().tree()->isExpanded(dialog().model().nodeAtPath("Trips")));
    // A checked row is light green, an unchecked one is not.
    const QImage shot = dialog().tree()->viewport()->grab().toImage();
    const QRect checkedRow = dialog().tree()->visualRect(dialog().model().nodeAtPath("Nature"));
    const QRect plainRow = dialog().tree()->visualRect(dialog().model().nodeAtPath("Trips"));
    const QColor green(192, 220, 192);
    EXPECT_EQ(shot.pixelColor(checkedRow.right() - 2, checkedRow.center().y()), green);
    EXPECT_NE(shot.pixelColor(plainRow.right() - 2, plainRow.center().y()), green);

    setChecked("Nature", false);
    dialog().okButton()->click();
    // Picture 1 keeps only Trips\Rome (5). Picture 2 was never chosen, so it still has Nature (7).
    EXPECT_EQ(dests(c.catalog(), kLinkCategory, 1), std::set<int32_t>{5});
    EXPECT_EQ(dests(c.catalog(), kLinkCategory, 2), std::set<int32_t>{7});
    // Only picture 1 changed, so one count arrives, and its catNum of 1 is the single category
    // link left.
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0].fileId, 1);
    EXPECT_EQ(reported[0].catNum, 1);
    EXPECT_EQ(c.completed, 1);
    EXPECT_FALSE(controller->dock()->isVisible()) << "a floating window closes on OK";
}

TEST_F(SetCategory, ThreePicturesSetCheckedOnlyWithATypedPathMakesOnlyTheCheckedRecord) {
    // A ByCategory.tre file with arbitrary content is written first; after the OK adds a record,
    // it must be gone.
    ASSERT_TRUE(writeAll(c.albumFolder() + "/ByCategory.tre", "x"));
    QList<Section> added;
    QObject::connect(controller.get(), &SetCategoryController::recordsAdded, [&](Section s) { added << s; });
    choose({1, 2, 3}, 2);
    controller->open(Kind::Categories);
    EXPECT_TRUE(dialog().setModeBox()->isEnabled());
    // With three pictures the mode box is enabled and starts at index 1, the set-checked-only mode
    // named in the test.
    EXPECT_EQ(dialog().setModeBox()->currentIndex(), 1);
    EXPECT_TRUE(checkedKeys(dialog()).isEmpty()) << "several pictures start with nothing checked";

    // The trailing backslash is dropped. Only the last level, Family\Cousins, ends up checked, and
    // the edit is emptied after the add.
    dialog().newEdit()->setText("Family\\Cousins\\");
    dialog().addButton()->click();
    EXPECT_TRUE(dialog().newEdit()->text().isEmpty());
    EXPECT_EQ(checkedKeys(dialog()), QStringList{"Family\\Cousins"});
    dialog().okButton()->click();

    const std::optional<int32_t> cousins = idOf(c.catalog(), Section::Categories, "Family\\Cousins");
    ASSERT_TRUE(cousins);
    EXPECT_FALSE(idOf(c.catalog(), Section::Categories, "Family")) << "an unchecked level gets no record";
    // The new record's id differs from every id the fixture gave.
    for (int32_t id : {5, 7, 8}) EXPECT_NE(*cousins, id);
    // Set checked only adds the new link and leaves the existing ones: picture 1 keeps 5 and 7,
    // and picture 2 keeps 7.
    EXPECT_EQ(dests(c.catalog(), kLinkCategory, 1), (std::set<int32_t>{5, 7, *cousins}));
    EXPECT_EQ(dests(c.catalog(), kLinkCategory, 2), (std::set<int32_t>{7, *cousins}));
    EXPECT_EQ(dests(c.catalog(), kLinkCategory, 3), (std::set<int32_t>{*cousins}));
    EXPECT_EQ(reported.size(), 3);
    // recordsAdded fires once, for the one section that got a new record.
    EXPECT_EQ(added, QList<Section>{Section::Categories});
    EXPECT_FALSE(QFile::exists(c.albumFolder() + "/ByCategory.tre"));

    // "Clear checked only" with it checked takes the three links away again.
    controller->open(Kind::Categories);
    // Index 2 is "Clear checked only". The new record now shows as the node Family/Cousins, and
    // checking it marks the link to remove from all three pictures.
    dialog().setModeBox()->setCurrentIndex(2);
    setChecked("Family/Cousins", true);
    dialog().okButton()->click();
    for (int32_t id : {1, 2, 3}) EXPECT_EQ(dests(c.catalog(), kLinkCategory, id).count(*cousins), 0u) << id;
}

TEST_F(SetCategory, TypedPathsWithEmptyPartsAreCleanedAndBadOnesRefusedWithAMessage) {
    choose({3}, 3);
    controller->open(Kind::Categories);
    struct Case {
        QString typed;
        QString added;  // node path; empty when refused
    };
    // Doubled, leading and trailing separators are dropped, and spaces around a part are trimmed.
    // A path of nothing but separators is refused. So is a 256-character single name, and so is a
    // 256-character path whose parts are each shorter ("E" plus 254 letters), so the length is
    // checked on the joined path.
    const Case cases[] = {
        {"A\\\\B", "A/B"}, {"\\Nature\\\\Sea\\", "Nature/Sea"},  {" C \\ D ", "C/D"},
        {"\\\\", ""},      {QString(256, QLatin1Char('n')), ""}, {"E\\" + QString(254, QLatin1Char('e')), ""},
    };
    for (const Case& k : cases) {
        // The message count and the child count of the first top-level row are taken before each
        // case. A refused path must add exactly one message and no row; an accepted one must add
        // no message.
        const size_t messages = c.prompts.messages.size();
        const int rows = dialog().model().rowCount(dialog().model().index(0, 0));
        dialog().newEdit()->setText(k.typed);
        dialog().addButton()->click();
        if (k.added.isEmpty()) {
            // Only the typed length is streamed, since the refused strings are up to 256
            // characters long.
            EXPECT_EQ(c.prompts.messages.size(), messages + 1) << k.typed.size();
            EXPECT_EQ(dialog().model().rowCount(dialog().model().index(0, 0)), rows) << k.typed.size();
        } else {
            const QModelIndex at = dialog().model().nodeAtPath(k.added);
            ASSERT_TRUE(at.isValid()) << k.typed.toStdString();
            EXPECT_EQ(at.data(Qt::CheckStateRole).toInt(), Qt::Checked);
            EXPECT_EQ(c.prompts.messages.size(), messages);
        }
    }
    // The existing Nature\Sea keeps its record: no second one is made.
    dialog().okButton()->click();
    // "\Nature\\Sea\" became the existing Nature\Sea, so picture 3 is linked to its record 8 and
    // no new record is made for it.
    EXPECT_EQ(dests(c.catalog(), kLinkCategory, 3).count(8), 1u);
    // The table holds the fixture's three records plus A\B and C\D. The levels A and C were never
    // checked and get no record.
    EXPECT_EQ(c.catalog().categoryTable().recordCount(), 3 + 2);  // A\B and C\D: only the checked levels
    EXPECT_TRUE(idOf(c.catalog(), Section::Categories, "A\\B"));
    EXPECT_FALSE(idOf(c.catalog(), Section::Categories, "A"));
}

TEST_F(SetCategory, CheckingAGroupingNodeMakesARecordForIt) {
    choose({2}, 2);
    controller->open(Kind::Categories);
    // Trips is a grouping node with no record. Checking it and pressing OK makes a record for it.
    setChecked("Trips", true);
    dialog().okButton()->click();
    const std::optional<int32_t> trips = idOf(c.catalog(), Section::Categories, "Trips");
    ASSERT_TRUE(trips);
    // Nature (7) was shown checked for picture 2 and stays linked next to the new Trips record, so
    // catNum becomes 2.
    EXPECT_EQ(dests(c.catalog(), kLinkCategory, 2), (std::set<int32_t>{7, *trips}));
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0].catNum, 2);
}

TEST_F(SetCategory, PersonDeletedWhileTheWindowShowsIsLeftOutWithAMessage) {
    choose({3}, 3);
    controller->open(Kind::Persons);
    EXPECT_EQ(controller->dock()->windowTitle(), "Set persons");
    setChecked("Ann", true);
    setChecked("Bob", true);
    Table& persons = c.catalog().personTable();
    // Bob (21) is found through the ByID index and deleted from the table while the window still
    // shows him checked.
    persons.setIndex(u"ByID");
    ASSERT_TRUE(persons.findKey({Value(21)}));
    persons.remove();
    dialog().okButton()->click();
    // Only Ann (20) is linked. Bob is left out, and a message naming him is the last prompt.
    EXPECT_EQ(dests(c.catalog(), kLinkPerson, 3), std::set<int32_t>{20});
    ASSERT_FALSE(c.prompts.messages.empty());
    EXPECT_TRUE(c.prompts.messages.back().text.contains("Bob"))
        << c.prompts.messages.back().text.toStdString();
}

TEST_F(SetCategory, FollowsTheCurrentPictureWhileShown) {
    choose({1}, 1);
    controller->open(Kind::Categories);
    // Picture 1 shows its two links, Nature and Trips\Rome.
    EXPECT_EQ(checkedKeys(dialog()).size(), 2);
    choose({2}, 2);
    // While shown, the window refills for the new current picture 2, which has only Nature.
    EXPECT_EQ(checkedKeys(dialog()), QStringList{"Nature"});
    controller->cancel();
    EXPECT_FALSE(controller->dock()->isVisible());
    choose({3}, 3);  // hidden: not refilled
    EXPECT_EQ(checkedKeys(dialog()), QStringList{"Nature"});
}

TEST_F(SetCategory, PickerReturnsTheCheckedNamesAndDropsVanishedOnes) {
    struct Case {
        Kind kind;
        QStringList chosen;
        QStringList check;  // node paths checked by the user
        bool ok;
        std::optional<QStringList> expected;
    };
    // A name that no longer exists ("Gone") is not shown checked and is dropped from the result.
    // The result follows the model's order, not the order rows were checked in. Cancel gives
    // nullopt.
    const Case cases[] = {
        {Kind::Persons, {"Ann", "Gone"}, {"Bob"}, true, QStringList{"Ann", "Bob"}},
        {Kind::Categories, {}, {"Trips", "Nature/Sea"}, true, QStringList{"Nature\\Sea", "Trips"}},
        {Kind::Persons, {"Ann"}, {"Bob"}, false, std::nullopt},
    };
    for (const Case& k : cases) {
        QStringList shownChecked;
        // pick returns only once the window is closed, so the checks and the click are queued with
        // a zero timer and run while pick waits.
        QTimer::singleShot(0, [&] {
            shownChecked = checkedKeys(dialog());
            for (const QString& path : k.check) setChecked(path, true);
            (k.ok ? dialog().okButton() : dialog().cancelButton())->click();
        });
        const std::optional<QStringList> got = controller->pick(k.kind, k.chosen);
        EXPECT_EQ(shownChecked, k.chosen.contains("Gone") ? QStringList{"Ann"} : k.chosen);
        EXPECT_EQ(got, k.expected);
        EXPECT_FALSE(controller->dock()->isVisible());
    }
    // The fixture's three links are all there still, so picking only returns names.
    EXPECT_EQ(c.catalog().linkTable().recordCount(), 3) << "picking links nothing";
}

// The content is enabled for a clicked thumbnail, or on the Search page without a click, as long
// as a box holds the current picture.
TEST_F(SetCategory, ContentIsEnabledByAClickOrTheSearchPage) {
    bool searching = false;
    // The controller asks this function whether the Search page shows. Pointing it at a local flag
    // lets each case switch it.
    controller->searchShowing = [&] { return searching; };
    choose({1}, 1);
    controller->open(Kind::Categories);
    struct Case {
        bool clicked, searching;
        BrowseState::Box box;
        bool enabled;
    };
    // The dialog is enabled only when a box holds the current picture and either a thumbnail was
    // clicked or Search shows. Box None disables it even after a click.
    const Case cases[] = {
        {true, false, BrowseState::Box::Grid, true},  {false, false, BrowseState::Box::Grid, false},
        {false, true, BrowseState::Box::Grid, true},  {false, true, BrowseState::Box::None, false},
        {true, false, BrowseState::Box::None, false},
    };
    for (const Case& k : cases) {
        c.browse.setThumbClicked(k.clicked);
        c.browse.setActiveBox(k.box);
        searching = k.searching;
        c.commands.updateStates();
        EXPECT_EQ(dialog().isEnabled(), k.enabled) << k.clicked << k.searching << static_cast<int>(k.box);
    }
}

// The floating window shows centred on the screen at first. Opening the Search page closes a
// shown window and floats it over the main window, size kept, where the pickers then show it.
TEST_F(SetCategory, FloatingPlacesAndLeavingTheDock) {
    // The main window is sized and shown so that its frame gives a real centre to compare against.
    c.window.resize(900, 700);
    c.window.show();
    choose({1}, 1);
    QDockWidget* dock = controller->dock();
    controller->open(Kind::Categories);
    ASSERT_TRUE(dock->isFloating());
    EXPECT_EQ(dock->size(), QSize(240, 391));
    const QRect screen = c.window.screen()->availableGeometry();
    // The dock's centre must lie within 4 pixels (Manhattan distance) of the available screen
    // area's centre.
    EXPECT_LE((dock->geometry().center() - screen.center()).manhattanLength(), 4);
    dialog().cancelButton()->click();
    ASSERT_FALSE(dock->isVisible());

    // With IsCatDock set, the next open shows the window docked instead of floating.
    c.settings().write(keys::IsCatDock, true);
    controller->open(Kind::Categories);
    ASSERT_FALSE(dock->isFloating());
    // leaveDock hides the window and leaves it floating.
    controller->leaveDock();
    EXPECT_FALSE(dock->isVisible());
    EXPECT_TRUE(dock->isFloating());
    QPoint shownAt;
    // pick blocks until the window closes, so the zero timer records where the shown window sits
    // and then cancels it.
    QTimer::singleShot(0, [&] {
        shownAt = dock->geometry().center();
        dialog().cancelButton()->click();
    });
    controller->pick(Kind::Persons, {});
    // This time the window is centred over the main window's frame, not the screen.
    EXPECT_LE((shownAt - c.window.frameGeometry().center()).manhattanLength(), 4);
}

TEST_F(SetCategory, DockSettingIsReadOnOpenAndWrittenAtTheEnd) {
    c.window.show();
    choose({1}, 1);
    c.settings().write(keys::IsCatDock, true);
    controller->open(Kind::Categories);
    EXPECT_TRUE(controller->docked());
    dialog().okButton()->click();
    // OK leaves a docked window visible, unlike the floating one in the first test.
    EXPECT_TRUE(controller->dock()->isVisible()) << "a docked window stays after OK";
    controller->dock()->setFloating(true);
    // Destroying the controller writes the dock setting from the window's final state. It was
    // floated just before, so false is read back.
    controller.reset();
    EXPECT_FALSE(c.settings().read(keys::IsCatDock));
}

}  // namespace
}  // namespace pelorin::test
