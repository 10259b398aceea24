#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QDrag;
class QFrame;
class QLabel;
class QMenu;
class QPixmap;
class QSplitter;
class QTabBar;
class QToolBar;
class QToolButton;
class QUrl;

namespace pelorin {

struct AppContext;
class BrowseState;
class CatalogEvents;
class CommandRegistry;
class AlbumController;
class ControlPanel;
class GridController;
class ImportController;
class PropertiesController;
class SectionTreePanel;
class TreeEditController;
class TempListController;
class Prompts;
class AppSession;
class NewAlbumDialog;
class TaskRunner;
class FullScreenWindow;
class NavigationPane;
class StatusBar;
class ThumbnailBox;
class ThumbnailWidget;
struct ThumbSettings;
class PageTabBar;
class TempListBox;
class RecordSelection;
class ImageStore;
class Table;
class PropertiesPage;

// The offset that centres `size` in `available`, halves rounded to the even neighbour.
int centredOffset(int available, int size);

// The main window. Owns the window layout and the commands that act on the program as a whole;
// the album itself (settings, tables) lives in the AppSession, which must outlive the window.
// Constructing the window opens the current album (FormCreate); destroying it writes the
// settings (FormDestroy).
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(AppSession& shell, Prompts& prompts, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Opens the current album: at creation and after every album switch.
    void FormCreate();
    // Places the control panel; arms the empty-album prompt when the album has no pictures.
    void FormShow();
    // The window came to the front: the grid takes the keyboard, unless it shows the start logo.
    void FormActivate();
    // Replaces the thumbnails by the start logo (when the program folder has one).
    void SetStartLogo();
    // Writes the window-layout settings.
    void SaveIni();

    // The windows created after the main window, in their order.
    void createOtherWindows();
    FullScreenWindow* fullScreenWindow();

    // Saves the settings and opens the named album (created when missing).
    void switchAlbum(const QString& name);

    // The password check failed: the program is ending and no command may run.
    [[nodiscard]] bool terminating() const { return mTerminating; }
    // A long pass (an import) runs: only its progress window acts meanwhile.
    [[nodiscard]] bool busy() const;
    // Whether a command may act on the album now: no pass runs and the program is not ending.
    [[nodiscard]] bool mayAct() const { return !mTerminating && !busy(); }
    // Closes the window, or, while a pass runs, stops it and closes when it has ended (a logout
    // must not wait for a question).
    void closeWhenIdle();
    [[nodiscard]] bool fullScreenShowing() const;

    // The shared state and services the features' controllers are given.
    [[nodiscard]] AppContext& context() { return *mContext; }
    [[nodiscard]] ImportController* imports() const { return mImport; }
    [[nodiscard]] ControlPanel* controlPanel() const { return mControl; }
    [[nodiscard]] AlbumController* albums() const { return mAlbums; }

    // Commands.
    // "Help": the program folder's "_Help/pelorin.chm" when there is one, else the manual that
    // ships with the program; nothing when neither is found.
    void aHelpExecute();
    void aFullScreenExecute();

    // Opens a file or link in the desktop's viewer (QDesktopServices::openUrl); tests record the
    // request instead.
    std::function<bool(const QUrl&)> urlOpener;
    // Where the files shipped with the program are looked for (shippedFolders of the executable).
    QStringList shippedFileFolders;

    // The section tree with its tabs, and the editing of the trees.
    [[nodiscard]] SectionTreePanel* trees() const { return mTrees; }
    [[nodiscard]] TreeEditController* treeEdits() const { return mTreeEdits; }

    // ---- The grid and the properties page, which the window places
    [[nodiscard]] GridController* grid() const { return mGridController; }
    [[nodiscard]] PropertiesController* properties() const { return mProperties; }

    [[nodiscard]] TempListController* tempList() const { return mTempList; }

    QAction* aExit;
    QAction* aHelp;
    QAction* aFullScreen;

    QMenu* FileMenu;
    QToolBar* ToolBar1;

    QWidget* Content;      // the content area, moved whole into the full-screen window
    QWidget* Panel8;       // the strip at the left edge that calls the floating control panel
    QSplitter* Splitter1;  // control panel | grid and temporary list
    NavigationPane* PageControl1;
    QSplitter* Splitter3;   // grid above, temporary list below
    QWidget* Panel1;        // the grid panel
    QLabel* StartLogo;
    QWidget* Panel66;  // the temporary-list panel
    StatusBar* StatusBar1;

signals:
    // The password check failed; the program should leave its loop as soon as it runs.
    void terminateRequested();
    // The window has closed and its tables are written: the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;

private:
    // Building the window.
    void createCommands();
    void createContent();
    void fillControlPanel();
    void restoreBarLayout();
    void saveBarLayout();

    // The steps of FormCreate that are the window's own.
    void requestTerminate();
    void initBrowsingState();
    void placeWindow();
    void readDisplaySettings();
    void selectSectionTab();
    void refreshView();

    // The control panel.
    void layOutGrid();

    void leaveFullScreen(bool showMain);
    void FormClose();
    void FormDestroy();
    void showErrors(const QStringList& errors);

    void createTreeEditing();

    AppSession& mSession;
    Prompts& mPrompts;
    QPointer<FullScreenWindow> mFullScreen;
    TaskRunner* mTasks = nullptr;
    CatalogEvents* mEvents = nullptr;
    BrowseState* mBrowse = nullptr;
    CommandRegistry* mCommands = nullptr;
    std::unique_ptr<AppContext> mContext;
    ImportController* mImport = nullptr;
    AlbumController* mAlbums = nullptr;
    ControlPanel* mControl = nullptr;
    GridController* mGridController = nullptr;
    PropertiesController* mProperties = nullptr;
    TempListController* mTempList = nullptr;
    SectionTreePanel* mTrees = nullptr;
    TreeEditController* mTreeEdits = nullptr;
    bool mTerminating = false;
    bool mWasShown = false;
};

}  // namespace pelorin
