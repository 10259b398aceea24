#include "annotate/ui/treeeditcontroller.h"

#include <QAction>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPersistentModelIndex>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <optional>

#include "annotate/names.h"
#include "browse/browsestate.h"
#include "browse/sectiontreemodel.h"
#include "catalog/album.h"
#include "catalog/catalogevents.h"
#include "catalog/tables.h"
#include "common/prompts.h"
#include "common/ui/appcontext.h"
#include "common/ui/commandregistry.h"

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

// Our own drags offer a copy: the tree takes nothing away from the source.
void acceptAsCopy(QDropEvent* e) {
    if (e->possibleActions() & Qt::CopyAction) e->setDropAction(Qt::CopyAction);
    e->accept();
}

// The full name of a node; empty for the root.
QString keyOf(const TreeNode* node) {
    return node && node->parent() ? node->data.key : QString();
}

QStringList childTexts(const TreeNode* parent) {
    QStringList out;
    if (parent)
        for (const auto& child : parent->children()) out << child->text;
    return out;
}

bool named(Section s) {
    return s == Section::Categories || s == Section::Persons;
}

}  // namespace

TreeEditController::TreeEditController(AppContext& context, SectionTreeModel& model, QTreeView* view,
                                       QObject* parent)
    : QObject(parent), mContext(context), mModel(model), mView(view) {
    createCommands();
    setUpRenaming();
    setUpDrops();
    // The focus rule of "Edit" follows on the registry's update pass: a focus signal could reach
    // the window while it is being destroyed.
    connect(mView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TreeEditController::updateCommands);
}

TreeEditController::~TreeEditController() = default;

// "New node" and "Edit" head the tree's menu and "Delete" ends it; "Delete" of pictures ends the
// "Image" menu and is in the thumbnails' menu and the tool bar's second group.
void TreeEditController::createCommands() {
    CommandRegistry& commands = mContext.commands;
    const QStringList tree{QStringLiteral("TreeMenu")};
    mNewNode = commands.add(
        {.id = QStringLiteral("aNewCategory"),
         .caption = QStringLiteral("New node"),
         .menus = {{tree, 0, 0}}},
        [this] { newNode(); }, [this] { return named(mModel.section()); });
    mEditNode = commands.add(
        {.id = QStringLiteral("aEditNode"),
         .caption = QStringLiteral("Edit"),
         .shortcuts = {Qt::Key_F2},
         .menus = {{tree, 0, 1}}},
        [this] { editNode(); },
        [this] {
            const TreeNode* node = mModel.node(currentIndex());
            return mView->hasFocus() && node && node->parent() && mayRename(*node);
        });
    mEditNode->setShortcutContext(Qt::WindowShortcut);
    mDeleteNode = commands.add(
        {.id = QStringLiteral("aDeleteNode"), .caption = QStringLiteral("Delete"), .menus = {{tree, 3, 0}}},
        [this] { deleteNode(); });
    mDeletePictures = commands.add(
        {.id = QStringLiteral("aDelete"),
         .caption = QStringLiteral("Delete"),
         .hint = QStringLiteral("Delete selected images from database"),
         .icon = mView->style()->standardIcon(QStyle::SP_TrashIcon),
         .menus = {{{QStringLiteral("&Image")}, 0, 100}, {{QStringLiteral("IconMenu")}, 1, 10}},
         .tool = ToolPlace{1, 0}},
        [this] { deletePictures(); }, [this] { return pictureClicked && pictureClicked(); });
    commands.menu({QStringLiteral("&Image")})->setObjectName(QStringLiteral("ImageMenu"));
    // F2 works wherever the focus is in the window; the rule decides.
    if (mContext.window) mContext.window->addAction(mEditNode);
}

QModelIndex TreeEditController::currentIndex() const {
    return mView->currentIndex();
}

void TreeEditController::updateCommands() {
    if (mContext.mayAct()) mContext.commands.updateStates();
}

bool TreeEditController::mayRename(const TreeNode& node) const {
    if (!node.parent()) return false;
    switch (mModel.section()) {
        case Section::Categories:
        case Section::Persons:
            return true;
        case Section::Location:
            return node.data.level == 1;
        case Section::Date:
            return node.data.level == 3;
    }
    return false;
}

