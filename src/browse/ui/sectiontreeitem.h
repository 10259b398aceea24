#pragma once

#include <QTreeWidgetItem>

#include "catalog/sections/sectionnode.h"
#include "catalog/sections/ui/treeimages.h"

class QTreeWidget;

namespace pelorin {

class SectionTree;

// The node record behind a tree item; nullptr for the root "All" and for nullptr.
const TSectionNodeData* nodeData(const QTreeWidgetItem* item);

// True for the root "All" of a section tree.
bool isRootNode(const QTreeWidgetItem* item);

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
