// Editing the section trees in the main window: new category and person nodes, renaming in
// place, deleting nodes and pictures, moving nodes and linking thumbnails to a node.
#include <QAction>
#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <unordered_map>

#include "annotate/names.h"
#include "app/appsession.h"
#include "app/ui/albumcontroller.h"
#include "app/ui/controlpanel.h"
#include "app/ui/mainwindow.h"
#include "browse/selection.h"
#include "browse/ui/gridcontroller.h"
#include "browse/ui/sectiontreeitem.h"
#include "browse/ui/templistbox.h"
#include "browse/ui/templistcontroller.h"
#include "browse/ui/thumbnailbox.h"
#include "browse/ui/thumbnaildrag.h"
#include "browse/ui/thumbnailwidget.h"
#include "catalog/catalogevents.h"
#include "common/prompts.h"
#include "common/ui/appcontext.h"
#include "common/ui/makecommand.h"
#include "common/ui/statusbar.h"

namespace pelorin {

namespace {

// Hands the watched object's events to a function, which says whether it took them.
class EventHook : public QObject {
public:
    EventHook(QObject* parent, std::function<bool(QEvent*)> handler)
        : QObject(parent), mHandler(std::move(handler)) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        return mHandler(e) || QObject::eventFilter(watched, e);
    }

private:
    std::function<bool(QEvent*)> mHandler;
};

// Our own drags offer a copy: neither the list nor the tree takes anything away from the source.
void acceptAsCopy(QDropEvent* e) {
    if (e->possibleActions() & Qt::CopyAction) e->setDropAction(Qt::CopyAction);
    e->accept();
}

SectionTreeItem* sectionItem(QTreeWidgetItem* item) {
    return item && item->type() == SectionTreeItem::Type ? static_cast<SectionTreeItem*>(item) : nullptr;
}

// The full name of a node; empty for the root.
QString keyOf(const QTreeWidgetItem* item) {
    const TSectionNodeData* d = nodeData(item);
    return d ? d->key : QString();
}

QStringList childTexts(const QTreeWidgetItem* parent) {
    QStringList out;
    for (int i = 0; parent && i < parent->childCount(); ++i) out << parent->child(i)->text(0);
    return out;
}

// The texts below the root down to the node, joined by "\".
QString nodePathOf(const QTreeWidgetItem* item) {
    QStringList texts;
    for (; item && !isRootNode(item); item = item->parent()) texts.prepend(item->text(0));
    return texts.join(QLatin1Char('\\'));
}

QStringList rangeKeysOf(const QTreeWidgetItem* item) {
    std::vector<std::pair<int, QString>> chain;
    for (; item && !isRootNode(item); item = item->parent())
        if (const TSectionNodeData* d = nodeData(item)) chain.emplace_back(d->level, d->key);
    return rangeKeys(chain);
}

void addRangesDepthFirst(const QTreeWidgetItem* item, std::vector<NodeRange>& out) {
    for (int i = 0; i < item->childCount(); ++i) addRangesDepthFirst(item->child(i), out);
    out.push_back({nodePathOf(item), rangeKeysOf(item)});
}

// The keys of the node's descendants after the node's key changed: each its parent's key, "\"
// and its text.
void rekeyChildren(QTreeWidgetItem* item) {
    const QString key = keyOf(item);
    for (int i = 0; i < item->childCount(); ++i) {
        if (SectionTreeItem* child = sectionItem(item->child(i))) {
            child->data().key = key + QLatin1Char('\\') + child->text(0);
            rekeyChildren(child);
        }
    }
}

bool isInside(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor) {
    for (; item; item = item->parent())
        if (item == ancestor) return true;
    return false;
}

void collectExpanded(QTreeWidgetItem* item, std::vector<QTreeWidgetItem*>& out) {
    if (item->isExpanded()) out.push_back(item);
    for (int i = 0; i < item->childCount(); ++i) collectExpanded(item->child(i), out);
}

// A person node's flag and icons follow whether it has children.
void personIcons(QTreeWidgetItem* item) {
    SectionTreeItem* s = sectionItem(item);
    if (!s || s->isRoot()) return;
    s->data().singlePerson = s->childCount() == 0;
    const int image = s->data().singlePerson ? treeimage::SinglePerson : treeimage::PersonGroup;
    s->setImages(image, image);
}

// Finds the item of a model index by its rows, since the tree's own look-up is not public.
QTreeWidgetItem* itemOfIndex(QTreeWidget* tree, const QModelIndex& index) {
    std::vector<int> rows;
    for (QModelIndex i = index; i.isValid(); i = i.parent()) rows.insert(rows.begin(), i.row());
    if (rows.empty()) return nullptr;
    QTreeWidgetItem* item = tree->topLevelItem(rows.front());
    for (size_t k = 1; item && k < rows.size(); ++k) item = item->child(rows[k]);
    return item;
}

// Whether the item is still in the tree, found without touching it.
bool holds(QTreeWidget* tree, const QTreeWidgetItem* item) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (*it == item) return true;
    return false;
}