void TreeEditController::showErrors(const QStringList& errors) {
    for (const QString& e : errors) mContext.prompts.message(e, Prompts::Icon::Error, Prompts::Ok);
}

// Only the commands open the editor, and only on nodes that may be renamed. The typed text goes
// through the model's renamer, which renames what the node stands for and says what the node
// shows now; the model then puts the node at its sorted place.
void TreeEditController::setUpRenaming() {
    mView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mModel.setMayRename([this](const TreeNode& node) { return mayRename(node); });
    mModel.setRenamer([this](const TreeNode& node, const QString& typed) -> std::optional<QString> {
        if (!node.parent() || !mView->isVisible() || !mayRename(node)) return std::nullopt;
        Catalog& catalog = mContext.album.catalog();
        const Section section = mModel.section();
        const QString old = node.text;
        QStringList errors;
        QString text = old;
        if (section == Section::Date) {
            const TreeNode* month = node.parent();
            const TreeNode* year = month ? month->parent() : nullptr;
            text = renameDayEvent(catalog, keyOf(year), keyOf(month), node.data.key, typed, &errors);
        } else if (section == Section::Location) {
            QString stored;
            switch (renameVolume(catalog, node.data.key, typed, &stored, &errors)) {
                case VolumeRename::Renamed:
                    text = stored;
                    break;
                case VolumeRename::NoRecord:
                    if (acceptNodeText(childTexts(node.parent()), typed)) text = typed;
                    break;
                case VolumeRename::Refused:
                    break;
            }
        } else {
            if (!acceptNodeText(childTexts(node.parent()), typed)) return std::nullopt;  // no message
            const QString newName = childFullName(keyOf(node.parent()), typed);
            const NamesResult r = renameNamed(catalog, section, node.data.key, newName);
            errors << r.errors;
            if (!r.done) return std::nullopt;
            text = typed;
            TSectionNodeData data = node.data;
            data.key = newName;
            mModel.setNodeData(mModel.indexOf(&node), data);
            rekeyChildren(node);
        }
        // The cache is written once the model has put the node at its place.
        QTimer::singleShot(0, this, [this, changed = text != old, errors] {
            if (changed && saveTree) saveTree();
            if (!errors.isEmpty())
                mContext.prompts.message(errors.join(QLatin1Char('\n')), Prompts::Icon::Error);
            mContext.commandCompleted();
        });
        return text;
    });
}

void TreeEditController::rekeyChildren(const TreeNode& node) {
    for (const auto& child : node.children()) {
        TSectionNodeData data = child->data;
        data.key = node.data.key + QLatin1Char('\\') + child->text;
        mModel.setNodeData(mModel.indexOf(child.get()), data);
        rekeyChildren(*child);
    }
}

void TreeEditController::editNode() {
    if (!mContext.mayAct()) return;
    const QModelIndex index = currentIndex();
    const TreeNode* node = mModel.node(index);
    if (!node || !mayRename(*node)) return;
    mView->edit(index);
}

void TreeEditController::updatePersonImages(const QModelIndex& index) {
    const TreeNode* node = mModel.node(index);
    if (!node || !node->parent()) return;
    TSectionNodeData data = node->data;
    data.singlePerson = node->childCount() == 0;
    data.image = data.selectedImage = data.singlePerson ? treeimage::SinglePerson : treeimage::PersonGroup;
    mModel.setNodeData(index, data);
}

void TreeEditController::newNode() {
    if (!mContext.mayAct()) return;
    const Section section = mModel.section();
    const QModelIndex parentIndex = currentIndex();
    const TreeNode* parent = mModel.node(parentIndex);
    if (!named(section) || !parent || !mView->isVisible()) return;
    const std::optional<NewNamedNode> made =
        addNamedNode(mContext.album.catalog(), section, keyOf(parent), childTexts(parent));
    if (!made) return;
    const QModelIndex added = mModel.addNode(parentIndex, made->text, made->data);
    if (section == Section::Persons) updatePersonImages(parentIndex);
    mView->expand(parentIndex);
    mView->setCurrentIndex(added);
    if (saveTree) saveTree();
    if (!made->errors.isEmpty())
        mContext.prompts.message(made->errors.join(QLatin1Char('\n')), Prompts::Icon::Error);
    mContext.commandCompleted();
    editNode();
}

