/*
 * Couples a QTreeView over a SectionTreeModel with a QTabBar holding one tab per section. Choosing
 * a tab opens that section's tree, from the cache or built from the catalog. Choosing a node hands
 * the grid a callback that selects its pictures. Trees replace the model whole through showTree,
 * under Quiet so the reset does not show a node. The chosen node is found again afterwards by its
 * path of keys. Catalog events for imports and changed dates rebuild the tree.
 */
#include "browse/ui/sectiontreepanel.h"

#include <QAction>
#include <QBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTreeView>
#include <QtDebug>

#include "browse/browsestate.h"
#include "browse/sectiontreemodel.h"
#include "browse/selection.h"
#include "browse/ui/gridcontroller.h"
#include "catalog/album.h"
#include "catalog/catalogevents.h"
#include "catalog/sections/ui/treeimages.h"
#include "catalog/tables.h"
#include "common/settings.h"
#include "common/ui/appcontext.h"
#include "common/ui/commandregistry.h"
#include "common/ui/statusbar.h"

namespace pelorin {

namespace {

// A node shows its selected image while it is selected.
class NodeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base class's icon is replaced by one built from both image numbers the model reports.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->icon = treeIcon(index.data(SectionTreeModel::ImageRole).toInt(),
                                index.data(SectionTreeModel::SelectedImageRole).toInt());
    }
};

// Deep copy: the top node's fields are set directly, and each child is added with its text and
// record and then copied recursively.
void copyNodes(const TreeNode& from, TreeNode& to) {
    to.text = from.text;
    to.image = from.image;
    to.selectedImage = from.selectedImage;
    to.data = from.data;
    for (const auto& child : from.children()) copyNodes(*child, *to.addChild(child->text, child->data));
}

// Counts rather than flags, so nested Quiet scopes work. While mQuiet is nonzero, a change of the
// current index does not call showNode.
struct Quiet {
    explicit Quiet(int& counter) : mCounter(counter) { ++mCounter; }
    ~Quiet() { --mCounter; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
    int& mCounter;
};

}  // namespace

SectionTreePanel::SectionTreePanel(AppContext& context, GridController& grid, QWidget* page, QObject* parent)
    : QObject(parent), mContext(context), mGrid(grid) {
    createView(page);
    createTabs(page);
    createCommands();
    connect(&mContext.events, &CatalogEvents::picturesAdded, this, &SectionTreePanel::rebuildAfterImport);
    // A saved date may move the picture to another day of the shown Date tree; the grid then
    // shows the saved records.
    connect(&mContext.events, &CatalogEvents::picturesChanged, this,
            [this](const QList<int>&, bool, bool dates) {
                // Only date changes matter, and only while the Date section is shown.
                if (dates && section() == Section::Date) refreshShownTree();
            });
}

SectionTreePanel::~SectionTreePanel() = default;

QStringList SectionTreePanel::sectionIndexNames() const {
    QStringList names;
    // Entry i belongs to section i, the same order as the tabs.
    for (int i = 0; i < kSectionCount; ++i) names << sectionItemText(static_cast<Section>(i));
    return names;
}

void SectionTreePanel::createView(QWidget* page) {
    mModel = new SectionTreeModel(this);
    // Both states get the same image number here; NodeDelegate supplies the selected one.
    mModel->setIconProvider([](int image) { return treeIcon(image, image); });
    mView = new QTreeView(page);
    mView->setObjectName(QStringLiteral("TreeView"));
    mView->setHeaderHidden(true);
    mView->setModel(mModel);
    mView->setItemDelegate(new NodeDelegate(mView));
    // Deep folders scroll sideways instead of shrinking to bare icons.
    mView->header()->setStretchLastSection(false);
    mView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    mView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The view and tabs are added to the page only when its layout is a box layout.
    if (auto* column = qobject_cast<QBoxLayout*>(page->layout())) column->addWidget(mView);
    connect(mView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Invalid indexes, as after a model reset, are ignored.
                if (!mQuiet && current.isValid()) showNode(current);
            });
    // A rename of the chosen node shows in the title.
    connect(mModel, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                const QModelIndex current = mView->currentIndex();
                // Only when the current row lies within the changed range under the same parent,
                // and the display text may have changed (empty roles means every role).
                if (!current.isValid() || current.parent() != from.parent()) return;
                if (current.row() < from.row() || current.row() > to.row()) return;
                if (roles.isEmpty() || roles.contains(Qt::DisplayRole)) tellTitle(current);
            });
}

