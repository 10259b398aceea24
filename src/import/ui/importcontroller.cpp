/*
 * Wires the "Add" and "Rescan selected" commands to one shared add-images dialog and one shared
 * progress window, both made on first use and kept while their QPointer members stay non-null.
 * Each command first checks that the program may act, shows the dialog and turns its request into
 * an ImportJob through jobOf. It then hands the work to runShown, which runs it inside the task
 * runner with a WindowObserver feeding the progress window. Afterwards it saves the tables and
 * reports the outcome. Listeners learn of the result through the context's events and the
 * thumbnailsRefreshed signal.
 */
#include "import/ui/importcontroller.h"

#include <QAction>
#include <QApplication>
#include <QStyle>

#include "browse/browsestate.h"
#include "catalog/album.h"
#include "catalog/catalogevents.h"
#include "catalog/pictures/picturepath.h"
#include "catalog/pictures/thumbcache.h"
#include "catalog/sections/sectiontree.h"
#include "catalog/tables.h"
#include "common/platform/volumes.h"
#include "common/prompts.h"
#include "common/settings.h"
#include "common/ui/appcontext.h"
#include "common/ui/commandregistry.h"
#include "common/ui/taskrunner.h"
#include "import/importoptions.h"
#include "import/importrun.h"
#include "import/rescan.h"
#include "import/ui/addimagesdialog.h"
#include "import/ui/importprogresswindow.h"

