#pragma once

#include <QDialog>
#include <QImage>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace pelorin {

class StopRequest;
class SampleStrip;

// The import progress window: counts, remaining time, a log of the files met and a strip of the
// latest samples. "Stop" asks the run to end after the files already started.
class ImportProgressWindow : public QDialog {
    Q_OBJECT
public:
    explicit ImportProgressWindow(StopRequest& stop, QWidget* parent = nullptr);

    // Before a run: log, counts and strip cleared.
    void clear();
    void setTotal(int files);
    void setProgress(int position, const QString& remaining);
    void addLog(const QString& line);
    // The next sample in the strip; when it is full every frame moves one to the left.
    void addShot(const QImage& image, const QString& caption);
    [[nodiscard]] int shotCount() const;

    // What the tests read.
    [[nodiscard]] QLabel* fileCountLabel() const { return mFileCountLabel; }
    [[nodiscard]] QLabel* processedCountLabel() const { return mProcessedCountLabel; }
    [[nodiscard]] QPlainTextEdit* logView() const { return mLogView; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    StopRequest& mStop;
    QLabel* mFileCountLabel;
    QLabel* mProcessedCountLabel;
    QLabel* mRemainingLabel;
    QProgressBar* mProgressBar;
    QPlainTextEdit* mLogView;
    SampleStrip* mSampleStrip;
    QPushButton* mStopButton;
};

// "hh:mm:ss" for a number of seconds.
QString remainingText(double seconds);

}  // namespace pelorin
