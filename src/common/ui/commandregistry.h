#pragma once

#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QTimer;
class QToolBar;
class QWidget;

namespace pelorin {

// Where a command or a sub-menu sits in a menu. `path` names the menu from the top: {"&File"}, or
// {"&View", "Thumb style"} for a sub-menu. Entries sort by group, then order, then registration;
// a separator stands between two groups.
struct MenuPlace {
    QStringList path{};
    int group = 0;
    int order = 0;
};

// Where a command or a widget sits in the tool bar; the same rules as in a menu.
struct ToolPlace {
    int group = 0;
    int order = 0;
};

enum class Delivery {
    Direct,
    // After the click has been delivered: for commands that open their own loop or rebuild the
    // menu that is still delivering the click.
    Queued,
};

// Every member has an initializer, so that a designated initializer may leave any of them out.
struct CommandSpec {
    QString id{};  // the action's object name, by which tests and saved layouts find it
    QString caption{};
    QString hint{};  // status tip; also the tool tip, which falls back to the caption
    QList<QKeySequence> shortcuts{};
    QIcon icon{};
    bool checkable = false;
    QString exclusiveGroup{};  // commands naming the same group check one another off
    std::vector<MenuPlace> menus{};
    std::optional<ToolPlace> tool{};
    Delivery delivery = Delivery::Direct;
};

// The window's commands in one table: features register theirs, the window builds the menus and
// the tool bar from it, and one update pass brings every command's state up to date.
class CommandRegistry : public QObject {
    Q_OBJECT
public:
    // `owner` (the window) owns the actions and the menus, so that they live and die with it and
    // a pass over its actions finds them.
    explicit CommandRegistry(QWidget* owner);
    ~CommandRegistry() override;

    // Null when `spec.id` is empty or taken. The callbacks are first asked in the next update pass;
    // a `checked` callback makes the command checkable.
    QAction* add(const CommandSpec& spec, std::function<void()> run, std::function<bool()> enabled = {},
                 std::function<bool()> checked = {}, std::function<bool()> visible = {});
    [[nodiscard]] QAction* action(const QString& id) const;

    // Top-level menus in this order; menus not named here follow in order of first use.
    void setMenuOrder(const QStringList& titles);
    // The menu at `path`, made on first use, for controllers that fill it themselves. A build
    // leaves the items it did not put there alone.
    QMenu* menu(const QStringList& path);
    // Where the sub-menu at `path` sits in its parent menu.
    void placeMenu(const QStringList& path, int group, int order);
    // A top-level menu that never goes into the menu bar, such as a context menu; commands reach
    // it by the path {name}.
    QMenu* popupMenu(const QString& name);

    // The returned action stands for the widget in the tool bar; the widget greys with the
    // commands while blocked.
    QAction* addToolWidget(int group, int order, QWidget* widget);

    // Both may run again after more commands were registered: what an earlier build put in is
    // taken out first. The bar's own properties (its object name, by which a saved layout finds
    // it) are left as they are.
    void buildMenus(QMenuBar* bar);
    void buildToolBar(QToolBar* bar);

    void updateStates();
    // Runs the update pass now and then every `intervalMs`; menus run it as they open anyway.
    void startUpdates(int intervalMs);
    // While blocked every command is greyed, whatever its callback or anyone else says; on release
    // each gets back what its callback says, or the state it would have had without the block.
    void setBlocked(bool blocked);
    [[nodiscard]] bool blocked() const { return mBlocked; }

private:
    struct Command;
    struct MenuNode;

    MenuNode* node(const QStringList& path);
    [[nodiscard]] MenuNode* findNode(const QStringList& path) const;
    void fillMenu(MenuNode& n);
    void watchEnabled(Command& c);
    void setEnabledQuietly(Command& c, bool on);

    QWidget* mOwner;
    std::vector<std::unique_ptr<Command>> mCommands;  // tool widgets too, with an empty id
    std::vector<std::unique_ptr<MenuNode>> mMenus;    // parents before their sub-menus
    std::vector<std::pair<QString, QActionGroup*>> mExclusive;
    QStringList mMenuOrder;
    QPointer<QMenuBar> mBar;
    std::vector<QPointer<QAction>> mBarItems;
    QPointer<QToolBar> mToolBar;
    std::vector<QPointer<QAction>> mToolItems;
    std::vector<QPointer<QAction>> mToolSeparators;
    QTimer* mTimer = nullptr;
    int mNextSeq = 0;
    bool mBlocked = false;
    bool mApplying = false;  // our own setEnabled calls are not someone else's wish
};

}  // namespace pelorin
