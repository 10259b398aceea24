// Albums: the Albums menu, the New album dialog, switching, and the password check at opening.
#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDirIterator>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>
#include <map>

#include "app/ui/albumcontroller.h"
#include "app/ui/controlpanel.h"
#include "app/ui/navigationpane.h"
#include "app/ui/newalbumdialog.h"
#include "browse/ui/gridcontroller.h"
#include "browse/ui/pagetabbar.h"
#include "browse/ui/thumbnailbox.h"
#include "common/ui/statusbar.h"
#include "support/uievents.h"
#include "support/windowfixture.h"

namespace pelorin::test {
namespace {

// Lists each item's text in menu order, with "-" for separators.
QStringList menuTexts(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Returns the first action whose text matches exactly, or nullptr. Menu texts escape a literal
// ampersand as "&&", so callers must pass that form.
QAction* menuItem(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

using Snapshot = std::map<QString, QByteArray>;

// Maps every file below `folder`, hidden ones and those in subfolders included, from its relative
// path to its bytes. Two snapshots then show whether anything on disk changed.
Snapshot snapshot(const QString& folder) {
    Snapshot files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(folder).relativeFilePath(path)] = readAll(path);
    }
    return files;
}

// The files that were added, removed or changed between two snapshots.
QStringList changed(const Snapshot& before, const Snapshot& after) {
    // Added and changed names come first, in `after`'s key order. Removed names follow, with a "
    // (removed)" suffix.
    QStringList out;
    for (const auto& [name, bytes] : after) {
        auto it = before.find(name);
        if (it == before.end() || it->second != bytes) out << name;
    }
    for (const auto& [name, bytes] : before)
        if (!after.count(name)) out << name + " (removed)";
    return out;
}

// Only folders under Albums become menu items; the text file does not. The album items are sorted
// before comparing, because their order is not what is checked. The ampersand shows doubled, as
// Qt's menu escape. The last two items are always a separator and New....
TEST(Albums, MenuListsFoldersOnlyThenNew) {
    WindowFixture f;
    QDir().mkpath(f.album("Family"));
    QDir().mkpath(f.album("Tom & Jerry"));
    f.home.write("Albums/notes.txt", "not an album");
    MainWindow& w = f.open();
    QStringList texts = menuTexts(w.albums()->albumsMenu());
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts.mid(texts.size() - 2), QStringList({"-", "New..."}));
    QStringList albums = texts.mid(0, texts.size() - 2);
    albums.sort();
    EXPECT_EQ(albums, QStringList({"Family", "Main", "Tom && Jerry"}));
    EXPECT_TRUE(menuItem(w.albums()->albumsMenu(), "Main")->isChecked());
    EXPECT_FALSE(menuItem(w.albums()->albumsMenu(), "Family")->isChecked());
    EXPECT_EQ(menuItem(w.albums()->albumsMenu(), "New..."), w.albums()->newAlbumCommand());

    // A click switches; the menu is rebuilt with the new album checked.
    menuItem(w.albums()->albumsMenu(), "Tom && Jerry")->trigger();
    // The test waits because the switch completes through the event loop. Opening an album with no
    // password must show no prompt containing "getalbums".
    ASSERT_TRUE(waitUntil([&] { return w.windowTitle() == "Pelorin: Tom & Jerry"; }));
    EXPECT_TRUE(menuItem(w.albums()->albumsMenu(), "Tom && Jerry")->isChecked());
    EXPECT_FALSE(menuItem(w.albums()->albumsMenu(), "Main")->isChecked());
    EXPECT_TRUE(f.prompts.texts().filter("getalbums").isEmpty());
}

TEST(Albums, NewAlbumNameDropsForbiddenCharacters) {
    ScriptedPrompts prompts;
    NewAlbumDialog dlg(prompts);
    EXPECT_EQ(dlg.windowTitle(), "New album");
    EXPECT_EQ(dlg.nameCaption()->text(), "Name for new album:");
    const std::pair<const char*, const char*> typed[] = {{"a:b?c", "abc"},
                                                         {"\"*/:<>?\\|", ""},
                                                         {"Tom & Jerry's  2024", "Tom & Jerry's  2024"},
                                                         {"x/y\\z", "xyz"}};
    for (auto [in, out] : typed) {
        dlg.nameEdit()->clear();
        dlg.nameEdit()->insert(QString::fromUtf8(in));  // as typed: through the edit's input path
        EXPECT_EQ(dlg.nameEdit()->text(), QString::fromUtf8(out)) << in;
    }
    // Pasting "<x|y>" between "a" and "b" drops the three forbidden characters. That leaves
    // "axyb", with the cursor after the pasted "xy", at 3.
    dlg.nameEdit()->setText("ab");
    dlg.nameEdit()->setCursorPosition(1);
    QApplication::clipboard()->setText("<x|y>");
    dlg.nameEdit()->paste();
    EXPECT_EQ(dlg.nameEdit()->text(), "axyb");
    EXPECT_EQ(dlg.nameEdit()->cursorPosition(), 3);
}

TEST(Albums, NewAlbumRefusesAnEmptyName) {
    // Empty, blank, "." and ".." are all refused. accept() keeps the dialog visible and not
    // accepted, and shows exactly one information message with an OK button.
    for (const char* name : {"", "   ", ".", ".."}) {
        SCOPED_TRACE(name);
        ScriptedPrompts prompts;
        NewAlbumDialog dlg(prompts);
        dlg.show();
        dlg.nameEdit()->setText(name);
        dlg.accept();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].text, "Please type the name of new album");
        EXPECT_EQ(prompts.messages[0].icon, Prompts::Icon::Information);
        EXPECT_EQ(prompts.messages[0].buttons, Prompts::Ok);
    }
}

