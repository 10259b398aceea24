// The main window's part in adding images.
#include <QAction>
#include <QApplication>

#include "app/shell.h"
#include "app/ui/mainwindow.h"
#include "app/ui/statusbar.h"
#include "common/prompts.h"
#include "common/stoprequest.h"
#include "common/ui/progressdialog.h"
#include "common/ui/taskrunner.h"
#include "import/importoptions.h"
#include "import/importrun.h"
#include "import/ui/addimagesdlg.h"
#include "import/ui/progresswnd.h"

namespace pelorin {

namespace {
// Shows the run in the progress window and keeps the windows alive meanwhile.
class WindowObserver : public ImportObserver {
public:
    WindowObserver(TForm9& window, Prompts& prompts) : mWindow(window), mPrompts(prompts) {}
    void counted(int files) override { mWindow.setTotal(files); }
    void logLine(const QString& line) override { mWindow.addLog(line); }
    void progressed(int position, int, double remaining) override {
        mWindow.setProgress(position, remainingText(remaining));
        idle();
    }
    void sampleMade(const QImage& strip, const QString& fileName) override { mWindow.addShot(strip, fileName); }
    void idle() override { QApplication::processEvents(); }
    void problem(const QString& message) override { mPrompts.message(message, Prompts::Icon::Error); }

private:
    TForm9& mWindow;
    Prompts& mPrompts;
};
}  // namespace

TForm9* TForm1::importProgressWindow() {
    if (!mImportProgress) mImportProgress = new TForm9(*mStop, this);
    return mImportProgress;
}

TForm5* TForm1::addImagesDialog() {
    if (!mAddImages) {
        mAddImages = new TForm5(mPrompts, this);
        mAddImages->loadOptions = [this] { return loadAddImagesOptions(mShell.settings(), mShell.folder()); };
        mAddImages->saveOptions = [this](const AddImagesOptions& o) {
            saveAddImagesOptions(mShell.settings(), mShell.folder(), o);
        };
    }
    return mAddImages;
}

TProgressDialog* TForm1::progressDialog() {
    if (!mProgressDialog) mProgressDialog = new TProgressDialog(*mStop, this);
    return mProgressDialog;
}

void TForm1::aScanExecute() {
    if (!mayAct()) return;
    TForm9* progress = importProgressWindow();
    progress->clear();
    TForm5* dialog = addImagesDialog();
    if (dialog->exec() != QDialog::Accepted || !mayAct()) return;
    const ImportRequest request = dialog->request();

    ImportJob job;
    job.folder = request.folder;
    job.masks = request.masks;
    job.mode = request.mode;
    job.settings = request.sample;
    Settings& s = mShell.settings();
    job.settings.thumbSize = s.read(keys::ThumbSize);
    job.settings.thumbFilter = s.read(keys::ThumbResample);
    job.settings.thumbStore = s.read(keys::ThumbStore);
    job.settings.fullFill = s.read(keys::FullFill);
    job.replacePath = request.replacePath;
    job.rescanAll = request.rescanAll;

    progress->setWindowTitle(QStringLiteral("Add files from ") + request.folder);
    ImportOutcome outcome;
    // Only "Stop" acts until the tables are saved: the run holds the image store and the
    // pictures table's cursor, index and filter.
    mTasks->run(progress, [&] {
        progress->show();
        QApplication::processEvents();
        WindowObserver observer(*progress, mPrompts);
        outcome = runImport(mShell.catalog(), mShell.albumFolder(), job, *mStop, observer);
        aDBSaveExecute();
        dropPictureTreeCaches(mShell.albumFolder());
    });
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
