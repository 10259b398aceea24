#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>

#include "catalog/pictures/picturepath.h"
#include "common/stoprequest.h"
#include "imaging/imageops.h"
#include "import/importrun.h"
#include "import/ui/addimagesdialog.h"
#include "import/ui/importcontroller.h"
#include "import/ui/importprogresswindow.h"
#include "support/fakecontext.h"
#include "support/sandbox.h"
#include "support/windowfixture.h"

namespace pelorin::test {
namespace {

QByteArray picture(int w, int h) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(Qt::darkCyan);
    return encodeJpeg(img, 85);
}

// The Add images dialog in each of its modes: what is shown, locked and hidden.
TEST(RescanDialog, RescanModeLocksWhatItDecides) {
    FakeContext ctx;
    ctx.settings().write(keys::ReplacePath, true);
    ctx.settings().write(keys::RescanImages, false);
    ImportController imports(ctx.context);
    AddImagesDialog* d = imports.addImagesDialog();
    struct Case {
        int files;
        QString path;
        bool locked, replace, rescan;
    };
    for (const Case& c :
         {Case{3, "3 selected file(s)", true, false, true}, Case{0, "", false, true, false}}) {
        SCOPED_TRACE(c.files);
        d->setRescanFileCount(c.files);
        d->resetToSavedOptions();
        EXPECT_EQ(d->folderEdit()->text(), c.path);
        EXPECT_EQ(d->folderEdit()->isEnabled(), !c.locked);
        EXPECT_EQ(d->chooseFolderButton()->isEnabled(), !c.locked);
        EXPECT_EQ(d->replacePathCheck()->isChecked(), c.replace);
        EXPECT_EQ(d->replacePathCheck()->isEnabled(), !c.locked);
        EXPECT_EQ(d->rescanImagesCheck()->isChecked(), c.rescan);
        EXPECT_EQ(d->rescanImagesCheck()->isEnabled(), !c.locked);
        EXPECT_TRUE(d->tabs()->isTabVisible(0));
        EXPECT_EQ(d->tabs()->isTabVisible(1), !c.locked);  // "Processed images"
        EXPECT_EQ(d->tabs()->isTabVisible(2), !c.locked);  // "Additional files"
        EXPECT_EQ(d->startButton()->isEnabled(), c.locked);
    }
    // What a rescan forces is not saved as the user's choice.
    d->setRescanFileCount(2);
    d->resetToSavedOptions();
    d->saveShownOptions();
    EXPECT_TRUE(ctx.settings().read(keys::ReplacePath));
    EXPECT_FALSE(ctx.settings().read(keys::RescanImages));
    // Start takes the count as it is: no folder to check.
    d->start();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(ctx.prompts.messages.empty());
}

// An album of three catalogued pictures, the grid showing them with all three selected and the
// second one current.
class RescanSelected : public ::testing::Test {
protected:
    void SetUp() override {
        photos = QFileInfo(ctx.home.path()).canonicalFilePath() + "/photos";
        QDir().mkpath(photos);
        QDir().mkpath(ctx.albumFolder());
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(writeAll(pic(i), picture(300 + 10 * i, 200)));
        ctx.openTables();
        ImportJob job;
        job.folder = photos;
        job.masks = {"*.JPG"};
        job.workers = 1;
        StopRequest stop;
        ImportObserver quiet;
        ASSERT_EQ(runImport(ctx.catalog(), ctx.albumFolder(), job, stop, quiet).added, 3);
        Table& t = ctx.catalog().pictureTable();
        t.setIndex(u"ByFilename");
        for (t.first(); !t.eof(); t.next()) ids << static_cast<int>(t.field(u"FileID").toInt());
        ASSERT_EQ(ids.size(), 3);
        ctx.browse.setSelectionSource([this] { return selected; });
        selected = ids;
        ctx.browse.setActiveBox(BrowseState::Box::Grid);
        ctx.browse.setThumbClicked(true);
        ctx.browse.setCurrentPicture(ids[1]);
    }

    [[nodiscard]] QString pic(int i) const { return photos + QString("/p%1.jpg").arg(i); }

    Value field(int fileId, const char16_t* name) {
        Table& t = ctx.catalog().pictureTable();
        EXPECT_TRUE(gotoPicture(t, fileId));
        return t.field(QStringView(name));
    }

    // Runs the command with the dialog answered by `answer` once it shows.
    void rescanAnswering(const std::function<void(AddImagesDialog*)>& answer) {
        AddImagesDialog* d = imports.addImagesDialog();
        QTimer::singleShot(0, d, [d, answer] {
            if (d->isVisible()) answer(d);
        });
        imports.rescanSelected();
    }

