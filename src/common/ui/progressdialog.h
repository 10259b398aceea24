#pragma once

#include <QDateTime>
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace pelorin {

class StopRequest;

// The small progress window of the long passes (compaction, thumbnail rebuild): the item number,
// the total, an estimate of the remaining time and "Stop".
class ProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProgressDialog(StopRequest& stop, QWidget* parent = nullptr);

    void start(const QString& caption, int maximum, bool canStop);
    void setMaximum(int n);
    void setPosition(int n);

private:
    StopRequest& mStop;
    QLabel* mPositionLabel;
    QLabel* mMaximumLabel;
    QLabel* mRemainingLabel;
    QProgressBar* mProgressBar;
    QPushButton* mStopButton;
    QDateTime mStart;
    int mMax = 0;
    int mPosition = 0;
};

}  // namespace pelorin
