#include "view/ui/slideshowcontroller.h"

#include <QAction>
#include <QBitmap>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "browse/browsestate.h"
#include "catalog/pictures/thumbgeometry.h"
#include "common/prompts.h"
#include "common/ui/appcontext.h"
#include "common/ui/commandregistry.h"
#include "view/ui/previewcontroller.h"
#include "view/ui/previewwindow.h"
#include "view/ui/slideshowoptionswindow.h"

namespace pelorin {

SlideShowController::SlideShowController(AppContext& context, PreviewController& preview, QObject* parent)
    : QObject(parent), mContext(context), mPreview(preview) {
    mTimer = new QTimer(this);
    mTimer->setInterval(mIntervalMs);
    connect(mTimer, &QTimer::timeout, this, &SlideShowController::advance);
    mSeeThroughTimer = new QTimer(this);
    mSeeThroughTimer->setSingleShot(true);
    mSeeThroughTimer->setInterval(0);
    connect(mSeeThroughTimer, &QTimer::timeout, this, &SlideShowController::updateSeeThrough);

    mShowItem = new QAction(QStringLiteral("Slide show"), this);
    mShowItem->setCheckable(true);
    connect(mShowItem, &QAction::triggered, this, &SlideShowController::setRunning);
    mMonitorItem = new QAction(QStringLiteral("Monitor"), this);
    mMonitorItem->setCheckable(true);
    connect(mMonitorItem, &QAction::triggered, this, &SlideShowController::setMonitor);
    mOptionsItem = new QAction(QStringLiteral("Slide show options"), this);
    connect(mOptionsItem, &QAction::triggered, this, &SlideShowController::showOptions);

    connect(&mPreview, &PreviewController::windowCreated, this, &SlideShowController::adoptWindow);
    // Connected after the preview, which has the new picture on screen by then.
    connect(&mContext.browse, &BrowseState::currentPictureChanged, this, [this] {
        if (mMonitor) mSeeThroughTimer->start();
    });
    createCommand();
}

// "Slide show" in the View menu, after "Show temp list"; like the other commands on "this picture"
// it waits for a thumbnail click.
void SlideShowController::createCommand() {
    mCommand = mContext.commands.add(
        {.id = QStringLiteral("aSlideShow"),
         .caption = QStringLiteral("Slide show"),
         .menus = {{{QStringLiteral("&View")}, 0, 5}}},
        [this] { startFromMainWindow(); }, [this] { return mContext.browse.thumbClicked(); });
}

void SlideShowController::adoptWindow(PreviewWindow* window) {
    mWindow = window;
    mNormalPalette = window->palette();
    window->installEventFilter(this);
    mPreview.addAfterFullScreen({mShowItem, mMonitorItem, mOptionsItem});
    applyOpacity();
}

void SlideShowController::startFromMainWindow() {
    if (!mContext.mayAct() || !mContext.browse.thumbClicked() || mContext.browse.currentPicture() <= 0)
        return;
    PreviewWindow* w = mPreview.window();
    const bool wasOpen = w->isVisible();
    // Full screen from its first showing on, over the sample's size for the window that the show
    // leaves: a window that the window manager has only just mapped may keep its size when its
    // flags change at once (seen with openbox).
    if (!wasOpen && !mMonitor) {
        mPreview.fitToSample();
        mPreview.setFullScreen(true);
    }
    mStartOnActivation = true;
    mPreview.open();
    if (!mContext.browse.previewOpen()) {  // the picture's record is gone
        mStartOnActivation = false;
        if (!wasOpen) w->close();
        return;
    }
    // Already the active window: no activation comes to wait for.
    if (mStartOnActivation && w->isActiveWindow()) {
        mStartOnActivation = false;
        setRunning(true);
    }
}

void SlideShowController::setRunning(bool on) {
    mShowItem->setChecked(on);
    if (on == mRunning) return;
    mRunning = on;
    if (!mMonitor) mPreview.setFullScreen(on);
    if (on) {
        if (mStretchOnStart) mPreview.checkStretch(true);
        mLastShown = mContext.browse.currentPicture();
        if (mIntervalMs > 0) mTimer->start(mIntervalMs);
    } else {
        mPreview.checkStretch(false);
        mLastShown = -1;
        mTimer->stop();
    }
}

// The step is the preview's "Next"; a picture that stayed current means the list has ended.
void SlideShowController::advance() {
    if (!mRunning || mIntervalMs <= 0) return;
    mContext.browse.stepPicture(1);
    const int shown = mContext.browse.currentPicture();
    if (shown != mLastShown) {
        mLastShown = shown;
        return;
    }
    setRunning(false);
}

void SlideShowController::setInterval(int ms) {
    mIntervalMs = std::max(0, ms);
    if (mIntervalMs > 0) mTimer->setInterval(mIntervalMs);
    if (!mRunning) return;
    if (mIntervalMs > 0)
        mTimer->start();
    else
        mTimer->stop();
}

void SlideShowController::setStretchOnStart(bool on) {
    mStretchOnStart = on;
    if (mWindow) mPreview.checkStretch(on);
}

void SlideShowController::setTransparency(int alpha) {
    mAlpha = std::clamp(alpha, 0, kOpaque);
    applyOpacity();
}

void SlideShowController::setTransparent(bool on) {
    mTransparent = on;
    applyOpacity();
}

// Without a compositor the window stays opaque on X11; the value is kept all the same.
void SlideShowController::applyOpacity() {
    if (mWindow) mWindow->setWindowOpacity(mTransparent ? mAlpha / double(kOpaque) : 1.0);
}

void SlideShowController::setMonitor(bool on) {
    mMonitorItem->setChecked(on);
    if (on == mMonitor) return;
    mMonitor = on;
    PreviewWindow* w = mPreview.window();
    setTransparent(on);
    if (mOptions) mOptions->showValues(roundHalfEven(mIntervalMs / 1000.0), mAlpha, mStretchOnStart, on);
    if (on) {
        putMainWindowAway(true);
        QPalette black = mNormalPalette;
        black.setColor(QPalette::Window, Qt::black);
        w->setPalette(black);
        // New flags hide the window; it comes back with them.
        const bool shown = w->isVisible();
        w->setWindowFlag(Qt::FramelessWindowHint, true);
        w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (shown) w->show();
        mSeeThroughTimer->start();
    } else {
        mSeeThroughTimer->stop();
        w->clearMask();
        putMainWindowAway(false);
        // A normal window again, with its border: full screen too is left.
        if (w->fullScreen()) mPreview.setFullScreen(false);
        w->setPalette(mNormalPalette);
        w->setWindowFlag(Qt::FramelessWindowHint, false);
        w->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        w->show();
    }
}

// The black pixels of what the window shows (its black background among them) let the desktop
// through. A shape mask, since it works on X11 without a compositor as well.
void SlideShowController::updateSeeThrough() {
    if (!mWindow) return;
    mWindow->clearMask();
    if (!mMonitor || !mWindow->isVisible()) return;
    QImage shot = mWindow->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shot.size() != mWindow->size()) shot = shot.scaled(mWindow->size());
    // MaskInColor sets the black pixels' bits, which a QBitmap takes as white: not shown. An
    // all-black window gets an empty mask, which Qt takes as none: it stays reachable.
    mWindow->setMask(QBitmap::fromImage(shot.createMaskFromColor(qRgb(0, 0, 0), Qt::MaskInColor)));
}