    FakeContext ctx;
    ImportController imports{ctx.context};
    QString photos;
    QList<int> ids, selected;
};

// "Cancel": nothing is remade, yet the pictures that are there get their files' sizes and their
// thumbnails, and the current record is the one it was.
TEST_F(RescanSelected, CancelStillRefreshesSizesAndThumbnails) {
    const Value oldWidth = field(ids[0], u"RealWidth");
    QByteArray grown = picture(500, 200);
    grown.append(3000, '\0');
    ASSERT_TRUE(writeAll(pic(0), grown));
    ASSERT_TRUE(QFile::remove(pic(2)));
    QSignalSpy thumbs(&imports, &ImportController::thumbnailsRefreshed);
    QSignalSpy changed(&ctx.events, &CatalogEvents::picturesChanged);
    ctx.browse.setCurrentPicture(ids[0]);  // not the last one refreshed
    ctx.catalog().pictureTable().setIndex(u"ByFilename");
    ASSERT_TRUE(gotoPicture(ctx.catalog().pictureTable(), ids[2]));  // not the grid's current one
    rescanAnswering([](AddImagesDialog* d) {
        EXPECT_EQ(d->folderEdit()->text(), "2 selected file(s)");
        d->reject();
    });
    EXPECT_EQ(ctx.catalog().pictureTable().field(u"FileID").toInt(), ids[0]);  // the grid's current one
    EXPECT_EQ(field(ids[0], u"RealSize").toInt(), grown.size());
    EXPECT_EQ(field(ids[0], u"RealWidth"), oldWidth);  // not remade
    ASSERT_EQ(thumbs.size(), 1);
    const auto shown = thumbs.at(0).at(0).value<QHash<int, QImage>>();
    EXPECT_EQ(shown.keys().size(), 2);
    EXPECT_TRUE(shown.contains(ids[0]) && shown.contains(ids[1]));
    EXPECT_FALSE(shown.value(ids[0]).isNull());
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QList<int>>(), (QList<int>{ids[0], ids[1]}));
    EXPECT_EQ(ctx.completed, 1);
    EXPECT_TRUE(ctx.prompts.messages.empty());
    // The new size is written, not only held.
    Catalog onDisk;
    onDisk.openAlbum(ctx.albumFolder());
    ASSERT_TRUE(gotoPicture(onDisk.pictureTable(), ids[0]));
    EXPECT_EQ(onDisk.pictureTable().field(u"RealSize").toInt(), grown.size());
}

// "Start": the reachable files are remade and reported, the progress window names the rescan.
TEST_F(RescanSelected, StartRemakesTheReachableFiles) {
    ASSERT_TRUE(writeAll(pic(1), picture(640, 480)));
    selected = {ids[1], ids[2]};
    QSignalSpy added(&ctx.events, &CatalogEvents::picturesAdded);
    ctx.browse.setCurrentPicture(ids[0]);
    rescanAnswering([](AddImagesDialog* d) { d->startButton()->click(); });
    EXPECT_EQ(ctx.catalog().pictureTable().field(u"FileID").toInt(), ids[0]);
    ASSERT_FALSE(ctx.prompts.messages.empty());
    EXPECT_EQ(ctx.prompts.messages.back().text, "2 files from 2 has been processed");
    EXPECT_EQ(field(ids[1], u"RealWidth").toInt(), 640);
    ImportProgressWindow* progress = imports.progressWindow();
    EXPECT_EQ(progress->windowTitle(), "Rescan selected images");
    EXPECT_TRUE(progress->logView()->toPlainText().contains("Rescaned " + pic(1)));
    EXPECT_EQ(ctx.catalog().pictureTable().recordCount(), 3);
    EXPECT_EQ(added.size(), 0);  // the trees are not rebuilt
    // The dialog is the ordinary one again for "Add".
    EXPECT_FALSE(imports.addImagesDialog()->rescanMode());
}

// Nothing reachable: the message, no dialog, the current record kept.
TEST_F(RescanSelected, NoReachableFileSaysSo) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(QFile::remove(pic(i)));
    bool dialogShown = false;
    rescanAnswering([&dialogShown](AddImagesDialog* d) {
        dialogShown = true;
        d->reject();
    });
    EXPECT_FALSE(dialogShown);
    ASSERT_EQ(ctx.prompts.messages.size(), 1u);
    EXPECT_EQ(ctx.prompts.messages[0].text, "Sorry, but selected files do not be accessible");
    EXPECT_EQ(ctx.catalog().pictureTable().field(u"FileID").toInt(), ids[1]);
}

// The command's hint, its enabling by the thumbnail click, and nothing without a selection.
TEST_F(RescanSelected, CommandFollowsTheThumbnailClick) {
    QAction* a = ctx.commands.action("aRescanSelected");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), "Rescan selected");
    EXPECT_EQ(a->statusTip(), "Refresh sample and thumbnail \nfor selected images");
    for (bool clicked : {false, true}) {
        ctx.browse.setThumbClicked(clicked);
        ctx.commands.updateStates();
        EXPECT_EQ(a->isEnabled(), clicked);
    }
    selected.clear();
    QSignalSpy thumbs(&imports, &ImportController::thumbnailsRefreshed);
    imports.rescanSelected();
    EXPECT_EQ(thumbs.size(), 0);
    EXPECT_TRUE(ctx.prompts.messages.empty());
}

// Its places: after "Copy file path" in the "Image" menu, before "Export...".
TEST(RescanSelectedMenus, StandsBeforeExportInTheImageMenu) {
    WindowFixture f;
    MainWindow& w = f.open();
    QMenu* image = nullptr;
    for (QAction* a : w.menuBar()->actions())
        if (a->text() == "&Image") image = a->menu();
    ASSERT_NE(image, nullptr);
    const QList<QAction*> items = image->actions();
    qsizetype at = -1;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i]->objectName() == "aRescanSelected") at = i;
    ASSERT_GT(at, 0);
    EXPECT_EQ(items[at - 1]->objectName(), "aCopyPath");
    ASSERT_LT(at + 1, items.size());
    EXPECT_EQ(items[at + 1]->text(), "Export...");
}

}  // namespace
}  // namespace pelorin::test
