#pragma once

#include <QModelIndex>
#include <QObject>
#include <QStringList>
#include <functional>

#include "catalog/sections/sectiontree.h"

class QAction;
class QMenu;
class QTabBar;
class QTreeView;
class QWidget;

namespace pelorin {

struct AppContext;
class GridController;
class SectionTreeModel;

// The section tree of the control panel: the tree of the chosen section (Location, Date,
// Categories, Persons) over one SectionTreeModel, the section tabs under it, its commands and its
// menu. The model is the tree: the cache files are written from it. A node chosen in the tree
// shows its pictures in the grid.
class SectionTreePanel : public QObject {
    Q_OBJECT
public:
    // Fills `page` (which has a vertical box layout) with the tree and the tabs.
    SectionTreePanel(AppContext& context, GridController& grid, QWidget* page, QObject* parent = nullptr);
    ~SectionTreePanel() override;

    [[nodiscard]] QTreeView* view() const { return mView; }
    [[nodiscard]] SectionTreeModel& model() const { return *mModel; }
    [[nodiscard]] QTabBar* tabs() const { return mTabs; }
    [[nodiscard]] QMenu* menu() const { return mMenu; }
    [[nodiscard]] QAction* collapseAllCommand() const { return mCollapseAll; }
    [[nodiscard]] QAction* expandAllCommand() const { return mExpandAll; }
    [[nodiscard]] QAction* refreshCommand() const { return mRefresh; }

    [[nodiscard]] int sectionIndex() const { return mSectionIndex; }
    [[nodiscard]] Section section() const { return static_cast<Section>(mSectionIndex); }
    // "ByPath", "ByDate", "ByCategory", "ByPerson": the sections' index names, by tab.
    [[nodiscard]] QStringList sectionIndexNames() const;

    // The album's password was refused: no tree may be read or cached.
    std::function<bool()> terminating;
    // Shows the start logo in the grid's place; in blind mode 2 (keys::SectionShow) a section
    // opens without a chosen node and shows this instead.
    std::function<void()> showStartLogo;

    // The stored section (keys::Index), at album opening; its tree opens with showStoredSection.
    void readSettings();
    void showStoredSection() { showSection(mSectionIndex); }
    // Switches to the section of tab `index` and opens its tree.
    void showSection(int index);
    // Opens the current section's tree: from its cache files when both exist, else built.
    void openSection();
    // Builds the current section's tree from the tables and saves its cache files.
    void buildTree();
    // On an album switch: the tree built afresh, its root chosen unless in blind mode 2.
    void reopen();
    // New categories or persons (`section`) were made: a shown tree of that section gains their
    // nodes, sorted; nothing is saved.
    void addMissingNodes(pelorin::Section section);
    // Read and write the current section's cache files from and to the model.
    void loadTree();
    void saveTree();
    // No tree: an album without pictures.
    void clear();
    // After pictures were added: rebuilds the tree and chooses the chosen node again.
    void rebuildAfterImport();
    // After an edit moved pictures between nodes of the shown tree (a new date).
    void refreshShownTree();

    // Shows the node's pictures in the grid and tells its text and image for the title.
    void showNode(const QModelIndex& index);
    // The chosen node again, after the filters or the grid's room changed.
    void showCurrentNode();
    [[nodiscard]] QModelIndex currentNode() const;
    // Chooses the root, which shows its pictures.
    void selectRoot();
    // Chooses the node with these keys (from the root down), or the deepest of its ancestors
    // still in the tree. Whether the node itself was found.
    bool selectNodeAgain(const QStringList& keys);
    // The keys from the root down to the node; empty for the root.
    [[nodiscard]] QStringList keyPathOf(const QModelIndex& index) const;
    // What a long build reports, on the status bar.
    [[nodiscard]] TreeProgress progress() const;

signals:
    // A node was chosen: the window's title shows its text and image; also when the chosen
    // node was renamed.
    void nodeChosen(const QString& text, int image);

private:
    void createView(QWidget* page);
    void createTabs(QWidget* page);
    void createCommands();
    void popUpMenu(const QPoint& pos);
    void showTree(SectionTree&& tree);
    void addMissingNames(void (*add)(Catalog&, SectionTree&, const TreeProgress&));
    void tellTitle(const QModelIndex& index);

    AppContext& mContext;
    GridController& mGrid;
    SectionTreeModel* mModel = nullptr;
    QTreeView* mView = nullptr;
    QTabBar* mTabs = nullptr;
    QMenu* mMenu = nullptr;
    QAction* mCollapseAll = nullptr;
    QAction* mExpandAll = nullptr;
    QAction* mRefresh = nullptr;
    int mSectionIndex = 0;
    bool mSwitching = false;
    // Filling or refilling the model is no choice of the user's: the grid is not told.
    int mQuiet = 0;
};

}  // namespace pelorin
