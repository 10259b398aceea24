#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QAction;

namespace pelorin {

class ProgressDialog;
class StopRequest;

// Runs the long passes (an import, and later rescans, compaction, exports, copies) one at a time.
// A pass hands control to the event loop between items so that its progress window repaints and
// "Stop" can be pressed; meanwhile nothing else may act on the album. So while a pass runs, every
// command of the blocked window is disabled and user input reaches only the pass's own progress
// window and the modal prompts it raises.
class TaskRunner : public QObject {
    Q_OBJECT
public:
    // `blocked` is the window whose commands and controls stand still during a pass.
    explicit TaskRunner(QWidget& blocked, QObject* parent = nullptr);
    ~TaskRunner() override;

    [[nodiscard]] bool busy() const { return mBusy; }
    // "Stop" of the passes: their progress windows set it, the passes read it.
    [[nodiscard]] StopRequest& stop() const { return *mStop; }
    // The program is to close: the pass running is stopped, and its command, once it returns,
    // closes the window instead of going on.
    void stopForClosing();
    [[nodiscard]] bool closing() const { return mClosing; }
    // The progress window of the passes that have no window of their own.
    ProgressDialog* progressDialog();
    // Runs `pass` with `progress` as the one window that takes input. False, without running it,
    // while another pass runs.
    bool run(QWidget* progress, const std::function<void()>& pass);

signals:
    void busyChanged(bool busy);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    [[nodiscard]] bool mayReceive(QObject* target) const;
    void holdCommands();
    void releaseCommands();

    QWidget& mBlocked;
    QPointer<QWidget> mProgress;
    std::vector<QPointer<QAction>> mHeld;
    std::unique_ptr<StopRequest> mStop;
    QPointer<ProgressDialog> mProgressDialog;
    bool mBusy = false;
    bool mClosing = false;
};

}  // namespace pelorin
