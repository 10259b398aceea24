/*
 * Presents a SectionTree as a one-column Qt item model in which each index carries a pointer to
 * its TreeNode, and the single top-level row is the tree's root. Structural edits (add, remove,
 * move, rename) bracket each tree change with the matching begin/end calls, and sortedRow with
 * TreeViewCompare picks the row where a node belongs. Icons are built on demand by the icon
 * provider, check marks are kept as a set of node pointers, and an edit typed into a view goes
 * through the renamer before setNodeText re-sorts the node.
 */
#include "browse/sectiontreemodel.h"

#include <QPersistentModelIndex>
#include <QStringList>
#include <algorithm>
#include <utility>

namespace pelorin {

SectionTreeModel::SectionTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

SectionTreeModel::~SectionTreeModel() = default;

void SectionTreeModel::setTree(SectionTree&& tree, Section section) {
    // The checks are node pointers into the old tree, so they must be dropped along with it inside
    // the reset.
    beginResetModel();
    mTree = std::move(tree);
    mSection = section;
    mChecked.clear();
    endResetModel();
}

void SectionTreeModel::setIconProvider(IconProvider provider) {
    mIconProvider = std::move(provider);
    // Icons are built by the provider on each data() call, so swapping the provider only has to
    // announce the decoration roles for the root and every node below it.
    if (const TreeNode* root = mTree.root()) {
        const QModelIndex rootIndex = indexOf(root);
        emit dataChanged(rootIndex, rootIndex, {Qt::DecorationRole, SelectedDecorationRole});
        announceBelow(root, {Qt::DecorationRole, SelectedDecorationRole});
    }
}

void SectionTreeModel::setMayRename(RenamePolicy mayRename) {
    mMayRename = std::move(mayRename);
}

void SectionTreeModel::setRenamer(Renamer renamer) {
    mRenamer = std::move(renamer);
}

void SectionTreeModel::setCheckable(bool checkable) {
    if (checkable == mCheckable) return;
    mCheckable = checkable;
    mChecked.clear();
    // The root is skipped because it never shows a check box.
    if (const TreeNode* root = mTree.root()) announceBelow(root, {Qt::CheckStateRole});  // the flags too
}

// One signal per run of siblings rather than one per node.
void SectionTreeModel::announceBelow(const TreeNode* parent, const QList<int>& roles) {
    // A leaf ends the recursion; a node's children are contiguous rows under one parent in one
    // column, so one signal from the first to the last covers them all.
    if (parent->childCount() == 0) return;
    emit dataChanged(indexOf(parent->child(0)), indexOf(parent->child(parent->childCount() - 1)), roles);
    for (const auto& c : parent->children()) announceBelow(c.get(), roles);
}

std::vector<const TreeNode*> SectionTreeModel::checkedNodes() const {
    std::vector<const TreeNode*> out;
    // The result follows the tree's pre-order, not the order in which the checks were set.
    if (mChecked.isEmpty()) return out;
    for (const TreeNode* n : mTree.preorder())
        if (mChecked.contains(n)) out.push_back(n);
    return out;
}

void SectionTreeModel::forgetChecks(const TreeNode* subtree) {
    // Removes the subtree's nodes while their pointers are still valid, so no freed node stays in
    // the set.
    if (mChecked.isEmpty()) return;
    mChecked.remove(subtree);
    for (const auto& c : subtree->children()) forgetChecks(c.get());
}

const TreeNode* SectionTreeModel::node(const QModelIndex& index) const {
    return mutableNode(index);
}

TreeNode* SectionTreeModel::mutableNode(const QModelIndex& index) const {
    // An index from another model is rejected, because its internal pointer is not a TreeNode.
    if (!index.isValid() || index.model() != this) return nullptr;
    return static_cast<TreeNode*>(index.internalPointer());
}

int SectionTreeModel::rowOf(const TreeNode* node) {
    const TreeNode* p = node->parent();
    // The root sits at row 0, matching the single top-level row that rowCount reports.
    if (!p) return 0;
    const auto& siblings = p->children();
    const auto it = std::find_if(siblings.begin(), siblings.end(),
                                 [node](const std::unique_ptr<TreeNode>& c) { return c.get() == node; });
    return static_cast<int>(it - siblings.begin());
}

QModelIndex SectionTreeModel::indexOf(const TreeNode* node) const {
    if (!node) return {};
    // createIndex stores a non-const pointer; mutableNode later reads it back for edits.
    return createIndex(rowOf(node), 0, const_cast<TreeNode*>(node));
}

QModelIndex SectionTreeModel::nodeAtPath(const QString& path) const {
    return indexOf(findNodeByPath(mTree, path));
}

QString SectionTreeModel::pathOf(const QModelIndex& index) const {
    QStringList texts;
    // The walk stops before the root, so the root gives "" and node B under A gives "A/B".
    for (const TreeNode* n = node(index); n && n->parent(); n = n->parent()) texts.prepend(n->text);
    return texts.join(QLatin1Char('/'));
}

int SectionTreeModel::sortedRow(const TreeNode& parent, const TreeNode& node) const {
    // After every sibling that does not sort behind it, so that equals keep their order.
    int row = 0;
    // Example: siblings comparing as a, b, b, c and a new node equal to b count a, b, b, which
    // gives row 3, after both b's.
    for (const auto& c : parent.children())
        if (c.get() != &node && TreeViewCompare(mSection, *c, node) <= 0) ++row;
    return row;
}

QModelIndex SectionTreeModel::addNode(const QModelIndex& parent, const QString& text,
                                      const TSectionNodeData& data) {
    TreeNode* p = mutableNode(parent);
    if (!p) return {};
    auto made = std::make_unique<TreeNode>();
    made->text = text;
    made->data = data;
    made->image = data.image;
    made->selectedImage = data.selectedImage;
    // The node is not a child yet, so the row is its place among all current children.
    const int row = sortedRow(*p, *made);
    beginInsertRows(parent, row, row);
    TreeNode* added = p->insertChild(row, std::move(made));
    endInsertRows();
    return indexOf(added);
}

bool SectionTreeModel::removeNode(const QModelIndex& index) {
    TreeNode* n = mutableNode(index);
    if (!n) return false;
    const int row = rowOf(n);
    beginRemoveRows(index.parent(), row, row);
    // Done inside the remove bracket, before the take below frees anything reachable from n.
    forgetChecks(n);
    // Freed only once the views have let go of the rows.
    std::unique_ptr<TreeNode> gone;
    // Removing the root moves the whole tree into goneTree. Both locals are destroyed when the
    // function returns, after endRemoveRows.
    SectionTree goneTree;
    if (TreeNode* p = n->parent())
        gone = p->takeChild(row);
    else
        goneTree = std::move(mTree);
    endRemoveRows();
    return true;
}

QModelIndex SectionTreeModel::moveNode(const QModelIndex& index, const QModelIndex& newParent) {
    TreeNode* n = mutableNode(index);
    TreeNode* to = mutableNode(newParent);
    if (!n || !to || !n->parent()) return {};
    // Walks up from the new parent. Meeting n means the new parent is n or lies below it, and such
    // a move would make a cycle.
    for (const TreeNode* a = to; a; a = a->parent())
        if (a == n) return {};
    TreeNode* from = n->parent();
    if (from == to) return index;  // already in its sorted place there
    const int row = rowOf(n);
    // The parents differ, so Qt's destination is simply the sorted row among to's children.
    const int dest = sortedRow(*to, *n);
    // If Qt refuses the move, the tree is left untouched.
    if (!beginMoveRows(index.parent(), row, row, newParent, dest)) return {};
    to->insertChild(dest, from->takeChild(row));
    endMoveRows();
    return indexOf(n);
}

QModelIndex SectionTreeModel::setNodeText(const QModelIndex& index, const QString& text) {
    TreeNode* n = mutableNode(index);
    if (!n) return {};
    // An unchanged text sends no signal, but the order is still checked below.
    if (n->text != text) {
        n->setText(text);
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    }
    TreeNode* p = n->parent();
    if (!p) return index;
    const int row = index.row();
    const int last = p->childCount() - 1;
    // A node still in order with its neighbours stays: equals, and every Date node, keep their places.
    if ((row == 0 || TreeViewCompare(mSection, *p->child(row - 1), *n) <= 0) &&
        (row == last || TreeViewCompare(mSection, *n, *p->child(row + 1)) <= 0))
        return index;
    // sortedRow skips n, so target is its row among the siblings once it has been taken out.
    const int target = sortedRow(*p, *n);
    // Qt counts the destination before the row leaves: one further when moving down.
    const QModelIndex parentIndex = index.parent();
    // Example: five children, row 1 to target 3 gives Qt destination 4. After the take, four
    // remain and insertChild(3) puts the node there. If Qt refuses, the new text stays and the
    // node keeps its row.
    if (!beginMoveRows(parentIndex, row, row, parentIndex, target > row ? target + 1 : target)) return index;
    p->insertChild(target, p->takeChild(row));
    endMoveRows();
    return indexOf(n);
}

bool SectionTreeModel::setNodeData(const QModelIndex& index, const TSectionNodeData& data) {
    TreeNode* n = mutableNode(index);
    if (!n || !n->parent()) return false;  // the root has no record
    n->data = data;
    n->image = data.image;
    n->selectedImage = data.selectedImage;
    // With no role list, views re-read every role, including the record roles.
    emit dataChanged(index, index);
    return true;
}

QModelIndex SectionTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent)) return {};
    // hasIndex has already checked rowCount, so the only top-level row is 0, the root.
    if (!parent.isValid()) return createIndex(row, column, mTree.root());
    return createIndex(row, column, mutableNode(parent)->child(row));
}

