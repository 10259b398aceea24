// The preview window with no main window around it: opened on the current picture of
// BrowseState, sized to the sample and the panels, following the steps, with its switches kept.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>

#include "catalog/store/imagestore.h"
#include "common/platform/nativefs.h"
#include "common/platform/volumes.h"
#include "export/ui/fileactionscontroller.h"
#include "imaging/imageops.h"
#include "support/albumbuilder.h"
#include "support/fakecontext.h"
#include "support/sandbox.h"
#include "view/previewloader.h"
#include "view/ui/pictureview.h"
#include "view/ui/previewcontroller.h"
#include "view/ui/previewwindow.h"

namespace pelorin::test {
namespace {

class Preview : public ::testing::Test {
protected:
    // Pictures 1 and 2 share a 500 x 375 sample; picture 2 has EXIF data, picture 3 a damaged sample.
    void SetUp() override {
        AlbumBuilder album(ctx.albumFolder());
        album.sharedPieces(QSize(100, 75), QSize(500, 375), QColor(30, 160, 60));
        album.picture(1, QStringLiteral("one.jpg"),
                      {{"Subject", "first"}, {"Drive", "8"}, {"Path", "Photos"}});
        album.drive("8", {{"VolumeName", "Offline disc"}, {"Letter", "D"}});
        album.picture(2, QStringLiteral("two.jpg"), {{"EXIF_Exists", true}, {"EXIF_ISO", 100}});
        const long long junk = album.storeBytes(QByteArray("not a jpeg at all"));
        album.picture(3, QStringLiteral("three.jpg"), {{"StartPos", junk}, {"Size", 17}});
        ASSERT_TRUE(album.write().isEmpty());
        ASSERT_TRUE(ctx.openTables().isEmpty());
        preview = std::make_unique<PreviewController>(ctx.context);
        fileActions = std::make_unique<FileActionsController>(ctx.context);
    }
    // What the grid does when a thumbnail is clicked alone.
    void choose(int fileId, int position, int count) {
        ctx.browse.setActiveBox(BrowseState::Box::Grid);
        ctx.browse.setSelectionSource([fileId] { return QList<int>{fileId}; });
        ctx.browse.setCurrentPlace(position, count);
        ctx.browse.setCurrentPicture(fileId);
    }
    QString text(const char* label) { return preview->window()->label(QLatin1String(label))->text(); }
    QAction* menuItem(const QString& caption) {
        for (QAction* a : preview->window()->menu()->actions())
            if (a->text() == caption) return a;
        return nullptr;
    }

