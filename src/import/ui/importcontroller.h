#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QAction;

namespace pelorin {

struct AppContext;
struct ImportOutcome;
struct ImportRequest;
class AddImagesDialog;
class ImportObserver;
class ImportProgressWindow;

// "Add": asks what to add, runs the import with its progress window as the one long pass, saves
// the tables and tells the others that pictures arrived. "Rescan selected": the same dialog and
// run over the chosen pictures' files, then their sizes and thumbnails read afresh.
class ImportController : public QObject {
    Q_OBJECT
public:
    ImportController(AppContext& context, QObject* parent = nullptr);

    [[nodiscard]] QAction* addCommand() const { return mAdd; }
    // Creates the dialog and the progress window; the window does so at start, in its order.
    void createWindows();
    AddImagesDialog* addImagesDialog();
    ImportProgressWindow* progressWindow();

    // The command: the dialog, then the run; nothing while another pass runs.
    void addImages();
    // Remakes the active box's selected pictures from their files; the current record stays.
    void rescanSelected();

signals:
    // The rescanned pictures' thumbnails as they are now, by FileID, for whoever shows them.
    void thumbnailsRefreshed(const QHash<int, QImage>& thumbnails);

private:
    // The run of a job that the dialog started, shown in the progress window; false when the
    // program is closing meanwhile (the window is then closed).
    bool runShown(const QString& caption, const std::function<ImportOutcome(ImportObserver&)>& run);

    AppContext& mContext;
    QAction* mAdd;
    QAction* mRescan;
    QPointer<ImportProgressWindow> mProgress;
    QPointer<AddImagesDialog> mDialog;
};

}  // namespace pelorin