// Below the screen's bottom edge, and hidden as well: window managers may keep a window partly on
// screen whatever it asks.
void SlideShowController::putMainWindowAway(bool away) {
    QWidget* main = mContext.window;
    if (!main) return;
    if (!away) {
        main->move(main->x(), kMainWindowTop);
        main->show();
        return;
    }
    const QScreen* screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    if (screen) main->move(main->x(), screen->geometry().bottom() + 1 + 5);
    main->hide();
}

SlideShowOptionsWindow* SlideShowController::optionsWindow() {
    if (mOptions) return mOptions;
    mOptions = new SlideShowOptionsWindow(mContext.window);
    connect(mOptions, &SlideShowOptionsWindow::intervalChanged, this,
            [this](int seconds) { setInterval(seconds * 1000); });
    connect(mOptions, &SlideShowOptionsWindow::transparencyChanged, this,
            &SlideShowController::setTransparency);
    connect(mOptions, &SlideShowOptionsWindow::stretchClicked, this, &SlideShowController::setStretchOnStart);
    connect(mOptions, &SlideShowOptionsWindow::transparentClicked, this,
            &SlideShowController::setTransparent);
    connect(mOptions, &SlideShowOptionsWindow::valueRefused, this, [this](const QString& text) {
        mContext.prompts.message(text, Prompts::Icon::Error, Prompts::Ok);
    });
    return mOptions;
}

void SlideShowController::showOptions() {
    SlideShowOptionsWindow* o = optionsWindow();
    o->showValues(roundHalfEven(mIntervalMs / 1000.0), mAlpha, mStretchOnStart, mTransparent);
    o->show();
    o->raise();
    o->activateWindow();
}

bool SlideShowController::eventFilter(QObject* watched, QEvent* e) {
    if (watched != mWindow) return QObject::eventFilter(watched, e);
    switch (e->type()) {
        case QEvent::WindowActivate:
            // Queued: starting changes the window's flags, which must not happen inside its own
            // event.
            if (mStartOnActivation) {
                mStartOnActivation = false;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (mWindow && mWindow->isVisible()) setRunning(true);
                    },
                    Qt::QueuedConnection);
            }
            break;
        case QEvent::Close:
            // Before the preview's own closing, which leaves full screen.
            mStartOnActivation = false;
            setRunning(false);
            // Monitor stays on for the next showing, but the main window must not stay out of
            // reach meanwhile.
            if (mMonitor) putMainWindowAway(false);
            break;
        case QEvent::Show:
            if (mMonitor && mContext.window && mContext.window->isVisible()) putMainWindowAway(true);
            if (mMonitor) mSeeThroughTimer->start();
            break;
        case QEvent::Resize:
            if (mMonitor) mSeeThroughTimer->start();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, e);
}

}  // namespace pelorin
