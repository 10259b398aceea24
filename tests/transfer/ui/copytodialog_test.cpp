// "Copy files to...": the dialog's plan, free space and copy, the volume question, and the two
// commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

#include "common/platform/nativefs.h"
#include "support/albumbuilder.h"
#include "support/fakecontext.h"
#include "support/sandbox.h"
#include "transfer/ui/copycontroller.h"
#include "transfer/ui/copytodialog.h"

namespace pelorin::test {
namespace {

// The texts of column c in every top-level row, in display order.
QStringList column(QTreeWidget* list, int c) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(c);
    return out;
}

// Two CDs catalogued through E and F and a disk C (its files in a folder the test mount table
// shows as mounted); picture 99 has no record.
class CopyToDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QByteArray root = nativeFromText(QDir(box.path()).canonicalPath());
        // The root file system plus an ext4 mount on the sandbox folder "disk", whose files stand
        // for disk C.
        mounts = "1 0 0:30 / / rw - ext4 /dev/root rw\n40 1 0:77 / " + root + "/disk rw - ext4 disk rw\n";
        // Derived from the second parsed line, so the Archive drive record matches the mounted
        // folder.
        disk = QString::number(volumeSerial("ext4", "", parseMountInfo(mounts)[1], false));
        QDir().mkpath(box.file("disk/Scans"));
        QDir().mkpath(box.file("dest"));
        // Sizes match the catalogued RealSize values, 150 and 50 bytes.
        writeAll(box.file("disk/Scans/c.jpg"), QByteArray(150, 'c'));
        writeAll(box.file("disk/Scans/d.jpg"), QByteArray(50, 'd'));
        AlbumBuilder album(ctx.albumFolder());
        album.drive("11", {{"VolumeName", "Summer"}, {"DriveType", 5}, {"Letter", "F"}});
        album.drive("12", {{"VolumeName", "Holiday"}, {"DriveType", 5}, {"Letter", "E"}});
        album.drive(disk, {{"VolumeName", "Archive"}, {"DriveType", 3}, {"Letter", "C"}});
        // Together with picture 3 these make 300000 + 399800 + 150 = 699950 bytes for the first
        // test.
        album.picture(1, "a.jpg", {{"Drive", "11"}, {"Path", "Beach"}, {"RealSize", 300000}});
        album.picture(2, "b.jpg", {{"Drive", "12"}, {"Path", "Trips"}, {"RealSize", 399800}});
        album.picture(3, "c.jpg", {{"Drive", disk}, {"Path", "Scans"}, {"RealSize", 150}});
        album.picture(4, "d.jpg", {{"Drive", disk}, {"Path", "Scans"}, {"RealSize", 50}});
        // Each returns a list of errors, empty on success.
        ASSERT_TRUE(album.write().isEmpty());
        ASSERT_TRUE(ctx.openTables().isEmpty());
        // Commands read the selection through this, so a test sets `selected` before triggering
        // one.
        ctx.browse.setSelectionSource([this] { return selected; });
        ctx.browse.setActiveBox(BrowseState::Box::Grid);
        controller = std::make_unique<CopyController>(ctx.context);
    }
    std::unique_ptr<CopyToDialog> dialogFor(const QList<int>& ids, std::vector<OpticalDrive> drives) {
        // prepareDialog gives null when there is nothing to copy; in that case the mount table and
        // plan are not applied.
        std::unique_ptr<CopyToDialog> d(controller->prepareDialog(ids));
        if (!d) return d;
        // The dialog's own Volumes gets the table before the plan is prepared, so the disk row can
        // be resolved against it.
        d->volumes().setMountInfoForTest(mounts);
        CopyPlan plan = makeCopyPlan(ctx.catalog(), ids);
        // Each drive is a device and a mount point; an empty mount point means not mounted.
        d->preparePlan(std::move(plan), std::move(drives));
        return d;
    }

    FakeContext ctx;
    Sandbox box;
    QByteArray mounts;
    QString disk;
    QList<int> selected;
    std::unique_ptr<CopyController> controller;
};

