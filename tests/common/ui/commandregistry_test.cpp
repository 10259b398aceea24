// The command table on its own: menus and tool bar built from it in their order, the actions'
// names and tips, queued and direct clicks, the update pass, and the block of a long pass.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

#include "common/ui/commandregistry.h"
#include "common/ui/taskrunner.h"

namespace pelorin::test {
namespace {

// What a menu, menu bar or tool bar shows: "-" for a separator, ">title" for a sub-menu, else the
// action's object name (its text when it has none).
QStringList itemsOf(const QWidget* w) {
    QStringList out;
    for (const QAction* a : w->actions()) {
        if (a->isSeparator())
            out << QStringLiteral("-");
        else if (a->menu())
            out << QStringLiteral(">") + a->menu()->title();
        else
            out << (a->objectName().isEmpty() ? a->text() : a->objectName());
    }
    return out;
}

// The caption equals the id, so menu contents read as ids. The spec gets exactly one menu place,
// at the given group and order.
CommandSpec inMenu(const QString& id, const QStringList& path, int group, int order) {
    return CommandSpec{.id = id, .caption = id, .menus = {MenuPlace{path, group, order}}};
}

// Gives a command with only a tool-bar place, placed by group and then order.
CommandSpec inTools(const QString& id, int group, int order) {
    return CommandSpec{.id = id, .caption = id, .tool = ToolPlace{group, order}};
}

class CommandRegistryTest : public ::testing::Test {
protected:
    // The window is declared first so it exists when the registry is built with it as parent; as a
    // Qt child the registry is deleted with the window.
    QMainWindow window;
    CommandRegistry* registry = new CommandRegistry(&window);
};

// Registered in a scrambled order, as features register them: the places decide, not the order
// of registration.
TEST_F(CommandRegistryTest, MenusFollowMenuOrderGroupsAndOrders) {
    // A path of two names denotes a sub-menu: "Thumb style" inside "&View".
    const QStringList file{"&File"}, view{"&View"}, thumbs{"&View", "Thumb style"};
    // "&Tools" is not in this order, and the menu-bar expectation puts it after every listed menu.
    registry->setMenuOrder({"&File", "&View", "&Image", "&Go", "&Help"});
    registry->add(inMenu("aHelp", {"&Help"}, 0, 0), [] {});
    registry->add(inMenu("aTools", {"&Tools"}, 0, 0), [] {});
    registry->add(inMenu("aFullScreen", view, 2, 0), [] {});
    // Within File's group 1 the order numbers sort aScan (0), aDBSave (20) and aExit (90),
    // whatever their registration order.
    registry->add(inMenu("aExit", file, 1, 90), [] {});
    registry->add(inMenu("aThumbInfo", thumbs, 0, 1), [] {});
    registry->add(inMenu("aDBSave", file, 1, 20), [] {});
    registry->add(inMenu("aScan", file, 1, 0), [] {});
    registry->add(inMenu("aThumbSimple", thumbs, 0, 0), [] {});
    registry->add(inMenu("aPrivateFilter", view, 1, 10), [] {});
    // placeMenu gives a sub-menu its own group and order in its parent: Thumb style (group 1,
    // order 0) goes ahead of aPrivateFilter (group 1, order 10), after a separator from
    // aShowTempList in group 0.
    registry->placeMenu(thumbs, 1, 0);
    registry->add(inMenu("aShowTempList", view, 0, 0), [] {});
    // Group 0 puts the Albums... sub-menu above File's group 1, with a separator between them.
    registry->placeMenu({"&File", "Albums..."}, 0, 0);
    // A popup menu is not put on the menu bar, but its name works as a path for places and for
    // menu().
    QMenu* icon = registry->popupMenu("IconMenu");
    CommandSpec del{
        .id = "aDelete", .caption = "Delete", .menus = {{{"IconMenu"}, 1, 0}, {{"&Image"}, 0, 0}}};
    registry->add(del, [] {});
    registry->add(inMenu("aClearTemp", {"IconMenu"}, 0, 5), [] {});
    registry->buildMenus(window.menuBar());

    // "&Go" is named in the order but nothing registered it: no empty menu for it.
    EXPECT_EQ(itemsOf(window.menuBar()), (QStringList{">&File", ">&View", ">&Image", ">&Help", ">&Tools"}));
    // Expected contents per path, where "-" marks a change of group.
    const struct {
        QStringList path;
        QStringList items;
    } menus[] = {
        {file, {">Albums...", "-", "aScan", "aDBSave", "aExit"}},
        {view, {"aShowTempList", "-", ">Thumb style", "aPrivateFilter", "-", "aFullScreen"}},
        {thumbs, {"aThumbSimple", "aThumbInfo"}},
        {{"&Image"}, {"aDelete"}},
        {{"IconMenu"}, {"aClearTemp", "-", "aDelete"}},
    };
    for (const auto& m : menus) {
        SCOPED_TRACE(m.path.join('/').toStdString());
        // ASSERT returns from the test, so a missing menu is never dereferenced on the next line.
        ASSERT_NE(registry->menu(m.path), nullptr);
        EXPECT_EQ(itemsOf(registry->menu(m.path)), m.items);
    }
    // The build fills the popup that was handed out before it; it does not replace it.
    EXPECT_EQ(registry->menu({"IconMenu"}), icon);
    // One action for both places: a state set once shows in both menus.
    EXPECT_EQ(registry->menu({"IconMenu"})->actions().last(), registry->menu({"&Image"})->actions().first());
}

TEST_F(CommandRegistryTest, ToolBarKeepsItsNameAndShowsGroupsWithWidgets) {
    auto* bar = window.addToolBar("Tool bar");
    bar->setObjectName("ToolBar1");
    // Tools are registered out of order on purpose. The expected bar is group 0 aScan, then group
    // 1 aDelete (0) and aDBSave (9), then group 2 aPrivateFilter (0) and the widget (5), then
    // group 3 aShowTempList (0) and aThumbSimple (1), with a separator at each change of group.
    registry->add(inTools("aThumbSimple", 3, 1), [] {});
    registry->add(inTools("aDBSave", 1, 9), [] {});
    registry->add(inMenu("aExit", {"&File"}, 0, 0), [] {});  // menus only
    auto* combo = new QComboBox;
    // The widget is wrapped in an action at group 2, order 5. The action is returned so the caller
    // can name it, and itemsOf then shows it by that name.
    QAction* list = registry->addToolWidget(2, 5, combo);
    list->setObjectName("RateFilterList");
    registry->add(inTools("aPrivateFilter", 2, 0), [] {});
    registry->add(inTools("aDelete", 1, 0), [] {});
    registry->add(inTools("aShowTempList", 3, 0), [] {});
    registry->add(inTools("aScan", 0, 0), [] {});
    registry->buildToolBar(bar);

    // The build keeps the bar's object name; QMainWindow needs that name to save and restore the
    // bar's state.
    EXPECT_EQ(bar->objectName(), "ToolBar1");
    EXPECT_EQ(itemsOf(bar), (QStringList{"aScan", "-", "aDelete", "aDBSave", "-", "aPrivateFilter",
                                         "RateFilterList", "-", "aShowTempList", "aThumbSimple"}));
    EXPECT_EQ(bar->widgetForAction(list), combo);
}

TEST_F(CommandRegistryTest, ActionCarriesItsIdCaptionTipsAndKeys) {
    const QIcon icon = window.style()->standardIcon(QStyle::SP_DialogSaveButton);
    // With a hint, both the tool tip and the status tip take it; without one, the tool tip falls
    // back to the caption and the status tip stays empty. A checked callback makes an action
    // checkable even without .checkable, as aPrivateFilter shows.
    const struct {
        CommandSpec spec;
        bool hasChecked;
        QString toolTip;
        QString statusTip;
        bool checkable;
    } rows[] = {
        {{.id = "aDBSave", .caption = "Save databases", .hint = "Save databases to hard disk", .icon = icon},
         false,
         "Save databases to hard disk",
         "Save databases to hard disk",
         false},
        {{.id = "aNewAlbum", .caption = "New..."}, false, "New...", "", false},
        {{.id = "aShowTempList", .caption = "Show temp list", .shortcuts = {Qt::Key_F3}, .checkable = true},
         false,
         "Show temp list",
         "",
         true},
        {{.id = "aPrivateFilter", .caption = "Private filter", .hint = "Hide private images"},
         true,
         "Hide private images",
         "Hide private images",
         true},
        {{.id = "aInsertToTemp",
          .caption = "Add to temp list",
          .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_Insert), QKeySequence(Qt::Key_Insert)}},
         false,
         "Add to temp list",
         "",
         false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.spec.id.toStdString());
        // add takes the spec, the command, then the enabled, checked and visible callbacks; the
        // enabled one is left empty here.
        QAction* a = registry->add(
            r.spec, [] {}, {}, r.hasChecked ? std::function<bool()>([] { return true; }) : nullptr);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(registry->action(r.spec.id), a);
        EXPECT_EQ(a->objectName(), r.spec.id);
        // findChild searches descendants, so the action hangs below the window through the
        // registry and can be found by its id.
        EXPECT_EQ(window.findChild<QAction*>(r.spec.id), a);
        EXPECT_EQ(a->text(), r.spec.caption);
        EXPECT_EQ(a->toolTip(), r.toolTip);
        EXPECT_EQ(a->statusTip(), r.statusTip);
        EXPECT_EQ(a->shortcuts(), r.spec.shortcuts);
        // Icons are compared by cache key because QIcon has no equality operator.
        EXPECT_EQ(a->icon().cacheKey(), r.spec.icon.cacheKey());
        EXPECT_EQ(a->isCheckable(), r.checkable);
    }
    // An unknown id gives nullptr; nothing is created for it.
    EXPECT_EQ(registry->action("aNone"), nullptr);
}

