/*
 * Keeps every command in one table: a QAction with optional enabled, checked and visible callbacks
 * plus its places in menus and the tool bar. Menus form a tree keyed by title path. buildMenus and
 * buildToolBar sort entries by group, order and a sequence number drawn from one counter, and
 * insert separators between groups. A timer and each menu's aboutToShow run updateStates, which
 * asks every callback. setBlocked greys all actions, and watchEnabled together with mApplying
 * records the state each action returns to on release.
 */
#include "common/ui/commandregistry.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QWidgetAction>
#include <algorithm>
#include <climits>
#include <tuple>

namespace pelorin {

// `seq` comes from mNextSeq, a counter shared with MenuNode, so equal group and order fall back to
// registration order.
struct CommandRegistry::Command {
    QString id;
    QPointer<QAction> action;
    std::function<bool()> enabled;
    std::function<bool()> checked;
    std::function<bool()> visible;
    std::vector<MenuPlace> menus;
    std::optional<ToolPlace> tool;
    int seq = 0;
    bool wantsEnabled = true;  // while blocked: the state to go back to
};

// A menu or sub-menu, created on first use of its path. `popup` keeps it out of the menu bar.
struct CommandRegistry::MenuNode {
    QStringList path;
    QPointer<QMenu> menu;
    bool popup = false;
    int group = 0;  // the place in the parent menu
    int order = 0;
    int seq = 0;
    std::vector<QPointer<QAction>> separators;  // the last build's
};

namespace {

// One row to sort for a menu or the tool bar: a command's action or a sub-menu's menuAction.
struct Entry {
    int group;
    int order;
    int seq;
    QAction* action;
};

// Sorts by group, then order, then seq; because seq values are unique to each command or menu,
// distinct entries never tie.
void sortEntries(std::vector<Entry>& entries) {
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.group, a.order, a.seq) < std::tie(b.group, b.order, b.seq);
    });
}

// Only direct children count, e.g. {"&View", "Thumb style"} is a child of {"&View"}, while a path
// one level deeper is not.
bool isChildPath(const QStringList& child, const QStringList& parent) {
    return child.size() == parent.size() + 1 && child.mid(0, parent.size()) == parent;
}

}  // namespace

// The timer is only created here; it ticks once startUpdates starts it.
CommandRegistry::CommandRegistry(QWidget* owner) : QObject(owner), mOwner(owner) {
    mTimer = new QTimer(this);
    connect(mTimer, &QTimer::timeout, this, &CommandRegistry::updateStates);
}

CommandRegistry::~CommandRegistry() = default;

QAction* CommandRegistry::add(const CommandSpec& spec, std::function<void()> run,
                              std::function<bool()> enabled, std::function<bool()> checked,
                              std::function<bool()> visible) {
    // A linear search over mCommands rejects duplicates, so every id maps to a single action.
    if (spec.id.isEmpty() || action(spec.id)) {
        qWarning("CommandRegistry: command id \"%s\" is empty or taken", qPrintable(spec.id));
        return nullptr;
    }
    // Owned by the window rather than by the registry; mCommands holds it only through a QPointer.
    auto* a = new QAction(spec.caption, mOwner);
    a->setObjectName(spec.id);
    a->setToolTip(spec.hint.isEmpty() ? spec.caption : spec.hint);
    a->setStatusTip(spec.hint);
    a->setShortcuts(spec.shortcuts);
    a->setIcon(spec.icon);
    // A `checked` callback alone is enough to make the action checkable, even when spec.checkable
    // is false.
    a->setCheckable(spec.checkable || checked);
    if (!spec.exclusiveGroup.isEmpty()) {
        // Groups are found by name, so every command naming the same exclusiveGroup joins the one
        // QActionGroup made for the first of them.
        auto it = std::find_if(mExclusive.begin(), mExclusive.end(),
                               [&](const auto& g) { return g.first == spec.exclusiveGroup; });
        QActionGroup* group = it != mExclusive.end() ? it->second : nullptr;
        if (!group) {
            group = new QActionGroup(this);
            mExclusive.emplace_back(spec.exclusiveGroup, group);
        }
        group->addAction(a);
    }
    if (run) {
        if (spec.delivery == Delivery::Queued) {
            // A click queued before a pass began must not act in the middle of it.
            connect(
                a, &QAction::triggered, this,
                [this, run] {
                    // mBlocked is tested when the queued call runs, not at the click, so a click
                    // that lands just before setBlocked(true) is dropped.
                    if (!mBlocked) run();
                },
                Qt::QueuedConnection);
        } else {
            connect(a, &QAction::triggered, this, [run] { run(); });
        }
    }

    auto c = std::make_unique<Command>();
    c->id = spec.id;
    c->action = a;
    c->enabled = std::move(enabled);
    c->checked = std::move(checked);
    c->visible = std::move(visible);
    c->menus = spec.menus;
    c->tool = spec.tool;
    c->seq = mNextSeq++;
    // Creates the menu nodes, and their parents, now, so menu(path) and placeMenu work before any
    // build.
    for (const MenuPlace& place : spec.menus) node(place.path);
    // A command added during a block starts greyed; its wantsEnabled keeps its initial true for
    // the release.
    if (mBlocked) setEnabledQuietly(*c, false);
    watchEnabled(*c);
    mCommands.push_back(std::move(c));
    return a;
}

