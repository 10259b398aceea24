/*
 * Runs the "Set category" and "Set person" window, a dock that floats or docks on the right and
 * shows the catalog's category or person tree with check boxes. The two commands open it with the
 * links of the current picture already checked, and accept writes the checked entries to the
 * chosen pictures through applySetLinks, then reports counts, new records and errors. pick reuses
 * the same window to let the caller choose entries: it sets mPicking, fills the checks from the
 * keys it is given and waits in a nested event loop until the picked signal answers. While
 * mPicking is set, open, leaveDock, automatic refilling and the enabling in mayApply all step
 * aside.
 */
#include "annotate/ui/setcategorycontroller.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <algorithm>

#include "annotate/setlinks.h"
#include "annotate/ui/setcategorydialog.h"
#include "browse/browsestate.h"
#include "browse/sectiontreemodel.h"
#include "catalog/album.h"
#include "catalog/catalogevents.h"
#include "catalog/sections/ui/treeimages.h"
#include "catalog/tables.h"
#include "common/prompts.h"
#include "common/settings.h"
#include "common/ui/appcontext.h"
#include "common/ui/commandregistry.h"

namespace pelorin {

SetCategoryController::SetCategoryController(AppContext& context, QObject* parent)
    : QObject(parent), mContext(context), mAlbum(context.album) {
    // The window comes first: the commands' enable check, mayApply, uses mDock and mDialog.
    createWindow();
    createCommands();
    // A shown window keeps to the picture clicked last.
    connect(&mContext.browse, &BrowseState::currentPictureChanged, this, [this] {
        // Skipped while picking, where a refill would put back the keys passed to pick and drop
        // the user's unsaved checks.
        if (!mPicking && mDock->isVisible()) fill();
    });
}

SetCategoryController::~SetCategoryController() {
    // A window never shown cannot have moved: the stored place stands.
    if (mDock && mShown) mAlbum.settings().write(keys::IsCatDock, docked());
}

// Both after "File" in the "Image" menu and in the thumbnails' menu, and before "Delete" in the
// tool bar's second group.
void SetCategoryController::createCommands() {
    CommandRegistry& commands = mContext.commands;
    const QStringList image{QStringLiteral("&Image")};
    const QStringList thumbs{QStringLiteral("IconMenu")};
    mSetCategory = commands.add(
        {.id = QStringLiteral("aSetCat"),
         .caption = QStringLiteral("Set category"),
         .hint = QStringLiteral("Set category for selected images"),
         .shortcuts = {QKeySequence(Qt::ALT | Qt::Key_C)},
         .icon = QIcon(treeImage(treeimage::BookClosed)),
         .menus = {{image, 0, 12}, {thumbs, 0, 40}},
         .tool = ToolPlace{1, -2}},
        [this] { open(Kind::Categories); }, [this] { return mayApply(); });
    mSetPerson = commands.add(
        {.id = QStringLiteral("aSetPerson"),
         .caption = QStringLiteral("Set person"),
         .hint = QStringLiteral("Set persons for selected images"),
         .shortcuts = {QKeySequence(Qt::ALT | Qt::Key_P)},
         .icon = QIcon(treeImage(treeimage::SinglePerson)),
         .menus = {{image, 0, 13}, {thumbs, 0, 41}},
         .tool = ToolPlace{1, -1}},
        [this] { open(Kind::Persons); }, [this] { return mayApply(); });
}

void SetCategoryController::createWindow() {
    mDock = new QDockWidget(mContext.window);
    mDock->setObjectName(QStringLiteral("SetCategoryDock"));
    mDock->setAllowedAreas(Qt::RightDockWidgetArea);
    mDock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetFloatable |
                       QDockWidget::DockWidgetMovable);
    mDialog = new SetCategoryDialog(mDock);
    mDock->setWidget(mDialog);
    mDock->setFloating(true);
    mDock->resize(240, 391);
    mDock->setMinimumWidth(240);
    mDock->hide();
    connect(mDialog, &SetCategoryDialog::addClicked, this, &SetCategoryController::addTyped);
    connect(mDialog, &SetCategoryDialog::okClicked, this, &SetCategoryController::accept);
    connect(mDialog, &SetCategoryDialog::cancelClicked, this, &SetCategoryController::cancel);
    connect(mDock, &QDockWidget::visibilityChanged, this, [this](bool shown) {
        // Remembering where a floating window was hidden lets showFloating bring it back at the
        // same place.
        if (!shown && mDock->isFloating()) mFloatPlace = mDock->pos();
        // Closing the window from its title bar during a pick answers as Cancel; otherwise the
        // loop in pick would never end.
        if (!shown && mPicking) emit picked(false);
        if (!mDock->isFloating()) emit dockedRoomChanged();
    });
    connect(mDock, &QDockWidget::topLevelChanged, this, [this] { emit dockedRoomChanged(); });
}

