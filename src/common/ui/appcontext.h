#pragma once

#include <functional>

class QWidget;

namespace pelorin {

class Album;
class BrowseState;
class CatalogEvents;
class CommandRegistry;
class Prompts;
class StatusBar;
class TaskRunner;

// What a feature's controller is given instead of the main window: the open album, the user's
// view of it, the program-wide services and the events that tie the features together.
struct AppContext {
    Album& album;
    Prompts& prompts;
    BrowseState& browse;
    // The window's commands: every controller registers its own with their places in the menus
    // and the tool bar.
    CommandRegistry& commands;
    StatusBar& status;
    TaskRunner& tasks;
    CatalogEvents& events;
    // The parent of the controllers' dialogs and windows.
    QWidget* window = nullptr;
    // Every command that changes a table calls this when it completes: the changed tables are
    // written at once, so that a crash a moment later loses no saved edit.
    std::function<void()> commandCompleted;
    // "Save databases": every table written, each file named in the status bar meanwhile.
    std::function<void()> saveDatabases;
    // Whether a command may act on the album now: no long pass runs and the program is not
    // ending.
    std::function<bool()> mayAct;
};

}  // namespace pelorin
