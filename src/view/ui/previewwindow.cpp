/*
 * Shows one picture on black in a PictureView, with up to four fixed-height rows of labels under
 * it, a green message overlaid on the picture, and a context menu. The setters only change what is
 * shown: setPicture, setStretched, setTexts and setPanelShown. Keys, the wheel and mouse clicks
 * become signals for others to act on; the window itself handles only dragging, which moves it or
 * pans the picture. One single-shot timer turns a burst of resizes into one pictureAreaResized.
 * Another hides the message after 500 ms, and event() and eventFilter drop input while it runs.
 * Labels are looked up by object name, so the names given in the constructor must match those used
 * in setTexts.
 */
#include "view/ui/previewwindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindowStateChangeEvent>

#include "view/previewtexts.h"
#include "view/ui/pictureview.h"

namespace pelorin {

namespace {
const QColor kText(240, 202, 166);

// Only the text colour changes, to gray when the field is absent, so whatever background the label
// has stays as it is.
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
    mPictureView = new PictureView(this);
    column->addWidget(mPictureView, 1);
    // The filter gives eventFilter the picture's mouse events before PictureView gets them, for
    // the double click, the drag and panning.
    mPictureView->installEventFilter(this);
    // A child of the picture view rather than of the column, so it lies over the picture without
    // moving the panels; showMessage places it.
    mMessage = new QLabel(mPictureView);
    mMessage->setObjectName(QStringLiteral("lInfo"));
    mMessage->setAlignment(Qt::AlignCenter);
    mMessage->setAutoFillBackground(true);
    QPalette green = mMessage->palette();
    green.setColor(QPalette::Window, QColor(0, 128, 0));
    green.setColor(QPalette::WindowText, Qt::white);
    mMessage->setPalette(green);
    mMessage->hide();
    // A resize ends when the window has kept its size for a moment.
    mResizeSettled = new QTimer(this);
    mResizeSettled->setSingleShot(true);
    // resizeEvent restarts the timer on every resize, so a drag-resize emits pictureAreaResized
    // once, 150 ms after its last step.
    mResizeSettled->setInterval(150);
    connect(mResizeSettled, &QTimer::timeout, this, &PreviewWindow::pictureAreaResized);
    mMessageTimer = new QTimer(this);
    mMessageTimer->setSingleShot(true);
    mMessageTimer->setInterval(500);
    connect(mMessageTimer, &QTimer::timeout, mMessage, &QWidget::hide);

    // The order matches the Panel enum, because setPanelShown and panelShown index mPanels by the
    // enum's value.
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
    // The stretch after the labels keeps them packed against the left edge.
    for (QWidget* p : mPanels) static_cast<QHBoxLayout*>(p->layout())->addStretch(1);