TEST_F(CopyToDialogTest, ShowsThePlanWithTheCdsReadThroughTheChosenDrive) {
    // Picture 99 has no record, so three files are planned while the maximum still counts all four
    // ids.
    auto d = dialogFor({1, 99, 2, 3}, {{"/dev/sr0", "/media/cdrom"}, {"/dev/sr1", {}}});
    EXPECT_EQ(d->windowTitle(), "Copy files to...");
    EXPECT_EQ(d->filesLabel()->text(), "3");
    EXPECT_EQ(d->discsLabel()->text(), "3");
    // 699950 / 1024 = 683.5, shown as 683.
    EXPECT_EQ(d->spaceLabel()->text(), "683 KB");  // 699,950 bytes
    EXPECT_EQ(d->freeSpaceLabel()->text(), "Not available");
    EXPECT_FALSE(d->freeSpaceLabel()->isEnabled());
    EXPECT_FALSE(d->freeSpaceLabel()->font().bold());
    EXPECT_EQ(d->currentFileLabel()->text(), "No files processing");
    EXPECT_FALSE(d->currentFileLabel()->isEnabled());
    EXPECT_EQ(d->currentLabel()->text(), "0");
    EXPECT_EQ(d->maxLabel()->text(), "4");  // every FileID asked for
    EXPECT_TRUE(d->pathEdit()->text().isEmpty());
    EXPECT_FALSE(d->copyButton()->isEnabled());
    EXPECT_TRUE(d->driveBox()->isEnabled());
    EXPECT_TRUE(d->driveLabel()->isEnabled());
    EXPECT_EQ(d->driveBox()->itemText(0), "/dev/sr0 (/media/cdrom)");
    EXPECT_EQ(d->driveBox()->itemText(1), "/dev/sr1 (not mounted)");
    // Rows sort by caption; both CD rows show the chosen drive's device in place of their letter.
    EXPECT_EQ(column(d->locationList(), 0),
              (QStringList{"Archive (C:)", "Holiday (/dev/sr0)", "Summer (/dev/sr0)"}));
    EXPECT_EQ(column(d->locationList(), 1), (QStringList{"1", "1", "1"}));
    EXPECT_EQ(column(d->locationList(), 2), (QStringList{"0", "0", "0"}));
    EXPECT_TRUE(Qt::Alignment(d->locationList()->topLevelItem(0)->textAlignment(1)) & Qt::AlignRight);
    // A CD file is read through the chosen drive's mount point.
    EXPECT_EQ(d->plan().entries[1].files, QStringList{"/media/cdrom/Trips/b.jpg"});

    // The other drive: both CD rows follow it, the disk row keeps its letter.
    d->driveBox()->setCurrentIndex(1);
    EXPECT_EQ(column(d->locationList(), 0),
              (QStringList{"Archive (C:)", "Holiday (/dev/sr1)", "Summer (/dev/sr1)"}));
    // The disk row keeps its catalog path under its letter.
    EXPECT_EQ(d->plan().entries[0].files, QStringList{"C:\\Scans\\c.jpg"});
}

TEST_F(CopyToDialogTest, WithoutACdRowTheDriveListIsDisabled) {
    auto d = dialogFor({3, 4}, {{"/dev/sr0", {}}});
    EXPECT_FALSE(d->driveBox()->isEnabled());
    EXPECT_FALSE(d->driveLabel()->isEnabled());
    // 150 + 50 = 200 bytes, less than 1 KB, shows as 0 KB.
    EXPECT_EQ(d->spaceLabel()->text(), "0 KB");
    EXPECT_EQ(controller->prepareDialog({}), nullptr);  // nothing chosen: nothing happens
}

TEST_F(CopyToDialogTest, TheChosenFolderShowsItsFreeSpaceOrSaysItCannot) {
    auto d = dialogFor({3, 4}, {});
    // The scripted answer to the folder chooser that the browse button opens.
    ctx.prompts.folders = {box.file("dest")};
    d->browseButton()->click();
    EXPECT_EQ(d->pathEdit()->text(), box.file("dest"));
    EXPECT_TRUE(d->freeSpaceLabel()->text().endsWith(" MB")) << d->freeSpaceLabel()->text().toStdString();
    EXPECT_TRUE(d->freeSpaceLabel()->isEnabled());
    EXPECT_TRUE(d->freeSpaceLabel()->font().bold());
    EXPECT_TRUE(d->copyButton()->isEnabled());

    // A folder that does not exist: its free space cannot be read, and the dialog says so.
    d->setDestination(box.file("gone/deeper"));
    EXPECT_EQ(ctx.prompts.texts(),
              QStringList{"Can not receive free space on drive '" + box.file("gone/deeper") + "'"});
    EXPECT_EQ(d->freeSpaceLabel()->text(), "Not available");
    EXPECT_FALSE(d->freeSpaceLabel()->isEnabled());
    EXPECT_FALSE(d->freeSpaceLabel()->font().bold());
    EXPECT_EQ(d->plan().freeSpace, 0);
}