QDockWidget* SetCategoryController::dock() const {
    return mDock;
}

bool SetCategoryController::docked() const {
    return mDock && !mDock->isFloating();
}

Section SetCategoryController::section() const {
    return mKind == Kind::Persons ? Section::Persons : Section::Categories;
}

bool SetCategoryController::mayApply() {
    const bool clicked = mContext.browse.thumbClicked();
    // The dialog needs a clicked thumbnail or an open search, an active box and a current picture;
    // the return value is only whether a thumbnail was clicked.
    if (!mPicking && mDock->isVisible())
        mDialog->setEnabled((clicked || (searchShowing && searchShowing())) &&
                            mContext.browse.activeBox() != BrowseState::Box::None &&
                            mContext.browse.currentPicture() != 0);
    return clicked;
}

void SetCategoryController::leaveDock() {
    if (mPicking) return;
    mDock->hide();
    // The docked size is carried over to the floating window, which is centred on the main window.
    const QSize size = mDock->size();
    mDock->setFloating(true);
    mDock->resize(size);
    if (QWidget* main = mContext.window)
        mFloatPlace = main->frameGeometry().center() - QPoint(size.width() / 2, size.height() / 2);
}

// The window manager places a newly shown window where it likes: the place is set once it shows.
void SetCategoryController::showFloating() {
    mDock->setFloating(true);
    // With no place remembered, the window is centred on the main window's screen, or on the
    // primary one: a 240×391 window on an available area centred at (960, 520) goes to (840, 325).
    if (!mFloatPlace) {
        const QScreen* screen =
            mContext.window ? mContext.window->screen() : QGuiApplication::primaryScreen();
        if (screen)
            mFloatPlace =
                screen->availableGeometry().center() - QPoint(mDock->width() / 2, mDock->height() / 2);
    }
    mDock->show();
    if (mFloatPlace) mDock->move(*mFloatPlace);
}

// One chosen picture is the current one; with several, the selection in its box's order.
std::vector<int32_t> SetCategoryController::chosenPictures() const {
    const QList<int> selected = mContext.browse.selectedPictures();
    // A single selected picture is treated like none, so the current picture is used and an ID of
    // 0 means there is nothing to set.
    if (selected.size() >= 2) return {selected.begin(), selected.end()};
    if (mContext.browse.currentPicture() != 0) return {mContext.browse.currentPicture()};
    return {};
}

void SetCategoryController::open(Kind kind) {
    if (mPicking) return;  // the picker's loop is still waiting for its answer
    mKind = kind;
    fill();
    if (!mDock->isVisible()) {
        // The stored IsCatDock setting decides whether a hidden window comes back docked or
        // floating; mShown lets the destructor know the place may have changed.
        if (mContext.album.settings().read(keys::IsCatDock)) {
            mDock->setFloating(false);
            mDock->show();
        } else {
            showFloating();
        }
        mShown = true;
    }
    mDock->raise();
    if (docked()) emit dockedRoomChanged();
}

void SetCategoryController::fill() {
    mDock->setWindowTitle(mKind == Kind::Persons ? QStringLiteral("Set persons")
                                                 : QStringLiteral("Set categories"));
    const int selected = static_cast<int>(mContext.browse.selectedPictures().size());
    // One picture means an active box with fewer than two selected; the mode box is then fixed to
    // its first item, and with several pictures it offers the choice, starting on the second.
    const bool one = mContext.browse.activeBox() != BrowseState::Box::None && selected < 2;
    QComboBox* mode = mDialog->setModeBox();
    mode->setEnabled(mPicking || !one);
    mode->setCurrentIndex(one ? 0 : 1);
    mDialog->newEdit()->clear();

    Catalog& catalog = mContext.album.catalog();
    // The tree is built again from the catalog on every fill, so records added elsewhere show up
    // and earlier checks are dropped.
    SectionTree tree;
    if (mKind == Kind::Persons)
        InitTreeView_Person(catalog, tree);
    else
        InitTreeView_Cat(catalog, tree);
    mDialog->setTree(std::move(tree), section());

    SectionTreeModel& model = mDialog->model();
    const int32_t current = mContext.browse.currentPicture();
    std::vector<int32_t> linked;
    // Links are shown only for a single current picture outside picking; they are looked up with
    // binary_search below, so linkedDests must return them sorted.
    if (!mPicking && one && current != 0) linked = linkedDests(catalog, linkTypeOf(section()), current);
    const TreeNode* root = model.tree().root();
    for (const TreeNode* node : model.tree().preorder()) {
        if (node == root) continue;
        const bool on =
            mPicking ? mChosen.contains(node->data.key)
                     : node->data.id != 0 && std::binary_search(linked.begin(), linked.end(), node->data.id);
        if (on) mDialog->check(model.indexOf(node));
    }
    mDialog->tree()->scrollToTop();
}