void SectionTreePanel::createTabs(QWidget* page) {
    mTabs = new QTabBar(page);
    mTabs->setObjectName(QStringLiteral("TreeTab"));
    mTabs->setShape(QTabBar::RoundedSouth);  // the tabs hang under the tree
    mTabs->setExpanding(false);
    mTabs->setDrawBase(false);
    // Scroll arrows would move under the mouse and send clicks to the wrong tab: the panel is
    // kept wide enough for every tab instead.
    mTabs->setUsesScrollButtons(false);
    mTabs->setElideMode(Qt::ElideNone);
    // Tab index equals section index.
    for (int i = 0; i < kSectionCount; ++i) mTabs->addTab(sectionCaption(static_cast<Section>(i)));
    if (auto* column = qobject_cast<QBoxLayout*>(page->layout())) column->addWidget(mTabs);
    connect(mTabs, &QTabBar::currentChanged, this, &SectionTreePanel::showSection);
}

// The tree's menu: "Collapse all", "Expand all", "Refresh tree", between the editing commands.
void SectionTreePanel::createCommands() {
    CommandRegistry& commands = mContext.commands;
    mMenu = commands.popupMenu(QStringLiteral("TreeMenu"));
    mMenu->setObjectName(QStringLiteral("TreeMenu"));
    const QStringList menu{QStringLiteral("TreeMenu")};
    mCollapseAll = commands.add({.id = QStringLiteral("aCollapseAll"),
                                 .caption = QStringLiteral("Collapse all"),
                                 .menus = {{menu, 1, 0}}},
                                [this] { mView->collapseAll(); });
    mExpandAll = commands.add({.id = QStringLiteral("aExpandAll"),
                               .caption = QStringLiteral("Expand all"),
                               .menus = {{menu, 1, 1}}},
                              [this] { mView->expandAll(); });
    mRefresh = commands.add({.id = QStringLiteral("aRefreshTree"),
                             .caption = QStringLiteral("Refresh tree"),
                             .menus = {{menu, 1, 2}}},
                            [this] {
                                // The rebuild resets the model, so the node is found again by its
                                // keys. This runs outside Quiet, so choosing it shows its pictures
                                // again.
                                const QModelIndex selected = mView->currentIndex();
                                const QStringList keys = keyPathOf(selected);
                                buildTree();
                                if (selected.isValid()) selectNodeAgain(keys);
                            });
    mView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mView, &QWidget::customContextMenuRequested, this, &SectionTreePanel::popUpMenu);
}

// The right button chooses the node under it, and so shows its pictures, before the menu opens.
void SectionTreePanel::popUpMenu(const QPoint& pos) {
    // A right click outside any node keeps the current one.
    if (const QModelIndex index = mView->indexAt(pos); index.isValid()) mView->setCurrentIndex(index);
    mMenu->popup(mView->viewport()->mapToGlobal(pos));
}

TreeProgress SectionTreePanel::progress() const {
    StatusBar* bar = &mContext.status;
    TreeProgress p;
    // repaint rather than update paints at once while the tree is being read or built.
    p.status = [bar](const QString& text) {
        bar->setText(text);
        bar->repaint();
    };
    p.progress = [bar](int total, int done) {
        bar->setProgress(total, done);
        bar->repaint();
    };
    return p;
}

void SectionTreePanel::tellTitle(const QModelIndex& index) {
    const TreeNode* node = mModel->node(index);
    // The root reports image 0.
    if (node) emit nodeChosen(node->text, node->parent() ? node->data.image : 0);
}