    FakeContext ctx;
    std::unique_ptr<PreviewController> preview;
    std::unique_ptr<FileActionsController> fileActions;
};

TEST_F(Preview, OpensSizedToTheSampleAndThePanelsThatShow) {
    preview->open();
    EXPECT_FALSE(preview->window()->isVisible());  // no current picture: nothing

    choose(1, 1, 3);
    preview->open();
    PreviewWindow* w = preview->window();
    ASSERT_TRUE(w->isVisible());
    // Subject and date panels by default: 375 + 24 + 24.
    EXPECT_EQ(w->size(), QSize(500, 375 + 2 * PreviewWindow::kPanelHeight));
    EXPECT_EQ(w->picture().size(), QSize(500, 375));
    EXPECT_EQ(w->windowTitle(), "one.jpg");
    EXPECT_EQ(text("lInd"), "[ 1/3 ] ");
    EXPECT_EQ(text("lSubject"), "first ()");
    EXPECT_FALSE(w->panelShown(PreviewWindow::Panel::Exif));
}

TEST_F(Preview, FollowsTheCurrentPictureAndAsksForSteps) {
    choose(1, 1, 3);
    preview->open();
    QSignalSpy steps(&ctx.browse, &BrowseState::stepRequested);
    for (int key : {Qt::Key_Right, Qt::Key_Left}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(preview->window(), &press);
    }
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(steps[0][0].toInt(), 1);
    EXPECT_EQ(steps[1][0].toInt(), -1);

    choose(2, 2, 3);  // what the grid does for a step
    EXPECT_EQ(preview->window()->windowTitle(), "two.jpg");
    EXPECT_EQ(text("lInd"), "[ 2/3 ] ");
    EXPECT_EQ(text("lISO"), "ISO 100");

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(preview->window(), &escape);
    EXPECT_FALSE(preview->window()->isVisible());
}

// The EXIF switch acts only on a record with EXIF data; a switch is kept and the picture keeps
// its size while the window grows by the panel.
TEST_F(Preview, PanelSwitchesFollowTheRecordAndAreKept) {
    choose(1, 1, 3);
    preview->open();
    QAction* exif = menuItem(QStringLiteral("Show EXIF"));
    ASSERT_NE(exif, nullptr);
    EXPECT_FALSE(exif->isEnabled());

    choose(2, 2, 3);
    ASSERT_TRUE(exif->isEnabled());
    const QSize before = preview->window()->size();
    exif->trigger();
    EXPECT_TRUE(preview->window()->panelShown(PreviewWindow::Panel::Exif));
    EXPECT_EQ(preview->window()->height(), before.height() + PreviewWindow::kPanelHeight);
    EXPECT_TRUE(ctx.settings().read(keys::ShowEXIF));

    choose(1, 1, 3);  // no EXIF data: hidden whatever the switch says
    EXPECT_FALSE(preview->window()->panelShown(PreviewWindow::Panel::Exif));

    menuItem(QStringLiteral("Show date"))->trigger();
    EXPECT_FALSE(preview->window()->panelShown(PreviewWindow::Panel::Date));
    EXPECT_FALSE(ctx.settings().read(keys::ShowDayEvent));
}

// A damaged sample: the previous picture stays, and a message names the picture.
TEST_F(Preview, ADamagedSampleKeepsThePreviousPicture) {
    choose(1, 1, 3);
    preview->open();
    const QImage shown = preview->window()->picture();
    choose(3, 3, 3);
    EXPECT_EQ(preview->window()->picture(), shown);
    ASSERT_FALSE(ctx.prompts.messages.empty());
    EXPECT_TRUE(ctx.prompts.messages.back().text.contains("three.jpg"));
    EXPECT_EQ(preview->window()->windowTitle(), "three.jpg");
}

// Full screen and Stretch go together: by the menu, by a double click on the picture; Esc leaves it.
TEST_F(Preview, FullScreenStretchesAndEscLeavesIt) {
    choose(1, 1, 3);
    preview->open();
    PreviewWindow* w = preview->window();
    menuItem(QStringLiteral("Full screen"))->trigger();
    EXPECT_TRUE(w->fullScreen());
    EXPECT_TRUE(w->stretched());
    EXPECT_TRUE(menuItem(QStringLiteral("Stretch"))->isChecked());

    QWidget* picture = w->pictureView();
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(10, 10), picture->mapToGlobal(QPointF(10, 10)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(picture, &twice);
    EXPECT_FALSE(w->fullScreen());
    EXPECT_FALSE(w->stretched());

    menuItem(QStringLiteral("Full screen"))->trigger();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->fullScreen());
    EXPECT_FALSE(menuItem(QStringLiteral("Full screen"))->isChecked());
}

// Maximising by the window manager stretches the picture, restoring ends it.
TEST_F(Preview, MaximisingStretches) {
    choose(1, 1, 3);
    preview->open();
    PreviewWindow* w = preview->window();
    w->showMaximized();
    ASSERT_TRUE(waitUntil([&] { return w->isMaximized(); }));
    EXPECT_TRUE(w->stretched());
    w->showNormal();
    ASSERT_TRUE(waitUntil([&] { return !w->isMaximized(); }));
    EXPECT_FALSE(w->stretched());
}

// Copies for other programs; the message stands for 500 ms, and meanwhile the keys do nothing.
TEST_F(Preview, CopiesTheSampleAndThePathWithItsMessage) {
    choose(1, 1, 3);
    preview->open();
    QSignalSpy steps(&ctx.browse, &BrowseState::stepRequested);
    // The copies are the main window's commands, which act for the preview while it is in front.
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == preview->window(); }));
    menuItem(QStringLiteral("Copy sample"))->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(500, 375));
    QLabel* message = preview->window()->label(QStringLiteral("lInfo"));
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), "Sample copied to clipboard");
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(preview->window(), &right);
    EXPECT_TRUE(steps.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !message->isVisible(); }, 2000));
    QCoreApplication::sendEvent(preview->window(), &right);
    EXPECT_EQ(steps.size(), 1);

    // The disc is not mounted here: the catalogue's letter form.
    menuItem(QStringLiteral("Copy file path"))->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "D:\\Photos\\one.jpg");
}

