#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

#include "catalog/sections/sectiontree.h"

class QAction;
class QDockWidget;

namespace pelorin {

class Album;
struct AppContext;
class SetCategoryDialog;

// "Set category" and "Set person": the check-box window that links the chosen pictures to the
// checked categories or persons and unlinks them from the others, makes records for typed
// names, and follows the current picture while it shows. It floats above the main window or,
// with IsCatDock, sits in a dock at its right edge, which the main window places. In its picker
// modes it returns the checked names instead.
class SetCategoryController : public QObject {
    Q_OBJECT
public:
    enum class Kind { Categories, Persons };

    explicit SetCategoryController(AppContext& context, QObject* parent = nullptr);
    // Writes IsCatDock, whether the window is docked now, once it was shown.
    ~SetCategoryController() override;

    [[nodiscard]] QAction* setCategoryCommand() const { return mSetCategory; }
    [[nodiscard]] QAction* setPersonCommand() const { return mSetPerson; }
    [[nodiscard]] SetCategoryDialog* dialog() const { return mDialog; }
    // The window's frame: the main window adds it at its right edge.
    [[nodiscard]] QDockWidget* dock() const;
    [[nodiscard]] bool docked() const;
    [[nodiscard]] bool picking() const { return mPicking; }
    // Whether the Search page is open: its current picture may then be annotated unclicked.
    std::function<bool()> searchShowing;
    // The Search page opened: a shown window closes, and it floats from then on, centred over
    // the main window with its size kept, so that the page's pickers can use it.
    void leaveDock();

    // "Set category" or "Set person": fills the window for the chosen pictures and shows it,
    // docked when IsCatDock says so.
    void open(Kind kind);
    // Reads the tree and the check marks afresh from the tables, discarding unsaved checks.
    void fill();
    // "Add": the typed path into the tree, checked.
    void addTyped();
    // "OK": applies the tree to the chosen pictures (or ends the picking).
    void accept();
    // "Cancel": the tree as the tables have it; the window closes unless docked.
    void cancel();
    // The picker modes: the window, floating, with `chosen` checked; the checked full names on
    // "OK", nothing when cancelled or closed. Names no longer in the album drop out.
    std::optional<QStringList> pick(Kind kind, const QStringList& chosen);

signals:
    // New categories or persons were made: a shown tree of that section lacks their nodes.
    void recordsAdded(pelorin::Section section);
    // The docked window appeared or went: the grid beside it changed width.
    void dockedRoomChanged();
    // The picker's answer.
    void picked(bool accepted);

private:
    void showFloating();
    void createCommands();
    void createWindow();
    // The enabling rule of the commands, which also enables the window's content.
    [[nodiscard]] bool mayApply();
    [[nodiscard]] Section section() const;
    [[nodiscard]] std::vector<int32_t> chosenPictures() const;
    void closeUnlessDocked();
    void showErrors(const QStringList& errors);

    AppContext& mContext;
    // The album outlives the context, which its window may end before its children.
    Album& mAlbum;
    QAction* mSetCategory = nullptr;
    QAction* mSetPerson = nullptr;
    QPointer<QDockWidget> mDock;
    SetCategoryDialog* mDialog = nullptr;
    Kind mKind = Kind::Categories;
    bool mPicking = false;
    bool mShown = false;                // in annotation mode
    std::optional<QPoint> mFloatPlace;  // where the floating window shows next; centred at first
    QStringList mChosen;
};

}  // namespace pelorin
