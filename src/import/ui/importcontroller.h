#pragma once

#include <QObject>
#include <QPointer>

class QAction;

namespace pelorin {

struct AppContext;
class AddImagesDialog;
class ImportProgressWindow;

// "Add": asks what to add, runs the import with its progress window as the one long pass, saves
// the tables and tells the others that pictures arrived.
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

private:
    AppContext& mContext;
    QAction* mAdd;
    QPointer<ImportProgressWindow> mProgress;
    QPointer<AddImagesDialog> mDialog;
};

}  // namespace pelorin