// Accepts the New album dialog with `name` as soon as it runs.
void answerNewAlbum(MainWindow& w, const QString& name) {
    // The zero timer fires inside the dialog's event loop, which createNewAlbum runs. From there
    // it fills in `name` and accepts the dialog. `name` is captured by value and `w` by reference.
    QTimer::singleShot(0, &w, [&w, name] {
        w.albums()->newAlbumDialog()->nameEdit()->setText(name);
        w.albums()->newAlbumDialog()->accept();
    });
    w.albums()->createNewAlbum();
}

// A category is posted to Main before the switch. It must be on disk in Main afterwards, while the
// new album's category table starts empty. The window width and CurAlbum read back from the
// settings show the settings were written as part of the switch.
TEST(Albums, SwitchWritesThePreviousAlbumFirst) {
    WindowFixture f;
    MainWindow& w = f.open();
    w.show();
    Table& cats = f.shell.catalog().categoryTable();
    cats.append();
    cats.setField(u"Category", QStringLiteral("Trips"));
    cats.setField(u"CatID", 5);
    cats.post();
    w.resize(610, 470);

    answerNewAlbum(w, "Family");
    EXPECT_EQ(w.windowTitle(), "Pelorin: Family");
    EXPECT_EQ(categoriesIn(f.album("Main")), QStringList{"Trips"});
    EXPECT_TRUE(QFileInfo(f.album("Family", "images.db")).isFile());
    EXPECT_TRUE(cats.isEmpty());
    const IniFile ini = f.disk();
    EXPECT_EQ(ini.readText("Basic", "CurAlbum"), "Family");
    EXPECT_EQ(ini.readInt("Interface", "Width", 0), 610);  // settings saved before the switch
    EXPECT_TRUE(menuItem(w.albums()->albumsMenu(), "Family")->isChecked());
    // The new album is empty: the prompt comes again, for it.
    ASSERT_TRUE(waitUntil([&] { return f.prompts.count(kEmptyAlbumQuestion) >= 1; }));

    // An existing name just opens that album; the dialog keeps the last text.
    answerNewAlbum(w, "Main");
    // Naming an existing album opens it without creating a folder. Its category comes back, and
    // the Albums folder holds just the two albums.
    EXPECT_EQ(w.windowTitle(), "Pelorin: Main");
    EXPECT_EQ(cats.recordCount(), 1);
    EXPECT_EQ(QDir(f.home.file("Albums")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList({"Family", "Main"}));
    EXPECT_EQ(w.albums()->newAlbumDialog()->nameEdit()->text(), "Main");

    // Cancel changes nothing.
    QTimer::singleShot(0, &w, [&w] { w.albums()->newAlbumDialog()->reject(); });
    w.albums()->createNewAlbum();
    EXPECT_EQ(w.windowTitle(), "Pelorin: Main");
    // A cancelled dialog also shows no empty-name message.
    EXPECT_TRUE(f.prompts.texts().filter("Please type").isEmpty());
}

// For each answer to the password prompt, a fresh fixture's Main album is protected with "Secret
// 1". Only the exact text passes. Wrong case, cancel or an empty answer make the window terminate,
// with one error message that has an OK button.
TEST(Albums, PasswordIsCheckedAtOpening) {
    struct Case {
        const char* name;
        std::optional<QString> typed;
        bool passes;
    };
    const Case cases[] = {{"wrong", QString("secreT"), false},
                          {"cancelled", std::nullopt, false},
                          {"empty", QString(""), false},
                          {"right", QString("Secret 1"), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        addPictureRecords(f.album("Main"), 1);  // a tree that would be cached
        makeAlbum(f.album("Main"), {"Trips"}, "Secret 1");
        // The snapshot taken before opening lets a failed check show that nothing in the album
        // folder was written or removed.
        const auto before = snapshot(f.album("Main"));
        f.prompts.passwords.push_back(c.typed);
        MainWindow& w = f.open();
        // The prompt is asked exactly once, with its caption and label joined by "|".
        ASSERT_EQ(f.prompts.passwordCaptions,
                  std::vector<QString>{"Pelorin password protection|Enter password:"});
        EXPECT_EQ(w.terminating(), !c.passes);
        EXPECT_EQ(f.prompts.count("Incorrect password. Pelorin will terminated."), c.passes ? 0 : 1);
        if (!c.passes) {
            EXPECT_EQ(f.prompts.messages.back().icon, Prompts::Icon::Error);
            EXPECT_EQ(f.prompts.messages.back().buttons, Prompts::Ok);
        }
        // The program's end when the check failed: no close, the window is released.
        if (c.passes) {
            f.closeAndRelease();
        } else {
            f.form.reset();
        }
        if (!c.passes) {
            EXPECT_EQ(changed(before, snapshot(f.album("Main"))), QStringList());
        }
        // CurAlbum is expected to be written in both outcomes.
        EXPECT_EQ(f.disk().readText("Basic", "CurAlbum"), "Main");  // settings still written
    }
}

// An album switch starts unfiltered, and an empty album shows nothing of the album before it.
TEST(Albums, SwitchClearsTheViewAndTheFilters) {
    WindowFixture f;
    addPictureRecords(f.album("Main"), 5);
    MainWindow& w = f.open();
    w.show();
    ASSERT_TRUE(waitUntil([&] { return w.grid()->gridBox() && w.grid()->gridBox()->thumbCount() == 5; }));
    // Rate 3 together with the private filter leaves 2 of the 5 pictures. One thumbnail is then
    // clicked, so the switch has a selection to clear.
    w.grid()->rateCommand(3)->trigger();
    w.grid()->privateFilterCommand()->trigger();
    ASSERT_EQ(w.grid()->gridBox()->thumbCount(), 2);
    sendClick(w.grid()->gridBox()->thumbAt(0));
    ASSERT_TRUE(w.grid()->thumbClicked());

    answerNewAlbum(w, "Empty");
    // The new album has no pictures, so either no grid box or an empty one is accepted. The
    // selection, page tabs, panel title, status count and the image properties page must all be
    // reset. The filters must be back at their defaults, with rate index 0.
    EXPECT_TRUE(w.grid()->gridBox() == nullptr || w.grid()->gridBox()->thumbCount() == 0);
    EXPECT_EQ(w.grid()->activeBox(), nullptr);
    EXPECT_FALSE(w.grid()->thumbClicked());
    EXPECT_EQ(w.grid()->pageTabs()->count(), 0);
    EXPECT_EQ(w.controlPanel()->titleLabel()->text(), "No selection");
    EXPECT_FALSE(w.status()->text().startsWith("Selected: 2"));
    EXPECT_FALSE(w.navigation()->pageEnabled(NavigationPane::ImageProperties));
    EXPECT_FALSE(w.grid()->privateFilterCommand()->isChecked());
    EXPECT_TRUE(w.grid()->rateCommand(0)->isChecked());
    EXPECT_EQ(w.grid()->rateList()->currentIndex(), 0);

    // Back in Main, all 5 pictures show again and the status counts them.
    w.switchAlbum("Main");  // every picture again: the filters did not come back
    ASSERT_TRUE(waitUntil([&] { return w.grid()->gridBox() && w.grid()->gridBox()->thumbCount() == 5; }));
    EXPECT_EQ(w.status()->text(), "Selected: 5");
    EXPECT_TRUE(w.navigation()->pageEnabled(NavigationPane::ImageProperties));
}

TEST(Albums, WrongPasswordOnSwitchEndsAndKeepsBothAlbums) {
    WindowFixture f;
    // Vault is protected with "pw", and the answer given is "PW", so the case differs.
    makeAlbum(f.album("Vault"), {"Hidden"}, "pw");
    const auto vault = snapshot(f.album("Vault"));
    MainWindow& w = f.open();
    w.show();
    bool ending = false;
    QObject::connect(&w, &MainWindow::terminateRequested, [&] { ending = true; });
    Table& cats = f.shell.catalog().categoryTable();
    cats.append();
    cats.setField(u"Category", QStringLiteral("Mine"));
    cats.post();

    f.prompts.passwords.push_back(QString("PW"));
    // The switch requests termination and hides the window. Main's unsaved category is still
    // written first. Vault's files stay byte for byte as they were.
    w.switchAlbum("Vault");
    EXPECT_TRUE(ending);
    EXPECT_TRUE(w.terminating());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(categoriesIn(f.album("Main")), QStringList{"Mine"});
    f.form.reset();
    EXPECT_EQ(changed(vault, snapshot(f.album("Vault"))), QStringList());
}

}  // namespace
}  // namespace pelorin::test
