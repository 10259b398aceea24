// The main window: opening the first album, placement, settings written at the end, the
// empty-album prompt, the whole-program commands and the control panel.
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <csignal>

#include "annotate/ui/setcategorycontroller.h"
#include "annotate/ui/setcategorydialog.h"
#include "annotate/ui/treeeditcontroller.h"
#include "app/programfolder.h"
#include "app/ui/albumcontroller.h"
#include "app/ui/controlpanel.h"
#include "app/ui/fullscreenwindow.h"
#include "app/ui/helpcommand.h"
#include "app/ui/navigationpane.h"
#include "app/ui/windowplacement.h"
#include "browse/browsestate.h"
#include "browse/sectiontreemodel.h"
#include "browse/ui/gridcontroller.h"
#include "browse/ui/pagetabbar.h"
#include "browse/ui/sectiontreepanel.h"
#include "browse/ui/templistcontroller.h"
#include "browse/ui/thumbnailbox.h"
#include "common/platform/termsignals.h"
#include "common/ui/commandregistry.h"
#include "common/ui/statusbar.h"
#include "import/ui/importcontroller.h"
#include "search/ui/searchcontroller.h"
#include "search/ui/searchpage.h"
#include "support/treesupport.h"
#include "support/uievents.h"
#include "support/windowfixture.h"

