// The main window's part in adding images.
#include <QAction>
#include <QApplication>

#include "app/appsession.h"
#include "app/ui/mainwindow.h"
#include "app/ui/statusbar.h"
#include "common/prompts.h"
#include "common/stoprequest.h"
#include "common/ui/progressdialog.h"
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
    // Holds references only, so the window and prompts must outlive the observer; it lives inside
    // the task lambda.
    WindowObserver(ImportProgressWindow& window, Prompts& prompts) : mWindow(window), mPrompts(prompts) {}
    void counted(int files) override { mWindow.setTotal(files); }
    void logLine(const QString& line) override { mWindow.addLog(line); }
    // Each progress report also runs idle, so the window repaints and Stop can be pressed during
    // the run.
    void progressed(int position, int, double remaining) override {
        mWindow.setProgress(position, remainingText(remaining));
        idle();
    }
    void sampleMade(const QImage& strip, const QString& fileName) override { mWindow.addShot(strip, fileName); }
    // Runs pending events, Stop included, in the middle of the import.
    void idle() override { QApplication::processEvents(); }
    void problem(const QString& message) override { mPrompts.message(message, Prompts::Icon::Error); }

private:
    ImportProgressWindow& mWindow;
    Prompts& mPrompts;
};
}  // namespace

ImportProgressWindow* MainWindow::importProgressWindow() {
    // Made once, on first use, and kept; it shares mStop with the progress dialog.
    if (!mImportProgress) mImportProgress = new ImportProgressWindow(*mStop, this);
    return mImportProgress;
}

AddImagesDialog* MainWindow::addImagesDialog() {
    if (!mAddImages) {
        mAddImages = new AddImagesDialog(mPrompts, this);
        // The callbacks read and write the options through the session's settings and folder each
        // time the dialog asks.
        mAddImages->loadOptions = [this] { return loadAddImagesOptions(mSession.settings(), mSession.folder()); };
        mAddImages->saveOptions = [this](const AddImagesOptions& o) {
            saveAddImagesOptions(mSession.settings(), mSession.folder(), o);
        };
    }
    return mAddImages;
}

ProgressDialog* MainWindow::progressDialog() {
    if (!mProgressDialog) mProgressDialog = new ProgressDialog(*mStop, this);
    return mProgressDialog;
}

void MainWindow::aScanExecute() {
    if (!mayAct()) return;
    ImportProgressWindow* progress = importProgressWindow();
    // Cleared before the dialog opens, so no log of an earlier run remains.
    progress->clear();
    AddImagesDialog* dialog = addImagesDialog();
    // mayAct is asked again after the modal dialog, as the window's state may have changed while
    // it was open.
    if (dialog->exec() != QDialog::Accepted || !mayAct()) return;
    const ImportRequest request = dialog->request();

    ImportJob job;
    job.folder = request.folder;
    job.masks = request.masks;
    job.mode = request.mode;
    job.settings = request.sample;
    Settings& s = mSession.settings();
    // The thumbnail fields come from the settings, not the dialog, and replace those of the sample
    // settings.
    job.settings.thumbSize = s.read(keys::ThumbSize);
    job.settings.thumbFilter = s.read(keys::ThumbResample);
    job.settings.thumbStore = s.read(keys::ThumbStore);
    job.settings.fullFill = s.read(keys::FullFill);
    job.replacePath = request.replacePath;
    job.rescanAll = request.rescanAll;

    progress->setWindowTitle(QStringLiteral("Add files from ") + request.folder);
    // The lambda captures by reference and fills outcome, which is read after run returns.
    ImportOutcome outcome;
    // Only "Stop" acts until the tables are saved: the run holds the image store and the
    // pictures table's cursor, index and filter.
    mTasks->run(progress, [&] {
        progress->show();
        QApplication::processEvents();
        WindowObserver observer(*progress, mPrompts);
        outcome = runImport(mSession.catalog(), mSession.albumFolder(), job, *mStop, observer);
        aDBSaveExecute();
        // Saved and its tree caches dropped before the tree is rebuilt below.
        dropPictureTreeCaches(mSession.albumFolder());
    });
    // With mCloseAfterTask set, the window closes without rebuilding the tree or reporting.
    if (mCloseAfterTask) {
        progress->hide();
        close();
        return;
    }
    rebuildTreeAfterImport();
    mPrompts.message(importReport(outcome), Prompts::Icon::Information);
    progress->hide();
    activateWindow();
}

}  // namespace pelorin
