#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QAction;
class QMenu;
class QTimer;

namespace pelorin {

struct AppContext;
class AppSession;
class ImportController;
class NewAlbumDialog;

// The album as a whole: opening it (settings, tables, password), the "Albums..." menu with "New...",
// "Save databases", writing the tables after every command, closing it, and the question that
// offers to add pictures to an empty album.
class AlbumController : public QObject {
    Q_OBJECT
public:
    AlbumController(AppContext& context, AppSession& session, ImportController& imports,
                    QObject* parent = nullptr);

    [[nodiscard]] QAction* saveCommand() const { return mSave; }
    [[nodiscard]] QAction* newAlbumCommand() const { return mNewAlbum; }
    [[nodiscard]] QMenu* albumsMenu() const { return mAlbums; }
    [[nodiscard]] QTimer* emptyAlbumTimer() const { return mEmptyTimer; }
    NewAlbumDialog* newAlbumDialog();

    // Opens the current album: the program folder, the settings, the album's folder and tables,
    // the password, the albums menu, the stored structure and sort orders. False when the password
    // was refused: the program is to end.
    bool open();
    // Switching to another album is the window's (every part shows the new one): it is told here.
    std::function<void(const QString& name)> switchTo;

    void saveDatabases();
    // Writes the tables that changed; nothing once the program is ending.
    void commandCompleted();
    // Shutdown: pending changes merged, changed tables written.
    void close();
    [[nodiscard]] bool closed() const { return mClosed; }
    [[nodiscard]] bool refused() const { return mRefused; }
    // Asks, a moment after showing, to add pictures when the album has none.
    void armEmptyAlbumQuestion();
    void askForPictures();
    void createNewAlbum();

private:
    void fillAlbumsMenu();
    void showErrors(const QStringList& errors);

    AppContext& mContext;
    AppSession& mSession;
    ImportController& mImports;
    QAction* mSave;
    QAction* mNewAlbum;
    QMenu* mAlbums;
    QTimer* mEmptyTimer;
    QPointer<NewAlbumDialog> mNewAlbumDialog;
    bool mRefused = false;
    bool mClosed = false;
};

}  // namespace pelorin