namespace pelorin::test {
namespace {

// Collects key names from the [Interface] section of an ini file, in file order. Any bracketed
// line sets whether the following lines are inside [Interface]. Inside it, each line containing
// "=" adds the text before its first "=".
QStringList interfaceKeys(const QString& iniPath) {
    QStringList keys;
    bool in = false;
    for (const QByteArray& line : readAll(iniPath).split('\n')) {
        const QString l = QString::fromUtf8(line).trimmed();
        if (l.startsWith(QLatin1Char('[')))
            in = l == QLatin1String("[Interface]");
        else if (in && l.contains(QLatin1Char('=')))
            keys << l.section(QLatin1Char('='), 0, 0);
    }
    return keys;
}

// Opening with no albums leaves a Main folder with an empty images.db and writes DBVersion. The
// empty-album question comes only after show(), once, with Yes and No. Closing writes every table
// file and the window keys, with WindowState 0 for a normal window.
TEST(MainWindow, FirstStartCreatesMainAlbumAndAsksOnceShown) {
    WindowFixture f;
    MainWindow& w = f.open();
    EXPECT_TRUE(QFileInfo(f.album("Main")).isDir());
    EXPECT_TRUE(QFileInfo(f.album("Main", "images.db")).isFile());
    EXPECT_EQ(QFileInfo(f.album("Main", "images.db")).size(), 0);
    EXPECT_EQ(w.windowTitle(), "Pelorin: Main");
    EXPECT_EQ(f.disk().readText("Basic", "DBVersion"), "1.1");
    EXPECT_EQ(w.navigation()->activePage(), NavigationPane::Selection);
    EXPECT_EQ(w.controlPanel()->titleLabel()->text(), "No selection");
    EXPECT_TRUE(f.prompts.messages.empty());

    w.show();
    ASSERT_TRUE(waitUntil([&] { return !f.prompts.messages.empty(); }));
    ASSERT_EQ(f.prompts.messages.size(), 1u);
    EXPECT_EQ(f.prompts.messages[0].text, kEmptyAlbumQuestion);
    EXPECT_EQ(f.prompts.messages[0].icon, Prompts::Icon::Information);
    EXPECT_EQ(f.prompts.messages[0].buttons, Prompts::Yes | Prompts::No);

    f.closeAndRelease();
    for (const QString& t : kTableFiles)
        EXPECT_TRUE(QFileInfo(f.album("Main", t)).isFile()) << t.toStdString();
    const IniFile ini = f.disk();
    EXPECT_EQ(ini.readText("Basic", "CurAlbum"), "Main");
    for (const char* key : {"Height", "Width", "WindowState"})
        EXPECT_TRUE(ini.contains("Interface", key)) << key;
    EXPECT_EQ(ini.readInt("Interface", "WindowState", -1), 0);
    EXPECT_EQ(f.prompts.count(kEmptyAlbumQuestion), 1);
}

// One picture record is enough to skip the question. The test waits for the empty-album timer to
// stop, so the check runs after that decision.
TEST(MainWindow, AlbumWithPicturesIsNotPrompted) {
    WindowFixture f;
    addPictureRecords(f.album("Main"), 1);
    MainWindow& w = f.open();
    w.show();
    ASSERT_TRUE(waitUntil([&] { return !w.albums()->emptyAlbumTimer()->isActive(); }));
    EXPECT_EQ(f.prompts.count(kEmptyAlbumQuestion), 0);
}

// Size from the settings, centred on the work area with halves to the even side.
TEST(MainWindow, PlacementFollowsSettings) {
    struct Case {
        const char* name;
        int height, width, state;  // -1: key absent
        QSize size;
        bool maximised;
    };
    // Missing keys give 788 by 700. A stored size below the minimum is raised to 400 by 450.
    // WindowState 2 opens maximised, and for that case the position is not checked.
    const Case cases[] = {{"defaults", -1, -1, -1, QSize(788, 700), false},
                          {"stored size", 451, 601, 0, QSize(601, 451), false},
                          {"below the minimum", 10, 10, 0, QSize(400, 450), false},
                          {"maximised", 500, 600, 2, QSize(600, 500), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        IniFile ini = f.disk();
        if (c.height >= 0) ini.writeInt("Interface", "Height", c.height);
        if (c.width >= 0) ini.writeInt("Interface", "Width", c.width);
        if (c.state >= 0) ini.writeInt("Interface", "WindowState", c.state);
        MainWindow& w = f.open();
        EXPECT_EQ(w.isMaximized(), c.maximised);
        if (c.maximised) continue;
        EXPECT_EQ(w.size(), c.size);
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        // The expected position is the work area's corner plus centredOffset for each dimension.
        EXPECT_EQ(w.pos(), QPoint(work.left() + centredOffset(work.width(), c.size.width()),
                                  work.top() + centredOffset(work.height(), c.size.height())));
    }
}

TEST(MainWindow, CentredOffsetRoundsHalvesToEven) {
    // Each tuple is (available, size, expected). (800-700)/2 is 50, and 600 against 700 gives -50.
    // 402.5 rounds to 402 and 403.5 to 404. -2.5 gives -2 and -3.5 gives -4. Equal sizes give 0.
    const std::tuple<int, int, int> cases[] = {{800, 700, 50}, {600, 700, -50}, {805, 0, 402}, {807, 0, 404},
                                               {0, 5, -2},     {0, 7, -4},      {700, 700, 0}};
    for (auto [available, size, want] : cases)
        EXPECT_EQ(centredOffset(available, size), want) << available << " " << size;
}

// A maximised close writes WindowState 2 but keeps the stored 650 by 700, not the maximised size.
TEST(MainWindow, MaximisedCloseKeepsStoredSize) {
    WindowFixture f;
    IniFile ini = f.disk();
    ini.writeInt("Interface", "Height", 650);
    ini.writeInt("Interface", "Width", 700);
    MainWindow& w = f.open();
    w.showMaximized();
    ASSERT_TRUE(waitUntil([&] { return w.isVisible(); }));
    f.closeAndRelease();
    const IniFile after = f.disk();
    EXPECT_EQ(after.readInt("Interface", "Height", 0), 650);
    EXPECT_EQ(after.readInt("Interface", "Width", 0), 700);
    EXPECT_EQ(after.readInt("Interface", "WindowState", 0), 2);
}

// The [Interface] keys must be written in exactly this order. The defaults are checked too:
// NavPanToolsInBar 3, LastNumPerPage 30 and Basic Index 0.
TEST(MainWindow, SaveIniWritesItsKeysInOrder) {
    WindowFixture f;
    f.open();
    f.form->resize(640, 480);
    f.closeAndRelease();
    EXPECT_EQ(interfaceKeys(f.home.file("pelorin.ini")),
              QStringList({"NavPanToolsInBar", "NavPanSelectionIndex", "NavPanImageIndex",
                           "NavPanSearchIndex", "LastNumPerPage", "Height", "Width", "WindowState"}));
    const IniFile ini = f.disk();
    EXPECT_EQ(ini.readInt("Interface", "Height", 0), 480);
    EXPECT_EQ(ini.readInt("Interface", "Width", 0), 640);
    EXPECT_EQ(ini.readInt("Interface", "NavPanToolsInBar", -1), 3);
    EXPECT_EQ(ini.readInt("Interface", "LastNumPerPage", -1), 30);
    EXPECT_EQ(ini.readText("Basic", "CurAlbum"), "Main");
    EXPECT_EQ(ini.readInt("Basic", "Index", -1), 0);
}

// What the window read at opening goes back unchanged, or corrected when it made no sense.
TEST(MainWindow, SaveIniWritesBackWhatWasRead) {
    struct Case {
        const char* name;
        std::vector<std::tuple<const char*, const char*, int>> stored;
        std::vector<std::tuple<const char*, const char*, int>> written;
    };
    // Values are written before opening and read back after closing, with -99 marking a missing
    // key. With FitToScreen off, LastNumPerPage takes NumPerPage. With it on, the stored
    // LastNumPerPage survives. Valid pane positions round-trip unchanged. A duplicated position
    // becomes 0, 1, 2; a tools value of 9 becomes 3; Basic Index 7 becomes 0.
    const Case cases[] = {
        {"fixed number per page",
         {{"Thumbnail", "FitToScreen", 0}, {"Thumbnail", "NumPerPage", 12}},
         {{"Interface", "LastNumPerPage", 12}}},
        {"last number when fitting",
         {{"Thumbnail", "FitToScreen", 1},
          {"Thumbnail", "NumPerPage", 12},
          {"Interface", "LastNumPerPage", 24}},
         {{"Interface", "LastNumPerPage", 24}}},
        {"navigation pane",
         {{"Interface", "NavPanToolsInBar", 1},
          {"Interface", "NavPanSelectionIndex", 2},
          {"Interface", "NavPanImageIndex", 0},
          {"Interface", "NavPanSearchIndex", 1},
          {"Basic", "Index", 3}},
         {{"Interface", "NavPanToolsInBar", 1},
          {"Interface", "NavPanSelectionIndex", 2},
          {"Interface", "NavPanImageIndex", 0},
          {"Interface", "NavPanSearchIndex", 1},
          {"Basic", "Index", 3}}},
        {"nonsense positions",
         {{"Interface", "NavPanSelectionIndex", 1},
          {"Interface", "NavPanImageIndex", 1},
          {"Interface", "NavPanToolsInBar", 9},
          {"Basic", "Index", 7}},
         {{"Interface", "NavPanSelectionIndex", 0},
          {"Interface", "NavPanImageIndex", 1},
          {"Interface", "NavPanSearchIndex", 2},
          {"Interface", "NavPanToolsInBar", 3},
          {"Basic", "Index", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        IniFile ini = f.disk();
        for (auto [section, key, value] : c.stored) ini.writeInt(section, key, value);
        f.open();
        f.closeAndRelease();
        const IniFile after = f.disk();
        for (auto [section, key, value] : c.written)
            EXPECT_EQ(after.readInt(section, key, -99), value) << key;
    }
}

// The first save writes every table and shows no message. Then the link table is changed, every
// table file is deleted and a folder takes condata.db's place. The second save must report one
// error naming that file and still write all the other tables. The status bar stays empty both
// times.
TEST(MainWindow, SaveDatabasesWritesEveryTableAndReportsFailures) {
    WindowFixture f;
    MainWindow& w = f.open();
    w.albums()->saveDatabases();
    for (const QString& t : kTableFiles)
        EXPECT_TRUE(QFileInfo(f.album("Main", t)).isFile()) << t.toStdString();
    EXPECT_TRUE(w.status()->text().isEmpty());
    EXPECT_TRUE(f.prompts.messages.empty());

    // A folder where a changed table's file should go: that table fails, the others are written.
    Table& links = f.shell.catalog().linkTable();
    links.append();
    links.setField(u"Type", 10);
    links.post();
    for (const QString& t : kTableFiles) QFile::remove(f.album("Main", t));
    QDir().mkpath(f.album("Main", "condata.db"));
    w.albums()->saveDatabases();
    ASSERT_EQ(f.prompts.messages.size(), 1u);
    EXPECT_EQ(f.prompts.messages[0].icon, Prompts::Icon::Error);
    EXPECT_TRUE(f.prompts.messages[0].text.contains("condata.db"));
    for (const QString& t : kTableFiles) {
        if (t == "condata.db") continue;
        EXPECT_TRUE(QFileInfo(f.album("Main", t)).isFile()) << t.toStdString();
    }
    EXPECT_TRUE(w.status()->text().isEmpty());
}

// What a completed command changed is on disk before the program could crash.
TEST(MainWindow, ACompletedCommandWritesItsTablesAtOnce) {
    // commandCompleted() writes the posted category to disk at once, leaves no table marked
    // modified and shows no message.
    WindowFixture f;
    MainWindow& w = f.open();
    Table& cats = f.shell.catalog().categoryTable();
    cats.append();
    cats.setField(u"Category", "Nature");
    cats.setField(u"CatID", 5);
    cats.post();
    w.albums()->commandCompleted();
    EXPECT_EQ(categoriesIn(f.album("Main")), QStringList{"Nature"});
    EXPECT_FALSE(f.shell.catalog().anyModified());
    EXPECT_TRUE(f.prompts.messages.empty());
}

// A catdata.db holding text that is not a table gives one error naming the file. The window still
// opens. After closing, the file's bytes are unchanged, so the unreadable table is not
// overwritten.
TEST(MainWindow, UnreadableTableIsReportedAndLeftAlone) {
    WindowFixture f;
    const QByteArray garbage = "this is no table";
    f.home.write("Albums/Main/catdata.db", garbage);
    f.open();
    ASSERT_EQ(f.prompts.messages.size(), 1u);
    EXPECT_EQ(f.prompts.messages[0].icon, Prompts::Icon::Error);
    EXPECT_TRUE(f.prompts.messages[0].text.contains("catdata.db"));
    EXPECT_EQ(f.form->windowTitle(), "Pelorin: Main");
    f.closeAndRelease();
    EXPECT_EQ(readAll(f.album("Main", "catdata.db")), garbage);
}

// SIGTERM raised in this process reaches TerminationSignals, which is connected to the window's
// close slot. After `closed`, the unsaved category is on disk and WindowState was written, as on a
// normal exit.
TEST(MainWindow, TerminationSignalClosesLikeExit) {
    WindowFixture f;
    MainWindow& w = f.open();
    w.show();
    f.shell.catalog().categoryTable().append();
    f.shell.catalog().categoryTable().setField(u"Category", QStringLiteral("Trips"));
    f.shell.catalog().categoryTable().post();
    bool closed = false;
    QObject::connect(&w, &MainWindow::closed, [&] { closed = true; });
    TerminationSignals termination;
    ASSERT_TRUE(termination.installed());
    QObject::connect(&termination, &TerminationSignals::received, &w, &QWidget::close);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_EQ(categoriesIn(f.album("Main")), QStringList{"Trips"});
    f.closeAndRelease();
    EXPECT_TRUE(f.disk().contains("Interface", "WindowState"));
}

TEST(MainWindow, FullScreenMovesTheContentAndBack) {
    WindowFixture f;
    MainWindow& w = f.open();
    w.createOtherWindows();
    w.show();
    // The Search page is active before toggling, so resetting to Selection can be seen.
    w.navigation()->setActivePage(NavigationPane::Search);
    // Full screen moves the content into a frameless, stay-on-top window and hides the main
    // window. Toggling again brings the content back and shows the main window.
    w.toggleFullScreen();
    EXPECT_EQ(w.navigation()->activePage(), NavigationPane::Selection);
    EXPECT_TRUE(w.fullScreenShowing());
    EXPECT_EQ(w.content()->window(), w.fullScreenWindow());
    EXPECT_FALSE(w.isVisible());
    const Qt::WindowFlags flags = w.fullScreenWindow()->windowFlags();
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);

    w.toggleFullScreen();
    EXPECT_FALSE(w.fullScreenShowing());
    EXPECT_EQ(w.content()->window(), &w);
    EXPECT_TRUE(w.isVisible());

    // Closing while full screen brings the content home first.
    w.toggleFullScreen();
    w.close();
    EXPECT_FALSE(w.fullScreenShowing());
    EXPECT_EQ(w.content()->window(), &w);
}

// Full screen moves the content into the backdrop: every shortcut of the window's commands works
// there, and the grid is filled again for its new size, both ways.
TEST(MainWindow, FullScreenKeepsTheShortcutsAndRefillsTheGrid) {
    WindowFixture f;
    addPictureRecords(f.album("Main"), 12);
    f.shell.settings().write(keys::FitToScreen, false);
    f.shell.settings().write(keys::NumPerPage, 5);
    MainWindow& w = f.open();
    w.createOtherWindows();
    w.show();
    // With 12 pictures at a fixed 5 per page, the grid has several pages. Switching to page 2 and
    // then toggling must refill the grid from page 0, in both directions.
    ASSERT_TRUE(waitUntil([&] { return w.grid()->gridBox() && w.grid()->gridBox()->thumbCount() == 5; }));
    w.grid()->pageTabs()->setCurrentIndex(1);
    w.toggleFullScreen();
    EXPECT_EQ(w.grid()->pageTabs()->currentIndex(), 0);
    FullScreenWindow* backdrop = w.fullScreenWindow();
    // Every action with a shortcut must also be on the backdrop. F3 is then pressed there as a
    // sample, and it turns on the temp list.
    for (QAction* a : w.findChildren<QAction*>()) {
        if (!a->shortcuts().isEmpty()) {
            EXPECT_TRUE(backdrop->actions().contains(a)) << a->objectName().toStdString();
        }
    }
    QApplication::setActiveWindow(backdrop);
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == backdrop; }));
    QTest::keyClick(backdrop, Qt::Key_F3);
    EXPECT_TRUE(w.tempList()->showCommand()->isChecked());

    w.grid()->pageTabs()->setCurrentIndex(1);
    w.toggleFullScreen();
    EXPECT_FALSE(w.fullScreenShowing());
    EXPECT_EQ(w.grid()->pageTabs()->currentIndex(), 0);
}

// Coming to the front gives the grid the keyboard, unless the start logo stands in its place.
TEST(MainWindow, ActivationGivesTheGridTheKeyboard) {
    WindowFixture f;
    addPictureRecords(f.album("Main"), 3);
    MainWindow& w = f.open();
    w.show();
    ASSERT_TRUE(waitUntil([&] { return w.grid()->gridBox() && w.grid()->gridBox()->thumbCount() == 3; }));
    // Focuses the tree view, then sends WindowActivate directly, so the check does not depend on
    // the window manager.
    auto activate = [&] {
        w.trees()->view()->setFocus();
        ASSERT_EQ(w.focusWidget(), w.trees()->view());
        QEvent e(QEvent::WindowActivate);
        QApplication::sendEvent(&w, &e);
    };
    activate();
    EXPECT_EQ(w.focusWidget(), w.grid()->gridBox());
    // While the start logo shows, activation leaves the focus on the tree.
    w.showStartLogo();
    activate();
    EXPECT_EQ(w.focusWidget(), w.trees()->view());
}

// The four section tabs show whole at the default width, deep trees scroll sideways, and the
// pane keeps the width the user gives it across restarts.
TEST(MainWindow, SectionTabsFitAndThePaneKeepsItsWidth) {
    WindowFixture f;
    MainWindow& w = f.open();
    w.show();
    QTabBar* tabs = w.trees()->tabs();
    ASSERT_TRUE(waitUntil([&] { return tabs->isVisible() && tabs->width() > 0; }));
    ASSERT_EQ(tabs->count(), 4);
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i))) << tabs->tabText(i).toStdString();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(3).center());
    EXPECT_EQ(w.trees()->sectionIndex(), 3);

    SectionTree deepTree;
    // A root with one child whose text is 300 characters long is wider than the view, which gives
    // it a horizontal scroll range.
    deepTree.addRoot()->addChild(QString(300, QLatin1Char('x')), TSectionNodeData());
    SectionTreeModel& model = w.trees()->model();
    model.setTree(std::move(deepTree), Section::Persons);
    const QModelIndex deep = model.index(0, 0, model.index(0, 0));
    w.trees()->view()->scrollTo(deep);
    QApplication::processEvents();
    EXPECT_GT(w.trees()->view()->horizontalScrollBar()->maximum(), 0);

    // The control panel is widened by 90 through the splitter. That width must be saved as
    // PanelWidth and come back on the next opening.
    const int wide = w.controlPanel()->width() + 90;
    w.contentSplitter()->setSizes({wide, w.contentSplitter()->width() - wide});
    ASSERT_EQ(w.controlPanel()->width(), wide);
    f.closeAndRelease();
    EXPECT_EQ(f.disk().readInt("Interface", "PanelWidth", 0), wide);
    MainWindow& again = f.open();
    again.show();
    ASSERT_TRUE(waitUntil([&] { return again.controlPanel()->isVisible(); }));
    EXPECT_EQ(again.controlPanel()->width(), wide);
}

