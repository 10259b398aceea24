#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

#include "catalog/sections/sectiontree.h"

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
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;

namespace pelorin {

struct AppContext;
class BrowseState;
class CatalogEvents;
class AlbumController;
class ControlPanel;
class GridController;
class ImportController;
class PropertiesController;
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
    [[nodiscard]] int sectionIndex() const { return mSectionIndex; }

    // The shared state and services the features' controllers are given.
    [[nodiscard]] AppContext& context() { return *mContext; }
    [[nodiscard]] ImportController* imports() const { return mImport; }
    [[nodiscard]] ControlPanel* controlPanel() const { return mControl; }
    [[nodiscard]] AlbumController* albums() const { return mAlbums; }

    // Commands.
    void aExitExecute();
    // "Help": the program folder's "_Help/pelorin.chm" when there is one, else the manual that
    // ships with the program; nothing when neither is found.
    void aHelpExecute();
    void aFullScreenExecute();

    // Opens a file or link in the desktop's viewer (QDesktopServices::openUrl); tests record the
    // request instead.
    std::function<bool(const QUrl&)> urlOpener;
    // Where the files shipped with the program are looked for (shippedFolders of the executable).
    QStringList shippedFileFolders;

    // ---- Section trees (mainwindow_tree.cpp)
    // Switches to the section of tab `index`; at start-up for the stored section.
    void TreeTabChange(int index);
    // Opens the current section's tree: from its cache files when both exist, else built.
    void IndexSelectorChange();
    // Builds the current section's tree from the tables, saves its cache files.
    void InitTreeView();
    // Add the missing category or person nodes to the shown tree, sorted; nothing is saved.
    void InitTreeView_Cat();
    void InitTreeView_Person();
    // Read and write the current section's cache files from and to the shown tree.
    void LoadTreeNodes();
    void SaveTreeNodes();
    // After pictures were added: rebuilds the shown tree and shows the selected node again.
    void rebuildTreeAfterImport();
    // After an edit moved pictures between nodes of the shown tree.
    void refreshShownTree();
    [[nodiscard]] Section currentSection() const { return static_cast<Section>(mSectionIndex); }

    QTabBar* TreeTab;
    QStringList IndexSelector;  // item texts; the item index is mSectionIndex
    QMenu* TreeMenu;
    QAction* aCollapseAll;
    QAction* aExpandAll;
    QAction* aRefreshTree;
    // ---- end of section trees

    // ---- The grid and the properties page, which the window places
    [[nodiscard]] GridController* grid() const { return mGridController; }
    [[nodiscard]] PropertiesController* properties() const { return mProperties; }
    // Builds the selection of the newly selected node and shows its first page.
    void TreeViewChange(QTreeWidgetItem* node);

    [[nodiscard]] TempListController* tempList() const { return mTempList; }
    // A drop on the section tree at `pos` (viewport coordinates): a node dragged within the
    // Categories or Persons tree is moved; thumbnails are linked to the node unless the drop
    // means nothing (no node, the root, Location or Date, no active box, or the shown node when
    // the thumbnails come from the grid). Anything else is ignored.
    void TreeViewDragDrop(QObject* source, QPoint pos);

    // ---- Categories and persons (mainwindow_names.cpp)
    // Links the selected thumbnails of the active box to the category or person of `target`.
    void LinkImagesToNode(QTreeWidgetItem* target);
    // Moves the category or person `node` (with its sub-entries) under `target`.
    void MoveNode(QTreeWidgetItem* node, QTreeWidgetItem* target);
    // "New node" under the selected node of the Categories or Persons tree, opened for naming.
    void aNewCategoryExecute();
    // "Edit": the selected node in the tree's item editor, when it may be renamed.
    void aEditNodeExecute();
    // "Delete" on the tree: the selected node with what it stands for, after a confirmation.
    void aDeleteNodeExecute();
    // "Delete" on the thumbnails: the selected pictures, after a confirmation.
    void aDeleteExecute();
    // Whether the node may be renamed in place.
    [[nodiscard]] bool TreeViewEditing(const QTreeWidgetItem* node) const;
    // The end of an in-place edit with the typed text: renames what the node stands for and
    // returns the text the node now shows (its old text when the edit is refused).
    QString TreeViewEdited(QTreeWidgetItem* node, const QString& typed);
    // The enabling rules of the commands below.
    void updateNamesCommands();

    QAction* aNewCategory = nullptr;
    QAction* aEditNode = nullptr;
    QAction* aDeleteNode = nullptr;
    QAction* aDelete = nullptr;
    // ---- end of categories and persons

    QAction* aExit;
    QAction* aHelp;
    QAction* aFullScreen;

    QMenu* FileMenu;
    QMenu* ViewMenu;
    QMenu* HelpMenu;
    QToolBar* ToolBar1;

    QWidget* Content;      // the content area, moved whole into the full-screen window
    QWidget* Panel8;       // the strip at the left edge that calls the floating control panel
    QSplitter* Splitter1;  // control panel | grid and temporary list
    NavigationPane* PageControl1;
    QTreeWidget* TreeView;  // the section tree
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
    void createMenus();
    void createToolBar();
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

    // ---- Section trees, private (mainwindow_tree.cpp)
    void createTreeControls();
    void showSectionTree(const SectionTree& tree);
    bool selectNodeAgain(const QStringList& path);
    void TreeViewContextPopup(const QPoint& pos);
    TreeProgress treeProgress();
    bool mTreeTabChanging = false;
    // ---- end of section trees, private

    void setUpTreeDrops();

    // ---- Categories and persons, private (mainwindow_names.cpp)
    void createNamesCommands();
    // The tree's cache files, unless a view filter hides pictures of deleted nodes.
    void saveTreeAfterDelete();
    // ---- end of categories and persons, private

    AppSession& mSession;
    Prompts& mPrompts;
    QPointer<FullScreenWindow> mFullScreen;
    TaskRunner* mTasks = nullptr;
    CatalogEvents* mEvents = nullptr;
    BrowseState* mBrowse = nullptr;
    std::unique_ptr<AppContext> mContext;
    ImportController* mImport = nullptr;
    AlbumController* mAlbums = nullptr;
    ControlPanel* mControl = nullptr;
    GridController* mGridController = nullptr;
    PropertiesController* mProperties = nullptr;
    TempListController* mTempList = nullptr;
    int mSectionIndex = 0;
    bool mTerminating = false;
    bool mWasShown = false;
};

}  // namespace pelorin