void SetCategoryController::addTyped() {
    QLineEdit* edit = mDialog->newEdit();
    const QString typed = edit->text();
    // Blank input is ignored without a message, and after either warning the typed text stays in
    // the edit.
    if (typed.trimmed().isEmpty()) return;
    const QString name = typedFullName(typed);
    if (name.isEmpty()) {
        mContext.prompts.message(QStringLiteral("\"%1\" names no category or person.").arg(typed),
                                 Prompts::Icon::Warning);
        return;
    }
    if (!validFullName(name)) {
        mContext.prompts.message(
            QStringLiteral("The name is too long: a full name holds at most %1 characters.")
                .arg(kMaxFullName),
            Prompts::Icon::Warning);
        return;
    }
    const QModelIndex at = mDialog->addPath(name);
    // An invalid index leaves the typed text in place and checks nothing.
    if (!at.isValid()) return;
    mDialog->check(at);
    edit->clear();
    mDialog->tree()->setCurrentIndex(at);
    mDialog->tree()->scrollTo(at);
}

void SetCategoryController::accept() {
    const SectionTreeModel& model = mDialog->model();
    if (mPicking) {
        mChosen.clear();
        // When picking, accept only collects the checked keys and ends the pick; nothing is
        // written to the catalog.
        for (const TreeNode* node : model.checkedNodes()) mChosen << node->data.key;
        emit picked(true);
        return;
    }
    if (mContext.browse.activeBox() == BrowseState::Box::None) return;
    const std::vector<int32_t> pictures = chosenPictures();
    if (pictures.empty()) return;
    std::vector<CheckedEntry> checked;
    // A node without a record (ID 0) is found or made by its name.
    for (const TreeNode* node : model.checkedNodes())
        checked.push_back({node->data.key, node->data.id != 0 ? node->data.id : -1});
    // Held to the mode box's three items (0–2) before becoming a SetMode.
    const auto mode = static_cast<SetMode>(std::clamp(mDialog->setModeBox()->currentIndex(), 0, 2));
    Catalog& catalog = mContext.album.catalog();
    const SetLinksResult r = applySetLinks(catalog, section(), mode, checked, pictures);
    QList<LinkCounts> counts;
    for (const LinkedPicture& p : r.pictures) counts.append({p.fileId, p.catNum, p.persNum});
    if (!counts.isEmpty()) emit mContext.events.linksCounted(counts);
    if (!r.created.isEmpty()) {
        // New records make the cached tree outdated, so the cache is deleted before listeners hear
        // of the additions.
        deleteTreeCache(mContext.album.albumFolder(), section());
        emit recordsAdded(section());
    }
    QStringList errors = r.errors;
    if (!r.vanished.isEmpty())
        errors << QStringLiteral("Deleted meanwhile, so left out: ") + r.vanished.join(QStringLiteral(", "));
    for (const QString& name : r.refused) errors << QStringLiteral("Not a valid name, left out: ") + name;
    showErrors(errors);
    mContext.commandCompleted();
    // The refill runs after the links are written, so a docked window shows the current picture's
    // new state.
    fill();
    closeUnlessDocked();
}

void SetCategoryController::cancel() {
    if (mPicking) {
        emit picked(false);
        return;
    }
    // Refilling drops unsaved checks, so they come back as the catalog has them.
    fill();
    closeUnlessDocked();
}

void SetCategoryController::closeUnlessDocked() {
    if (!docked()) mDock->hide();
}

std::optional<QStringList> SetCategoryController::pick(Kind kind, const QStringList& chosen) {
    // Only one pick at a time: a second call while one waits returns nothing at once.
    if (mPicking) return std::nullopt;
    mKind = kind;
    mPicking = true;
    mChosen = chosen;
    // Enabled here because mayApply may have disabled it, and mayApply leaves it alone while
    // picking.
    mDialog->setEnabled(true);
    fill();
    showFloating();
    mDock->raise();
    bool accepted = false;
    QEventLoop loop;
    const QMetaObject::Connection done = connect(this, &SetCategoryController::picked, &loop, [&](bool ok) {
        accepted = ok;
        loop.quit();
    });
    // Blocks here, while still handling events, until accept, cancel or hiding the window emits
    // picked.
    loop.exec();
    // Disconnecting before returning keeps a later picked signal from reaching the lambda, which
    // refers to this call's `loop` and `accepted`.
    disconnect(done);
    // Cleared before the hide, so the visibilityChanged handler does not emit picked a second
    // time.
    mPicking = false;
    mDock->hide();
    if (!accepted) return std::nullopt;
    return mChosen;
}

void SetCategoryController::showErrors(const QStringList& errors) {
    // One modal box per message, each with only an OK button.
    for (const QString& e : errors) mContext.prompts.message(e, Prompts::Icon::Error, Prompts::Ok);
}

}  // namespace pelorin