TEST(MainWindow, ClipButtonFloatsThePanelAndRemembers) {
    WindowFixture f;
    MainWindow& w = f.open();
    w.show();
    // The pin button starts checked, with the panel in the splitter and the call strip hidden.
    ASSERT_TRUE(w.controlPanel()->pinButton()->isChecked());
    EXPECT_EQ(w.controlPanel()->pinButton()->toolTip(), "Hide control panel");
    EXPECT_EQ(w.controlPanel()->parentWidget(), w.contentSplitter());
    EXPECT_FALSE(w.callStrip()->isVisible());

    // Unpinning writes Clip false, shows the call strip and lays the panel over the content at its
    // top-left corner, full height.
    w.controlPanel()->pinButton()->click();
    EXPECT_FALSE(f.disk().readBool("Basic", "Clip", true));
    EXPECT_TRUE(w.callStrip()->isVisible());
    EXPECT_EQ(w.controlPanel()->parentWidget(), w.content());
    EXPECT_TRUE(w.controlPanel()->isVisible());
    EXPECT_EQ(w.controlPanel()->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(w.controlPanel()->height(), w.content()->height());

    // Sends a synthetic mouse move to `target` at a local point. A move over the grid hides the
    // floating panel, and one over the strip shows it again.
    auto moveOver = [](QWidget* target, QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
    };
    moveOver(w.gridPanel(), QPoint(w.gridPanel()->width() / 2, 20));
    EXPECT_FALSE(w.controlPanel()->isVisible());
    moveOver(w.callStrip(), QPoint(2, 20));
    EXPECT_TRUE(w.controlPanel()->isVisible());

    // Pinning again writes Clip true and docks the panel. A docked panel ignores the mouse moves.
    w.controlPanel()->pinButton()->click();
    EXPECT_TRUE(f.disk().readBool("Basic", "Clip", false));
    EXPECT_EQ(w.controlPanel()->parentWidget(), w.contentSplitter());
    moveOver(w.gridPanel(), QPoint(w.gridPanel()->width() / 2, 20));
    EXPECT_TRUE(w.controlPanel()->isVisible());  // docked panels stay

    // The stored state is applied at the next start.
    w.controlPanel()->pinButton()->click();
    f.closeAndRelease();
    MainWindow& again = f.open();
    EXPECT_FALSE(again.controlPanel()->pinButton()->isChecked());
    EXPECT_EQ(again.controlPanel()->parentWidget(), again.content());
}

TEST(MainWindow, MousePressOnTheWindowShowsInTheStatusBar) {
    WindowFixture f;
    MainWindow& w = f.open();
    w.show();
    // Press and release on the grid panel each put their own text in the status bar.
    const QPoint at(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, w.gridPanel()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.gridPanel(), &press);
    EXPECT_EQ(w.status()->text(), "Mouse down...");
    QMouseEvent release(QEvent::MouseButtonRelease, at, w.gridPanel()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.gridPanel(), &release);
    EXPECT_EQ(w.status()->text(), "Mouse up...");
}

// F1 opens the help file of the program folder when there is one, else the manual shipped with
// the program; with neither, nothing.
TEST(MainWindow, HelpOpensTheHelpFileElseTheShippedManual) {
    struct Case {
        const char* name;
        bool chm;
        bool manual;
        // The number of the case fields is fixed by the struct; `opened` of "" means no URL may be
        // opened.
        const char* opened;  // below the program folder; empty: nothing opened
    };
    const Case cases[] = {
        {"neither", false, false, ""},
        {"manual only", false, true, "shipped/help/pelorin.html"},
        {"both", true, true, "_Help/pelorin.chm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        MainWindow& w = f.open();
        QList<QUrl> opened;
        // The opener is replaced so URLs are recorded instead of opened.
        w.help()->urlOpener = [&opened](const QUrl& url) {
            opened << url;
            return true;
        };
        // A folder without the manual comes first in the search list, so it must be skipped.
        w.help()->shippedFileFolders = {f.home.file("nothing here"), f.home.file("shipped")};
        // When both files exist, the .chm in _Help wins.
        if (c.chm) f.home.write("_Help/pelorin.chm", "help");
        if (c.manual) f.home.write(QStringLiteral("shipped/") + kManualFileName, "<html></html>");
        w.commands()->action("aHelp")->trigger();
        if (*c.opened == 0) {
            EXPECT_TRUE(opened.isEmpty());
        } else {
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened[0], QUrl::fromLocalFile(f.home.file(c.opened)));
        }
        EXPECT_EQ(QDir::currentPath(), f.home.path());  // the program folder is the working folder again
        EXPECT_EQ(w.commands()->action("aHelp")->shortcut(), QKeySequence(Qt::Key_F1));
    }
}

// The manual describes every command of the window's menus, with its shortcut, so that it cannot
// fall behind them unnoticed; the build puts it where the program looks for it.
TEST(MainWindow, ManualNamesEveryMenuCommandAndItsShortcut) {
    // Reads the manual from the source tree and turns its HTML into plain text.
    const QString source = QStringLiteral(PELORIN_SOURCE_DIR "/") + kManualFileName;
    const QByteArray html = readAll(source);
    ASSERT_FALSE(html.isEmpty()) << source.toStdString();
    QTextDocument document;
    document.setHtml(QString::fromUtf8(html));
    const QString text = document.toPlainText();

    WindowFixture f;
    MainWindow& w = f.open();
    QList<QMenu*> menus;
    for (QAction* a : w.menuBar()->actions())
        if (a->menu()) menus << a->menu();
    menus << w.trees()->menu() << w.grid()->thumbnailMenu();
    QStringList checked;
    // Walks every menu breadth first: the menu bar's menus, the tree menu, the thumbnail menu and
    // every sub-menu found on the way. Each command's caption, with "&" removed, and its portable
    // shortcut text must appear in the manual.
    while (!menus.isEmpty()) {
        QMenu* menu = menus.takeFirst();
        if (!menu->title().isEmpty()) checked << QString(menu->title()).remove(QLatin1Char('&'));
        for (QAction* a : menu->actions()) {
            if (a->menu()) menus << a->menu();
            // Commands carry their names; the albums' own items are the user's names.
            if (a->isSeparator() || (a->objectName().isEmpty() && !a->menu())) continue;
            const QString caption = QString(a->text()).remove(QLatin1Char('&'));
            checked << caption;
            EXPECT_TRUE(text.contains(caption)) << caption.toStdString();
            const QString keys = a->shortcut().toString(QKeySequence::PortableText);
            EXPECT_TRUE(keys.isEmpty() || text.contains(keys))
                << caption.toStdString() << " " << keys.toStdString();
        }
    }
    // `checked` proves the walk reached a few known titles and commands.
    for (const char* some : {"File", "Add", "Help", "Delete", "Show temp list", "Refresh tree"})
        EXPECT_TRUE(checked.contains(QLatin1String(some))) << some;

    // The built copy must be the file that findShippedFile finds in the program folder, with the
    // same bytes as the source.
    const QString built = QStringLiteral(PELORIN_PROGRAM_DIR "/") + kManualFileName;
    EXPECT_EQ(findShippedFile(shippedFolders(PELORIN_PROGRAM_DIR), kManualFileName), built);
    EXPECT_EQ(readAll(built), html);
}

TEST(MainWindow, MenusHoldOnlyWorkingCommands) {
    WindowFixture f;
    MainWindow& w = f.open();
    QStringList file;
    // The File menu's order, including its separator.
    for (QAction* a : w.commands()->menu({"&File"})->actions()) file << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(file, QStringList({"Albums...", "-", "Add", "Options", "Save databases", "Rebuild thumbnails",
                                 "Compact images", "Exit"}));
    EXPECT_EQ(w.imports()->addCommand()->toolTip(), "Add new images");
    EXPECT_EQ(w.albums()->saveCommand()->toolTip(), "Save databases to hard disk");
    EXPECT_EQ(w.commands()->action("aFullScreen")->shortcut(), QKeySequence(Qt::Key_F11));
    // The first eight toolbar entries are checked one by one, and the rest by object name.
    ASSERT_GE(w.toolBar()->actions().size(), 8);
    EXPECT_EQ(w.toolBar()->actions()[0], w.imports()->addCommand());
    EXPECT_TRUE(w.toolBar()->actions()[1]->isSeparator());
    EXPECT_EQ(w.toolBar()->actions()[2]->objectName(), "aSetCat");
    EXPECT_EQ(w.toolBar()->actions()[3]->objectName(), "aSetPerson");
    EXPECT_EQ(w.toolBar()->actions()[4], w.treeEdits()->deletePicturesCommand());
    EXPECT_TRUE(w.toolBar()->actions()[5]->isSeparator());
    EXPECT_EQ(w.toolBar()->actions()[6]->objectName(), "aOptions");
    EXPECT_EQ(w.toolBar()->actions()[7], w.albums()->saveCommand());
    QStringList rest;
    for (QAction* a : w.toolBar()->actions().mid(8)) rest << (a->isSeparator() ? "-" : a->objectName());
    EXPECT_EQ(rest, QStringList({"-", "aPrivateFilter", "RateFilterList", "-", "aShowTempList", "aThumbSimple", "aThumbInfo"}));
    EXPECT_EQ(w.status()->progressPanel()->width(), 100);
}

TEST(MainWindow, SetCategoryWindowDocksOnlyAtTheRightEdgeAndOpensDockedNextTime) {
    WindowFixture f;
    MainWindow& w = f.open();
    w.show();
    auto* setCategory = w.findChild<SetCategoryController*>();
    ASSERT_TRUE(setCategory);
    QDockWidget* dock = setCategory->dock();
    // The dock is allowed only in the right area and is hidden at first.
    EXPECT_EQ(w.dockWidgetArea(dock), Qt::RightDockWidgetArea);
    EXPECT_EQ(dock->allowedAreas(), Qt::RightDockWidgetArea);
    EXPECT_FALSE(dock->isVisible());
    // Both commands follow the "File" sub-menu, and in the thumbnails' menu end its first group.
    for (QMenu* menu : {w.commands()->menu({"&Image"}), w.grid()->thumbnailMenu()}) {
        const QList<QAction*> items = menu->actions();
        const qsizetype at = items.indexOf(setCategory->setCategoryCommand());
        ASSERT_GT(at, 0) << menu->objectName().toStdString();
        EXPECT_TRUE(items.at(at - 1)->menu()) << menu->objectName().toStdString();
        EXPECT_EQ(items.value(at + 1), setCategory->setPersonCommand());
        EXPECT_EQ(setCategory->setCategoryCommand()->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));
        EXPECT_EQ(setCategory->setPersonCommand()->shortcut(), QKeySequence(Qt::ALT | Qt::Key_P));
    }
    // In the thumbnail menu, a separator follows Set person.
    EXPECT_TRUE(w.grid()
                    ->thumbnailMenu()
                    ->actions()
                    .value(w.grid()->thumbnailMenu()->actions().indexOf(setCategory->setPersonCommand()) + 1)
                    ->isSeparator());
    // The first opening floats the window. Docking it and closing writes IsCatDock 1, so the next
    // opening, for persons, is docked with its own title.
    setCategory->open(SetCategoryController::Kind::Categories);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_TRUE(dock->isFloating()) << "IsCatDock is false at first";
    dock->setFloating(false);
    f.closeAndRelease();
    EXPECT_EQ(f.disk().readText("Interface", "IsCatDock"), "1");

    MainWindow& again = f.open();
    again.show();
    auto* reopened = again.findChild<SetCategoryController*>();
    ASSERT_TRUE(reopened);
    reopened->open(SetCategoryController::Kind::Persons);
    EXPECT_TRUE(reopened->docked());
    EXPECT_TRUE(reopened->dock()->isVisible());
    EXPECT_EQ(reopened->dock()->windowTitle(), "Set persons");
}