QAction* CommandRegistry::action(const QString& id) const {
    // Empty ids are skipped, so the empty-id entries of tool widgets can never be found by id.
    for (const auto& c : mCommands)
        if (!c->id.isEmpty() && c->id == id) return c->action;
    return nullptr;
}

void CommandRegistry::setMenuOrder(const QStringList& titles) {
    mMenuOrder = titles;
}

QMenu* CommandRegistry::menu(const QStringList& path) {
    MenuNode* n = node(path);
    return n ? n->menu.data() : nullptr;
}

void CommandRegistry::placeMenu(const QStringList& path, int group, int order) {
    // A top-level menu's group and order would be ignored, since the menu bar ranks menus by
    // mMenuOrder and seq.
    if (path.size() < 2) return;  // a top-level menu's place is the menu order
    MenuNode* n = node(path);
    n->group = group;
    n->order = order;
}

QMenu* CommandRegistry::popupMenu(const QString& name) {
    // node({name}) cannot return null, because the path is not empty.
    MenuNode* n = node({name});
    if (!n) return nullptr;
    n->popup = true;
    return n->menu;
}

QAction* CommandRegistry::addToolWidget(int group, int order, QWidget* widget) {
    // Has no id and no menu place, so it appears only in the tool bar; it is greyed and restored
    // like a command.
    auto* a = new QWidgetAction(mOwner);
    a->setDefaultWidget(widget);
    auto c = std::make_unique<Command>();
    c->action = a;
    c->tool = ToolPlace{group, order};
    c->seq = mNextSeq++;
    if (mBlocked) setEnabledQuietly(*c, false);
    watchEnabled(*c);
    mCommands.push_back(std::move(c));
    return a;
}

CommandRegistry::MenuNode* CommandRegistry::findNode(const QStringList& path) const {
    for (const auto& n : mMenus)
        if (n->path == path) return n.get();
    return nullptr;
}

CommandRegistry::MenuNode* CommandRegistry::node(const QStringList& path) {
    // An empty path names no menu; placeMenu and popupMenu never pass one.
    if (path.isEmpty()) return nullptr;
    if (MenuNode* found = findNode(path)) return found;
    QWidget* parent = mOwner;
    // Recurses to create the parents first, which keeps mMenus ordered parents before sub-menus
    // and gives the new QMenu its parent menu.
    if (path.size() > 1) parent = node(path.mid(0, path.size() - 1))->menu;
    auto n = std::make_unique<MenuNode>();
    n->path = path;
    n->menu = new QMenu(path.last(), parent);
    n->seq = mNextSeq++;
    // Commands show their current state, not the last tick's, when their menu opens.
    connect(n->menu, &QMenu::aboutToShow, this, &CommandRegistry::updateStates);
    mMenus.push_back(std::move(n));
    return mMenus.back().get();
}

void CommandRegistry::fillMenu(MenuNode& n) {
    // The QMenu may already be deleted, which the QPointer reports as null.
    if (!n.menu) return;
    // Adding an action a menu holds moves it, so only the separators need taking out.
    for (const QPointer<QAction>& s : n.separators) delete s.data();
    n.separators.clear();

    std::vector<Entry> entries;
    for (const auto& c : mCommands) {
        if (!c->action) continue;
        for (const MenuPlace& place : c->menus)
            if (place.path == n.path) entries.push_back({place.group, place.order, c->seq, c->action});
    }
    // Sub-menus sort together with commands, using the group and order set by placeMenu, 0 and 0
    // by default.
    for (const auto& sub : mMenus)
        if (sub->menu && isChildPath(sub->path, n.path))
            entries.push_back({sub->group, sub->order, sub->seq, sub->menu->menuAction()});
    sortEntries(entries);

    for (size_t i = 0; i < entries.size(); ++i) {
        // Groups 0, 0, 1 put one separator before the third entry; a menu whose entries all share
        // one group gets none.
        if (i > 0 && entries[i].group != entries[i - 1].group)
            n.separators.emplace_back(n.menu->addSeparator());
        // Adding an action the menu already holds moves it to the end, so the built entries follow
        // any items a controller added itself.
        n.menu->addAction(entries[i].action);
    }
}