TEST_F(CommandRegistryTest, TakenIdIsRefusedAndTheFirstCommandStays) {
    int first = 0, second = 0;
    QAction* a = registry->add({.id = "aScan", .caption = "Add"}, [&] { ++first; });
    // A taken id and an empty id are both refused with nullptr.
    EXPECT_EQ(registry->add({.id = "aScan", .caption = "Other"}, [&] { ++second; }), nullptr);
    EXPECT_EQ(registry->add({.caption = "Nameless"}, [&] { ++second; }), nullptr);
    EXPECT_EQ(registry->action("aScan"), a);
    // The refused spec left no second action object behind.
    EXPECT_EQ(window.findChildren<QAction*>("aScan").size(), 1);
    a->trigger();
    // This is counted without processing events, so the default delivery runs the command inside
    // trigger.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST_F(CommandRegistryTest, ClickRunsAtOnceOrAfterTheEventsAsAsked) {
    const struct {
        Delivery delivery;
        int atOnce;
        int afterEvents;
    } rows[] = {{Delivery::Direct, 1, 1}, {Delivery::Queued, 0, 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.delivery));
        int runs = 0;
        // The id is built from the enum's number so each row registers a fresh id, which add would
        // otherwise refuse.
        const QString id = QStringLiteral("a%1").arg(static_cast<int>(r.delivery));
        QAction* a = registry->add({.id = id, .caption = id, .delivery = r.delivery}, [&] { ++runs; });
        a->trigger();
        EXPECT_EQ(runs, r.atOnce);
        QCoreApplication::processEvents();
        EXPECT_EQ(runs, r.afterEvents);
    }
}