// The Search page and the Set category window meet only in the main window: the page sends the
// window off the dock, its "..." buttons pick in it, and its count stays in the status bar.
TEST(MainWindow, SearchPageUsesTheSetCategoryWindow) {
    WindowFixture f;
    {
        // Two of the three pictures have file names starting with "sea", and only 101 is linked to
        // Trips (id 2).
        AlbumBuilder album(f.album("Main"));
        album.category("Family", 1).category("Trips", 2);
        album.picture(100, "sea1.jpg").picture(101, "sea2.jpg").picture(102, "hill.jpg");
        album.link(kLinkCategory, 101, 2);
        ASSERT_TRUE(album.write().isEmpty());
    }
    MainWindow& w = f.open();
    w.show();
    auto* setCategory = w.findChild<SetCategoryController*>();
    auto* search = w.findChild<SearchController*>();
    ASSERT_TRUE(setCategory && search);
    QDockWidget* dock = setCategory->dock();
    setCategory->open(SetCategoryController::Kind::Categories);
    dock->setFloating(false);
    ASSERT_TRUE(dock->isVisible());

    // Opening the Search page hides the docked window and makes it floating.
    w.navigation()->setActivePage(NavigationPane::Search);
    EXPECT_FALSE(dock->isVisible()) << "the Search page closes the window";
    EXPECT_TRUE(dock->isFloating());

    SearchPage& page = *search->page();
    page.showSub(SearchPage::Sub::Simple);
    page.searchText()->setText(QStringLiteral("sea"));
    page.simpleSearchButton()->click();
    // The simple search for "sea" puts its own count of 2 in the status bar.
    EXPECT_EQ(w.findChild<StatusBar*>()->text(), "Found 2 images") << "not the grid's count";

    page.showSub(SearchPage::Sub::Parameters);
    page.categoriesBox()->setChecked(true);
    QString title;
    bool floating = false;
    // The zero timer runs while the pick button's click is still under way. It records the
    // window's title and state, checks Trips and presses OK.
    QTimer::singleShot(0, [&] {
        title = dock->windowTitle();
        floating = dock->isFloating() && dock->isVisible();
        SetCategoryDialog& dialog = *setCategory->dialog();
        dialog.model().setData(dialog.model().nodeAtPath(QStringLiteral("Trips")), Qt::Checked,
                               Qt::CheckStateRole);
        dialog.okButton()->click();
    });
    page.categoriesPickButton()->click();
    EXPECT_EQ(title, "Set categories");
    EXPECT_TRUE(floating);
    // The page then lists Trips, the chosen id is 2, and the window is hidden again.
    EXPECT_EQ(page.categoryNames(), QStringList{"Trips"});
    EXPECT_EQ(search->chosenIds(SearchController::PickKind::Categories), std::vector<int32_t>{2});
    EXPECT_FALSE(dock->isVisible());
}