void TreeEditController::saveTreeAfterDelete() {
    // With a view filter on, pictures hidden by it stay in a deleted Location or Date node; its
    // cache is left dropped, so the next opening shows them again.
    const Section s = mModel.section();
    if ((s == Section::Location || s == Section::Date) && mContext.album.catalog().pictureTable().filtered())
        return;
    if (saveTree) saveTree();
}

void TreeEditController::deleteNode() {
    if (!mContext.mayAct()) return;
    const QModelIndex index = currentIndex();
    const TreeNode* node = mModel.node(index);
    if (!node) return;
    Catalog& catalog = mContext.album.catalog();
    const QString folder = mContext.album.albumFolder();
    Prompts& prompts = mContext.prompts;
    // Each question here leads to a deletion: Enter must not confirm it.
    const int yesNo = Prompts::Yes | Prompts::No | Prompts::DefaultNo;
    // Removing rows moves the current node: no choice of the user's, nothing shown meanwhile.
    QItemSelectionModel* choice = mView->selectionModel();
    if (!node->parent()) {
        if (prompts.message(QStringLiteral("Do you really want delete all images from Pelorin?"),
                            Prompts::Icon::Question, yesNo) != Prompts::Yes)
            return;
        const NamesResult r = deleteAllPictures(catalog, folder);
        emit mContext.events.allPicturesRemoved();
        {
            const QSignalBlocker quiet(choice);
            mModel.removeNode(index);
        }
        showErrors(r.errors);
        mContext.commandCompleted();
        return;
    }
    const Section section = mModel.section();
    const QString path = nodePath(*node);
    const bool pictures = section == Section::Location || section == Section::Date;
    const QString question =
        pictures ? QStringLiteral("Do you really want delete all images from '%1'?").arg(path)
                 : QStringLiteral("Do you really want delete information about '%1'?").arg(path);
    if (prompts.message(question, Prompts::Icon::Question, yesNo) != Prompts::Yes) return;
    QStringList errors;
    if (pictures) {
        deleteNodePictures(catalog, section, nodeDeletionRanges(*node, section), folder, progress, &errors);
    } else {
        errors << deleteNamedNode(catalog, section, node->data.key, folder).errors;
    }
    {
        const QSignalBlocker quiet(choice);
        const QPersistentModelIndex parent(index.parent());
        mModel.removeNode(index);
        if (section == Section::Persons) updatePersonImages(parent);
    }
    if (const QModelIndex root = mModel.index(0, 0); root.isValid()) {
        {
            const QSignalBlocker quiet(choice);
            mView->setCurrentIndex(root);
        }
        mView->viewport()->update();
        if (showNode) showNode(root);
    }
    saveTreeAfterDelete();
    showErrors(errors);
    mContext.commandCompleted();
}

void TreeEditController::deletePictures() {
    if (!mContext.mayAct()) return;
    const BrowseState& browse = mContext.browse;
    const QList<int> selected = browse.selectedPictures();
    const int current = browse.currentPicture();
    if (browse.activeBox() == BrowseState::Box::None || current == 0 || selected.isEmpty()) return;
    const int n = static_cast<int>(selected.size());
    if (mContext.prompts.message(
            QStringLiteral("Are you sure to delete %1 selected images from database?").arg(n),
            Prompts::Icon::Question, Prompts::Yes | Prompts::No | Prompts::DefaultNo) != Prompts::Yes)
        return;
    std::vector<int32_t> ids;
    if (n < 2)
        ids.push_back(current);
    else
        ids.assign(selected.begin(), selected.end());
    QStringList errors;
    const std::vector<int32_t> deleted =
        pelorin::deletePictures(mContext.album.catalog(), ids, mContext.album.albumFolder(), &errors);
    // The same picture may show in the grid and in the temporary list: it leaves both.
    emit mContext.events.picturesRemoved(QList<int>(deleted.begin(), deleted.end()));
    showErrors(errors);
    mContext.commandCompleted();
}

