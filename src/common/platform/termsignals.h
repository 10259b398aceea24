#pragma once

#include <QObject>

class QSocketNotifier;

namespace pelorin {

// Turns SIGTERM and SIGINT into a Qt signal on the user-interface thread, so that a desktop
// logout or Ctrl+C ends the program through its normal shutdown instead of killing it with
// unwritten tables. One instance at a time; the previous handlers come back when it is destroyed.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    [[nodiscard]] bool installed() const { return mNotifier != nullptr; }

signals:
    void received(int signalNumber);

private:
    void drain();
    QSocketNotifier* mNotifier = nullptr;
};

}  // namespace pelorin
