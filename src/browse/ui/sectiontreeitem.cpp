/*
 * Copies a SectionTree into QTreeWidget items and back again. fillTreeWidget builds
 * SectionTreeItems recursively from the tree's root, and treeFromWidget walks the first top-level
 * item to rebuild a tree. nodeData and isRootNode check the item type before casting, so other
 * item types give nullptr or false.
 */
#include "browse/ui/sectiontreeitem.h"

#include <QIcon>
#include <QTreeWidget>

#include "catalog/sections/sectiontree.h"
#include "catalog/sections/ui/treeimages.h"

namespace pelorin {

namespace {
SectionTreeItem* itemFor(const TreeNode& node) {
    // A node without a parent becomes the root item, which has no record. Every other item holds a
    // copy of node.data.
    auto* item = node.parent() ? new SectionTreeItem(node.data) : new SectionTreeItem();
    item->setText(0, node.text);
    item->setImages(node.image, node.selectedImage);
    return item;
}

void addChildren(SectionTreeItem* parentItem, const TreeNode& parent) {
    QList<QTreeWidgetItem*> items;
    // Children are collected first and added in one call.
    items.reserve(parent.childCount());
    for (const auto& child : parent.children()) {
        SectionTreeItem* item = itemFor(*child);
        addChildren(item, *child);
        items.append(item);
    }
    parentItem->addChildren(items);
}

void copyChildren(const QTreeWidgetItem* from, TreeNode* to) {
    for (int i = 0; i < from->childCount(); ++i) {
        const QTreeWidgetItem* item = from->child(i);
        const TSectionNodeData* d = nodeData(item);
        // Items that are not SectionTreeItems, and the root, give a default record. Only
        // SectionTreeItems pass on their images.
        TreeNode* node = to->addChild(item->text(0), d ? *d : TSectionNodeData());
        if (item->type() == SectionTreeItem::Type) {
            const auto* s = static_cast<const SectionTreeItem*>(item);
            node->image = s->image();
            node->selectedImage = s->selectedImage();
        }
        copyChildren(item, node);
    }
}

}  // namespace

const TSectionNodeData* nodeData(const QTreeWidgetItem* item) {
    if (!item || item->type() != SectionTreeItem::Type) return nullptr;
    const auto* s = static_cast<const SectionTreeItem*>(item);
    return s->isRoot() ? nullptr : &s->data();
}

bool isRootNode(const QTreeWidgetItem* item) {
    if (!item || item->type() != SectionTreeItem::Type) return false;
    return static_cast<const SectionTreeItem*>(item)->isRoot();
}

SectionTreeItem::SectionTreeItem() : QTreeWidgetItem(Type), mRoot(true) {}

SectionTreeItem::SectionTreeItem(const TSectionNodeData& data)
    : QTreeWidgetItem(Type), mRoot(false), mData(data) {}

void SectionTreeItem::setImages(int image, int selectedImage) {
    // The images are also kept in the record, so image(), selectedImage() and treeFromWidget see
    // them.
    mData.image = image;
    mData.selectedImage = selectedImage;
    setIcon(0, treeIcon(image, selectedImage));
}

QTreeWidgetItem* fillTreeWidget(QTreeWidget* view, const SectionTree& tree) {
    // The view is emptied even when the tree is empty, and nullptr is then returned.
    view->clear();
    if (tree.isEmpty()) return nullptr;
    SectionTreeItem* root = itemFor(*tree.root());
    addChildren(root, *tree.root());
    view->addTopLevelItem(root);
    root->setExpanded(true);
    return root;
}

SectionTree treeFromWidget(const QTreeWidget* view) {
    SectionTree tree;
    // Only the first top-level item is read, and only its text goes into the new root.
    if (view->topLevelItemCount() == 0) return tree;
    const QTreeWidgetItem* top = view->topLevelItem(0);
    TreeNode* root = tree.addRoot();
    root->text = top->text(0);
    copyChildren(top, root);
    return tree;
}

}  // namespace pelorin