void CommandRegistry::buildMenus(QMenuBar* bar) {
    // Takes out only the menus the previous build put into the old bar.
    if (mBar)
        for (const QPointer<QAction>& a : mBarItems)
            if (a) mBar->removeAction(a);
    mBarItems.clear();
    mBar = bar;

    // Popup menus are filled as well; only the menu bar placement below leaves them out.
    for (const auto& n : mMenus) fillMenu(*n);

    std::vector<MenuNode*> tops;
    for (const auto& n : mMenus)
        if (n->path.size() == 1 && !n->popup && n->menu) tops.push_back(n.get());
    // Titles missing from mMenuOrder rank as INT_MAX, so they follow the named menus in seq order,
    // i.e. order of first use.
    auto rank = [this](const MenuNode* n) {
        const qsizetype i = mMenuOrder.indexOf(n->path.first());
        return i < 0 ? INT_MAX : static_cast<int>(i);
    };
    std::sort(tops.begin(), tops.end(), [&](const MenuNode* a, const MenuNode* b) {
        return std::make_pair(rank(a), a->seq) < std::make_pair(rank(b), b->seq);
    });
    for (MenuNode* n : tops) mBarItems.emplace_back(bar->addMenu(n->menu));
}

void CommandRegistry::buildToolBar(QToolBar* bar) {
    // Removes the previous build's items from the old bar and deletes its separators before
    // filling `bar`.
    if (mToolBar)
        for (const QPointer<QAction>& a : mToolItems)
            if (a) mToolBar->removeAction(a);
    for (const QPointer<QAction>& s : mToolSeparators) delete s.data();
    mToolItems.clear();
    mToolSeparators.clear();
    mToolBar = bar;

    std::vector<Entry> entries;
    for (const auto& c : mCommands)
        if (c->action && c->tool) entries.push_back({c->tool->group, c->tool->order, c->seq, c->action});
    sortEntries(entries);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0 && entries[i].group != entries[i - 1].group)
            mToolSeparators.emplace_back(bar->addSeparator());
        bar->addAction(entries[i].action);
        // Recorded so that the next build can remove exactly these actions.
        mToolItems.emplace_back(entries[i].action);
    }
}

void CommandRegistry::updateStates() {
    // As the window's own update passes did: nothing is asked of the features while a long pass
    // holds the album.
    if (mBlocked) return;
    // By index: a callback may register further commands.
    for (size_t i = 0; i < mCommands.size(); ++i) {
        // Each callback runs on every tick and every time a menu opens, so callbacks must be
        // cheap.
        Command& c = *mCommands[i];
        if (!c.action) continue;
        if (c.enabled) c.action->setEnabled(c.enabled());
        if (c.checked) c.action->setChecked(c.checked());
        if (c.visible) c.action->setVisible(c.visible());
    }
}

void CommandRegistry::startUpdates(int intervalMs) {
    // Calls updateStates at once, so states are correct before the first tick.
    mTimer->start(intervalMs);
    updateStates();
}

void CommandRegistry::setBlocked(bool blocked) {
    // Repeating the same state does nothing, so a second block does not overwrite the saved
    // wantsEnabled states.
    if (blocked == mBlocked) return;
    mBlocked = blocked;
    if (blocked) {
        for (const auto& c : mCommands) {
            if (!c->action) continue;
            // Records the state shown before the block so that it can be restored on release.
            c->wantsEnabled = c->action->isEnabled();
            setEnabledQuietly(*c, false);
        }
        return;
    }
    for (const auto& c : mCommands)
        if (c->action && !c->enabled) setEnabledQuietly(*c, c->wantsEnabled);
    updateStates();
}

// While blocked, whoever enables a command (the task runner giving back what it held, a feature)
// only changes what the command returns to afterwards.
void CommandRegistry::watchEnabled(Command& c) {
    // A raw pointer is enough: each Command lives in a unique_ptr, so its address stays the same
    // when mCommands grows.
    Command* command = &c;
    connect(c.action, &QAction::enabledChanged, this, [this, command](bool on) {
        // Outside a block, and for the registry's own calls, nothing is recorded.
        if (!mBlocked || mApplying) return;
        command->wantsEnabled = on;
        // Greys the action again at once; the enabledChanged this emits is ignored because
        // mApplying is set.
        if (on) setEnabledQuietly(*command, false);
    });
}

void CommandRegistry::setEnabledQuietly(Command& c, bool on) {
    // Restores the earlier flag rather than clearing it, because this can run inside the
    // enabledChanged handler while mApplying is already set.
    const bool wasApplying = mApplying;
    mApplying = true;
    c.action->setEnabled(on);
    mApplying = wasApplying;
}

}  // namespace pelorin
