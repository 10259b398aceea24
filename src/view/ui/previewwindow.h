#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class QMenu;
class QTimer;

namespace pelorin {

struct PreviewTexts;
class PictureView;

// The preview window: the picture large on black, and up to four one-line information panels
// under it (subject and comment, date and day event, properties, EXIF). It shows what it is
// given; stepping, loading and the settings are the PreviewController's.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    enum class Panel { Subject, Date, Properties, Exif };
    static constexpr int kPanelHeight = 24;

    explicit PreviewWindow(QWidget* parent = nullptr);

    // The picture as it is (a sample), shrunk to fit (an original), or stretched in proportion to
    // the picture area. A new picture shows fitted, not at its actual size.
    void setPicture(const QImage& picture, bool original = false);
    [[nodiscard]] const QImage& picture() const;
    [[nodiscard]] bool showsOriginal() const { return mOriginal; }
    void setStretched(bool on);
    // The resampling filter of a stretched picture (the preview's setting).
    void setResampleFilter(int filter);
    // One picture pixel to one screen pixel; a drag then pans a picture larger than the area.
    void setActualSize(bool on);
    [[nodiscard]] bool actualSize() const;
    [[nodiscard]] PictureView* pictureView() const { return mPictureView; }
    [[nodiscard]] bool stretched() const { return mStretched; }
    void setTexts(const PreviewTexts& texts);
    void setPanelShown(Panel panel, bool shown);
    [[nodiscard]] bool panelShown(Panel panel) const;
    // The heights of the panels that show.
    [[nodiscard]] int panelsHeight() const;
    [[nodiscard]] QSize pictureAreaSize() const;
    [[nodiscard]] QLabel* label(const QString& objectName) const;
    [[nodiscard]] QMenu* menu() const { return mMenu; }

    // A short message across the bottom of the picture for 500 ms, during which the window takes
    // no input.
    void showMessage(const QString& text);
    [[nodiscard]] bool messageShowing() const;
    // Borderless and maximised, or back to a normal sizeable window.
    void setFullScreen(bool on);
    [[nodiscard]] bool fullScreen() const { return mFullScreen; }

signals:
    void nextRequested();
    void previousRequested();
    // A double click on the picture.
    void fullScreenRequested();
    // The window was maximised (true) or restored (false) by the window manager's buttons.
    void maximisedChanged(bool maximised);
    // "1" or Ctrl with the wheel: the picture at its actual size (true) or fitted again.
    void zoomRequested(bool actualSize);
    // A resize of the window ended.
    void pictureAreaResized();
    void closed();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QWidget* addPanel(const char* name);
    QLabel* addLabel(QWidget* panel, const char* name);
    void applyFit();

    PictureView* mPictureView = nullptr;
    QTimer* mResizeSettled = nullptr;
    QLabel* mMessage = nullptr;
    QTimer* mMessageTimer = nullptr;
    bool mFullScreen = false;
    // Dragging the picture moves the window; not the press that follows a double click.
    bool mDragging = false;
    bool mPanning = false;
    bool mNoDragOnNextPress = false;
    QPoint mDragStart;
    QWidget* mPanels[4];
    bool mStretched = false;
    bool mOriginal = false;
    QMenu* mMenu;
};

}  // namespace pelorin
