// "Options" in the main window: the command, what OK applies and in which order it refreshes,
// the rebuild question, the sort orders, the indicators, and Cancel.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <functional>

#include "app/ui/navigationpane.h"
#include "app/ui/optionscontroller.h"
#include "app/ui/optionsdialog.h"
#include "browse/sectiontreemodel.h"
#include "browse/ui/gridcontroller.h"
#include "browse/ui/pagetabbar.h"
#include "browse/ui/sectiontreepanel.h"
#include "browse/ui/thumbnailbox.h"
#include "browse/ui/thumbnailwidget.h"
#include "catalog/sections/sectiontree.h"
#include "common/datetime.h"
#include "common/ui/commandregistry.h"
#include "common/ui/statusbar.h"
#include "support/fakecontext.h"
#include "support/windowfixture.h"

namespace pelorin::test {
namespace {

constexpr int kPictures = 5;

// Pictures 1 to 5, one a year from 2001, sharing a stored thumbnail (100 x 75, in step with the
// default size) and a sample to remake it from.
void makeDatedAlbum(WindowFixture& f) {
    AlbumBuilder album(f.album("Main"));
    album.sharedPieces(QSize(100, 75), QSize(320, 240));
    for (int i = 0; i < kPictures; ++i) {
        const QDateTime when(QDate(2001 + i, 6, 1), QTime(12, 0));
        album.picture(1 + i, QStringLiteral("p%1.jpg").arg(i),
                      {{"DateTime", Value::dateTime(toCatalogDate(when))}});
    }
    ASSERT_TRUE(album.write().isEmpty());
}

class OptionsTest : public ::testing::Test {
protected:
    // Opens the window on an album of pictures, with a fixed number per page unless the test
    // changed the settings first.
    MainWindow& open(int section = 0) {
        makeDatedAlbum(*fx);
        Settings& s = fx->shell.settings();
        if (!s.contains("Thumbnail", "FitToScreen")) s.write(keys::FitToScreen, false);
        s.write(keys::Index, section);
        MainWindow& w = fx->open();
        w.show();
        EXPECT_TRUE(
            waitUntil([&] { return grid().gridBox() && grid().gridBox()->thumbCount() == kPictures; }));
        options = w.findChild<OptionsController*>();
        EXPECT_NE(options, nullptr);
        shown = std::make_unique<QSignalSpy>(&grid(), &GridController::nodeShown);
        // The real "Rebuild thumbnails" when the window has it; else a stand-in under its id.
        rebuild = w.commands()->action("aRebuildThumb");
        if (!rebuild)
            rebuild = w.commands()->add({.id = "aRebuildThumb", .caption = "Rebuild thumbnails"}, [] {});
        rebuilds = std::make_unique<QSignalSpy>(rebuild, &QAction::triggered);
        return w;
    }
    GridController& grid() { return *fx->form->grid(); }
    void fresh() {
        shown.reset();
        rebuilds.reset();
        fx->closeAndRelease();
        fx.reset();  // its program folder goes before the next one is made
        fx = std::make_unique<WindowFixture>();
    }
    // Runs "Options": `edit` fills the dialog, then OK (or Cancel) closes it.
    void runOptions(const std::function<void(OptionsDialog&)>& edit, bool ok = true) {
        QTimer::singleShot(0, [&] {
            OptionsDialog& d = *options->dialog();
            edit(d);
            (ok ? d.okButton() : d.cancelButton())->click();
            if (d.isVisible()) d.reject();  // refused: the test sees the message
        });
        fx->form->commands()->updateStates();
        ASSERT_TRUE(options->optionsCommand()->isEnabled());
        options->optionsCommand()->trigger();
    }
    [[nodiscard]] QList<int> gridFileIds() {
        QList<int> ids;
        for (int i = 0; i < grid().gridBox()->thumbCount(); ++i)
            ids << grid().gridBox()->thumbAt(i)->fileId();
        return ids;
    }
    [[nodiscard]] int iconMaxOf(int fileId) {
        Table& t = fx->shell.catalog().pictureTable();
        EXPECT_TRUE(t.locate("FileID", {Value(fileId)}));
        return static_cast<int>(t.field(u"IconMax").toInt());
    }

