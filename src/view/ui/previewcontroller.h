#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <map>
#include <memory>
#include <utility>

#include "view/previewloader.h"

class QAction;

namespace pelorin {

struct AppContext;
class PreviewWindow;
class Volumes;

// "Preview": the current picture large in its own window, following the current picture as the
// user steps with the arrow keys, the wheel or the menu, with the information panels the
// settings ask for.
class PreviewController : public QObject {
    Q_OBJECT
public:
    explicit PreviewController(AppContext& context, QObject* parent = nullptr);
    ~PreviewController() override;

    PreviewWindow* window();
    [[nodiscard]] QAction* previewCommand() const { return mPreview; }
    // What decodes the pictures, ahead of the steps (for tests).
    [[nodiscard]] PreviewLoader* loaderInUse() const { return mLoader.get(); }

    // Shows the window with the current picture; nothing without one.
    void open();
    // The current picture and its texts into the window (IconPreview and ShowExif).
    void showCurrentPicture();
    // Sizes the window to a picture height plus the panels that show, centred on the screen.
    void fitTo(int pictureWidth, int pictureHeight);
    // The same for the current picture's sample, as opening the window does.
    void fitToSample();
    // Full screen with "Stretch", or back to the normal window without it.
    void setFullScreen(bool on);
    // Checks or unchecks "Stretch", as the menu item does.
    void checkStretch(bool on);
    // Items of the window's menu that others add, in a group of their own after "Full screen".
    void addAfterFullScreen(const QList<QAction*>& items);

signals:
    // The window was made, with its menu: once, at its first use.
    void windowCreated(pelorin::PreviewWindow* window);

private:
    void createMenu();
    void switchPanel(int panel, bool shown);
    void setStretched(bool on);
    // "Copy sample", "Copy file path", "Add to temp list" of the window's menu.
    void copySample();
    void copyFilePath();
    void addToTempList();
    bool runCommand(const char* id);
    [[nodiscard]] bool currentRecord();
    void step(int delta);
    void zoom(bool actualSize);
    PreviewLoader& loader();
    PreviewSource currentSource(Volumes& volumes);
    [[nodiscard]] QSize loadArea() const;
    void prefetchNeighbours(Volumes& volumes);

    AppContext& mContext;
    QAction* mPreview;
    QPointer<PreviewWindow> mWindow;
    QAction* mPanelSwitches[4] = {};
    QAction* mStretch = nullptr;
    QAction* mFullScreen = nullptr;
    QAction* mAddToList = nullptr;
    QAction* mNext = nullptr;
    QAction* mPrevious = nullptr;
    int mLastStep = 1;
    std::unique_ptr<PreviewLoader> mLoader;
    // The sources of the pictures decoded ahead, by FileID.
    std::map<int, PreviewSource> mAhead;
    // What the window shows, and for which area.
    std::pair<PreviewSource, QSize> mShown;
};

}  // namespace pelorin