QModelIndex SectionTreeModel::parent(const QModelIndex& child) const {
    const TreeNode* n = node(child);
    if (!n || !n->parent()) return {};
    return indexOf(n->parent());
}

int SectionTreeModel::rowCount(const QModelIndex& parent) const {
    // An empty tree shows no rows at all.
    if (!parent.isValid()) return mTree.isEmpty() ? 0 : 1;
    if (parent.column() != 0) return 0;
    return node(parent)->childCount();
}

int SectionTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant SectionTreeModel::data(const QModelIndex& index, int role) const {
    const TreeNode* n = node(index);
    if (!n) return {};
    const bool root = !n->parent();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return n->text;
        case Qt::DecorationRole:
            return mIconProvider ? QVariant(mIconProvider(n->image)) : QVariant();
        case SelectedDecorationRole:
            return mIconProvider ? QVariant(mIconProvider(n->selectedImage)) : QVariant();
        case Qt::CheckStateRole:
            if (!mCheckable || root) return {};
            // Returned as an int, the form in which setData reads it back.
            return static_cast<int>(mChecked.contains(n) ? Qt::Checked : Qt::Unchecked);
        case ImageRole:
            return n->image;
        case SelectedImageRole:
            return n->selectedImage;
        case IsRootRole:
            return root;
        default:
            break;
    }
    // The root's record is unused: it answers none of the record's roles.
    if (root) return {};
    switch (role) {
        case LevelRole:
            return n->data.level;
        case KeyRole:
            return n->data.key;
        case IdRole:
            return n->data.id;
        case SplitRole:
            return n->data.split;
        case SinglePersonRole:
            return n->data.singlePerson;
        case RangeKeysRole: {
            std::vector<std::pair<int, QString>> chain;
            // Collects level and key from the node upward, the node first, stopping before the
            // root.
            for (const TreeNode* a = n; a->parent(); a = a->parent())
                chain.emplace_back(a->data.level, a->data.key);
            return rangeKeys(chain);
        }
        default:
            return {};
    }
}

