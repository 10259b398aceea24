// A running import owns the album: while it runs only "Stop" acts. Everything else a user may try
// meanwhile leaves the album as an undisturbed run leaves it.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <functional>

#include "annotate/ui/propertiescontroller.h"
#include "annotate/ui/propertiespage.h"
#include "annotate/ui/treeeditcontroller.h"
#include "app/ui/albumcontroller.h"
#include "app/ui/navigationpane.h"
#include "browse/ui/gridcontroller.h"
#include "browse/ui/pagetabbar.h"
#include "browse/ui/sectiontreepanel.h"
#include "browse/ui/thumbnailbox.h"
#include "browse/ui/thumbnailwidget.h"
#include "common/ui/commandregistry.h"
#include "imaging/imageops.h"
#include "import/ui/addimagesdialog.h"
#include "import/ui/importcontroller.h"
#include "import/ui/importprogresswindow.h"
#include "support/sandbox.h"
#include "support/uievents.h"
#include "support/windowfixture.h"

namespace pelorin::test {
namespace {

void makePictures(const QString& folder, int count, int hueStep) {
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QImage img(64, 48, QImage::Format_RGB888);
        img.fill(QColor::fromHsv(i * hueStep % 360, 200, 220));
        QFile f(folder + QStringLiteral("/p%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encodeJpeg(img, 80));
    }
}

// "Add" with `folder` typed into the dialog and "Start" pressed.
void addImages(MainWindow& w, const QString& folder) {
    AddImagesDialog* d = w.imports()->addImagesDialog();
    QTimer::singleShot(0, d, [d, folder] {
        d->folderEdit()->setText(folder);
        d->startButton()->click();
    });
    w.imports()->addImages();
}

// The album as its files hold it: every picture record but its random FileID, in path order,
// the drives and the image store's bytes.
QStringList albumContent(const QString& folder) {
    Catalog c;
    c.openAlbum(folder);
    QStringList rows;
    Table& t = c.pictureTable();
    const int id = t.fieldNo(u"FileID");
    for (t.first(); !t.eof(); t.next()) {
        QString row;
        for (int f = 0; f < t.layout().fieldCount(); ++f)
            if (f != id) row += t.field(f).toText() + QLatin1Char('|');
        rows << row;
    }
    rows.sort();
    for (c.driveTable().first(); !c.driveTable().eof(); c.driveTable().next())
        rows << c.driveTable().field(u"Serial").toText() + "|" + c.driveTable().field(u"VolumeName").toText();
    rows << QString::fromLatin1(readAll(QDir(folder).filePath("images.db")).toBase64());
    return rows;
}

struct ImportSeen {
    QStringList album;
    QStringList messages;
    QString title;
    bool busyDuring = false;
};

// A program folder whose album holds the pictures of `seed`, shown in pages of 30 with one picture
// clicked and a subject typed but not saved; then an import of `bulk`, during which `meddle` runs
// once, when a third of the files are done.
ImportSeen importDisturbed(const QString& seed, const QString& bulk,
                           const std::function<void(MainWindow&)>& meddle) {
    WindowFixture f;
    QDir().mkpath(f.album("Other"));
    f.shell.settings().write(keys::FitToScreen, false);
    f.shell.settings().write(keys::NumPerPage, 30);
    MainWindow& w = f.open();
    w.createOtherWindows();
    w.show();
    addImages(w, seed);
    ImportSeen out;
    if (!waitUntil([&] { return w.grid()->gridBox() && w.grid()->gridBox()->thumbCount() == 30; }))
        return out;
    sendClick(w.grid()->gridBox()->thumbAt(2));
    w.navigation()->setActivePage(NavigationPane::ImageProperties);
    w.properties()->page()->subjectEdit()->setText("typed, not saved");

    bool done = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        ImportProgressWindow* progress = w.imports()->progressWindow();
        if (done || !progress->isVisible() || progress->processedCountLabel()->text().toInt() < 100) return;
        done = true;
        out.busyDuring = w.busy();
        meddle(w);
    });
    poll.start(0);
    const size_t before = f.prompts.messages.size();
    addImages(w, bulk);
    poll.stop();
    for (size_t i = before; i < f.prompts.messages.size(); ++i) out.messages << f.prompts.messages[i].text;
    out.title = w.windowTitle();
    f.closeAndRelease();
    out.album = albumContent(f.album("Main"));
    return out;
}

TEST(ImportGuard, NothingButStopActsWhileImagesAreAdded) {
    Sandbox box;
    makePictures(box.file("seed"), 40, 9);
    makePictures(box.file("bulk"), 300, 7);
    const ImportSeen calm = importDisturbed(box.file("seed"), box.file("bulk"), [](MainWindow&) {});
    ASSERT_TRUE(calm.busyDuring);
    ASSERT_EQ(calm.messages, QStringList{"300 files from 300 has been processed"});

    const ImportSeen meddled = importDisturbed(box.file("seed"), box.file("bulk"), [](MainWindow& w) {
        // As the user does it: clicks and keys.
        QTest::mouseClick(w.grid()->pageTabs(), Qt::LeftButton, Qt::NoModifier,
                          w.grid()->pageTabs()->tabRect(1).center());
        QTest::mouseClick(w.toolBar()->widgetForAction(w.grid()->privateFilterCommand()), Qt::LeftButton);
        QTest::mouseClick(w.properties()->page()->saveButton(), Qt::LeftButton);
        QTest::keyClick(w.grid()->gridBox(), Qt::Key_Delete);
        QTest::keyClick(w.grid()->gridBox(), Qt::Key_PageDown);
        QTest::keyClick(&w, Qt::Key_F11);
        QTest::mouseClick(w.trees()->tabs(), Qt::LeftButton, Qt::NoModifier,
                          w.trees()->tabs()->tabRect(1).center());
        // As code reaches them: the commands and handlers themselves.
        for (QAction* a : w.albums()->albumsMenu()->actions())
            if (a->text() == "Other") a->trigger();
        w.switchAlbum("Other");
        w.grid()->privateFilterCommand()->trigger();
        w.grid()->rateCommand(5)->trigger();
        w.grid()->pageTabs()->setCurrentIndex(1);
        w.properties()->page()->saveButton()->click();
        w.imports()->addCommand()->trigger();
        w.imports()->addImages();
        w.treeEdits()->deletePicturesCommand()->trigger();
        w.treeEdits()->deletePictures();
        w.commands()->action("aExit")->trigger();
        w.close();  // asks to stop first; the scripted answer is "No"
    });
    ASSERT_TRUE(meddled.busyDuring);
    EXPECT_EQ(meddled.title, "Pelorin: Main");
    EXPECT_EQ(meddled.messages, QStringList({kStopBeforeClosing, "300 files from 300 has been processed"}));
    EXPECT_EQ(meddled.album.size(), calm.album.size());
    EXPECT_TRUE(meddled.album == calm.album);
}

// Closing the window during a run, and saying yes to stopping it: the run ends after the files
// already started, what it imported is kept, and the window closes.
TEST(ImportGuard, ClosingStopsTheRunAndKeepsWhatWasImported) {
    Sandbox box;
    makePictures(box.file("bulk"), 200, 7);
    WindowFixture f;
    MainWindow& w = f.open();
    w.createOtherWindows();
    w.show();
    bool closed = false;
    QObject::connect(&w, &MainWindow::closed, [&] { closed = true; });
    bool asked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (asked || w.imports()->progressWindow()->processedCountLabel()->text().toInt() < 20) return;
        asked = true;
        f.prompts.answers.push_back(Prompts::Yes);
        w.close();
        EXPECT_FALSE(closed);  // not while the run still writes
    });
    poll.start(0);
    addImages(w, box.file("bulk"));
    poll.stop();
    EXPECT_TRUE(closed);
    EXPECT_EQ(f.prompts.texts(), QStringList{kStopBeforeClosing});
    Catalog c;
    c.openAlbum(f.album("Main"));
    EXPECT_GE(c.pictureTable().recordCount(), 20);
    EXPECT_LT(c.pictureTable().recordCount(), 200);
    f.form.reset();
}

}  // namespace
}  // namespace pelorin::test