// Dragging the picture moves the window, by the distance the mouse moved.
TEST_F(Preview, DraggingThePictureMovesTheWindow) {
    choose(1, 1, 3);
    preview->open();
    PreviewWindow* w = preview->window();
    const QPoint before = w->pos();
    QWidget* picture = w->pictureView();
    const QPointF at(50, 50);
    QMouseEvent press(QEvent::MouseButtonPress, at, picture->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(picture, &press);
    QMouseEvent move(QEvent::MouseMove, at + QPointF(30, 20), picture->mapToGlobal(at) + QPointF(30, 20),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(picture, &move);
    EXPECT_EQ(w->pos(), before + QPoint(30, 20));
}

// Originals on a volume that is mounted: the picture's drive record names the volume of the
// test's folder by its serial, wherever that is mounted.
class PreviewOriginals : public ::testing::Test {
protected:
    void SetUp() override {
        const QImage big = [] {
            QImage i(1600, 1200, QImage::Format_RGB888);
            i.fill(QColor(20, 40, 200));
            return i;
        }();
        ASSERT_TRUE(QDir().mkpath(ctx.home.file("Trips")));
        ASSERT_TRUE(writeAll(ctx.home.file("Trips/big.jpg"), encodeJpeg(big, 85)));
        Volumes volumes;
        QString why;
        const std::optional<VolumeInfo> here = volumes.volumeOf(nativeFromText(ctx.home.file("Trips")), &why);
        ASSERT_TRUE(here) << why.toStdString();
        const QString serial = QString::number(here->serial);
        AlbumBuilder album(ctx.albumFolder());
        album.sharedPieces(QSize(100, 75), QSize(500, 375), QColor(30, 160, 60));
        album.drive(serial, {{"Letter", "E"}});
        album.picture(1, QStringLiteral("big.jpg"), {{"Drive", serial}, {"Path", here->catalogPath()}});
        album.picture(2, QStringLiteral("gone.jpg"), {{"Drive", serial}, {"Path", here->catalogPath()}});
        // No drives record: the original is not looked for, though the file is there.
        album.picture(3, QStringLiteral("big.jpg"), {{"Drive", "77"}, {"Path", here->catalogPath()}});
        ASSERT_TRUE(album.write().isEmpty());
        ASSERT_TRUE(ctx.openTables().isEmpty());
        ctx.settings().write(keys::ViewRealFile, true);
        preview = std::make_unique<PreviewController>(ctx.context);
        fileActions = std::make_unique<FileActionsController>(ctx.context);
    }
    void choose(int fileId) {
        ctx.browse.setActiveBox(BrowseState::Box::Grid);
        ctx.browse.setSelectionSource([fileId] { return QList<int>{fileId}; });
        ctx.browse.setCurrentPlace(fileId, 3);
        ctx.browse.setCurrentPicture(fileId);
    }
    void sendKeyTo(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QCoreApplication::sendEvent(w, &press);
    }

    FakeContext ctx;
    std::unique_ptr<PreviewController> preview;
    std::unique_ptr<FileActionsController> fileActions;
};

// The window is sized to the sample; the original fills it, decoded small, and the cases where
// it cannot be shown fall back to the sample without a message.
TEST_F(PreviewOriginals, ShowsTheOriginalWhereItCanBeRead) {
    choose(1);
    preview->open();
    PreviewWindow* w = preview->window();
    ASSERT_TRUE(w->showsOriginal());
    // 1600 x 1200 in the 500 x 375 area.
    EXPECT_EQ(w->picture().size(), QSize(500, 375));

    for (int id : {2, 3}) {
        choose(id);
        EXPECT_FALSE(w->showsOriginal()) << id;
        EXPECT_EQ(w->picture().size(), QSize(500, 375));
    }
    EXPECT_TRUE(ctx.prompts.messages.empty());

    ctx.settings().write(keys::ViewRealFile, false);
    choose(1);
    EXPECT_FALSE(w->showsOriginal());
}

// "1" shows the original whole at its actual size; a drag then pans it and the window stays;
// Ctrl with the wheel towards the user fits it again, and then a drag moves the window.
TEST_F(PreviewOriginals, ZoomDecodesTheWholeOriginalAndADragPansIt) {
    choose(1);
    preview->open();
    PreviewWindow* w = preview->window();
    PictureView* view = w->pictureView();
    sendKeyTo(w, Qt::Key_1);
    ASSERT_TRUE(w->actualSize());
    EXPECT_EQ(w->picture().size(), QSize(1600, 1200));
    ASSERT_TRUE(view->pannable());
    // "Copy sample" copies the sample, whatever the window shows.
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == w; }));
    for (QAction* a : w->menu()->actions())
        if (a->text() == "Copy sample") a->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(500, 375));
    ASSERT_TRUE(waitUntil([&] { return !w->messageShowing(); }, 2000));

    const QPoint windowAt = w->pos();
    const QPoint pictureAt = view->shownAt();
    const QPointF at(50, 50);
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view, &press);
    QMouseEvent move(QEvent::MouseMove, at + QPointF(30, 20), view->mapToGlobal(at) + QPointF(30, 20),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, at + QPointF(30, 20),
                        view->mapToGlobal(at) + QPointF(30, 20), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(view, &release);
    EXPECT_EQ(view->shownAt(), pictureAt + QPoint(30, 20));
    EXPECT_EQ(w->pos(), windowAt);

    QWheelEvent out(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &out);
    EXPECT_FALSE(w->actualSize());
    EXPECT_EQ(w->picture().size(), QSize(500, 375));
    EXPECT_FALSE(view->pannable());
}

// Without a grid around it there is nothing to step to: Next and Previous are disabled.
TEST_F(PreviewOriginals, StepsAreDisabledWithNothingToStepTo) {
    choose(1);
    preview->open();
    for (QAction* a : preview->window()->menu()->actions()) {
        if (a->text() == "Next" || a->text() == "Previous") {
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        }
    }
}

}  // namespace
}  // namespace pelorin::test