QVariant SectionTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The caption names the model's section.
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return sectionCaption(mSection);
    return {};
}

Qt::ItemFlags SectionTreeModel::flags(const QModelIndex& index) const {
    const TreeNode* n = node(index);
    if (!n) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (!n->parent()) return f;  // "All" is never renamed nor checked
    // The rename policy is asked on every flags call, so its answer can change over time.
    if (mMayRename && mMayRename(*n)) f |= Qt::ItemIsEditable;
    if (mCheckable) f |= Qt::ItemIsUserCheckable;
    if (mDragEnabled) f |= Qt::ItemIsDragEnabled;
    return f;
}

bool SectionTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const TreeNode* n = node(index);
    if (!n) return false;
    if (role == Qt::CheckStateRole) {
        // Going through flags rejects the root and any model that is not checkable.
        if (!(flags(index) & Qt::ItemIsUserCheckable)) return false;
        const auto state = static_cast<Qt::CheckState>(value.toInt());
        if (state == Qt::PartiallyChecked) return false;
        // A state that is already in force reports success without a signal.
        if ((state == Qt::Checked) == mChecked.contains(n)) return true;
        if (state == Qt::Checked)
            mChecked.insert(n);
        else
            mChecked.remove(n);
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }
    if (role != Qt::EditRole || !mRenamer || !(flags(index) & Qt::ItemIsEditable)) return false;
    // The renamer may change the tree through the model (a new key, say): find the node again.
    const QPersistentModelIndex kept(index);
    const std::optional<QString> shown = mRenamer(*n, value.toString());
    // A refused rename, or a node that vanished during the renamer's call, reports failure.
    if (!shown || !kept.isValid()) return false;
    // The persistent index converts to the node's current row, and setNodeText may then move it
    // into sorted order.
    setNodeText(kept, *shown);
    return true;
}

QHash<int, QByteArray> SectionTreeModel::roleNames() const {
    // The base names are kept so that the standard roles stay reachable under their usual names.
    QHash<int, QByteArray> names = QAbstractItemModel::roleNames();
    names.insert(ImageRole, "image");
    names.insert(SelectedImageRole, "selectedImage");
    names.insert(SelectedDecorationRole, "selectedDecoration");
    names.insert(LevelRole, "level");
    names.insert(KeyRole, "key");
    names.insert(IdRole, "id");
    names.insert(SplitRole, "split");
    names.insert(SinglePersonRole, "singlePerson");
    names.insert(IsRootRole, "isRoot");
    names.insert(RangeKeysRole, "rangeKeys");
    return names;
}

}  // namespace pelorin