TEST_F(CopyToDialogTest, CopyFollowsInTheRowsAndTheBarAndAsksForTheMissingDisc) {
    // Two files on the mounted disk and one on the Summer CD, which is not mounted.
    auto d = dialogFor({1, 3, 4}, {});
    QStringList asked;
    d->setVolumeAsker([&](QWidget*, const QString& message, const std::function<bool()>&) {
        asked << message;
        return VolumeAnswer::Skip;
    });
    d->setDestination(box.file("dest"));
    d->copyButton()->click();
    EXPECT_EQ(asked,
              QStringList{"Insert the disc 'Summer' (serial 11) or connect the volume that holds it."});
    // Rows are Archive, then Summer: two copied from the disk, none from the skipped CD.
    EXPECT_EQ(column(d->locationList(), 2), (QStringList{"2", "0"}));
    // The skipped disc's file was never begun.
    EXPECT_EQ(d->progressBar()->value(), 2);
    EXPECT_EQ(d->currentLabel()->text(), "2");
    EXPECT_EQ(d->currentFileLabel()->text(), "No files processing");
    EXPECT_EQ(readAll(box.file("dest/Archive/Scans/c.jpg")), QByteArray(150, 'c'));
    ASSERT_EQ(ctx.prompts.messages.size(), 1u);
    EXPECT_EQ(ctx.prompts.messages[0].icon, Prompts::Icon::Warning);
    EXPECT_TRUE(ctx.prompts.messages[0].text.startsWith("2 file(s) copied to '" + box.file("dest") + "'."))
        << ctx.prompts.messages[0].text.toStdString();
    EXPECT_TRUE(ctx.prompts.messages[0].text.contains("'Summer' (serial 11) were skipped"));
    // No background task stays busy once the copy has ended.
    EXPECT_FALSE(ctx.tasks.busy());
}

TEST_F(CopyToDialogTest, ShortSpaceIsRefusedBeforeAnythingIsWritten) {
    auto d = dialogFor({1, 2, 3}, {});
    d->setDestination(box.file("dest"));
    // The folder's volume is not this small; the plan is told less than the copies need.
    const_cast<CopyPlan&>(d->plan()).freeSpace = 1000;
    d->copyButton()->click();
    ASSERT_EQ(ctx.prompts.messages.size(), 1u);
    EXPECT_TRUE(ctx.prompts.messages[0].text.startsWith("Not enough free space in '"))
        << ctx.prompts.messages[0].text.toStdString();
    EXPECT_TRUE(QDir(box.file("dest")).isEmpty());
}

TEST(VolumeQuestion, ClosesByItselfWhenTheVolumeAppearsOrAsTheUserSays) {
    bool mounted = false;
    // Turns the volume "present" 50 ms after the question opens.
    QTimer::singleShot(50, [&] { mounted = true; });
    // No button is pressed: the question closes with Found once the presence check turns true.
    EXPECT_EQ(askForVolumeInWindow(nullptr, "Insert the disc 'X'", [&] { return mounted; }),
              VolumeAnswer::Found);

    // askForVolumeInWindow blocks, so the click is queued first as a zero-delay timer that fires
    // inside the question's event loop, finds the box by its object name and clicks the button
    // with that caption.
    const auto press = [](const QString& caption) {
        QTimer::singleShot(0, [caption] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->objectName() == "VolumeRequest")
                    for (QAbstractButton* b : box->buttons())
                        if (b->text() == caption) b->click();
        });
    };
    press("Skip");
    EXPECT_EQ(askForVolumeInWindow(nullptr, "Insert the disc 'X'", [] { return false; }), VolumeAnswer::Skip);
    press("Cancel");
    EXPECT_EQ(askForVolumeInWindow(nullptr, "Insert the disc 'X'", [] { return false; }),
              VolumeAnswer::Cancel);
}

TEST_F(CopyToDialogTest, TheCommandsOpenTheDialogForTheChosenPictures) {
    QAction* copyTo = ctx.commands.action("aCopyTo");
    QAction* copyNode = ctx.commands.action("aCopyNodeTo");
    ASSERT_TRUE(copyTo && copyNode);
    EXPECT_EQ(copyTo->text(), "Copy files to...");
    EXPECT_EQ(copyNode->text(), "Copy files to...");
    ctx.browse.setThumbClicked(false);
    ctx.commands.updateStates();
    // The command stays disabled until a thumbnail has been clicked.
    EXPECT_FALSE(copyTo->isEnabled());
    ctx.browse.setThumbClicked(true);
    ctx.commands.updateStates();
    ASSERT_TRUE(copyTo->isEnabled());

    selected = {4, 3};
    QString rows;
    // The command opens the dialog modally once the click is delivered: look for it until then.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<CopyToDialog*>(w); d && d->isVisible()) {
                rows = column(d->locationList(), 0).join('|') + " " + d->filesLabel()->text();
                d->reject();
            }
    });
    look.start(10);
    copyTo->trigger();
    EXPECT_TRUE(waitUntil([&] { return !rows.isEmpty(); }));
    // Both chosen pictures lie on disk C: one row, two files.
    EXPECT_EQ(rows, "Archive (C:) 2");
}

}  // namespace
}  // namespace pelorin::test