// The tree's item editor hands the typed text to TreeViewEdited, which gives the node its text.
class NodeEditDelegate : public QStyledItemDelegate {
public:
    NodeEditDelegate(MainWindow* form, QTreeWidget* tree)
        : QStyledItemDelegate(tree), mForm(form), mTree(tree) {}

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        QTreeWidgetItem* item = itemOfIndex(mTree, index);
        if (!line || !item) return;
        const QString typed = line->text();
        // The rename may move the node among its siblings: done once the editor has closed.
        QTimer::singleShot(0, mForm, [form = mForm, tree = mTree, item, typed] {
            if (holds(tree, item)) form->TreeViewEdited(item, typed);
        });
    }

private:
    MainWindow* mForm;
    QTreeWidget* mTree;
};

}  // namespace

void MainWindow::createNamesCommands() {
    aNewCategory = makeCommand(this, QStringLiteral("aNewCategory"), QStringLiteral("New node"), {});
    connect(aNewCategory, &QAction::triggered, this, &MainWindow::aNewCategoryExecute);
    aEditNode = makeCommand(this, QStringLiteral("aEditNode"), QStringLiteral("Edit"), {});
    aEditNode->setShortcut(Qt::Key_F2);
    aEditNode->setShortcutContext(Qt::WindowShortcut);
    connect(aEditNode, &QAction::triggered, this, &MainWindow::aEditNodeExecute);
    aDeleteNode = makeCommand(this, QStringLiteral("aDeleteNode"), QStringLiteral("Delete"), {});
    connect(aDeleteNode, &QAction::triggered, this, &MainWindow::aDeleteNodeExecute);
    aDelete = makeCommand(this, QStringLiteral("aDelete"), QStringLiteral("Delete"),
                          QStringLiteral("Delete selected images from database"));
    aDelete->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    connect(aDelete, &QAction::triggered, this, &MainWindow::aDeleteExecute);
    addAction(aEditNode);  // F2 works wherever the focus is in the window; the rule decides

    // Tree menu: "New node", "Edit", separator before "Collapse all"; "Delete" last.
    QAction* first = TreeMenu->actions().value(0);
    TreeMenu->insertAction(first, aNewCategory);
    TreeMenu->insertAction(first, aEditNode);
    TreeMenu->insertSeparator(first);
    TreeMenu->addSeparator();
    TreeMenu->addAction(aDeleteNode);

    mGridController->thumbnailMenu()->addAction(aDelete);
    // The "Image" menu between "View" and "Help", made here when no other command made it.
    QMenu* image = menuBar()->findChild<QMenu*>(QStringLiteral("ImageMenu"));
    if (!image) {
        image = new QMenu(QStringLiteral("&Image"), menuBar());
        image->setObjectName(QStringLiteral("ImageMenu"));
        menuBar()->insertMenu(HelpMenu->menuAction(), image);
    }
    image->addAction(aDelete);
    ToolBar1->insertAction(mAlbums->saveCommand(), aDelete);
    ToolBar1->insertSeparator(mAlbums->saveCommand());

    // Only the commands open the editor, and only on nodes that may be renamed.
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView->setItemDelegate(new NodeEditDelegate(this, TreeView));

    connect(TreeMenu, &QMenu::aboutToShow, this, &MainWindow::updateNamesCommands);
    connect(mGridController->thumbnailMenu(), &QMenu::aboutToShow, this, &MainWindow::updateNamesCommands);
    connect(TreeView, &QTreeWidget::currentItemChanged, this, &MainWindow::updateNamesCommands);
    // The focus rule of "Edit" follows on the timer: a focus signal could reach the window while
    // it is being destroyed.
    auto* timer = new QTimer(this);
    timer->setInterval(250);
    connect(timer, &QTimer::timeout, this, &MainWindow::updateNamesCommands);
    timer->start();
    updateNamesCommands();
}

