#pragma once

#include <QImage>
#include <QWidget>

namespace pelorin {

// The preview's picture on black, centred: as it is, shrunk to fit, or stretched in proportion;
// at its actual size it can be panned when it is larger than the area.
class PictureView : public QWidget {
    Q_OBJECT
public:
    enum class Fit { AsIs, Shrink, Stretch };

    explicit PictureView(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    [[nodiscard]] const QImage& picture() const { return mPicture; }
    void setFit(Fit fit);
    [[nodiscard]] Fit fit() const { return mFit; }
    // The resampling filter of a stretched picture.
    void setResampleFilter(int filter);
    // One picture pixel to one screen pixel, whatever the fit.
    void setActualSize(bool on);
    [[nodiscard]] bool actualSize() const { return mActual; }
    // At its actual size and larger than the area: a drag pans instead of moving the window.
    [[nodiscard]] bool pannable() const;
    void panBy(QPoint delta);
    // What is painted, and where (for tests).
    [[nodiscard]] QSize shownSize() const { return mShown.size(); }
    [[nodiscard]] QPoint shownAt() const;

signals:
    // A paint with this picture ended (for measuring how soon a step shows).
    void painted();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void rescale();
    void clampPan();

    QImage mPicture;
    // Painted as it is: a decoded picture is already in the screen's format.
    QImage mShown;
    Fit mFit = Fit::AsIs;
    int mFilter = 8;
    bool mActual = false;
    QPoint mPan;  // of the picture's centre from the area's centre
};

}  // namespace pelorin