// The exports' title: the chosen node's texts below the root, "" for the root, none before a
// node was chosen in this album.
TEST(MainWindow, TheChosenNodesPathIsKnownToEveryFeature) {
    // makeAlbum's "\" separates category levels, while nodeAt takes "/". The empty node text
    // selects the root, whose path is "".
    WindowFixture f;
    makeAlbum(f.album("Main"), {"Family\\Cousins", "Trips"});
    addPictureRecords(f.album("Main"), 2);
    MainWindow& w = f.open();
    w.show();
    ASSERT_TRUE(waitUntil([&] { return w.isVisible(); }));
    BrowseState& browse = *w.findChild<BrowseState*>();
    // Section 2 is expected to be Categories.
    w.trees()->showSection(2);
    ASSERT_EQ(w.trees()->section(), Section::Categories);
    for (const auto& [node, path] :
         {std::pair{"Family/Cousins", "Family\\Cousins"}, std::pair{"Trips", "Trips"}, std::pair{"", ""}}) {
        const QModelIndex at = test::nodeAt(*w.trees(), QString::fromUtf8(node));
        ASSERT_TRUE(at.isValid()) << node;
        w.trees()->showNode(at);
        ASSERT_TRUE(browse.nodePath().has_value()) << node;
        EXPECT_EQ(*browse.nodePath(), QString::fromUtf8(path)) << node;
    }
}