void MainWindow::updateNamesCommands() {
    if (!mayAct()) return;
    const Section s = currentSection();
    aNewCategory->setEnabled(s == Section::Categories || s == Section::Persons);
    QTreeWidgetItem* node = TreeView->currentItem();
    aEditNode->setEnabled(TreeView->hasFocus() && node && !isRootNode(node) && TreeViewEditing(node));
    aDeleteNode->setEnabled(true);
    aDelete->setEnabled(mGridController->thumbClicked());
}

bool MainWindow::TreeViewEditing(const QTreeWidgetItem* node) const {
    const TSectionNodeData* d = nodeData(node);
    if (!d) return false;
    switch (currentSection()) {
        case Section::Categories:
        case Section::Persons: return true;
        case Section::Location: return d->level == 1;
        case Section::Date: return d->level == 3;
    }
    return false;
}

void MainWindow::aEditNodeExecute() {
    if (!mayAct()) return;
    QTreeWidgetItem* node = TreeView->currentItem();
    if (!node || !TreeViewEditing(node)) return;
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    TreeView->editItem(node, 0);
}

QString MainWindow::TreeViewEdited(QTreeWidgetItem* node, const QString& typed) {
    SectionTreeItem* item = sectionItem(node);
    if (!item || item->isRoot() || !TreeView->isVisible() || !TreeViewEditing(item)) return node ? node->text(0) : QString();
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    Catalog& catalog = mSession.catalog();
    const Section section = currentSection();
    const QString old = item->text(0);
    QStringList errors;
    QString text = old;
    bool sort = section != Section::Date;
    if (section == Section::Date) {
        QTreeWidgetItem* month = item->parent();
        QTreeWidgetItem* year = month ? month->parent() : nullptr;
        text = renameDayEvent(catalog, keyOf(year), keyOf(month), item->data().key, typed, &errors);
    } else if (section == Section::Location) {
        QString stored;
        switch (renameVolume(catalog, item->data().key, typed, &stored, &errors)) {
            case VolumeRename::Renamed: text = stored; break;
            case VolumeRename::NoRecord:
                if (acceptNodeText(childTexts(item->parent()), typed)) text = typed;
                break;
            case VolumeRename::Refused: break;
        }
    } else {
        if (!acceptNodeText(childTexts(item->parent()), typed)) return old;  // refused without a message
        const QString newName = childFullName(keyOf(item->parent()), typed);
        const NamesResult r = renameNamed(catalog, section, item->data().key, newName);
        errors << r.errors;
        if (!r.done) return old;
        text = typed;
        item->data().key = newName;
        item->setText(0, text);
        rekeyChildren(item);
    }
    if (text != old) {
        item->setText(0, text);
        if (sort && item->parent()) {
            // Back to its place among the sorted siblings, expanded as it was.
            QTreeWidgetItem* parent = item->parent();
            std::vector<QTreeWidgetItem*> expanded;
            collectExpanded(item, expanded);
            const bool wasCurrent = TreeView->currentItem() == item;
            const QSignalBlocker quiet(TreeView);
            parent->takeChild(parent->indexOfChild(item));
            int pos = 0;
            while (pos < parent->childCount() && QString::compare(parent->child(pos)->text(0), text) <= 0) ++pos;
            parent->insertChild(pos, item);
            for (QTreeWidgetItem* e : expanded) e->setExpanded(true);
            if (wasCurrent) TreeView->setCurrentItem(item);
        }
        if (TreeView->currentItem() == item) mControl->titleLabel()->setText(text);
        SaveTreeNodes();
    }
    if (!errors.isEmpty()) mPrompts.message(errors.join(QLatin1Char('\n')), Prompts::Icon::Error);
    mAlbums->commandCompleted();
    return text;
}

void MainWindow::aNewCategoryExecute() {
    if (!mayAct()) return;
    const Section section = currentSection();
    QTreeWidgetItem* parent = TreeView->currentItem();
    if ((section != Section::Categories && section != Section::Persons) || !parent || !TreeView->isVisible()) return;
    const std::optional<NewNamedNode> made =
        addNamedNode(mSession.catalog(), section, keyOf(parent), childTexts(parent));
    if (!made) return;
    auto* item = new SectionTreeItem(made->data);
    item->setText(0, made->text);
    item->setImages(made->data.image, made->data.selectedImage);
    parent->addChild(item);
    if (section == Section::Persons) personIcons(parent);
    parent->setExpanded(true);
    TreeView->setCurrentItem(item);
    SaveTreeNodes();
    if (!made->errors.isEmpty()) mPrompts.message(made->errors.join(QLatin1Char('\n')), Prompts::Icon::Error);
    mAlbums->commandCompleted();
    aEditNodeExecute();
}

