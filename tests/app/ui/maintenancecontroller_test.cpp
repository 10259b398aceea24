// Compact images and Rebuild thumbnails with no main window around them: the commands, the
// progress dialog as the passes run it, the messages and the refresh they ask for.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include "app/ui/maintenancecontroller.h"
#include "catalog/store/imagestore.h"
#include "common/settings.h"
#include "common/ui/progressdialog.h"
#include "support/albumbuilder.h"
#include "support/fakecontext.h"

namespace pelorin::test {
namespace {

// Six pictures sharing a 60 x 40 sample and a thumbnail for size 100, behind a dead piece.
class Maintenance : public ::testing::Test {
protected:
    // Writes an album with 5000 filler bytes in its store, shared pieces of the given sizes and
    // `pictures` records named p1.jpg onward. It opens the tables in the fake context, and only
    // after that builds the controller on that context. A failed ASSERT returns from build()
    // early, leaving `controller` null.
    void build(int pictures) {
        AlbumBuilder album(ctx.albumFolder());
        album.storeBytes(QByteArray(5000, 'd'));
        album.sharedPieces(QSize(100, 67), QSize(60, 40));
        for (int id = 1; id <= pictures; ++id) album.picture(id, QStringLiteral("p%1.jpg").arg(id));
        ASSERT_TRUE(album.write().isEmpty());
        ASSERT_TRUE(ctx.openTables().isEmpty());
        controller = std::make_unique<MaintenanceController>(ctx.context);
    }
    // Current byte length of images.db in the album folder.
    int64_t storeSize() const { return QFileInfo(ctx.albumFolder() + QStringLiteral("/images.db")).size(); }
    // What the progress dialog shows once the pass has started it; `press` clicks "Stop".
    struct Seen {
        QString caption;
        bool stopEnabled = false;
    };
    // Looks at the dialog the first time the pass lets events through while it shows.
    void watchDialog(Seen* seen, bool press) {
        // The timer fires on every pass of the event loop until the progress dialog is visible,
        // then stops, so only its first appearance is recorded. It is parented to the window, so
        // Qt deletes it with the window.
        auto* timer = new QTimer(&ctx.window);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, [this, seen, press, timer] {
            ProgressDialog* dialog = ctx.tasks.progressDialog();
            if (!dialog->isVisible()) return;
            timer->stop();
            seen->caption = dialog->windowTitle();
            // Records whether the button labelled "Stop" is enabled. It clicks the button only
            // when `press` is set and the button is enabled.
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->text() == QLatin1String("Stop")) {
                    seen->stopEnabled = b->isEnabled();
                    if (press && b->isEnabled()) b->click();
                }
        });
        timer->start();
    }

    FakeContext ctx;
    std::unique_ptr<MaintenanceController> controller;
};

// Looks the commands up by object name in the context's command registry and checks their captions
// and status tip.
TEST_F(Maintenance, TheCommandsStandInTheFileMenuWithTheirTexts) {
    build(1);
    QAction* compact = ctx.commands.action(QStringLiteral("aCompact"));
    QAction* rebuild = ctx.commands.action(QStringLiteral("aRebuildThumb"));
    ASSERT_NE(compact, nullptr);
    ASSERT_NE(rebuild, nullptr);
    EXPECT_EQ(compact->text(), QStringLiteral("Compact images"));
    EXPECT_EQ(compact->statusTip(), QStringLiteral("Compact image database"));
    EXPECT_EQ(rebuild->text(), QStringLiteral("Rebuild thumbnails"));
}