    // Made afresh for every case of a table: each needs its own album and settings.
    std::unique_ptr<WindowFixture> fx = std::make_unique<WindowFixture>();
    OptionsController* options = nullptr;
    QAction* rebuild = nullptr;
    std::unique_ptr<QSignalSpy> shown;
    std::unique_ptr<QSignalSpy> rebuilds;
};

TEST_F(OptionsTest, TheCommandSitsInTheFileMenuAndTheToolBar) {
    MainWindow& w = open();
    QAction* a = w.commands()->action("aOptions");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, options->optionsCommand());
    EXPECT_EQ(a->text(), "Options");
    EXPECT_EQ(a->statusTip(), "Show options");
    QMenu* file = nullptr;
    for (QAction* m : w.menuBar()->actions())
        if (m->text() == "&File") file = m->menu();
    ASSERT_NE(file, nullptr);
    QStringList captions;
    for (QAction* item : file->actions())
        if (!item->isSeparator() && !item->menu()) captions << item->text();
    EXPECT_GT(captions.indexOf("Options"), captions.indexOf("Add"));
    EXPECT_LT(captions.indexOf("Options"), captions.indexOf("Save databases"));
    EXPECT_TRUE(w.toolBar()->actions().contains(a));
}

// Which changes ask whether to rebuild every thumbnail, and what each answer does.
TEST_F(OptionsTest, TheRebuildQuestionComesOnlyAfterASizeOrFillChangeAlone) {
    struct Case {
        const char* name;
        bool store;
        const char* size;
        const char* perPage;  // null: unchanged
        int answer;           // 0: no question expected
        bool rebuilt;
    };
    const Case cases[] = {{"size only, answered No", true, "120", nullptr, Prompts::No, false},
                          {"size only, answered Yes", true, "120", nullptr, Prompts::Yes, true},
                          {"size and number per page", true, "120", "2", 0, false},
                          {"size, thumbnails not stored", false, "120", nullptr, 0, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        fresh();
        fx->shell.settings().write(keys::ThumbStore, k.store);
        open();
        fx->prompts.messages.clear();
        if (k.answer) fx->prompts.answers = {k.answer};
        runOptions([&](OptionsDialog& d) {
            d.sizeEdit()->setText(k.size);
            if (k.perPage) d.perPageEdit()->setText(k.perPage);
        });
        if (k.answer) {
            ASSERT_EQ(fx->prompts.messages.size(), 1u);
            EXPECT_EQ(fx->prompts.messages[0].text, kRebuildThumbsQuestion);
            EXPECT_EQ(fx->prompts.messages[0].icon, Prompts::Icon::Question);
            EXPECT_EQ(fx->prompts.messages[0].buttons, Prompts::Yes | Prompts::No);
        } else {
            EXPECT_TRUE(fx->prompts.messages.empty()) << fx->prompts.texts().join("|").toStdString();
        }
        EXPECT_EQ(rebuilds->count(), k.rebuilt ? 1 : 0);
        EXPECT_EQ(grid().settings().size, 120);
        EXPECT_EQ(fx->disk().readInt("Thumbnail", "Size", 0), 120);
        if (k.rebuilt) continue;  // the rebuild refreshes the view itself
        ASSERT_EQ(shown->count(), 1) << "the view is shown again";
        if (k.perPage) {
            EXPECT_EQ(grid().pageTabs()->count(), 3);
        }
        // The page was made again: its thumbnails are remade at the new size as they show.
        if (k.store) {
            EXPECT_EQ(iconMaxOf(grid().gridBox()->thumbAt(0)->fileId()), 120);
        }
    }
}

// The Date order turned while the Date tree shows: the pictures table is re-sorted, the cached
// tree is replaced by one built newest first and the grid follows; elsewhere the cache just goes.
TEST_F(OptionsTest, DescendingDatesRebuildTheShownDateTree) {
    for (const int section : {1, 0}) {
        SCOPED_TRACE(section == 1 ? "Date shown" : "Location shown");
        fresh();
        MainWindow& w = open(section);
        if (section == 0) {
            // A Date tree cached earlier.
            w.trees()->showSection(1);
            w.trees()->showSection(0);
            shown->clear();
        }
        ASSERT_TRUE(QFile::exists(fx->album("Main", "ByDate.tre")));
        const QList<int> before = gridFileIds();
        fx->prompts.messages.clear();
        runOptions([](OptionsDialog& d) { d.sortDescendDateBox()->setChecked(true); });

        EXPECT_TRUE(fx->prompts.messages.empty()) << "no question after a new order";
        EXPECT_EQ(rebuilds->count(), 0);
        EXPECT_TRUE(fx->shell.catalog().pictureTable().indexDescending(u"ByDate"));
        EXPECT_TRUE(fx->disk().readInt("Basic", "SortDescendDate", 0));
        EXPECT_EQ(w.status()->text(), "Selected: 5") << "the reopening text is gone again";
        EXPECT_EQ(shown->count(), 1) << "the view is shown once";
        if (section == 0) {
            EXPECT_FALSE(QFile::exists(fx->album("Main", "ByDate.tre")));
            EXPECT_FALSE(QFile::exists(fx->album("Main", "ByDate.nds")));
            EXPECT_EQ(gridFileIds(), before) << "the Location order stays";
            continue;
        }
        EXPECT_EQ(before, (QList<int>{1, 2, 3, 4, 5}));
        EXPECT_EQ(gridFileIds(), (QList<int>{5, 4, 3, 2, 1})) << "newest first";
        const QModelIndex root = w.trees()->model().index(0, 0);
        ASSERT_EQ(w.trees()->model().rowCount(root), kPictures);
        EXPECT_EQ(w.trees()->model().index(0, 0, root).data().toString(), "2005");
        EXPECT_EQ(w.trees()->view()->currentIndex(), root) << "the chosen node stays chosen";
        // The cache now holds the new tree.
        SectionTree cached;
        ASSERT_EQ(LoadTreeNodes(cached, fx->album("Main"), Section::Date), CacheResult::Done);
        EXPECT_EQ(treeText(cached), treeText(w.trees()->model().tree()));
    }
}

TEST_F(OptionsTest, DescendingCategoriesResortTheLinksAndRefresh) {
    open();
    runOptions([](OptionsDialog& d) { d.sortDescendCatBox()->setChecked(true); });
    EXPECT_TRUE(fx->shell.catalog().linkTable().indexDescending(u"BySort"));
    EXPECT_FALSE(fx->shell.catalog().pictureTable().indexDescending(u"ByDate"));
    EXPECT_TRUE(fx->prompts.messages.empty());
    EXPECT_EQ(shown->count(), 1);
}

// While the Search page shows, the view shown again is the search result, not the tree's node.
TEST_F(OptionsTest, TheSearchPageShowsItsResultAgain) {
    MainWindow& w = open();
    w.navigation()->setActivePage(NavigationPane::Search);
    ASSERT_EQ(grid().total(), 0) << "no search yet: an empty result";
    shown->clear();
    runOptions([](OptionsDialog& d) { d.perPageEdit()->setText("2"); });
    EXPECT_EQ(shown->count(), 1);
    EXPECT_EQ(grid().total(), 0);
    w.navigation()->setActivePage(NavigationPane::Selection);
    EXPECT_EQ(grid().total(), kPictures);
    EXPECT_EQ(grid().pageTabs()->count(), 3) << "the node in pages of the new number";
}

TEST_F(OptionsTest, IndicatorsGoAtOnceWithoutANewPage) {
    open();
    ThumbnailBox* box = grid().gridBox();
    for (int i = 0; i < box->thumbCount(); ++i) ASSERT_TRUE(box->thumbAt(i)->info().showIndicators);
    runOptions([](OptionsDialog& d) { d.showInfoBox()->setChecked(false); });
    ASSERT_EQ(grid().gridBox(), box) << "the same page";
    for (int i = 0; i < box->thumbCount(); ++i) EXPECT_FALSE(box->thumbAt(i)->info().showIndicators) << i;
    EXPECT_EQ(shown->count(), 0);
    EXPECT_TRUE(fx->prompts.messages.empty());
    EXPECT_FALSE(grid().settings().showInfo);
    EXPECT_FALSE(fx->disk().readInt("Thumbnail", "ShowInfo", 1));
}

TEST_F(OptionsTest, CancelAndRefusedNumbersChangeNothing) {
    open();
    const QByteArray ini = readAll(fx->home.file("pelorin.ini"));
    runOptions([](OptionsDialog& d) { d.sizeEdit()->setText("150"); }, false);
    runOptions([](OptionsDialog& d) {
        d.sizeEdit()->setText("0");
        d.showInfoBox()->setChecked(false);
    });
    EXPECT_EQ(fx->prompts.texts(), QStringList{"The thumbnail size must be a number from 16 to 640 pixels."});
    EXPECT_EQ(readAll(fx->home.file("pelorin.ini")), ini);
    EXPECT_EQ(grid().settings().size, 100);
    EXPECT_TRUE(grid().settings().showInfo);
    EXPECT_TRUE(grid().gridBox()->thumbAt(0)->info().showIndicators);
    EXPECT_EQ(shown->count(), 0);
}

// Every setting of the dialog goes to its key; the password protection follows the box.
TEST_F(OptionsTest, OkWritesEveryKey) {
    makeAlbum(fx->album("Main"), {}, QStringLiteral("secret"));
    fx->prompts.passwords = {QStringLiteral("secret")};
    open();
    runOptions([](OptionsDialog& d) {
        d.sizeEdit()->setText("90");
        d.fitToScreenButton()->setChecked(true);
        d.perPageEdit()->setText("12");
        d.thumbResampleBox()->setCurrentIndex(6);
        d.showInfoBox()->setChecked(false);
        d.storeBox()->setChecked(false);
        d.fullFillBox()->setChecked(true);
        d.previewResampleBox()->setCurrentIndex(2);
        d.viewRealBox()->setChecked(true);
        d.sectionShowButton(1)->setChecked(true);
        d.categoriesNestedBox()->setChecked(false);
        d.personsNestedBox()->setChecked(false);
        d.sortDescendCatBox()->setChecked(true);
        d.passwordBox()->setChecked(false);
        d.editorPathEdit()->setText("/usr/bin/gimp");
        d.editorParamEdit()->setText("--new \"two words\"");
    });
    const IniFile ini = fx->disk();
    const struct {
        const char *section, *key;
        const char* value;
    } expected[] = {{"Thumbnail", "Size", "90"},
                    {"Thumbnail", "ShowInfo", "0"},
                    {"Thumbnail", "FullFill", "1"},
                    {"Thumbnail", "NumPerPage", "12"},
                    {"Thumbnail", "FitToScreen", "1"},
                    {"Thumbnail", "ViewRealFile", "1"},
                    {"Thumbnail", "Store", "0"},
                    {"Thumbnail", "Resample", "11"},
                    {"Preview", "Resample", "1"},
                    {"Basic", "CategoriesNested", "0"},
                    {"Basic", "PersonsNested", "0"},
                    {"Basic", "SortDescendDate", "0"},
                    {"Basic", "SortDescendCat", "1"},
                    {"Basic", "SectionShow", "1"},
                    {"Basic", "EditorPath", "/usr/bin/gimp"},
                    {"Basic", "EditorParam", "--new \"two words\""}};
    for (const auto& k : expected)
        EXPECT_EQ(ini.readText(k.section, k.key, "(missing)"), QString::fromUtf8(k.value)) << k.key;
    EXPECT_FALSE(grid().settings().store);
    EXPECT_EQ(grid().settings().resample, 11);
    EXPECT_TRUE(grid().settings().fitToScreen);
    EXPECT_TRUE(grid().settings().fullFill);
    // Protection off reaches the album's file with the completed command.
    Catalog onDisk;
    onDisk.openAlbum(fx->album("Main"));
    EXPECT_EQ(protectionState(onDisk.driveTable()), Protection::Off);
}

// Without "Rebuild thumbnails" among the commands, a Yes to the question shows the view again
// instead, so the new size still reaches the page.
TEST(OptionsController, YesWithoutTheRebuildCommandRefreshes) {
    FakeContext ctx;
    ASSERT_TRUE(ctx.openTables().isEmpty());
    QWidget panel, page;
    new QVBoxLayout(&page);
    GridController grid(ctx.context, &panel);
    grid.readSettings();
    SectionTreePanel trees(ctx.context, grid, &page);
    OptionsController options(ctx.context, grid, trees);
    int refreshes = 0;
    QObject::connect(&options, &OptionsController::viewOutdated, [&] { ++refreshes; });
    ASSERT_EQ(ctx.commands.action("aRebuildThumb"), nullptr);
    ctx.prompts.answers = {Prompts::Yes};
    QTimer::singleShot(0, [&] {
        options.dialog()->sizeEdit()->setText("150");
        options.dialog()->okButton()->click();
    });
    options.optionsCommand()->trigger();
    EXPECT_EQ(ctx.prompts.texts(), QStringList{kRebuildThumbsQuestion});
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(grid.settings().size, 150);
}

}  // namespace
}  // namespace pelorin::test
