/*
 * Runs one pass at a time while keeping the blocked window still. `run` disables that window's
 * enabled actions, installs an application-wide event filter that drops user input, runs the pass
 * synchronously, and then undoes both in reverse order. Passes pump the event loop themselves, so
 * only the progress window and modal or popup windows other than the blocked window get input
 * meanwhile. The stop request is shared with the progress dialog and set by `stopForClosing` as
 * well.
 */
#include "common/ui/taskrunner.h"

#include <QAction>
#include <QApplication>
#include <QEvent>

#include "common/stoprequest.h"
#include "common/ui/progressdialog.h"

namespace pelorin {

namespace {
// The events by which a user acts; paint, timer and layout events pass as usual.
bool isInput(QEvent::Type t) {
    switch (t) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
    }
}
}  // namespace

TaskRunner::TaskRunner(QWidget& blocked, QObject* parent)
    : QObject(parent), mBlocked(blocked), mStop(std::make_unique<StopRequest>()) {}

TaskRunner::~TaskRunner() {
    // If the runner is destroyed while a pass runs, the filter is removed here so it does not
    // outlive the object.
    if (mBusy) qApp->removeEventFilter(this);
}

ProgressDialog* TaskRunner::progressDialog() {
    // The dialog is created on first use, owned by the blocked window, and tracked by a QPointer
    // so that deletion with the window is noticed.
    if (!mProgressDialog) mProgressDialog = new ProgressDialog(*mStop, &mBlocked);
    return mProgressDialog;
}

void TaskRunner::stopForClosing() {
    mClosing = true;
    mStop->request();
}

bool TaskRunner::run(QWidget* progress, const std::function<void()>& pass) {
    // Because the pass pumps events, a command could try to start a second pass from inside the
    // first; that call is refused.
    if (mBusy) return false;
    mBusy = true;
    mProgress = progress;
    holdCommands();
    qApp->installEventFilter(this);
    emit busyChanged(true);
    // The pass runs on this thread and returns only when done or stopped; the filter and held
    // commands stay in place for its whole duration.
    pass();
    qApp->removeEventFilter(this);
    releaseCommands();
    mProgress = nullptr;
    mBusy = false;
    emit busyChanged(false);
    return true;
}

// Every command the window owns, menus, tool bar and shortcuts alike; an explicitly disabled
// action ignores even a direct trigger.
void TaskRunner::holdCommands() {
    mHeld.clear();
    for (QAction* a : mBlocked.findChildren<QAction*>()) {
        // Actions that were already disabled are left alone, so the release does not enable them.
        if (!a->isEnabled()) continue;
        // Actions that belong to the progress widget or its descendants stay usable during the
        // pass.
        if (mProgress && a->parent() && a->parent()->isWidgetType() &&
            mProgress->isAncestorOf(static_cast<QWidget*>(a->parent())))
            continue;
        a->setEnabled(false);
        // Each held action is stored as a QPointer, so actions deleted during the pass are skipped
        // when commands are released.
        mHeld.emplace_back(a);
    }
}

void TaskRunner::releaseCommands() {
    for (const QPointer<QAction>& a : mHeld)
        if (a) a->setEnabled(true);
    mHeld.clear();
}

// The progress window and whatever modal window is up (a message the pass shows) take input;
// everything else waits for the pass to end.
bool TaskRunner::mayReceive(QObject* target) const {
    QObject* o = target;
    // An action is judged by the widget that owns it.
    if (auto* action = qobject_cast<QAction*>(target)) o = action->parent();
    // Non-widget objects such as timers and sockets always receive input, while an action without
    // a widget owner is blocked.
    if (!o || !o->isWidgetType()) return !qobject_cast<QAction*>(target);
    QWidget* window = static_cast<QWidget*>(o)->window();
    if (mProgress && window == mProgress) return true;
    // A modal dialog or popup raised during the pass takes input unless it is the blocked window
    // itself.
    if (window->isModal() || window->windowType() == Qt::Popup) return window != &mBlocked;
    return false;
}

bool TaskRunner::eventFilter(QObject* watched, QEvent* e) {
    if (mBusy && isInput(e->type()) && !mayReceive(watched)) {
        // Dropped input is marked as handled so it does not propagate further.
        e->accept();
        return true;
    }
    return QObject::eventFilter(watched, e);
}

}  // namespace pelorin