void TreeEditController::linkPictures(const QModelIndex& target) {
    const BrowseState::Box box = mContext.browse.activeBox();
    const Section section = mModel.section();
    const int type = linkTypeOf(section);
    const TreeNode* node = mModel.node(target);
    if (box == BrowseState::Box::None || type == 0 || !node || !node->parent()) return;
    // The grid shows the chosen node's own pictures; the temporary list may link to it.
    if (target == currentIndex() && box == BrowseState::Box::Grid) return;
    Catalog& catalog = mContext.album.catalog();
    QStringList errors;
    int32_t dest = node->data.id;
    if (dest == 0) {
        // A node that only groups others has no record: links to ID 0 would belong to no entry.
        const std::optional<NamedId> made = ensureNamedRecord(catalog, section, node->data.key);
        if (!made) return;
        dest = made->id;
        errors << made->errors;
        TSectionNodeData data = node->data;
        data.id = dest;
        mModel.setNodeData(target, data);
        if (saveTree) saveTree();
    }
    const QList<int> selected = mContext.browse.selectedPictures();
    const std::vector<int32_t> ids(selected.begin(), selected.end());
    QList<LinkCounts> counts;
    const NamesResult r = pelorin::linkPictures(catalog, type, dest, ids, [&](const LinkedPicture& p) {
        counts.append({p.fileId, p.catNum, p.persNum});
    });
    if (!counts.isEmpty()) emit mContext.events.linksCounted(counts);
    errors << r.errors;
    showErrors(errors);
    mContext.commandCompleted();
}

void TreeEditController::moveNode(const QModelIndex& index, const QModelIndex& target) {
    const Section section = mModel.section();
    const TreeNode* node = mModel.node(index);
    const TreeNode* to = mModel.node(target);
    if (!named(section) || !node || !node->parent() || !to) return;
    for (const TreeNode* a = to; a; a = a->parent())
        if (a == node) return;  // into its own branch
    if (to == node->parent()) return;
    const QString text = uniqueChildName(childTexts(to), node->text);
    const QString newName = childFullName(keyOf(to), text);
    const NamesResult r = renameNamed(mContext.album.catalog(), section, node->data.key, newName);
    if (!r.done) {
        showErrors(r.errors);
        return;
    }
    {
        // The moved node keeps being the chosen one when it was: no new choice of the user's.
        const QSignalBlocker quiet(mView->selectionModel());
        const QPersistentModelIndex oldParent(index.parent());
        const QPersistentModelIndex kept(target);
        QModelIndex moved = mModel.setNodeText(index, text);
        TSectionNodeData data = node->data;
        data.key = newName;
        mModel.setNodeData(moved, data);
        rekeyChildren(*node);
        mModel.moveNode(moved, kept);
        if (section == Section::Persons) {
            updatePersonImages(oldParent);
            updatePersonImages(kept);
        }
    }
    if (saveTree) saveTree();
    showErrors(r.errors);
    mContext.commandCompleted();
}

// ---- Drops on the section tree

// The tree takes every drag while it is over it; the drop decides. Node drags end as copies, so
// the view never removes the dragged rows itself.
void TreeEditController::setUpDrops() {
    mModel.setDragEnabled(true);
    mView->setDragDropMode(QAbstractItemView::DragDrop);
    mView->setDefaultDropAction(Qt::CopyAction);
    mView->viewport()->installEventFilter(new EventHook(mView, [this](QEvent* e) {
        switch (e->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove:
                acceptAsCopy(static_cast<QDragMoveEvent*>(e));
                return true;
            case QEvent::Drop: {
                auto* d = static_cast<QDropEvent*>(e);
                acceptAsCopy(d);
                drop(d->mimeData(), d->source(), d->position().toPoint());
                return true;
            }
            default:
                return false;
        }
    }));
}

void TreeEditController::drop(const QMimeData* data, QObject* source, QPoint pos) {
    if (!mContext.mayAct() || !data) return;
    const QModelIndex index = mView->indexAt(pos);
    const bool names = named(mModel.section());
    if (source == mView) {
        const QModelIndex dragged = currentIndex();
        if (names && index.isValid() && dragged.isValid()) moveNode(dragged, index);
        return;
    }
    if (!data->hasFormat(QLatin1String(kThumbnailDragFormat))) return;
    const TreeNode* node = mModel.node(index);
    const BrowseState::Box box = mContext.browse.activeBox();
    if (!node || !node->parent() || !names || box == BrowseState::Box::None) return;
    // Linking the shown node's own pictures to it again means nothing; the list's may be new.
    if (index == currentIndex() && box != BrowseState::Box::TempList) return;
    linkPictures(index);
}

}  // namespace pelorin
