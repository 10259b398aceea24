// The section trees of the main window: tabs, building, cache files, tree commands.
#include <QAction>
#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTreeWidget>
#include <QtDebug>

#include "app/appsession.h"
#include "app/ui/controlpanel.h"
#include "app/ui/mainwindow.h"
#include "app/ui/navigationpane.h"
#include "browse/selection.h"
#include "browse/ui/gridcontroller.h"
#include "browse/ui/sectiontreeitem.h"
#include "catalog/tables.h"
#include "common/settings.h"
#include "common/ui/makecommand.h"
#include "common/ui/statusbar.h"

namespace pelorin {

namespace {

// The keys from the root down to `item`; empty for the root.
QStringList keyPath(const QTreeWidgetItem* item) {
    QStringList keys;
    for (; item; item = item->parent())
        if (const TSectionNodeData* d = nodeData(item)) keys.prepend(d->key);
    return keys;
}

}  // namespace

// The node's pictures in the grid, its name and image in the title.
void MainWindow::TreeViewChange(QTreeWidgetItem* node) {
    if (!node || !mayAct()) return;
    const Section section = currentSection();
    const TSectionNodeData* data = nodeData(node);
    mControl->setTitle(node->text(0), treeImage(data ? data->image : 0));
    mGridController->showNode([&](RecordSelection& sel) {
        sel.setPicIndex(sectionPicIndex(section));
        if (isRootNode(node) || !data) return sel.selectRoot(section);
        if (section == Section::Location || section == Section::Date) {
            std::vector<std::pair<int, QString>> chain;
            for (const QTreeWidgetItem* item = node; item && !isRootNode(item); item = item->parent())
                if (const TSectionNodeData* d = nodeData(item)) chain.emplace_back(d->level, d->key);
            return sel.selectRange(section, rangeKeys(chain));
        }
        const bool nested = mSession.settings().read(section == Section::Categories ? keys::CategoriesNested
                                                                                    : keys::PersonsNested);
        return sel.selectLinks(section, data->key, nested);
    });
}

void MainWindow::createTreeControls() {
    IndexSelector.clear();
    for (int i = 0; i < kSectionCount; ++i) IndexSelector << sectionItemText(static_cast<Section>(i));

    QWidget* page = PageControl1->page(NavigationPane::Selection);
    TreeTab = new QTabBar(page);
    TreeTab->setObjectName(QStringLiteral("TreeTab"));
    TreeTab->setShape(QTabBar::RoundedSouth);  // the tabs hang under the tree
    TreeTab->setExpanding(false);
    TreeTab->setDrawBase(false);
    // Scroll arrows would move under the mouse and send clicks to the wrong tab: the panel is
    // kept wide enough for every tab instead.
    TreeTab->setUsesScrollButtons(false);
    TreeTab->setElideMode(Qt::ElideNone);
    for (int i = 0; i < kSectionCount; ++i) TreeTab->addTab(sectionCaption(static_cast<Section>(i)));
    // Deep folders scroll sideways instead of shrinking to bare icons.
    TreeView->header()->setStretchLastSection(false);
    TreeView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    TreeView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (auto* column = qobject_cast<QBoxLayout*>(page->layout())) column->addWidget(TreeTab);
    connect(TreeTab, &QTabBar::currentChanged, this, &MainWindow::TreeTabChange);

    aCollapseAll = makeCommand(this, QStringLiteral("aCollapseAll"), QStringLiteral("Collapse all"), {});
    connect(aCollapseAll, &QAction::triggered, TreeView, &QTreeWidget::collapseAll);
    aExpandAll = makeCommand(this, QStringLiteral("aExpandAll"), QStringLiteral("Expand all"), {});
    connect(aExpandAll, &QAction::triggered, TreeView, &QTreeWidget::expandAll);
    aRefreshTree = makeCommand(this, QStringLiteral("aRefreshTree"), QStringLiteral("Refresh tree"), {});
    connect(aRefreshTree, &QAction::triggered, this, [this] {
        const QTreeWidgetItem* selected = TreeView->currentItem();
        const QStringList path = keyPath(selected);
        InitTreeView();
        if (selected) selectNodeAgain(path);
    });

    TreeMenu = new QMenu(TreeView);
    TreeMenu->setObjectName(QStringLiteral("TreeMenu"));
    TreeMenu->addAction(aCollapseAll);
    TreeMenu->addAction(aExpandAll);
    TreeMenu->addAction(aRefreshTree);
    TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TreeView, &QWidget::customContextMenuRequested, this, &MainWindow::TreeViewContextPopup);
    connect(TreeView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
        if (current) TreeViewChange(current);
    });
}

// The right button selects the node under it, and so shows its pictures, before the menu opens.
void MainWindow::TreeViewContextPopup(const QPoint& pos) {
    if (QTreeWidgetItem* item = TreeView->itemAt(pos)) TreeView->setCurrentItem(item);
    TreeMenu->popup(TreeView->viewport()->mapToGlobal(pos));
}