namespace pelorin {

namespace {
// Shows the run in the progress window and keeps the windows alive meanwhile.
class WindowObserver : public ImportObserver {
public:
    // Holds references only; it is built inside runShown's task and dies with it, so it never
    // outlives the window or the prompts.
    WindowObserver(ImportProgressWindow& window, Prompts& prompts) : mWindow(window), mPrompts(prompts) {}
    void counted(int files) override { mWindow.setTotal(files); }
    void logLine(const QString& line) override { mWindow.addLog(line); }
    // The second argument is ignored. Calling idle after each step lets the window repaint and
    // lets a click on "Stop" be delivered while the run is busy.
    void progressed(int position, int, double remaining) override {
        mWindow.setProgress(position, remainingText(remaining));
        idle();
    }
    void sampleMade(const QImage& strip, const QString& fileName) override {
        mWindow.addShot(strip, fileName);
    }
    void idle() override { QApplication::processEvents(); }
    void problem(const QString& message) override { mPrompts.message(message, Prompts::Icon::Error); }

private:
    ImportProgressWindow& mWindow;
    Prompts& mPrompts;
};
// The run's settings: the dialog's sample settings and the thumbnail settings of the album.
ImportJob jobOf(const ImportRequest& request, const Settings& s) {
    // The sample settings come from the dialog, but the four thumbnail fields set below overwrite
    // whatever request.sample held for them with the album's stored values.
    ImportJob job;
    job.folder = request.folder;
    job.masks = request.masks;
    job.mode = request.mode;
    job.settings = request.sample;
    job.settings.thumbSize = s.read(keys::ThumbSize);
    job.settings.thumbFilter = s.read(keys::ThumbResample);
    job.settings.thumbStore = s.read(keys::ThumbStore);
    job.settings.fullFill = s.read(keys::FullFill);
    job.replacePath = request.replacePath;
    job.rescanAll = request.rescanAll;
    return job;
}
}  // namespace

ImportController::ImportController(AppContext& context, QObject* parent)
    : QObject(parent), mContext(context) {
    CommandSpec add{.id = QStringLiteral("aScan"),
                    .caption = QStringLiteral("Add"),
                    .hint = QStringLiteral("Add new images"),
                    .menus = {{{QStringLiteral("&File")}, 1, 10}},
                    .tool = ToolPlace{0, 0},
                    // The dialog runs its own loop and the import hands control to the window system.
                    .delivery = Delivery::Queued};
    // Without a main window, as when no window is set in the context, the command simply has no
    // icon.
    if (mContext.window) add.icon = mContext.window->style()->standardIcon(QStyle::SP_FileDialogNewFolder);
    mAdd = mContext.commands.add(add, [this] { addImages(); });

    // After "Copy files to..." and before "Delete" in the thumbnails' menu; before "Export..." in
    // "Image".
    BrowseState& browse = mContext.browse;
    // The third lambda decides whether the command is enabled: only while browse reports a clicked
    // thumbnail.
    mRescan = mContext.commands.add(
        {.id = QStringLiteral("aRescanSelected"),
         .caption = QStringLiteral("Rescan selected"),
         .hint = QStringLiteral("Refresh sample and thumbnail \nfor selected images"),
         .menus = {{{QStringLiteral("&Image")}, 0, 50}, {{QStringLiteral("IconMenu")}, 1, 5}},
         .delivery = Delivery::Queued},
        [this] { rescanSelected(); }, [&browse] { return browse.thumbClicked(); });
}

void ImportController::createWindows() {
    progressWindow();
    addImagesDialog();
}

ImportProgressWindow* ImportController::progressWindow() {
    // If the window has been deleted elsewhere, the QPointer reads null and a fresh window is made
    // here.
    if (!mProgress) mProgress = new ImportProgressWindow(mContext.tasks.stop(), mContext.window);
    return mProgress;
}

AddImagesDialog* ImportController::addImagesDialog() {
    if (!mDialog) {
        // The lambdas read album.settings() and album.folder() at each call, so every showing
        // loads and saves the options of the album open at that moment.
        mDialog = new AddImagesDialog(mContext.prompts, mContext.window);
        Album& album = mContext.album;
        mDialog->loadOptions = [&album] { return loadAddImagesOptions(album.settings(), album.folder()); };
        mDialog->saveOptions = [&album](const AddImagesOptions& o) {
            saveAddImagesOptions(album.settings(), album.folder(), o);
        };
    }
    return mDialog;
}

void ImportController::addImages() {
    if (!mContext.mayAct()) return;
    ImportProgressWindow* progress = progressWindow();
    progress->clear();
    AddImagesDialog* dialog = addImagesDialog();
    // The dialog is shared with rescanSelected, so a count left from a rescan is cleared here to
    // show the ordinary dialog.
    dialog->setRescanFileCount(0);
    // mayAct is asked again because exec runs a nested event loop during which another pass could
    // have begun.
    if (dialog->exec() != QDialog::Accepted || !mContext.mayAct()) return;
    const ImportRequest request = dialog->request();
    const ImportJob job = jobOf(request, mContext.album.settings());
    Album& album = mContext.album;
    // When runShown returns false the program is closing, and no picturesAdded is emitted.
    if (!runShown(QStringLiteral("Add files from ") + request.folder, [&](ImportObserver& observer) {
            return runImport(album.catalog(), album.albumFolder(), job, mContext.tasks.stop(), observer);
        }))
        return;
    emit mContext.events.picturesAdded();
}

bool ImportController::runShown(const QString& caption,
                                const std::function<ImportOutcome(ImportObserver&)>& run) {
    ImportProgressWindow* progress = progressWindow();
    progress->setWindowTitle(caption);
    ImportOutcome outcome;
    Album& album = mContext.album;
    // Only "Stop" acts until the tables are saved: the run holds the image store and the
    // pictures table's cursor, index and filter.
    mContext.tasks.run(progress, [&] {
        progress->show();
        QApplication::processEvents();
        WindowObserver observer(*progress, mContext.prompts);
        outcome = run(observer);
        // The tables are saved and the picture tree caches dropped inside the task, even when the
        // run was stopped early.
        mContext.saveDatabases();
        dropPictureTreeCaches(album.albumFolder());
    });
    // If closing was requested during the run, there is no report; the main window is closed
    // instead and the caller is told to stop.
    if (mContext.tasks.closing()) {
        progress->hide();
        if (mContext.window) mContext.window->close();
        return false;
    }
    mContext.prompts.message(importReport(outcome), Prompts::Icon::Information);
    progress->hide();
    if (mContext.window) mContext.window->activateWindow();
    return true;
}

void ImportController::rescanSelected() {
    if (!mContext.mayAct()) return;
    const QList<int> chosen = mContext.browse.selectedPictures();
    if (chosen.isEmpty()) return;
    Album& album = mContext.album;
    Volumes volumes;  // one look at the mounts for the whole command
    std::vector<RescannedPicture> refreshed;
    // The record the grid shows as current is the one to come back to.
    if (const int current = mContext.browse.currentPicture())
        gotoPicture(album.catalog().pictureTable(), current);
    {
        // Rescan lives only in this block, so it is destroyed before commandCompleted and the
        // events below.
        Rescan rescan(album.catalog(), volumes);
        // An empty choice means none of the selected files could be reached; the dialog is then
        // not shown at all.
        if (rescan.choose(chosen).files.empty()) {
            mContext.prompts.message(QStringLiteral("Sorry, but selected files do not be accessible"),
                                     Prompts::Icon::Information);
            return;
        }
        progressWindow()->clear();
        AddImagesDialog* dialog = addImagesDialog();
        // A count above zero puts the dialog into rescan mode at this showing; for example, 3
        // reachable files show "3" in place of the folder path.
        dialog->setRescanFileCount(static_cast<int>(rescan.list().files.size()));
        const bool start = dialog->exec() == QDialog::Accepted && mContext.mayAct();
        // Reset right after exec, so a later "Add" gets the ordinary dialog whatever the run does.
        dialog->setRescanFileCount(0);
        if (start) {
            const ImportJob base = jobOf(dialog->request(), album.settings());
            if (!runShown(QStringLiteral("Rescan selected images"), [&](ImportObserver& observer) {
                    return rescan.run(album.albumFolder(), base, mContext.tasks.stop(), observer);
                }))
                return;
        }
        // Also after "Cancel": a file may have changed since it was catalogued.
        const ThumbSettings thumbs = ThumbSettings::fromSettings(album.settings());
        // The thumbnail settings are passed by address, so they must stay alive through this call,
        // which they do as a local.
        refreshed = rescan.refresh(album.albumFolder(), &thumbs);
    }
    mContext.commandCompleted();
    QList<int> ids;
    QHash<int, QImage> thumbnails;
    // Every refreshed picture's id is reported as changed, but only non-null thumbnails go into
    // the map sent with thumbnailsRefreshed.
    for (const RescannedPicture& p : refreshed) {
        ids << p.fileId;
        if (!p.thumbnail.isNull()) thumbnails.insert(p.fileId, p.thumbnail);
    }
    emit mContext.events.picturesChanged(ids, false, false);
    emit thumbnailsRefreshed(thumbnails);
}

}  // namespace pelorin
