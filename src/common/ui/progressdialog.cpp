/*
 * Drives a progress window that `start` resets and shows, and that the pass then feeds through
 * `setPosition` after each item. Each update refreshes the labels and the bar, estimates the
 * remaining time from the mean time per item so far, and runs the event loop. That lets the window
 * repaint and lets Stop set the shared stop request.
 */
#include "common/ui/progressdialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

#include "common/stoprequest.h"

namespace pelorin {

ProgressDialog::ProgressDialog(StopRequest& stop, QWidget* parent) : QDialog(parent), mStop(stop) {
    // A title bar without close, minimise or maximise buttons, so the window can only be ended
    // through the pass.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    auto* root = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    mPositionLabel = new QLabel(QStringLiteral("0"));
    mMaximumLabel = new QLabel(QStringLiteral("0"));
    row->addWidget(new QLabel(QStringLiteral("Process image:")));
    row->addWidget(mPositionLabel);
    row->addWidget(new QLabel(QStringLiteral("from ")));
    row->addWidget(mMaximumLabel);
    row->addStretch();
    root->addLayout(row);
    auto* timeRow = new QHBoxLayout;
    mRemainingLabel = new QLabel(QStringLiteral("0:00:00"));
    timeRow->addWidget(new QLabel(QStringLiteral("Remaining time:")));
    timeRow->addWidget(mRemainingLabel);
    timeRow->addStretch();
    root->addLayout(timeRow);
    mProgressBar = new QProgressBar;
    mProgressBar->setTextVisible(false);
    root->addWidget(mProgressBar);
    mStopButton = new QPushButton(QStringLiteral("Stop"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(mStopButton);
    root->addLayout(buttons);
    // The pass reads this request; clicking does not end anything directly.
    connect(mStopButton, &QPushButton::clicked, this, [this] { mStop.request(); });
    setMinimumWidth(320);
}

void ProgressDialog::start(const QString& caption, int maximum, bool canStop) {
    setMaximum(maximum);
    setPosition(0);
    mStopButton->setEnabled(canStop);
    setWindowTitle(caption);
    // This is the baseline of every later time estimate.
    mStart = QDateTime::currentDateTime();
    mRemainingLabel->setText(QStringLiteral("0:00:00"));
    show();
}

void ProgressDialog::setMaximum(int n) {
    mMax = n;
    // With n = 0 the range would be 0..0, which QProgressBar shows as a busy indicator, so the bar
    // keeps a range of at least 1.
    mProgressBar->setRange(0, std::max(n, 1));
    mMaximumLabel->setNum(n);
}

void ProgressDialog::setPosition(int n) {
    mPosition = n;
    // Positions beyond the total, or below zero, keep the bar full or empty while the label shows
    // the real number.
    mProgressBar->setValue(std::clamp(n, 0, mProgressBar->maximum()));
    mPositionLabel->setNum(n);
    if (n > 0) {
        const qint64 elapsedMs = mStart.msecsTo(QDateTime::currentDateTime());
        // The per-item time is divided first: 5000 ms for 10 items with a total of 40 gives 500 ×
        // 30 = 15000 ms. A position past the total gives 0.
        const qint64 remainingMs = elapsedMs / n * std::max(0, mMax - n);
        // QTime holds less than one day, so the estimate is capped at 23:59:59.999, which also
        // keeps the int cast in range.
        const QTime t = QTime(0, 0).addMSecs(static_cast<int>(std::min<qint64>(remainingMs, 86399999)));
        mRemainingLabel->setText(QLocale().toString(t, QLocale::LongFormat));
    }
    // Without this, nothing repaints and Stop cannot be clicked until the pass returns.
    QApplication::processEvents();
}

}  // namespace pelorin
