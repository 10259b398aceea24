#include "import/ui/importcontroller.h"

#include <QAction>
#include <QApplication>
#include <QStyle>

#include "catalog/album.h"
#include "catalog/catalogevents.h"
#include "catalog/sections/sectiontree.h"
#include "common/prompts.h"
#include "common/settings.h"
#include "common/ui/appcontext.h"
#include "common/ui/commandregistry.h"
#include "common/ui/taskrunner.h"
#include "import/importoptions.h"
#include "import/importrun.h"
#include "import/ui/addimagesdialog.h"
#include "import/ui/importprogresswindow.h"

namespace pelorin {

namespace {
// Shows the run in the progress window and keeps the windows alive meanwhile.
class WindowObserver : public ImportObserver {
public:
    WindowObserver(ImportProgressWindow& window, Prompts& prompts) : mWindow(window), mPrompts(prompts) {}
    void counted(int files) override { mWindow.setTotal(files); }
    void logLine(const QString& line) override { mWindow.addLog(line); }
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
    if (mContext.window) add.icon = mContext.window->style()->standardIcon(QStyle::SP_FileDialogNewFolder);
    mAdd = mContext.commands.add(add, [this] { addImages(); });
}

void ImportController::createWindows() {
    progressWindow();
    addImagesDialog();
}

ImportProgressWindow* ImportController::progressWindow() {
    if (!mProgress) mProgress = new ImportProgressWindow(mContext.tasks.stop(), mContext.window);
    return mProgress;
}

AddImagesDialog* ImportController::addImagesDialog() {
    if (!mDialog) {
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
    if (dialog->exec() != QDialog::Accepted || !mContext.mayAct()) return;
    const ImportRequest request = dialog->request();

    ImportJob job;
    job.folder = request.folder;
    job.masks = request.masks;
    job.mode = request.mode;
    job.settings = request.sample;
    Settings& s = mContext.album.settings();
    job.settings.thumbSize = s.read(keys::ThumbSize);
    job.settings.thumbFilter = s.read(keys::ThumbResample);
    job.settings.thumbStore = s.read(keys::ThumbStore);
    job.settings.fullFill = s.read(keys::FullFill);
    job.replacePath = request.replacePath;
    job.rescanAll = request.rescanAll;

    progress->setWindowTitle(QStringLiteral("Add files from ") + request.folder);
    ImportOutcome outcome;
    Album& album = mContext.album;
    // Only "Stop" acts until the tables are saved: the run holds the image store and the
    // pictures table's cursor, index and filter.
    mContext.tasks.run(progress, [&] {
        progress->show();
        QApplication::processEvents();
        WindowObserver observer(*progress, mContext.prompts);
        outcome = runImport(album.catalog(), album.albumFolder(), job, mContext.tasks.stop(), observer);
        mContext.saveDatabases();
        dropPictureTreeCaches(album.albumFolder());
    });
    if (mContext.tasks.closing()) {
        progress->hide();
        if (mContext.window) mContext.window->close();
        return;
    }
    emit mContext.events.picturesAdded();
    mContext.prompts.message(importReport(outcome), Prompts::Icon::Information);
    progress->hide();
    if (mContext.window) mContext.window->activateWindow();
}

}  // namespace pelorin
