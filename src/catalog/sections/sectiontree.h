#pragma once

#include <QByteArray>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <memory_resource>
#include <new>
#include <vector>

#include "catalog/sections/sectionnode.h"

namespace pelorin {

class Catalog;

// Indices into the 16 x 16 image list of the tree.
namespace treeimage {
inline constexpr int Root = 0;
inline constexpr int BookClosed = 1;
inline constexpr int BookOpen = 2;
inline constexpr int Cdrom = 3;
inline constexpr int Removable = 4;
inline constexpr int FixedDisk = 5;
inline constexpr int Network = 6;
inline constexpr int FolderClosed = 8;
inline constexpr int FolderOpen = 9;
inline constexpr int PersonGroup = 10;
inline constexpr int SinglePerson = 11;
inline constexpr int Calendar = 12;
inline constexpr int Count = 13;
}  // namespace treeimage

// "ByPath", "ByDate", "ByCategory", "ByPerson": the section's index name and cache base name.
QString sectionItemText(Section s);
// "Location", "Date", "Categories", "Persons".
QString sectionCaption(Section s);
// The pictures table's ordering while the section is open: its own index, "ByID" for the
// Categories and Persons sections.
QString sectionPicIndex(Section s);

// One node of a section tree. The root's data is unused.
class TreeNode {
public:
    // The lists of a loaded tree's nodes come from their tree's arena.
    using Children = std::pmr::vector<std::unique_ptr<TreeNode>>;

    TreeNode() = default;

    QString text;
    int image = 0;
    int selectedImage = 0;
    TSectionNodeData data;

    [[nodiscard]] TreeNode* parent() const { return mParent; }
    [[nodiscard]] const Children& children() const { return mChildren; }
    [[nodiscard]] int childCount() const { return static_cast<int>(mChildren.size()); }
    [[nodiscard]] TreeNode* child(int i) const { return mChildren[static_cast<size_t>(i)].get(); }
    [[nodiscard]] int depth() const;

    TreeNode* addChild(const QString& text, const TSectionNodeData& data);
    TreeNode* addChild(QString&& text, TSectionNodeData&& data);
    // Puts `node` in as child `i` (0 to childCount()) and returns it.
    TreeNode* insertChild(int i, std::unique_ptr<TreeNode> node);
    // Takes child `i` out, with the nodes below it; it has no parent afterwards.
    std::unique_ptr<TreeNode> takeChild(int i);
    // Gives the node a new text that its parent's findChild sees at once.
    void setText(const QString& newText);
    // The first child whose text equals `text` exactly (case-sensitive); nullptr when none.
    [[nodiscard]] TreeNode* findChild(const QString& text) const;
    // Orders the children of this node and of every node below it, stably.
    void sortChildren(const std::function<bool(const TreeNode&, const TreeNode&)>& less);

    // A node made in its tree's block (SectionTree::addBlockChild) is only destroyed by delete:
    // the tree frees the block, and the arena of the lists of children, at once. Taken out of
    // that tree, such a node may move within it but must not outlive it.
    static void operator delete(TreeNode* node, std::destroying_delete_t);
    // Its partners, so that every new and delete of a node pair up.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, void* room) noexcept;

private:
    friend class SectionTree;
    explicit TreeNode(std::pmr::memory_resource* arrays) : mChildren(arrays) {}
    TreeNode* appendChild(std::unique_ptr<TreeNode> node);

    bool mInBlock = false;
    TreeNode* mParent = nullptr;
    Children mChildren;
    // Children by text, made once a node has many, so that wide folders stay linear to build.
    mutable std::unique_ptr<QHash<QString, TreeNode*>> mByText;
};

// A section's tree: empty (no root) or one root "All" with the nodes below it.
class SectionTree {
public:
    SectionTree() = default;
    SectionTree(SectionTree&& other) noexcept;
    // The old nodes go before the block that holds them.
    SectionTree& operator=(SectionTree&& other) noexcept;
    ~SectionTree() = default;