// A category made in the Set category window joins the shown Categories tree at once.
TEST(MainWindow, NewCategoriesJoinTheShownTree) {
    WindowFixture f;
    makeAlbum(f.album("Main"), {"Trips"});
    addPictureRecords(f.album("Main"), 2);
    MainWindow& w = f.open();
    w.show();
    ASSERT_TRUE(waitUntil(
        [&] { return w.isVisible() && w.grid()->gridBox() && w.grid()->gridBox()->thumbCount() > 0; }));
    w.trees()->showSection(2);
    ASSERT_FALSE(test::nodeAt(*w.trees(), "Family/Cousins").isValid());
    // A thumbnail is selected first. Then a category typed in the dialog, added and confirmed must
    // appear in the shown Categories tree.
    sendClick(w.grid()->gridBox()->thumbAt(0));
    auto* setCategory = w.findChild<SetCategoryController*>();
    setCategory->open(SetCategoryController::Kind::Categories);
    setCategory->dialog()->newEdit()->setText(QStringLiteral("Family\\Cousins"));
    setCategory->dialog()->addButton()->click();
    setCategory->dialog()->okButton()->click();
    EXPECT_TRUE(test::nodeAt(*w.trees(), "Family/Cousins").isValid());
}

TEST(MainWindow, BarLayoutIsKeptInItsOwnFile) {
    WindowFixture f;
    MainWindow& w = f.open();
    // Moving the toolbar to the left area is restored at the next opening from peltb.ini, not from
    // the settings file.
    ASSERT_EQ(w.toolBarArea(w.toolBar()), Qt::TopToolBarArea);
    w.addToolBar(Qt::LeftToolBarArea, w.toolBar());
    f.closeAndRelease();
    EXPECT_FALSE(f.disk().contains("Layout", "State"));  // not in the settings file
    EXPECT_EQ(f.open().toolBarArea(f.form->toolBar()), Qt::LeftToolBarArea);
    f.closeAndRelease();

    // A damaged layout file is ignored.
    f.home.write("peltb.ini", "[Layout]\nState=bm9uc2Vuc2U\n");
    EXPECT_EQ(f.open().toolBarArea(f.form->toolBar()), Qt::TopToolBarArea);
}

TEST(MainWindow, StartLogoShowsWhenBlindModeAndFilePresent) {
    struct Case {
        int blind;
        bool logoFile;
        bool shown;
    };
    // SectionShow 0 never shows the logo. 1 or 2 show it only when startlogo.jpg exists in the
    // home folder. "Shown" means both not hidden and holding a loaded pixmap.
    for (const Case c :
         {Case{0, true, false}, Case{1, true, true}, Case{2, true, true}, Case{1, false, false}}) {
        SCOPED_TRACE(testing::Message() << "blind " << c.blind << " file " << c.logoFile);
        WindowFixture f;
        if (c.logoFile) {
            QImage logo(40, 30, QImage::Format_RGB32);
            logo.fill(Qt::red);
            logo.save(f.home.file("startlogo.jpg"), "JPG");
        }
        f.disk().writeInt("Basic", "SectionShow", c.blind);
        MainWindow& w = f.open();
        EXPECT_EQ(!w.grid()->startLogo()->isHidden(), c.shown);
        EXPECT_EQ(!w.grid()->startLogo()->pixmap().isNull(), c.shown);
    }
}

}  // namespace
}  // namespace pelorin::test