void MainWindow::saveTreeAfterDelete() {
    // With a view filter on, pictures hidden by it stay in a deleted Location or Date node; its
    // cache is left dropped, so the next opening shows them again.
    const Section s = currentSection();
    if ((s == Section::Location || s == Section::Date) && mSession.catalog().pictureTable().filtered())
        return;
    SaveTreeNodes();
}

void MainWindow::aDeleteNodeExecute() {
    if (!mayAct()) return;
    QTreeWidgetItem* node = TreeView->currentItem();
    if (!node) return;
    Catalog& catalog = mSession.catalog();
    const QString folder = mSession.albumFolder();
    // Each question here leads to a deletion: Enter must not confirm it.
    const int yesNo = Prompts::Yes | Prompts::No | Prompts::DefaultNo;
    if (isRootNode(node)) {
        if (mPrompts.message(QStringLiteral("Do you really want delete all images from Pelorin?"),
                             Prompts::Icon::Question, yesNo) != Prompts::Yes)
            return;
        const NamesResult r = deleteAllPictures(catalog, folder);
        mGridController->dropAll();
        {
            const QSignalBlocker quiet(TreeView);
            delete node;
        }
        showErrors(r.errors);
        mAlbums->commandCompleted();
        return;
    }
    const Section section = currentSection();
    const QString path = nodePathOf(node);
    const bool pictures = section == Section::Location || section == Section::Date;
    const QString question = pictures
                                 ? QStringLiteral("Do you really want delete all images from '%1'?").arg(path)
                                 : QStringLiteral("Do you really want delete information about '%1'?").arg(path);
    if (mPrompts.message(question, Prompts::Icon::Question, yesNo) != Prompts::Yes) return;
    QStringList errors;
    if (pictures) {
        std::vector<NodeRange> ranges;
        if (section == Section::Location)
            addRangesDepthFirst(node, ranges);
        else
            ranges.push_back({path, rangeKeysOf(node)});
        deleteNodePictures(catalog, section, ranges, folder, treeProgress(), &errors);
    } else {
        errors << deleteNamedNode(catalog, section, keyOf(node), folder).errors;
    }
    {
        const QSignalBlocker quiet(TreeView);
        QTreeWidgetItem* parent = node->parent();
        delete node;
        if (section == Section::Persons) personIcons(parent);
    }
    if (QTreeWidgetItem* first = TreeView->topLevelItem(0)) {
        {
            const QSignalBlocker quiet(TreeView);
            TreeView->setCurrentItem(first);
        }
        TreeViewChange(first);
    }
    saveTreeAfterDelete();
    showErrors(errors);
    mAlbums->commandCompleted();
}

void MainWindow::aDeleteExecute() {
    if (!mayAct()) return;
    ThumbnailBox* box = mGridController->activeBox();
    if (!box || !box->currentThumb()) return;
    const int n = box->selectedCount();
    if (mPrompts.message(QStringLiteral("Are you sure to delete %1 selected images from database?").arg(n),
                         Prompts::Icon::Question,
                         Prompts::Yes | Prompts::No | Prompts::DefaultNo) != Prompts::Yes)
        return;
    std::vector<int32_t> ids;
    if (n < 2) {
        ids.push_back(box->currentThumb()->fileId());
    } else {
        for (int i = 0; i < box->thumbCount(); ++i)
            if (ThumbnailWidget* t = box->thumbAt(i); t && t->isSelected()) ids.push_back(t->fileId());
    }
    QStringList errors;
    const std::vector<int32_t> deleted =
        deletePictures(mSession.catalog(), ids, mSession.albumFolder(), &errors);
    // The same picture may show in the grid and in the temporary list: it leaves both.
    emit mContext->events.picturesRemoved(QList<int>(deleted.begin(), deleted.end()));
    showErrors(errors);
    mAlbums->commandCompleted();
}