    [[nodiscard]] TreeNode* root() const { return mRoot.get(); }
    [[nodiscard]] bool isEmpty() const { return !mRoot; }
    void clear();
    TreeNode* addRoot();  // replaces any tree by a root "All" with images 0
    // The same, with room for `nodes` nodes below the root in one block, for a tree whose size is
    // known before it is made (a loaded one): one allocation instead of two or three per node,
    // and one free.
    TreeNode* addRoot(size_t nodes);
    // An empty child of `parent` (a node of this tree) made in the block, last among its
    // parent's children, for its maker to fill in; nullptr once the block is full.
    TreeNode* addBlockChild(TreeNode* parent);
    // Every node, the root first, in pre-order (the order of the cache files).
    [[nodiscard]] std::vector<const TreeNode*> preorder() const;
    [[nodiscard]] int nodeCount() const;

private:
    struct BlockFree {
        void operator()(TreeNode* block) const { std::allocator<TreeNode>().deallocate(block, size); }
        size_t size;  // nodes; an empty pointer value-initializes it
    };
    // Declared before the root, so that the nodes are destroyed before their room is freed.
    std::unique_ptr<TreeNode, BlockFree> mBlock;
    size_t mBlockUsed = 0;
    std::unique_ptr<std::pmr::monotonic_buffer_resource> mArrays;  // the block nodes' lists of children
    std::unique_ptr<TreeNode> mRoot;
};

// What a long build reports: the status text and the progress bar (total, done). Either may be
// empty. The bar is told often enough to move smoothly, not after every record.
struct TreeProgress {
    std::function<void(const QString& text)> status;
    std::function<void(int total, int done)> progress;
};

// Node kinds of SetNodeIcons.
enum class NodeKind { LocationOrDate = 1, Category = 2, Person = 3 };

// Gives a node its image and selected image. For a disc node (Location, level 1) `driveType` is
// the drives record's DriveType, or -1 when there is none.
void SetNodeIcons(TreeNode& node, int level, NodeKind kind, Section section, int driveType = -1);

// The order of two siblings: every pair is equal in the Date section (the building order
// stays); otherwise by text, character code by character code, case-sensitive.
int TreeViewCompare(Section section, const TreeNode& a, const TreeNode& b);
void sortTree(SectionTree& tree, Section section);

// Builds the section's tree from the tables, sorted. An album without pictures gives an empty
// tree in every section. Leaves the pictures table ordered by the section's index (Location,
// Date) or by "ByID" (Categories, Persons) and without range. `locale` names the months.
void InitTreeView(Catalog& catalog, Section section, SectionTree& tree, const TreeProgress& progress = {},
                  const QLocale& locale = QLocale());
// Add the category or person nodes that are missing below the root (made when there is none)
// and sort the tree. Existing nodes keep their records.
void InitTreeView_Cat(Catalog& catalog, SectionTree& tree, const TreeProgress& progress = {});
void InitTreeView_Person(Catalog& catalog, SectionTree& tree, const TreeProgress& progress = {});

// ---- Cache files

inline constexpr int kNodeRecordSize = 276;
inline constexpr int kMaxKeyBytes = 255;

// The two cache files of a section in an album folder: "ByPath.tre" and "ByPath.nds" and so on.
QString treeFilePath(const QString& albumFolder, Section s);
QString nodesFilePath(const QString& albumFolder, Section s);
void deleteTreeCache(const QString& albumFolder, Section s);
// The caches that added, moved or deleted pictures make stale: the Location and Date trees'.
void dropPictureTreeCaches(const QString& albumFolder);

// A range selection fixes at most this many leading fields of a section's index.
inline constexpr int kMaxRangeKeys = 5;

// The range keys of a node from its chain of (level, key) pairs, the node first and the root
// excluded: a key is taken from each node whose level differs from the one met before it, so
// of nested folders only the deepest counts. Key i (from 0) is the key of level i + 1.
QStringList rangeKeys(const std::vector<std::pair<int, QString>>& nodeToRoot);

// The node of a built tree at a path of node texts below the root joined by "/" ("" for the
// root); null when there is none.
const TreeNode* findNodeByPath(const SectionTree& tree, const QString& path);

// One ".nds" record. Keys are stored as UTF-8; packNodeRecord fails (false) for a key longer
// than 255 bytes, which the file cannot hold whole.
bool packNodeRecord(const TSectionNodeData& d, int image, int selectedImage, char* out);
// Fails for a key that is not valid UTF-8.
bool unpackNodeRecord(const char* in, TSectionNodeData& d);

// The ".tre" text of a tree: a line per node in pre-order, TABs for the depth, CR LF.
QByteArray treeText(const SectionTree& tree);

enum class CacheResult { Done, Missing, Untrusted, Failed };

// Writes both files of the section. A tree that the files cannot describe exactly (a key over
// 255 bytes, a text with a line break or leading blanks) is not cached: Untrusted, and the old
// files are removed so that no stale pair stays. Failed (with `error`) when a file cannot be
// written; the pair is then removed too.
CacheResult SaveTreeNodes(const SectionTree& tree, const QString& albumFolder, Section s,
                          QString* error = nullptr);
// Reads both files into `tree`. Missing when either file is absent; Untrusted when they are
// damaged, disagree with each other or do not look like the section's tree. On anything but
// Done the tree is left empty.
CacheResult LoadTreeNodes(SectionTree& tree, const QString& albumFolder, Section s);

// Opening a section: its cache files when both exist and are trustworthy, else the tree built
// from the tables and cached. Returns true when the cache was used.
bool openSectionTree(Catalog& catalog, const QString& albumFolder, Section s, SectionTree& tree,
                     const TreeProgress& progress = {}, const QLocale& locale = QLocale());

}  // namespace pelorin
