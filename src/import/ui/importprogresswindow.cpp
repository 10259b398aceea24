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
    NumFilesLabel = new QLabel(QStringLiteral("0"));
    ProcFilesLabel = new QLabel(QStringLiteral("0"));
    lTime = new QLabel(QStringLiteral("00:00:00"));
    grid->addWidget(new QLabel(QStringLiteral("Number of files:")), 0, 0);
    grid->addWidget(NumFilesLabel, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Processed files:")), 1, 0);
    grid->addWidget(ProcFilesLabel, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Remaining time:")), 2, 0);
    grid->addWidget(lTime, 2, 1);
    grid->setColumnStretch(1, 1);
    root->addLayout(grid);
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setTextVisible(false);
    root->addWidget(ProgressBar1);
    Memo1 = new QPlainTextEdit;
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setMinimumHeight(160);
    root->addWidget(Memo1);
    pShots = new SampleStrip;
    pShots->setMinimumWidth(5 * 80 + 5);
    root->addWidget(pShots);
    Button1 = new QPushButton(QStringLiteral("Stop"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    root->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, [this] { mStop.request(); });
    resize(560, 480);
}

void ImportProgressWindow::clear() {
    Memo1->clear();
    ProgressBar1->setValue(0);
    NumFilesLabel->setText(QStringLiteral("0"));
    ProcFilesLabel->setText(QStringLiteral("0"));
    lTime->setText(QStringLiteral("00:00:00"));
    pShots->clear();
}

void ImportProgressWindow::setTotal(int files) {
    NumFilesLabel->setNum(files);
    ProgressBar1->setRange(0, std::max(files, 1));
    ProgressBar1->setValue(0);
}

void ImportProgressWindow::setProgress(int position, const QString& remaining) {
    ProgressBar1->setValue(std::min(position, ProgressBar1->maximum()));
    ProcFilesLabel->setNum(position);
    lTime->setText(remaining);
}

void ImportProgressWindow::addLog(const QString& line) {
    Memo1->appendPlainText(line);
}

void ImportProgressWindow::addShot(const QImage& image, const QString& caption) {
    pShots->addSample(image, caption);
}

int ImportProgressWindow::shotCount() const {
    return pShots->shownCount();
}

void ImportProgressWindow::closeEvent(QCloseEvent* e) {
    e->ignore();
}

void ImportProgressWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) return;  // Escape would close it behind the run's back
    QDialog::keyPressEvent(e);
}

}  // namespace pelorin