TreeProgress MainWindow::treeProgress() {
    TreeProgress p;
    p.status = [this](const QString& text) {
        StatusBar1->setText(text);
        StatusBar1->repaint();
    };
    p.progress = [this](int total, int done) {
        StatusBar1->setProgress(total, done);
        StatusBar1->repaint();
    };
    return p;
}

// Filling the view is no change of the user's selection: the grid is told only when a node is
// selected afterwards.
void MainWindow::showSectionTree(const SectionTree& tree) {
    const QSignalBlocker quiet(TreeView);
    fillTreeWidget(TreeView, tree);
}

void MainWindow::TreeTabChange(int index) {
    if (mTreeTabChanging) return;
    mTreeTabChanging = true;
    if (index < 0 || index >= kSectionCount) index = 0;
    {
        const QSignalBlocker quiet(TreeTab);
        TreeTab->setCurrentIndex(index);
    }
    TreeTab->repaint();
    mSectionIndex = index;
    mSession.settings().write(keys::Index, index);
    if (mTerminating) {
        // A protected album whose password was refused: its tree is neither read nor cached.
        mTreeTabChanging = false;
        return;
    }
    IndexSelectorChange();
    if (mSession.settings().read(keys::SectionShow) != 2) {
        if (QTreeWidgetItem* root = TreeView->topLevelItem(0)) TreeView->setCurrentItem(root);
    } else {
        SetStartLogo();
    }
    mTreeTabChanging = false;
}

void MainWindow::IndexSelectorChange() {
    SectionTree tree;
    openSectionTree(mSession.catalog(), mSession.albumFolder(), currentSection(), tree, treeProgress());
    showSectionTree(tree);
}

void MainWindow::InitTreeView() {
    SectionTree tree;
    pelorin::InitTreeView(mSession.catalog(), currentSection(), tree, treeProgress());
    QString error;
    if (pelorin::SaveTreeNodes(tree, mSession.albumFolder(), currentSection(), &error) == CacheResult::Failed)
        qWarning().noquote() << "tree cache not written:" << error;  // built again next time
    showSectionTree(tree);
}

void MainWindow::InitTreeView_Cat() {
    SectionTree tree = treeFromWidget(TreeView);
    const QStringList path = keyPath(TreeView->currentItem());
    pelorin::InitTreeView_Cat(mSession.catalog(), tree, treeProgress());
    showSectionTree(tree);
    const QSignalBlocker quiet(TreeView);
    selectNodeAgain(path);
}

void MainWindow::InitTreeView_Person() {
    SectionTree tree = treeFromWidget(TreeView);
    const QStringList path = keyPath(TreeView->currentItem());
    pelorin::InitTreeView_Person(mSession.catalog(), tree, treeProgress());
    showSectionTree(tree);
    const QSignalBlocker quiet(TreeView);
    selectNodeAgain(path);
}

void MainWindow::LoadTreeNodes() {
    SectionTree tree;
    mSession.catalog().pictureTable().setIndex(sectionPicIndex(currentSection()));
    // A missing or untrustworthy pair is no error: the tree is built from the tables instead.
    if (pelorin::LoadTreeNodes(tree, mSession.albumFolder(), currentSection()) == CacheResult::Done)
        showSectionTree(tree);
    else
        InitTreeView();
}

void MainWindow::SaveTreeNodes() {
    QString error;
    if (pelorin::SaveTreeNodes(treeFromWidget(TreeView), mSession.albumFolder(), currentSection(), &error) ==
        CacheResult::Failed)
        qWarning().noquote() << "tree cache not written:" << error;
}

// Selects the node with these keys, or the deepest of its ancestors still in the tree (the root
// for an empty path). Whether the node itself was found.
bool MainWindow::selectNodeAgain(const QStringList& path) {
    QTreeWidgetItem* item = TreeView->topLevelItem(0);
    if (!item) return false;
    bool whole = true;
    for (const QString& key : path) {
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < item->childCount() && !next; ++i) {
            const TSectionNodeData* d = nodeData(item->child(i));
            if (d && d->key == key) next = item->child(i);
        }
        if (!next) {
            whole = false;
            break;
        }
        item = next;
    }
    TreeView->setCurrentItem(item);
    TreeView->scrollToItem(item);
    return whole;
}

// Pictures moved between nodes of the shown tree (a new date): the tree is built again and the
// selected node stays selected as it is; when it is gone, its nearest remaining ancestor is
// selected and shown.
void MainWindow::refreshShownTree() {
    const QStringList path = keyPath(TreeView->currentItem());
    InitTreeView();
    bool whole = false;
    {
        const QSignalBlocker quiet(TreeView);
        whole = selectNodeAgain(path);
    }
    if (!whole) TreeViewChange(TreeView->currentItem());
}

void MainWindow::rebuildTreeAfterImport() {
    const QStringList path = keyPath(TreeView->currentItem());
    InitTreeView();
    selectNodeAgain(path);
}

}  // namespace pelorin
