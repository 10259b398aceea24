#pragma once

#include <QTreeWidgetItem>

#include "catalog/sections/sectionnode.h"

class QIcon;
class QPixmap;
class QTreeWidget;

namespace pelorin {

class SectionTree;

// The node record behind a tree item; nullptr for the root "All" and for nullptr.
const TSectionNodeData* nodeData(const QTreeWidgetItem* item);

// True for the root "All" of a section tree.
bool isRootNode(const QTreeWidgetItem* item);

// The 16 x 16 image list of the trees, `TreeImages`: index 0 root, 1 and 2 closed and open book,
// 3 CD, 4 removable, 5 fixed disk, 6 network, 8 and 9 closed and open folder, 10 person group,
// 11 single person, 12 calendar. Other indices are blank. Needs a running QGuiApplication.
QPixmap treeImage(int index);
// An icon showing `image` normally and `selectedImage` while selected.
QIcon treeIcon(int image, int selectedImage);

// An item of a section tree: the root "All", or a node with its record.
class SectionTreeItem : public QTreeWidgetItem {
public:
    static constexpr int Type = QTreeWidgetItem::UserType + 41;

    SectionTreeItem();  // the root
    explicit SectionTreeItem(const TSectionNodeData& data);

    [[nodiscard]] bool isRoot() const { return mRoot; }
    [[nodiscard]] const TSectionNodeData& data() const { return mData; }
    TSectionNodeData& data() { return mData; }
    [[nodiscard]] int image() const { return mData.image; }
    [[nodiscard]] int selectedImage() const { return mData.selectedImage; }
    void setImages(int image, int selectedImage);

private:
    bool mRoot;
    TSectionNodeData mData;
};

// Replaces the view's items by the tree's; the root, when there is one, is expanded by one
// level. Returns the root item or nullptr.
QTreeWidgetItem* fillTreeWidget(QTreeWidget* view, const SectionTree& tree);
// The tree a view shows, for saving after the view was edited.
SectionTree treeFromWidget(const QTreeWidget* view);

}  // namespace pelorin
