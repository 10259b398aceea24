/*
 * Builds and updates a progress dialog for an import run: a grid of file counts and remaining
 * time, a progress bar, a read-only log and a sample strip, with a Stop button that only calls
 * request() on the shared StopRequest. The run feeds it through clear, setTotal, setProgress,
 * addLog and addShot; nothing in the dialog ends the run. Closing by the frame or by Escape is
 * refused, so only code can hide it.
 */
#include "import/ui/importprogresswindow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "common/stoprequest.h"
#include "import/ui/samplestrip.h"

namespace pelorin {

// Rounds to whole seconds and splits into hours, minutes and seconds, each padded to two digits:
// 3725.4 gives 01:02:05. NaN, infinite and negative values show 00:00:00; hours past 99 simply
// take more digits.
QString remainingText(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    const qint64 s = static_cast<qint64>(seconds + 0.5);
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

ImportProgressWindow::ImportProgressWindow(StopRequest& stop, QWidget* parent)
    : QDialog(parent), mStop(stop) {
    // No window buttons: the run ends by "Stop" only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    mFileCountLabel = new QLabel(QStringLiteral("0"));
    mProcessedCountLabel = new QLabel(QStringLiteral("0"));
    mRemainingLabel = new QLabel(QStringLiteral("00:00:00"));
    grid->addWidget(new QLabel(QStringLiteral("Number of files:")), 0, 0);
    grid->addWidget(mFileCountLabel, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Processed files:")), 1, 0);
    grid->addWidget(mProcessedCountLabel, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Remaining time:")), 2, 0);
    grid->addWidget(mRemainingLabel, 2, 1);
    grid->setColumnStretch(1, 1);
    root->addLayout(grid);
    mProgressBar = new QProgressBar;
    mProgressBar->setTextVisible(false);
    root->addWidget(mProgressBar);
    mLogView = new QPlainTextEdit;
    mLogView->setReadOnly(true);
    mLogView->setLineWrapMode(QPlainTextEdit::NoWrap);
    mLogView->setMinimumHeight(160);
    root->addWidget(mLogView);
    mSampleStrip = new SampleStrip;
    mSampleStrip->setMinimumWidth(5 * 80 + 5);
    root->addWidget(mSampleStrip);
    mStopButton = new QPushButton(QStringLiteral("Stop"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(mStopButton);
    root->addLayout(buttons);
    // The button only sets the request; nothing here closes or hides the dialog.
    connect(mStopButton, &QPushButton::clicked, this, [this] { mStop.request(); });
    resize(560, 480);
}

void ImportProgressWindow::clear() {
    mLogView->clear();
    mProgressBar->setValue(0);
    mFileCountLabel->setText(QStringLiteral("0"));
    mProcessedCountLabel->setText(QStringLiteral("0"));
    mRemainingLabel->setText(QStringLiteral("00:00:00"));
    mSampleStrip->clear();
}

void ImportProgressWindow::setTotal(int files) {
    mFileCountLabel->setNum(files);
    // At least 1 as the maximum, since with 0 files a 0..0 range would turn the bar into a busy
    // indicator.
    mProgressBar->setRange(0, std::max(files, 1));
    mProgressBar->setValue(0);
}

void ImportProgressWindow::setProgress(int position, const QString& remaining) {
    // Clamped to the maximum so that a position past the total fills the bar instead of being
    // ignored by QProgressBar; the label still shows the raw position.
    mProgressBar->setValue(std::min(position, mProgressBar->maximum()));
    mProcessedCountLabel->setNum(position);
    mRemainingLabel->setText(remaining);
}

void ImportProgressWindow::addLog(const QString& line) {
    mLogView->appendPlainText(line);
}

void ImportProgressWindow::addShot(const QImage& image, const QString& caption) {
    mSampleStrip->addSample(image, caption);
}

int ImportProgressWindow::shotCount() const {
    return mSampleStrip->shownCount();
}

void ImportProgressWindow::closeEvent(QCloseEvent* e) {
    // Every close request is refused, so the window cannot disappear while the run still writes to
    // it.
    e->ignore();
}

void ImportProgressWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) return;  // Escape would close it behind the run's back
    QDialog::keyPressEvent(e);
}

}  // namespace pelorin