    mMenu = new QMenu(this);
    mMenu->setObjectName(QStringLiteral("PreviewMenu"));
}

QWidget* PreviewWindow::addPanel(const char* name) {
    auto* panel = new QWidget(this);
    panel->setObjectName(QLatin1String(name));
    // panelsHeight counts kPanelHeight for each shown panel, so the height must stay fixed.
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
    // findChild searches all descendants and returns null if no label has the name; setTexts uses
    // the result without a check.
    return findChild<QLabel*>(objectName);
}

const QImage& PreviewWindow::picture() const {
    return mPictureView->picture();
}

void PreviewWindow::setPicture(const QImage& picture, bool original) {
    mOriginal = original;
    mPictureView->setActualSize(false);
    // The fit mode is set before the picture is handed to the view.
    applyFit();
    mPictureView->setPicture(picture);
}

void PreviewWindow::setStretched(bool on) {
    mStretched = on;
    applyFit();
}

void PreviewWindow::setResampleFilter(int filter) {
    mPictureView->setResampleFilter(filter);
}

void PreviewWindow::setActualSize(bool on) {
    mPictureView->setActualSize(on);
}

bool PreviewWindow::actualSize() const {
    return mPictureView->actualSize();
}

// Stretched: in proportion to the picture area, the longer side filling it. An original larger
// than the area shrinks to fit it; a sample shows as it is.
void PreviewWindow::applyFit() {
    // Stretch wins over the original flag: a stretched original gets Stretch, an unstretched
    // original Shrink, and an unstretched sample AsIs.
    mPictureView->setFit(mStretched  ? PictureView::Fit::Stretch
                         : mOriginal ? PictureView::Fit::Shrink
                                     : PictureView::Fit::AsIs);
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
    // isHidden, not isVisible, so a panel set to show counts as shown while the window itself is
    // hidden.
    return !mPanels[static_cast<int>(panel)]->isHidden();
}

int PreviewWindow::panelsHeight() const {
    int h = 0;
    for (const QWidget* p : mPanels)
        if (!p->isHidden()) h += kPanelHeight;
    return h;
}

QSize PreviewWindow::pictureAreaSize() const {
    // A window of 800×600 with three panels shown gives 800×528. The max keeps the height at least
    // 1 when the panels take all of it.
    return {width(), std::max(1, height() - panelsHeight())};
}

void PreviewWindow::showMessage(const QString& text) {
    mMessage->setText(text);
    // The label is placed at the bottom of the picture view's size at this moment, with 4 px added
    // to its text height.
    const int h = mMessage->sizeHint().height() + 4;
    mMessage->setGeometry(0, mPictureView->height() - h, mPictureView->width(), h);
    mMessage->show();
    mMessage->raise();
    // Starting again restarts the 500 ms, so a new message extends both the showing and the
    // blocked input.
    mMessageTimer->start();
}

bool PreviewWindow::messageShowing() const {
    // The null check covers events that reach event() during construction, before the timer
    // exists.
    return mMessageTimer && mMessageTimer->isActive();
}

void PreviewWindow::setFullScreen(bool on) {
    if (on == mFullScreen) return;
    mFullScreen = on;
    const bool wasVisible = isVisible();
    // Changing a window flag hides a visible widget. That is why leaving full screen calls
    // showNormal only if the window was showing, while full screen always shows it.
    setWindowFlag(Qt::FramelessWindowHint, on);
    if (on)
        showMaximized();
    else if (wasVisible)
        showNormal();
    raise();
}

// While a message shows, the window takes no input.
bool PreviewWindow::event(QEvent* e) {
    if (messageShowing()) {
        switch (e->type()) {
            case QEvent::KeyPress:
            case QEvent::Wheel:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::ContextMenu:
                // Returning true consumes these inputs; paint, resize and timer events still pass.
                return true;
            default:
                break;
        }
    }
    return QWidget::event(e);
}

// The picture: a double click switches full screen; a drag moves the window unless full screen,
// or pans a picture shown larger than the area.
bool PreviewWindow::eventFilter(QObject* watched, QEvent* e) {
    if (!mPictureView || watched != mPictureView) return QWidget::eventFilter(watched, e);
    // Presses on the picture go to the picture view, so they are blocked here as well as in
    // event().
    if (messageShowing() &&
        (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick))
        return true;
    switch (e->type()) {
        case QEvent::MouseButtonDblClick:
            // The press that follows the double click neither starts a drag nor is consumed; it
            // reaches the view.
            mNoDragOnNextPress = true;
            mDragging = false;
            emit fullScreenRequested();
            return true;
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() != Qt::LeftButton) break;
            if (mNoDragOnNextPress) {
                mNoDragOnNextPress = false;
                break;
            }
            mDragging = true;
            // Whether the drag pans or moves the window is fixed at the press, for the whole drag.
            mPanning = mPictureView->pannable();
            // Global positions stay valid while the window moves under the cursor.
            mDragStart = m->globalPosition().toPoint();
            return true;
        }
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (!mDragging || !(m->buttons() & Qt::LeftButton)) break;
            const QPoint at = m->globalPosition().toPoint();
            if (mPanning)
                mPictureView->panBy(at - mDragStart);
            else if (!mFullScreen)
                move(pos() + (at - mDragStart));
            else
                break;
            mDragStart = at;
            return true;
        }
        case QEvent::MouseButtonRelease:
            mDragging = false;
            mPanning = false;
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, e);
}

void PreviewWindow::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // In full screen the maximising comes from setFullScreen, so it is not reported as a change
    // made by the user.
    if (e->type() != QEvent::WindowStateChange || mFullScreen) return;
    const bool was = static_cast<QWindowStateChangeEvent*>(e)->oldState() & Qt::WindowMaximized;
    const bool now = windowState() & Qt::WindowMaximized;
    if (was != now) emit maximisedChanged(now);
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
        case Qt::Key_1:
            // The "1" key toggles between actual size and the fitted picture.
            emit zoomRequested(!actualSize());
            return;
        default:
            QWidget::keyPressEvent(e);
    }
}

// Towards the user: the next picture.
void PreviewWindow::wheelEvent(QWheelEvent* e) {
    const int dy = e->angleDelta().y();
    // With Ctrl, away from the user zooms in to the actual size, towards the user back out.
    if (e->modifiers() & Qt::ControlModifier) {
        if (dy != 0) emit zoomRequested(dy > 0);
        e->accept();
        return;
    }
    // A negative dy means the wheel turned towards the user. The event is accepted even when dy is
    // 0.
    if (dy < 0) emit nextRequested();
    if (dy > 0) emit previousRequested();
    e->accept();
}

void PreviewWindow::closeEvent(QCloseEvent* e) {
    // closed is emitted after the base handler has accepted the close.
    QWidget::closeEvent(e);
    emit closed();
}

void PreviewWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    mResizeSettled->start();
}

void PreviewWindow::contextMenuEvent(QContextMenuEvent* e) {
    // popup does not block; the menu holds whatever others have added to it.
    mMenu->popup(e->globalPos());
}

}  // namespace pelorin