void MainWindow::LinkImagesToNode(QTreeWidgetItem* target) {
    ThumbnailBox* box = mGridController->activeBox();
    const int type = linkTypeOf(currentSection());
    SectionTreeItem* item = sectionItem(target);
    if (!box || type == 0 || !item || item->isRoot()) return;
    // The grid shows the selected node's own pictures; the temporary list may link to it.
    if (target == TreeView->currentItem() && box == mGridController->gridBox()) return;
    Catalog& catalog = mSession.catalog();
    QStringList errors;
    int32_t dest = item->data().id;
    if (dest == 0) {
        // A node that only groups others has no record: links to ID 0 would belong to no entry.
        const std::optional<NamedId> made = ensureNamedRecord(catalog, currentSection(), item->data().key);
        if (!made) return;
        dest = made->id;
        errors << made->errors;
        item->data().id = dest;
        SaveTreeNodes();
    }
    std::vector<int32_t> ids;
    std::unordered_map<int32_t, ThumbnailWidget*> thumbs;
    for (int i = 0; i < box->thumbCount(); ++i) {
        ThumbnailWidget* t = box->thumbAt(i);
        if (!t || !t->isSelected()) continue;
        ids.push_back(t->fileId());
        thumbs.emplace(t->fileId(), t);
    }
    const NamesResult r = linkPictures(catalog, type, dest, ids, [&](const LinkedPicture& p) {
        const auto it = thumbs.find(p.fileId);
        if (it == thumbs.end()) return;
        ThumbInfo info = it->second->info();
        info.catNum = p.catNum;
        info.persNum = p.persNum;
        it->second->setInfo(info);
        it->second->refresh();
    });
    errors << r.errors;
    showErrors(errors);
    mAlbums->commandCompleted();
}

void MainWindow::MoveNode(QTreeWidgetItem* node, QTreeWidgetItem* target) {
    const Section section = currentSection();
    SectionTreeItem* item = sectionItem(node);
    if ((section != Section::Categories && section != Section::Persons) || !item || item->isRoot() || !target)
        return;
    if (isInside(target, node) || target == node->parent()) return;
    const QString text = uniqueChildName(childTexts(target), node->text(0));
    const QString newName = childFullName(keyOf(target), text);
    const NamesResult r = renameNamed(mSession.catalog(), section, item->data().key, newName);
    if (!r.done) {
        showErrors(r.errors);
        return;
    }
    {
        const QSignalBlocker quiet(TreeView);
        std::vector<QTreeWidgetItem*> expanded;
        collectExpanded(item, expanded);
        const bool wasCurrent = TreeView->currentItem() == item;
        QTreeWidgetItem* oldParent = item->parent();
        oldParent->takeChild(oldParent->indexOfChild(item));
        item->setText(0, text);
        item->data().key = newName;
        rekeyChildren(item);
        target->addChild(item);
        for (QTreeWidgetItem* e : expanded) e->setExpanded(true);
        if (section == Section::Persons) {
            personIcons(oldParent);
            personIcons(target);
        }
        if (wasCurrent) TreeView->setCurrentItem(item);
    }
    SaveTreeNodes();
    showErrors(r.errors);
    mAlbums->commandCompleted();
}

// ---- Drops on the section tree

// The tree takes every drag while it is over it; the drop decides. Node drags end as copies, so
// the view never removes the dragged rows itself.
void MainWindow::setUpTreeDrops() {
    TreeView->setDragDropMode(QAbstractItemView::DragDrop);
    TreeView->setDefaultDropAction(Qt::CopyAction);
    TreeView->viewport()->installEventFilter(new EventHook(TreeView, [this](QEvent* e) {
        switch (e->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove:
                acceptAsCopy(static_cast<QDragMoveEvent*>(e));
                return true;
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(e);
                acceptAsCopy(drop);
                TreeViewDragDrop(mTempList->drag()->sourceOf(drop->source()), drop->position().toPoint());
                return true;
            }
            default:
                return false;
        }
    }));
}

void MainWindow::TreeViewDragDrop(QObject* source, QPoint pos) {
    if (!mayAct()) return;
    if (!source) return;
    QTreeWidgetItem* node = TreeView->itemAt(pos);
    const Section section = currentSection();
    const bool named = section == Section::Categories || section == Section::Persons;
    if (source == TreeView) {
        QTreeWidgetItem* dragged = TreeView->currentItem();
        if (named && node && dragged) MoveNode(dragged, node);
        return;
    }
    if (!qobject_cast<ThumbnailWidget*>(source)) return;
    if (!node || isRootNode(node) || !named || !mGridController->activeBox()) return;
    // Linking the shown node's own pictures to it again means nothing; the list's may be new.
    if (node == TreeView->currentItem() && !mGridController->tempListActive()) return;
    LinkImagesToNode(node);
}

}  // namespace pelorin