void SectionTreePanel::showNode(const QModelIndex& index) {
    const TreeNode* node = mModel->node(index);
    // Nothing happens when mayAct is false.
    if (!node || !mContext.mayAct()) return;
    const Section shown = section();
    tellTitle(index);
    QStringList path;
    // The path runs from the root's child down, without the root. For example, nodes "2020" then
    // "May" give "2020\May".
    for (const TreeNode* n = node; n && n->parent(); n = n->parent()) path.prepend(n->text);
    mContext.browse.setNodePath(path.join(QLatin1Char('\\')));
    bool nested = false;
    // The nested setting applies only to Categories and Persons. Other sections pass false.
    if (shown == Section::Categories || shown == Section::Persons)
        nested = mContext.album.settings().read(shown == Section::Categories ? keys::CategoriesNested
                                                                             : keys::PersonsNested);
    mGrid.showNode([&](RecordSelection& sel) {
        // The selection gets the section's picture index before the node's pictures are chosen.
        sel.setPicIndex(sectionPicIndex(shown));
        return selectTreeNode(sel, shown, *node, nested);
    });
}

void SectionTreePanel::showCurrentNode() {
    showNode(mView->currentIndex());
}

QModelIndex SectionTreePanel::currentNode() const {
    return mView->currentIndex();
}

void SectionTreePanel::selectRoot() {
    const QModelIndex root = mModel->index(0, 0);
    if (root.isValid()) mView->setCurrentIndex(root);
}

// Filling the model is no change of the user's choice: the grid is told only when a node is
// chosen afterwards.
void SectionTreePanel::showTree(SectionTree&& tree) {
    // The model reset must not reach the grid as a choice. The root is expanded one level.
    const Quiet quiet(mQuiet);
    mModel->setTree(std::move(tree), section());
    const QModelIndex root = mModel->index(0, 0);
    if (root.isValid()) mView->expand(root);
}

void SectionTreePanel::readSettings() {
    const int index = mContext.album.settings().read(keys::Index);
    // An out-of-range stored index falls back to section 0.
    mSectionIndex = index >= 0 && index < kSectionCount ? index : 0;
}

void SectionTreePanel::showSection(int index) {
    // Guards against re-entry while a switch is under way.
    if (mSwitching) return;
    mSwitching = true;
    if (index < 0 || index >= kSectionCount) index = 0;
    {
        // Signals are blocked so that setting the tab here does not call showSection again.
        const QSignalBlocker quiet(mTabs);
        mTabs->setCurrentIndex(index);
    }
    // The new tab is painted before the tree, which may be slow, is read.
    mTabs->repaint();
    mSectionIndex = index;
    Settings& settings = mContext.album.settings();
    settings.write(keys::Index, index);
    // terminating is an optional hook; when set and true, the section is stored but not opened.
    if (terminating && terminating()) {
        // A protected album whose password was refused: its tree is neither read nor cached.
        mSwitching = false;
        return;
    }
    openSection();
    // When SectionShow reads 2, the root is not chosen and showStartLogo is called if set. Any
    // other value chooses the root, which shows its pictures.
    if (settings.read(keys::SectionShow) != 2)
        selectRoot();
    else if (showStartLogo)
        showStartLogo();
    mSwitching = false;
}

void SectionTreePanel::openSection() {
    SectionTree tree;
    openSectionTree(mContext.album.catalog(), mContext.album.albumFolder(), section(), tree, progress());
    showTree(std::move(tree));
}

void SectionTreePanel::buildTree() {
    SectionTree tree;
    // Built from the tables, then written to the cache. A failed write is only logged, and the
    // built tree is still shown.
    InitTreeView(mContext.album.catalog(), section(), tree, progress());
    QString error;
    if (SaveTreeNodes(tree, mContext.album.albumFolder(), section(), &error) == CacheResult::Failed)
        qWarning().noquote() << "tree cache not written:" << error;  // built again next time
    showTree(std::move(tree));
}