TEST_F(CommandRegistryTest, QueuedClickDoesNotRunInsideABlock) {
    int runs = 0;
    QAction* a = registry->add({.id = "aNewAlbum", .caption = "New...", .delivery = Delivery::Queued},
                               [&] { ++runs; });
    a->trigger();
    // The block starts after the click is posted but before it is delivered.
    registry->setBlocked(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
    registry->setBlocked(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);  // dropped, not postponed: the album may have changed under it
    a->trigger();
    QCoreApplication::processEvents();
    // Once the block is released, a new click runs normally.
    EXPECT_EQ(runs, 1);
}

TEST_F(CommandRegistryTest, UpdatePassAppliesEveryCallbackWithoutRunningCommands) {
    bool enabled = false, checked = true, visible = false;
    int runs = 0;
    QAction* e = registry->add(
        {.id = "aEnabled", .caption = "E"}, [&] { ++runs; }, [&] { return enabled; });
    QAction* c = registry->add(
        {.id = "aChecked", .caption = "C"}, [&] { ++runs; }, {}, [&] { return checked; });
    QAction* v = registry->add(
        {.id = "aVisible", .caption = "V"}, [&] { ++runs; }, {}, {}, [&] { return visible; });
    QAction* plain = registry->add({.id = "aPlain", .caption = "P"}, [&] { ++runs; });
    // Without an enabled callback, the update pass leaves this manual disable alone.
    plain->setEnabled(false);  // a feature's own say over a command without callbacks

    const struct {
        bool enabled, checked, visible;
    } rows[] = {{false, true, false}, {true, false, true}, {true, true, false}, {false, false, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.enabled << r.checked << r.visible);
        enabled = r.enabled;
        checked = r.checked;
        visible = r.visible;
        // One pass reads all three callbacks; none of the commands runs, as runs stays 0 at the
        // end.
        registry->updateStates();
        EXPECT_EQ(e->isEnabled(), r.enabled);
        EXPECT_EQ(c->isChecked(), r.checked);
        EXPECT_EQ(v->isVisible(), r.visible);
        EXPECT_FALSE(plain->isEnabled());
    }
    EXPECT_EQ(runs, 0);
}

TEST_F(CommandRegistryTest, OpeningAMenuAndStartingUpdatesRunThePass) {
    bool enabled = false;
    QAction* a = registry->add(
        inMenu("aInsertToTemp", {"IconMenu"}, 0, 0), [] {}, [&] { return enabled; });
    // The action sits only in this popup, so opening the popup is its one chance to refresh.
    QMenu* menu = registry->popupMenu("IconMenu");
    registry->buildMenus(window.menuBar());
    enabled = true;
    // Emitting aboutToShow by hand has the same effect as opening the menu: it runs a pass.
    emit menu->aboutToShow();
    EXPECT_TRUE(a->isEnabled());
    enabled = false;
    // With a 60000 ms interval no timer tick comes during the test, so the change seen next comes
    // from a pass that startUpdates runs at once.
    registry->startUpdates(60000);
    EXPECT_FALSE(a->isEnabled());
}

TEST_F(CommandRegistryTest, ExclusiveGroupChecksOneAtATime) {
    QAction* simple = registry->add(
        {.id = "aThumbSimple", .caption = "Simple", .checkable = true, .exclusiveGroup = "style"}, [] {});
    QAction* card = registry->add(
        {.id = "aThumbInfo", .caption = "Card", .checkable = true, .exclusiveGroup = "style"}, [] {});
    QAction* other = registry->add({.id = "aPrivateFilter", .caption = "Private", .checkable = true}, [] {});
    simple->setChecked(true);
    other->setChecked(true);
    card->trigger();
    EXPECT_TRUE(card->isChecked());
    EXPECT_FALSE(simple->isChecked());
    EXPECT_TRUE(other->isChecked());
    card->trigger();  // a checked member of the group stays checked
    EXPECT_TRUE(card->isChecked());
}

// Every kind of command greys while blocked, whatever the update pass or anyone else says, and
// comes back to what its callback says, or, without one, to its state before the block unless
// someone enabled it meanwhile.
TEST_F(CommandRegistryTest, BlockWinsOverEveryoneAndIsGivenBack) {
    struct Row {
        const char* id;
        bool hasCallback;
        bool before;         // the callback's value, or the state set before the block
        bool after;          // the callback's value at the release
        bool enabledDuring;  // someone enables the action while blocked
        bool expected;
        // action and value are filled in by the loop below; value is what the row's enabled
        // callback returns.
        QAction* action = nullptr;
        bool value = false;
    } rows[] = {
        {"aOn", true, true, true, true, true},
        {"aOff", true, false, false, false, false},
        {"aTurnsOn", true, false, true, false, true},
        {"aTurnsOff", true, true, false, true, false},
        {"aPlainOn", false, true, true, false, true},
        {"aPlainGivenBack", false, true, true, true, true},
        {"aPlainOff", false, false, false, false, false},
        {"aPlainEnabledMeanwhile", false, false, false, true, true},
    };
    int runs = 0, asked = 0;
    for (Row& r : rows) {
        r.value = r.before;
        // The callback captures the row by reference, so later changes to r.value reach it.
        r.action = registry->add(
            {.id = r.id, .caption = r.id}, [&] { ++runs; },
            r.hasCallback ? std::function<bool()>([&] {
                ++asked;
                return r.value;
            })
                          : nullptr);
        // A command without a callback gets its state from before the block set by hand.
        if (!r.hasCallback) r.action->setEnabled(r.before);
    }
    QAction* widget = registry->addToolWidget(0, 0, new QComboBox);
    // A pass before the block records every callback's state.
    registry->updateStates();

    registry->setBlocked(true);
    // A command added while blocked is greyed too and comes back at the release.
    QAction* late = registry->add({.id = "aLate", .caption = "Late"}, [&] { ++runs; });
    // Every callback would now say enabled, yet the block must win.
    for (Row& r : rows) r.value = true;
    const int askedBefore = asked;
    registry->updateStates();
    EXPECT_EQ(asked, askedBefore);  // the features are not asked in the middle of a pass
    for (Row& r : rows)
        if (r.enabledDuring) r.action->setEnabled(true);
    widget->setEnabled(true);
    for (Row& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_FALSE(r.action->isEnabled());
        // Triggering each greyed action must run nothing, which runs == 0 confirms below.
        r.action->trigger();
    }
    EXPECT_FALSE(widget->isEnabled());
    EXPECT_FALSE(late->isEnabled());
    EXPECT_EQ(runs, 0);

    for (Row& r : rows) r.value = r.after;
    // The release asks the callbacks again, so aTurnsOn ends enabled and aTurnsOff ends greyed,
    // whatever they said before.
    registry->setBlocked(false);
    for (Row& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(r.action->isEnabled(), r.expected);
    }
    EXPECT_TRUE(widget->isEnabled());
    EXPECT_TRUE(late->isEnabled());
}

TEST_F(CommandRegistryTest, TaskRunnerPassGreysCommandsAndGivesThemBack) {
    TaskRunner runner(window);
    // busyChanged drives the block, so it lasts while run's function executes.
    QObject::connect(&runner, &TaskRunner::busyChanged, registry, &CommandRegistry::setBlocked);
    bool enabled = true;
    QAction* byCallback = registry->add(
        {.id = "aDelete", .caption = "Delete"}, [] {}, [&] { return enabled; });
    QAction* plainOn = registry->add({.id = "aDBSave", .caption = "Save"}, [] {});
    QAction* plainOff = registry->add({.id = "aExit", .caption = "Exit"}, [] {});
    plainOff->setEnabled(false);
    registry->updateStates();

    bool greyDuring = false;
    ASSERT_TRUE(runner.run(nullptr, [&] {
        // A pass inside the run must not lift the grey.
        registry->updateStates();
        greyDuring = registry->blocked() && !byCallback->isEnabled() && !plainOn->isEnabled();
        // Flipping the callback shows that the pass after the release reads it afresh: byCallback
        // ends disabled.
        enabled = false;
    }));
    EXPECT_TRUE(greyDuring);
    EXPECT_FALSE(registry->blocked());
    EXPECT_FALSE(byCallback->isEnabled());
    EXPECT_TRUE(plainOn->isEnabled());
    // plainOff was disabled before the run and is given back disabled; the release does not enable
    // it.
    EXPECT_FALSE(plainOff->isEnabled());
}

// A menu a controller fills itself keeps its place and its items through later builds, and
// nothing the build put in is doubled.
TEST_F(CommandRegistryTest, ControllerMenuKeepsItsPlaceAndItemsThroughRebuilds) {
    auto* bar = window.addToolBar("Tool bar");
    registry->setMenuOrder({"&File", "&Help"});
    // The controller gets the sub-menu before any build and keeps the pointer, which must stay
    // valid through every rebuild.
    QMenu* albums = registry->menu({"&File", "Albums..."});
    registry->placeMenu({"&File", "Albums..."}, 0, 0);
    albums->addAction("Main");
    registry->add({.id = "aScan", .caption = "Add", .menus = {{{"&File"}, 1, 0}}, .tool = ToolPlace{0, 0}},
                  [] {});
    registry->add(inMenu("aNewAlbum", {"&File", "Albums..."}, 9, 0), [] {});
    registry->buildMenus(window.menuBar());
    registry->buildToolBar(bar);
    // This item is added after the first build, yet the rebuild keeps it and still places
    // aNewAlbum after the controller's own items.
    albums->addAction("Family");  // filled after the build

    registry->add(inMenu("aHelp", {"&Help"}, 0, 0), [] {});
    registry->add({.id = "aExit", .caption = "Exit", .menus = {{{"&File"}, 1, 90}}, .tool = ToolPlace{1, 0}},
                  [] {});
    // The second build takes in aHelp and aExit: aExit joins File's group 1 at order 90, and in
    // the bar its tool group 1 follows a separator.
    registry->buildMenus(window.menuBar());
    registry->buildToolBar(bar);

    EXPECT_EQ(registry->menu({"&File", "Albums..."}), albums);
    EXPECT_EQ(itemsOf(window.menuBar()), (QStringList{">&File", ">&Help"}));
    EXPECT_EQ(itemsOf(registry->menu({"&File"})), (QStringList{">Albums...", "-", "aScan", "aExit"}));
    // The registry's items come after the controller's, and the rebuild adds no second aNewAlbum.
    EXPECT_EQ(itemsOf(albums), (QStringList{"Main", "Family", "aNewAlbum"}));
    EXPECT_EQ(itemsOf(bar), (QStringList{"aScan", "-", "aExit"}));

    // The controller refills the menu from scratch, as the album list does.
    albums->clear();
    albums->addAction("Main");
    albums->addSeparator();
    albums->addAction(registry->action("aNewAlbum"));
    // Refilling the sub-menu leaves the File menu around it unchanged.
    EXPECT_EQ(itemsOf(registry->menu({"&File"})), (QStringList{">Albums...", "-", "aScan", "aExit"}));
    EXPECT_EQ(itemsOf(albums), (QStringList{"Main", "-", "aNewAlbum"}));
}

}  // namespace
}  // namespace pelorin::test
