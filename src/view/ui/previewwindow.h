#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class QMenu;

namespace pelorin {

struct PreviewTexts;

// The preview window: the picture large on black, and up to four one-line information panels
// under it (subject and comment, date and day event, properties, EXIF). It shows what it is
// given; stepping, loading and the settings are the PreviewController's.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    enum class Panel { Subject, Date, Properties, Exif };
    static constexpr int kPanelHeight = 24;

    explicit PreviewWindow(QWidget* parent = nullptr);

    // The picture as it is, or stretched in proportion to the picture area.
    void setPicture(const QImage& picture);
    [[nodiscard]] const QImage& picture() const { return mPicture; }
    void setStretched(bool on);
    [[nodiscard]] bool stretched() const { return mStretched; }
    void setTexts(const PreviewTexts& texts);
    void setPanelShown(Panel panel, bool shown);
    [[nodiscard]] bool panelShown(Panel panel) const;
    // The heights of the panels that show.
    [[nodiscard]] int panelsHeight() const;
    [[nodiscard]] QSize pictureAreaSize() const;
    [[nodiscard]] QLabel* label(const QString& objectName) const;
    [[nodiscard]] QMenu* menu() const { return mMenu; }

signals:
    void nextRequested();
    void previousRequested();
    void closed();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    QWidget* addPanel(const char* name);
    QLabel* addLabel(QWidget* panel, const char* name);
    void showPicture();

    QLabel* mPictureView;
    QWidget* mPanels[4];
    QImage mPicture;
    bool mStretched = false;
    QMenu* mMenu;
};

}  // namespace pelorin
