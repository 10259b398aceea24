#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QSplitter;
class QToolBar;

namespace pelorin {

struct AppContext;
class AlbumController;
class AppSession;
class BrowseState;
class CatalogEvents;
class CommandRegistry;
class ControlPanel;
class FullScreenWindow;
class GridController;
class HelpCommand;
class ImportController;
class NavigationPane;
class PreviewController;
class Prompts;
class PropertiesController;
class SearchController;
class SectionTreePanel;
class SetCategoryController;
class SlideShowController;
class StatusBar;
class TaskRunner;
class TempListController;
class TreeEditController;

// The main window: the frame (the control panel beside the grid and the temporary list, the
// menus, the tool bar, the status bar) and the features' controllers, which it creates, wires and
// hands the AppContext. The album itself (settings, tables) lives in the AppSession, which must
// outlive the window. Constructing the window opens the current album; destroying it writes the
// settings.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(AppSession& session, Prompts& prompts, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Opens the current album: at creation and after every album switch.
    void openAlbum();
    // Saves the settings and opens the named album (created when missing).
    void switchAlbum(const QString& name);
    // Replaces the thumbnails by the start logo (when the program folder has one).
    void showStartLogo();
    // Writes the window's settings.
    void saveSettings();
    // The windows created after the main window, in their order.
    void createOtherWindows();

    // The password check failed: the program is ending and no command may run.
    [[nodiscard]] bool terminating() const { return mTerminating; }
    // A long pass (an import) runs: only its progress window acts meanwhile.
    [[nodiscard]] bool busy() const;
    // Whether a command may act on the album now: no pass runs and the program is not ending.
    [[nodiscard]] bool mayAct() const { return !mTerminating && !busy(); }
    // Closes the window, or, while a pass runs, stops it and closes when it has ended (a logout
    // must not wait for a question).
    void closeWhenIdle();

    // "Full screen": the content over the whole screen, or back.
    void toggleFullScreen();
    [[nodiscard]] bool fullScreenShowing() const;
    FullScreenWindow* fullScreenWindow();

    // The shared state and services, and the features' controllers.
    [[nodiscard]] AppContext& context() { return *mContext; }
    [[nodiscard]] CommandRegistry* commands() const { return mCommands; }
    [[nodiscard]] ImportController* imports() const { return mImport; }
    [[nodiscard]] AlbumController* albums() const { return mAlbums; }
    [[nodiscard]] HelpCommand* help() const { return mHelp; }
    [[nodiscard]] PreviewController* preview() const { return mPreview; }
    [[nodiscard]] SlideShowController* slideShow() const { return mSlideShow; }
    [[nodiscard]] ControlPanel* controlPanel() const { return mControl; }
    [[nodiscard]] NavigationPane* navigation() const;
    [[nodiscard]] SectionTreePanel* trees() const { return mTrees; }
    [[nodiscard]] TreeEditController* treeEdits() const { return mTreeEdits; }
    [[nodiscard]] GridController* grid() const { return mGrid; }
    [[nodiscard]] PropertiesController* properties() const { return mProperties; }
    [[nodiscard]] TempListController* tempList() const { return mTempList; }

    // The frame's parts, by the names tests and saved layouts know them.
    [[nodiscard]] StatusBar* status() const { return mStatus; }
    [[nodiscard]] QToolBar* toolBar() const { return mToolBar; }
    // The content area, moved whole into the full-screen window.
    [[nodiscard]] QWidget* content() const { return mContent; }
    // The strip at the left edge that calls the floating control panel.
    [[nodiscard]] QWidget* callStrip() const { return mCallStrip; }
    // The control panel beside the grid and the temporary list.
    [[nodiscard]] QSplitter* contentSplitter() const { return mContentSplitter; }
    // The grid above, the temporary list below.
    [[nodiscard]] QSplitter* gridAndList() const { return mGridAndList; }
    [[nodiscard]] QWidget* gridPanel() const { return mGridPanel; }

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
    void createControllers();
    void createSetCategoryWindow();
    void createContent();
    void fillControlPanel();
    void createCommands();
    void requestTerminate();
    // The display settings, in the order the window applies them.
    void readDisplaySettings();
    // Only on an album switch: the window is already showing the previous album.
    void refreshView();
    void leaveFullScreen(bool showMain);
    void closeAlbum();

    AppSession& mSession;
    Prompts& mPrompts;
    StatusBar* mStatus = nullptr;
    TaskRunner* mTasks = nullptr;
    CatalogEvents* mEvents = nullptr;
    BrowseState* mBrowse = nullptr;
    CommandRegistry* mCommands = nullptr;
    std::unique_ptr<AppContext> mContext;
    ImportController* mImport = nullptr;
    AlbumController* mAlbums = nullptr;
    HelpCommand* mHelp = nullptr;
    PreviewController* mPreview = nullptr;
    SlideShowController* mSlideShow = nullptr;
    ControlPanel* mControl = nullptr;
    GridController* mGrid = nullptr;
    PropertiesController* mProperties = nullptr;
    SearchController* mSearch = nullptr;
    TempListController* mTempList = nullptr;
    SectionTreePanel* mTrees = nullptr;
    TreeEditController* mTreeEdits = nullptr;
    SetCategoryController* mSetCategory = nullptr;
    QPointer<FullScreenWindow> mFullScreen;
    QToolBar* mToolBar = nullptr;
    QWidget* mContent = nullptr;
    QWidget* mCallStrip = nullptr;
    QSplitter* mContentSplitter = nullptr;
    QSplitter* mGridAndList = nullptr;
    QWidget* mGridPanel = nullptr;
    QWidget* mTempPanel = nullptr;
    bool mTerminating = false;
    bool mWasShown = false;
};

}  // namespace pelorin
