/*
 * Builds the main window's status bar from one holder widget holding a self-painted progress panel
 * and two fixed-width labels. The panel stores a clamped total and count and draws a framed bar
 * whose filled width is proportional to count/total.
 */
#include "common/ui/statusbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <algorithm>

namespace pelorin {

ProgressPanel::ProgressPanel(QWidget* parent) : QWidget(parent) {}

void ProgressPanel::setProgress(int total, int count) {
    // A negative total counts as 0, and the count is forced into 0..total, so the bar never
    // overflows its frame.
    mTotal = std::max(0, total);
    mCount = std::clamp(count, 0, mTotal);
    update();
}

void ProgressPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The outline is inset a little from the widget, most of all vertically.
    const QRect frame = rect().adjusted(1, 3, -2, -3);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(frame);
    // With a zero total only the empty frame is drawn, which also avoids dividing by zero.
    if (mTotal <= 0) return;
    QRect bar = frame.adjusted(1, 1, 0, 0);
    // The product is widened to 64 bits before dividing. For example, an inner width of 96 with
    // count 25 and total 100 gives 24 pixels.
    bar.setWidth(static_cast<int>(static_cast<qint64>(bar.width()) * mCount / mTotal));
    p.fillRect(bar, palette().color(QPalette::Highlight));
}

namespace {
QLabel* panelLabel(QWidget* parent, int width) {
    auto* l = new QLabel(parent);
    l->setFixedWidth(width);
    l->setFrameShape(QFrame::StyledPanel);
    l->setFrameShadow(QFrame::Sunken);
    return l;
}
}  // namespace

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("StatusBar1"));
    // One holder keeps the panels at the left in their order and at their widths.
    auto* holder = new QWidget(this);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    mProgress = new ProgressPanel(holder);
    mProgress->setFixedWidth(100);
    mText = panelLabel(holder, 200);
    mSpare = panelLabel(holder, 50);
    row->addWidget(mProgress);
    row->addWidget(mText);
    row->addWidget(mSpare);
    row->addStretch(1);
    addWidget(holder, 1);
}

void StatusBar::setText(const QString& text) {
    mText->setText(text);
    // At 200 pixels the label may cut off long text; the tool tip shows all of it.
    mText->setToolTip(text);
}

QString StatusBar::text() const {
    return mText->text();
}

}  // namespace pelorin
