#include "view/ui/previewwindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "view/previewtexts.h"

namespace pelorin {

namespace {
const QColor kText(240, 202, 166);

void colour(QLabel* l, bool present, const QColor& normal = kText) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, present ? normal : QColor(Qt::gray));
    l->setPalette(p);
}
}  // namespace

PreviewWindow::PreviewWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Preview"));
    setMinimumSize(320, 240);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    mPictureView = new QLabel(this);
    mPictureView->setObjectName(QStringLiteral("PreviewImage"));
    mPictureView->setAlignment(Qt::AlignCenter);
    mPictureView->setMinimumSize(1, 1);
    column->addWidget(mPictureView, 1);

    const char* names[] = {"pSubject", "pDayEvent", "pProperties", "pEXIF"};
    for (int i = 0; i < 4; ++i) {
        mPanels[i] = addPanel(names[i]);
        column->addWidget(mPanels[i]);
    }
    addLabel(mPanels[0], "lInd");
    addLabel(mPanels[0], "lSubject");
    addLabel(mPanels[1], "lFullDate");
    addLabel(mPanels[1], "lDayEvent");
    addLabel(mPanels[2], "lSize");
    addLabel(mPanels[2], "lLocation");
    for (const char* name : {"lFlash", "lISO", "lAperture", "lExposure", "lFocalLength", "lPhotoDate"})
        addLabel(mPanels[3], name);
    for (QWidget* p : mPanels) static_cast<QHBoxLayout*>(p->layout())->addStretch(1);

    mMenu = new QMenu(this);
    mMenu->setObjectName(QStringLiteral("PreviewMenu"));
}

QWidget* PreviewWindow::addPanel(const char* name) {
    auto* panel = new QWidget(this);
    panel->setObjectName(QLatin1String(name));
    panel->setFixedHeight(kPanelHeight);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(5);
    return panel;
}

QLabel* PreviewWindow::addLabel(QWidget* panel, const char* name) {
    auto* l = new QLabel(panel);
    l->setObjectName(QLatin1String(name));
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
    colour(l, true);
    static_cast<QHBoxLayout*>(panel->layout())->addWidget(l);
    return l;
}

QLabel* PreviewWindow::label(const QString& objectName) const {
    return findChild<QLabel*>(objectName);
}

void PreviewWindow::setPicture(const QImage& picture) {
    mPicture = picture;
    showPicture();
}

void PreviewWindow::setStretched(bool on) {
    mStretched = on;
    showPicture();
}

// Stretched: in proportion to the picture area, the longer side filling it.
void PreviewWindow::showPicture() {
    if (mPicture.isNull()) {
        mPictureView->clear();
        return;
    }
    QImage shown = mPicture;
    if (mStretched) shown = mPicture.scaled(pictureAreaSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    mPictureView->setPixmap(QPixmap::fromImage(shown));
}

void PreviewWindow::setTexts(const PreviewTexts& t) {
    label(QStringLiteral("lInd"))->setText(t.indicator);
    QLabel* subject = label(QStringLiteral("lSubject"));
    subject->setText(t.subject);
    colour(subject, t.subjectPresent);
    label(QStringLiteral("lSize"))->setText(t.size);
    label(QStringLiteral("lLocation"))->setText(t.location);
    label(QStringLiteral("lFullDate"))->setText(t.fullDate);
    QLabel* event = label(QStringLiteral("lDayEvent"));
    event->setText(t.dayEvent);
    colour(event, t.dayEventPresent);
    QLabel* flash = label(QStringLiteral("lFlash"));
    flash->setText(QStringLiteral(" Flash "));
    // Fired: black on the text colour; not fired: gray on black.
    flash->setAutoFillBackground(t.flash);
    QPalette p = flash->palette();
    p.setColor(QPalette::Window, kText);
    p.setColor(QPalette::WindowText, t.flash ? QColor(Qt::black) : QColor(Qt::gray));
    flash->setPalette(p);
    label(QStringLiteral("lISO"))->setText(t.iso);
    label(QStringLiteral("lAperture"))->setText(t.aperture);
    label(QStringLiteral("lExposure"))->setText(t.exposure);
    label(QStringLiteral("lFocalLength"))->setText(t.focalLength);
    label(QStringLiteral("lPhotoDate"))->setText(t.photoDate);
}

void PreviewWindow::setPanelShown(Panel panel, bool shown) {
    mPanels[static_cast<int>(panel)]->setVisible(shown);
}

bool PreviewWindow::panelShown(Panel panel) const {
    return !mPanels[static_cast<int>(panel)]->isHidden();
}

int PreviewWindow::panelsHeight() const {
    int h = 0;
    for (const QWidget* p : mPanels)
        if (!p->isHidden()) h += kPanelHeight;
    return h;
}

QSize PreviewWindow::pictureAreaSize() const {
    return {width(), std::max(1, height() - panelsHeight())};
}

void PreviewWindow::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Right:
            emit nextRequested();
            return;
        case Qt::Key_Left:
            emit previousRequested();
            return;
        case Qt::Key_Escape:
            close();
            return;
        default:
            QWidget::keyPressEvent(e);
    }
}

// Towards the user: the next picture.
void PreviewWindow::wheelEvent(QWheelEvent* e) {
    const int dy = e->angleDelta().y();
    if (dy < 0) emit nextRequested();
    if (dy > 0) emit previousRequested();
    e->accept();
}

void PreviewWindow::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    emit closed();
}

void PreviewWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (mStretched) showPicture();
}

void PreviewWindow::contextMenuEvent(QContextMenuEvent* e) {
    mMenu->popup(e->globalPos());
}

}  // namespace pelorin
