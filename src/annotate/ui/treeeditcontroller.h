#pragma once

#include <QModelIndex>
#include <QObject>
#include <QPoint>
#include <QStringList>
#include <functional>

#include "catalog/sections/sectiontree.h"

class QAction;
class QMenu;
class QMimeData;
class QTreeView;

namespace pelorin {

struct AppContext;
class SectionTreeModel;

// Editing the section trees: new category and person nodes, renaming in place, deleting nodes and
// pictures, moving nodes by drag and linking the chosen pictures to a node by a drop of
// thumbnails. Edits the tables through the names functions and keeps the model in step.
class TreeEditController : public QObject {
    Q_OBJECT
public:
    TreeEditController(AppContext& context, SectionTreeModel& model, QTreeView* view,
                       QObject* parent = nullptr);
    ~TreeEditController() override;

    // "New node", "Edit" (F2 anywhere in the window) and "Delete" of the tree; "Delete" of the
    // thumbnails.
    [[nodiscard]] QAction* newNodeCommand() const { return mNewNode; }
    [[nodiscard]] QAction* editNodeCommand() const { return mEditNode; }
    [[nodiscard]] QAction* deleteNodeCommand() const { return mDeleteNode; }
    [[nodiscard]] QAction* deletePicturesCommand() const { return mDeletePictures; }

    // The tree's cache files written from the model.
    std::function<void()> saveTree;
    // Shows the node's pictures, as choosing it does.
    std::function<void(const QModelIndex&)> showNode;
    // What deleting a node's pictures reports, node by node.
    TreeProgress progress;
    // Whether a thumbnail was clicked since the node was shown: "Delete" of pictures needs one.
    std::function<bool()> pictureClicked;

    // "New node" under the chosen node of the Categories or Persons tree, opened for naming.
    void newNode();
    // "Edit": the chosen node in the tree's item editor, when it may be renamed.
    void editNode();
    // "Delete" on the tree: the chosen node with what it stands for, after a confirmation.
    void deleteNode();
    // "Delete" on the thumbnails: the chosen pictures, after a confirmation.
    void deletePictures();
    // Links the chosen pictures of the active box to the category or person of `target`.
    void linkPictures(const QModelIndex& target);
    // Moves the category or person `node` (with its sub-entries) under `target`.
    void moveNode(const QModelIndex& node, const QModelIndex& target);
    // A drop on the tree at `pos` (viewport coordinates): a node of this tree is moved within the
    // Categories or Persons tree; thumbnails (known by their MIME format) are linked to the node
    // unless the drop means nothing (no node, the root, Location or Date, no active box, or the
    // shown node when the thumbnails come from the grid). Anything else is ignored.
    void drop(const QMimeData* data, QObject* source, QPoint pos);
    // Whether the node may be renamed in place.
    [[nodiscard]] bool mayRename(const TreeNode& node) const;
    // The enabling rules of the commands.
    void updateCommands();

private:
    void createCommands();
    void setUpRenaming();
    void setUpDrops();
    [[nodiscard]] QModelIndex currentIndex() const;
    // A person node's flag and images follow whether it has children.
    void updatePersonImages(const QModelIndex& index);
    // The node's descendants take keys under its new key.
    void rekeyChildren(const TreeNode& node);
    // The tree's cache files, unless a view filter hides pictures of deleted nodes.
    void saveTreeAfterDelete();
    void showErrors(const QStringList& errors);

    AppContext& mContext;
    SectionTreeModel& mModel;
    QTreeView* mView;
    QAction* mNewNode = nullptr;
    QAction* mEditNode = nullptr;
    QAction* mDeleteNode = nullptr;
    QAction* mDeletePictures = nullptr;
};

}  // namespace pelorin
