#pragma once

#include <QObject>
#include <QPalette>
#include <QPointer>

class QAction;
class QTimer;

namespace pelorin {

struct AppContext;
class PreviewController;
class PreviewWindow;
class SlideShowOptionsWindow;

// The slide show: the preview steps to the next picture on a timer, in full screen unless the
// preview is a picture frame ("Monitor"), and stops by itself when the list ends. Its options
// (interval, stretching, transparency) last for the run and are not saved. Made before the
// preview's window is first used, so that its items go into the window's menu.
class SlideShowController : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultIntervalMs = 3000;
    static constexpr int kOpaque = 255;
    // The main window's top when Monitor gives the screen back to it.
    static constexpr int kMainWindowTop = 200;

    SlideShowController(AppContext& context, PreviewController& preview, QObject* parent = nullptr);

    [[nodiscard]] QAction* slideShowCommand() const { return mCommand; }
    // The preview's menu items "Slide show", "Monitor" and "Slide show options".
    [[nodiscard]] QAction* showItem() const { return mShowItem; }
    [[nodiscard]] QAction* monitorItem() const { return mMonitorItem; }
    [[nodiscard]] QAction* optionsItem() const { return mOptionsItem; }

    // "Slide show" of the main window: the preview on the current picture, and the show starts
    // as soon as the window is active.
    void startFromMainWindow();
    void setRunning(bool on);
    [[nodiscard]] bool running() const { return mRunning; }
    // One tick: the next picture, or the end of the show when there was none.
    void advance();
    // The FileID shown at the last step; -1 while no show runs.
    [[nodiscard]] int lastShown() const { return mLastShown; }
    [[nodiscard]] QTimer* timer() const { return mTimer; }

    // 0 ms keeps a running show where it is until a positive interval comes.
    void setInterval(int ms);
    [[nodiscard]] int interval() const { return mIntervalMs; }
    // Whether starting a show stretches the picture.
    void setStretchOnStart(bool on);
    [[nodiscard]] bool stretchOnStart() const { return mStretchOnStart; }
    // The preview's alpha, 0 (invisible) to 255, in effect while transparency is switched on.
    void setTransparency(int alpha);
    [[nodiscard]] int transparency() const { return mAlpha; }
    void setTransparent(bool on);
    [[nodiscard]] bool transparent() const { return mTransparent; }

    // The preview as a picture frame: borderless, on top, see-through where black, and the main
    // window out of sight below the screen while the preview shows; or all back.
    void setMonitor(bool on);
    [[nodiscard]] bool monitor() const { return mMonitor; }
    // The see-through mask from what the preview shows now; done after every change of picture
    // or size while Monitor is on.
    void updateSeeThrough();

    SlideShowOptionsWindow* optionsWindow();
    void showOptions();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void createCommand();
    void adoptWindow(PreviewWindow* window);
    void applyOpacity();
    void putMainWindowAway(bool away);

    AppContext& mContext;
    PreviewController& mPreview;
    QPointer<PreviewWindow> mWindow;
    QPointer<SlideShowOptionsWindow> mOptions;
    QAction* mCommand = nullptr;
    QAction* mShowItem;
    QAction* mMonitorItem;
    QAction* mOptionsItem;
    QTimer* mTimer;
    // Coalesces the mask updates of one change of picture or size.
    QTimer* mSeeThroughTimer;
    bool mRunning = false;
    bool mStartOnActivation = false;
    int mLastShown = -1;
    int mIntervalMs = kDefaultIntervalMs;
    bool mStretchOnStart = true;
    int mAlpha = kOpaque;
    bool mTransparent = false;
    bool mMonitor = false;
    QPalette mNormalPalette;
};

}  // namespace pelorin
