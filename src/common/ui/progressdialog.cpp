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
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    auto* root = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    lCurrent = new QLabel(QStringLiteral("0"));
    lMax = new QLabel(QStringLiteral("0"));
    row->addWidget(new QLabel(QStringLiteral("Process image:")));
    row->addWidget(lCurrent);
    row->addWidget(new QLabel(QStringLiteral("from ")));
    row->addWidget(lMax);
    row->addStretch();
    root->addLayout(row);
    auto* timeRow = new QHBoxLayout;
    lTime = new QLabel(QStringLiteral("0:00:00"));
    timeRow->addWidget(new QLabel(QStringLiteral("Remaining time:")));
    timeRow->addWidget(lTime);
    timeRow->addStretch();
    root->addLayout(timeRow);
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setTextVisible(false);
    root->addWidget(ProgressBar1);
    btStop = new QPushButton(QStringLiteral("Stop"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btStop);
    root->addLayout(buttons);
    connect(btStop, &QPushButton::clicked, this, [this] { mStop.request(); });
    setMinimumWidth(320);
}

void ProgressDialog::Start(const QString& caption, int maximum, bool canStop) {
    SetMax(maximum);
    SetPosition(0);
    btStop->setEnabled(canStop);
    setWindowTitle(caption);
    mStart = QDateTime::currentDateTime();
    lTime->setText(QStringLiteral("0:00:00"));
    show();
}

void ProgressDialog::SetMax(int n) {
    mMax = n;
    ProgressBar1->setRange(0, std::max(n, 1));
    lMax->setNum(n);
}

void ProgressDialog::SetPosition(int n) {
    mPosition = n;
    ProgressBar1->setValue(std::clamp(n, 0, ProgressBar1->maximum()));
    lCurrent->setNum(n);
    if (n > 0) {
        const qint64 elapsedMs = mStart.msecsTo(QDateTime::currentDateTime());
        const qint64 remainingMs = elapsedMs / n * std::max(0, mMax - n);
        const QTime t = QTime(0, 0).addMSecs(static_cast<int>(std::min<qint64>(remainingMs, 86399999)));
        lTime->setText(QLocale().toString(t, QLocale::LongFormat));
    }
    QApplication::processEvents();
}

}  // namespace pelorin
