/*
 * Holds the picture as given and the copy that is painted. Every change of picture, fit, filter,
 * actual size or, while scaling, widget size goes through rescale, which rebuilds the copy from
 * the picture, clamps the pan and schedules a paint. Panning only moves the copy.
 */
#include "view/ui/pictureview.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include "imaging/imageops.h"
#include "view/previewtexts.h"

namespace pelorin {

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PreviewImage"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
}

void PictureView::setPicture(const QImage& picture) {
    mPicture = picture;
    mPan = {};
    rescale();
}

void PictureView::setFit(Fit fit) {
    if (fit == mFit) return;
    mFit = fit;
    rescale();
}

void PictureView::setResampleFilter(int filter) {
    mFilter = filter;
    // The filter matters only for the stretched fit.
    if (mFit == Fit::Stretch) rescale();
}

void PictureView::setActualSize(bool on) {
    if (on == mActual) return;
    mActual = on;
    mPan = {};
    rescale();
}

bool PictureView::pannable() const {
    return mActual && (mShown.width() > width() || mShown.height() > height());
}

void PictureView::panBy(QPoint delta) {
    mPan += delta;
    clampPan();
    update();
}

// The picture's edge may come to the area's edge, no further.
void PictureView::clampPan() {
    // The spare is half the overhang, rounded up: a copy 1001 wide in an 800 area allows a pan of
    // up to 101 either way, and a copy no wider than the area allows none.
    const int spareX = std::max(0, (mShown.width() - width() + 1) / 2);
    const int spareY = std::max(0, (mShown.height() - height() + 1) / 2);
    mPan.setX(std::clamp(mPan.x(), -spareX, spareX));
    mPan.setY(std::clamp(mPan.y(), -spareY, spareY));
}

QPoint PictureView::shownAt() const {
    return QPoint((width() - mShown.width()) / 2, (height() - mShown.height()) / 2) + mPan;
}

void PictureView::rescale() {
    QImage shown = mPicture;
    // At actual size or with no picture the copy is the picture itself; fittedSize returns a
    // picture that fits unchanged, so then no scaled copy is made.
    if (!mPicture.isNull() && !mActual) {
        if (mFit == Fit::Stretch) {
            const QSize size = stretchedSize(mPicture.size(), this->size());
            if (!size.isEmpty() && size != mPicture.size())
                shown = resampleTo(mPicture, size.width(), size.height(), mFilter);
        } else if (mFit == Fit::Shrink) {
            const QSize size = fittedSize(mPicture.size(), this->size());
            if (size != mPicture.size())
                shown = mPicture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    mShown = shown;
    clampPan();
    update();
}

void PictureView::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    // Black around the picture only: the picture covers the rest.
    const QRect picture = mShown.isNull() ? QRect() : QRect(shownAt(), mShown.size());
    for (const QRect& r : QRegion(e->rect()).subtracted(picture)) p.fillRect(r, Qt::black);
    if (!picture.isNull()) p.drawImage(picture.topLeft(), mShown);
    p.end();
    emit painted();
}

void PictureView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // As is or at actual size the copy does not depend on the widget's size, so only the pan is
    // clamped again.
    if (mFit != Fit::AsIs && !mActual)
        rescale();
    else
        clampPan();
}

}  // namespace pelorin