// The watcher tries to press Stop. Compacting must show Stop disabled and still run to the end.
// The message uses locale-formatted numbers for the sizes before and after and their difference.
// The temporary images_t.db must be gone afterwards. picturesRewritten fires once, and the task
// runner is idle again.
TEST_F(Maintenance, CompactingRunsUnstoppableAndAsksForTheGridAgain) {
    build(6);
    QSignalSpy refreshed(controller.get(), &MaintenanceController::picturesRewritten);
    const int64_t before = storeSize();
    Seen seen;
    watchDialog(&seen, true);
    controller->compactImages();
    EXPECT_EQ(seen.caption, QStringLiteral("Compacting database"));
    EXPECT_FALSE(seen.stopEnabled);
    // The dead piece is gone; every picture got its own copy of the shared pieces.
    const int64_t after = storeSize();
    EXPECT_NE(after, before);
    // The report gives the lengths the store really had.
    const QLocale locale;
    EXPECT_EQ(
        ctx.prompts.texts(),
        QStringList{QStringLiteral("The image store was compacted from %1 to %2 bytes (%3 bytes freed).")
                        .arg(locale.toString(static_cast<qlonglong>(before)),
                             locale.toString(static_cast<qlonglong>(after)),
                             locale.toString(static_cast<qlonglong>(before - after)))});
    EXPECT_FALSE(QFileInfo::exists(ctx.albumFolder() + QStringLiteral("/images_t.db")));
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_FALSE(ctx.tasks.busy());
}

// Raising the thumbnail size to 120 makes all six thumbnails stale. Pressing Stop at the first
// chance must leave at least one and at most five records remade with IconMax 120. The refresh
// signal still fires once.
TEST_F(Maintenance, StopEndsTheRebuildAndKeepsWhatWasRemade) {
    build(6);
    ctx.settings().write(keys::ThumbSize, 120);
    QSignalSpy refreshed(controller.get(), &MaintenanceController::picturesRewritten);
    Seen seen;
    watchDialog(&seen, true);
    controller->rebuildThumbnails();
    EXPECT_EQ(seen.caption, QStringLiteral("Rebuilding thumbnails"));
    EXPECT_TRUE(seen.stopEnabled);
    Table& t = ctx.catalog().pictureTable();
    int remade = 0;
    for (t.first(); !t.eof(); t.next()) remade += t.field(u"IconMax").toInt() == 120;
    EXPECT_GE(remade, 1);
    EXPECT_LT(remade, 6);
    EXPECT_EQ(refreshed.count(), 1);
}

// updateStates() runs before the action is triggered. The rebuild finishes through the event loop,
// so the test waits for the refresh signal before checking that every record has IconMax 90.
TEST_F(Maintenance, TheRebuildCommandOfTheOptionsDialogRemakesEveryThumbnail) {
    build(3);
    ctx.settings().write(keys::ThumbSize, 90);
    QSignalSpy refreshed(controller.get(), &MaintenanceController::picturesRewritten);
    ctx.commands.updateStates();
    ctx.commands.action(QStringLiteral("aRebuildThumb"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return refreshed.count() == 1; }));
    Table& t = ctx.catalog().pictureTable();
    for (t.first(); !t.eof(); t.next()) EXPECT_EQ(t.field(u"IconMax").toInt(), 90);
}

// Both commands on an empty album: their message, and nothing run.
struct EmptyCase {
    // The command's action object name, and the exact text of the message it shows.
    const char* id;
    const char* message;
};

class MaintenanceEmpty : public Maintenance, public ::testing::WithParamInterface<EmptyCase> {};

// With no pictures, triggering either command shows only its information message and never emits
// picturesRewritten.
TEST_P(MaintenanceEmpty, AnEmptyAlbumGetsTheMessage) {
    build(0);
    QSignalSpy refreshed(controller.get(), &MaintenanceController::picturesRewritten);
    ctx.commands.updateStates();
    ctx.commands.action(QLatin1String(GetParam().id))->trigger();
    ASSERT_TRUE(waitUntil([&] { return !ctx.prompts.messages.empty(); }));
    EXPECT_EQ(ctx.prompts.texts(), QStringList{QString::fromLatin1(GetParam().message)});
    EXPECT_EQ(ctx.prompts.messages[0].icon, Prompts::Icon::Information);
    EXPECT_EQ(refreshed.count(), 0);
}

// The name generator uses the action's object name, so each instance is labelled by its command.
INSTANTIATE_TEST_SUITE_P(
    Commands, MaintenanceEmpty,
    ::testing::Values(EmptyCase{"aCompact", "Database is empty. Compacting is unavailable."},
                      EmptyCase{"aRebuildThumb", "Database is empty. No thumbnails for rebuilding."}),
    [](const auto& info) { return std::string(info.param.id); });

}  // namespace
}  // namespace pelorin::test
