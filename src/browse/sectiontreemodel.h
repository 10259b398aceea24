#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "catalog/sections/sectiontree.h"

namespace pelorin {

// A section tree as an item model: one column, the root "All" as the only top-level row. The
// model owns the tree, so every view of it and every edit go through here and are announced.
class SectionTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    // A plain enum: Qt takes roles as ints.
    enum Role : int {
        ImageRole = Qt::UserRole + 1,  // int, the node's image index (treeimage)
        SelectedImageRole,             // int, its image while selected
        SelectedDecorationRole,        // QIcon of the selected image, from the icon provider
        LevelRole,                     // int, the record's grouping level
        KeyRole,                       // QString, the record's key
        IdRole,                        // int, CatID or PersonID; 0 when none
        SplitRole,                     // bool
        SinglePersonRole,              // bool
        IsRootRole,                    // bool, true only for "All"
        RangeKeysRole,                 // QStringList, rangeKeys of the node's chain
    };

    using IconProvider = std::function<QIcon(int image)>;
    using RenamePolicy = std::function<bool(const TreeNode&)>;
    // The text to show after renaming the node to `typed`; nothing when the rename is refused.
    using Renamer = std::function<std::optional<QString>(const TreeNode&, const QString& typed)>;

    explicit SectionTreeModel(QObject* parent = nullptr);
    ~SectionTreeModel() override;

    void setTree(SectionTree&& tree, Section section);
    [[nodiscard]] const SectionTree& tree() const { return mTree; }
    [[nodiscard]] Section section() const { return mSection; }

    void setIconProvider(IconProvider provider);
    void setMayRename(RenamePolicy mayRename);
    void setRenamer(Renamer renamer);

    // Whether the nodes below the root may be dragged (to be moved elsewhere in the tree).
    void setDragEnabled(bool enabled) { mDragEnabled = enabled; }

    // Check boxes on every node below the root. Turning them off forgets what was checked.
    void setCheckable(bool checkable);
    [[nodiscard]] bool isCheckable() const { return mCheckable; }
    // The checked nodes in pre-order.
    [[nodiscard]] std::vector<const TreeNode*> checkedNodes() const;

    [[nodiscard]] const TreeNode* node(const QModelIndex& index) const;
    // `node` must belong to this model's tree; nullptr gives the invalid index.
    [[nodiscard]] QModelIndex indexOf(const TreeNode* node) const;
    // Paths as findNodeByPath takes them: texts below the root joined by "/", "" for the root.
    [[nodiscard]] QModelIndex nodeAtPath(const QString& path) const;
    [[nodiscard]] QString pathOf(const QModelIndex& index) const;

    // Adds a node below `parent` at its sorted place (TreeViewCompare; last among equals). Its
    // images are the record's. Invalid index when `parent` is.
    QModelIndex addNode(const QModelIndex& parent, const QString& text, const TSectionNodeData& data);
    // Removes the node and everything below it; the root too, which leaves the tree empty.
    bool removeNode(const QModelIndex& index);
    // Moves the node with its subtree below `newParent`, to its sorted place there. Refused
    // (invalid index) for the root and for a new parent inside the node itself.
    QModelIndex moveNode(const QModelIndex& index, const QModelIndex& newParent);
    // Changes the text and moves the node to its sorted place among its siblings; returns where
    // it is now.
    QModelIndex setNodeText(const QModelIndex& index, const QString& text);
    // Replaces the node's record; the node's images follow the record's.
    bool setNodeData(const QModelIndex& index, const TSectionNodeData& data);

    [[nodiscard]] QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    [[nodiscard]] QModelIndex parent(const QModelIndex& child) const override;
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    [[nodiscard]] TreeNode* mutableNode(const QModelIndex& index) const;
    [[nodiscard]] static int rowOf(const TreeNode* node);
    // Where `node` belongs among `parent`'s children, `node` itself not counted.
    [[nodiscard]] int sortedRow(const TreeNode& parent, const TreeNode& node) const;
    void forgetChecks(const TreeNode* subtree);
    void announceBelow(const TreeNode* parent, const QList<int>& roles);

    SectionTree mTree;
    Section mSection = Section::Location;
    IconProvider mIconProvider;
    RenamePolicy mMayRename;
    Renamer mRenamer;
    bool mCheckable = false;
    bool mDragEnabled = false;
    // By node, not by text or key: a rename or a move keeps the check.
    QSet<const TreeNode*> mChecked;
};

}  // namespace pelorin