void SectionTreePanel::reopen() {
    buildTree();
    // Follows the same SectionShow rule as showSection.
    if (mContext.album.settings().read(keys::SectionShow) != 2) selectRoot();
}

void SectionTreePanel::addMissingNames(void (*add)(Catalog&, SectionTree&, const TreeProgress&)) {
    // Keys are taken before the model changes. The new names are added to a copy of the shown
    // tree, and the node is chosen again under Quiet so the grid is not reloaded.
    const QStringList keys = keyPathOf(mView->currentIndex());
    SectionTree tree;
    if (const TreeNode* root = mModel->tree().root()) copyNodes(*root, *tree.addRoot());
    add(mContext.album.catalog(), tree, progress());
    showTree(std::move(tree));
    const Quiet quiet(mQuiet);
    selectNodeAgain(keys);
}

void SectionTreePanel::addMissingNodes(Section shown) {
    // Only for the section being shown; other sections ignore the call.
    if (section() != shown) return;
    if (shown == Section::Persons)
        addMissingNames(&pelorin::InitTreeView_Person);
    else if (shown == Section::Categories)
        addMissingNames(&pelorin::InitTreeView_Cat);
}

void SectionTreePanel::loadTree() {
    SectionTree tree;
    // The picture table is set to the section's index before the cache is tried.
    mContext.album.catalog().pictureTable().setIndex(sectionPicIndex(section()));
    // A missing or untrustworthy pair is no error: the tree is built from the tables instead.
    if (LoadTreeNodes(tree, mContext.album.albumFolder(), section()) == CacheResult::Done)
        showTree(std::move(tree));
    else
        buildTree();
}

void SectionTreePanel::saveTree() {
    QString error;
    if (SaveTreeNodes(mModel->tree(), mContext.album.albumFolder(), section(), &error) == CacheResult::Failed)
        qWarning().noquote() << "tree cache not written:" << error;
}

void SectionTreePanel::clear() {
    // An empty tree leaves the view empty with no current node.
    showTree(SectionTree());
}

QStringList SectionTreePanel::keyPathOf(const QModelIndex& index) const {
    QStringList keys;
    // Root excluded; for example, a node two levels down gives two keys, top one first.
    for (const TreeNode* n = mModel->node(index); n && n->parent(); n = n->parent())
        keys.prepend(n->data.key);
    return keys;
}

bool SectionTreePanel::selectNodeAgain(const QStringList& keys) {
    const TreeNode* node = mModel->tree().root();
    if (!node) return false;
    // Walks down child by child by key. At the first key not found it stops at the deepest match,
    // which is the root if even the first is missing. Empty keys choose the root and count as
    // whole.
    bool whole = true;
    for (const QString& key : keys) {
        const TreeNode* next = nullptr;
        for (const auto& child : node->children())
            if (child->data.key == key) {
                next = child.get();
                break;
            }
        if (!next) {
            whole = false;
            break;
        }
        node = next;
    }
    const QModelIndex index = mModel->indexOf(node);
    // Outside Quiet this change of current shows the node in the grid.
    mView->setCurrentIndex(index);
    mView->scrollTo(index);
    return whole;
}

// Pictures moved between nodes of the shown tree (a new date): the tree is built again and the
// chosen node stays chosen as it is; when it is gone, its nearest remaining ancestor is chosen
// and shown.
void SectionTreePanel::refreshShownTree() {
    const QStringList keys = keyPathOf(mView->currentIndex());
    buildTree();
    bool whole = false;
    {
        const Quiet quiet(mQuiet);
        // Quiet, because the grid already gets the saved records. Only when the old node is gone
        // is its ancestor shown explicitly.
        whole = selectNodeAgain(keys);
    }
    if (!whole) showNode(mView->currentIndex());
}

void SectionTreePanel::rebuildAfterImport() {
    const QStringList keys = keyPathOf(mView->currentIndex());
    buildTree();
    // Not quiet, so the node found again is shown with its new pictures.
    selectNodeAgain(keys);
}

}  // namespace pelorin
