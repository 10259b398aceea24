/*
 * Shows the latest samples in a row of ThumbnailWidget frames. The row has as many frames as
 * stripFrameLefts places across the current width, and the frames are rebuilt on every resize.
 * addSample fills frames in order, and once all are full it shifts every picture and caption one
 * frame left. clear empties the frames and resets the count.
 */
#include "browse/ui/samplestrip.h"

#include "browse/thumblayout.h"
#include "browse/ui/thumbnailwidget.h"

namespace pelorin {

SampleStrip::SampleStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pShots"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    // Captions are drawn in the window-text colour: light, to be read on black.
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
}

QSize SampleStrip::sizeHint() const {
    const QSize frame = thumbControlSize(ThumbStyle::Simple, kStripCell);
    // Room for five frames with 5-pixel gaps, plus 80 more.
    return {5 + 5 * (frame.width() + 5) + 80, kStripTop + frame.height() + 5};
}

QSize SampleStrip::minimumSizeHint() const {
    // No minimum width, so the strip may shrink until it holds no frames.
    return {0, sizeHint().height()};
}

void SampleStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutFrames();
}

void SampleStrip::layoutFrames() {
    const QSize frameSize = thumbControlSize(ThumbStyle::Simple, kStripCell);
    const std::vector<int> lefts = stripFrameLefts(width(), frameSize.width());
    // Extra frames are deleted from the end. Missing ones are added empty and let mouse events
    // pass through.
    while (mFrames.size() > lefts.size()) {
        delete mFrames.back();
        mFrames.pop_back();
    }
    while (mFrames.size() < lefts.size()) {
        auto* f = new ThumbnailWidget(this);
        f->setCellSize(kStripCell);
        f->setAttribute(Qt::WA_TransparentForMouseEvents);
        f->show();
        mFrames.push_back(f);
    }
    for (size_t i = 0; i < lefts.size(); ++i) mFrames[i]->move(lefts[i], kStripTop);
}

void SampleStrip::clear() {
    for (ThumbnailWidget* f : mFrames) {
        f->setImage(QImage());
        f->setInfo(ThumbInfo());
    }
    mShown = 0;
}

void SampleStrip::addSample(const QImage& image, const QString& caption) {
    // The count grows even when there is no frame to show the sample in.
    const int n = frameCount();
    ++mShown;
    if (n == 0) return;
    int slot = mShown - 1;
    // Full row: for example, with 4 frames, the 6th sample gives slot 5. Frames 1 to 3 are copied
    // into 0 to 2, and the new sample goes into frame 3.
    if (slot >= n) {
        for (int i = 1; i < n; ++i) {
            mFrames[i - 1]->setImage(mFrames[i]->image());
            mFrames[i - 1]->setInfo(mFrames[i]->info());
        }
        slot = n - 1;
    }
    ThumbInfo info;
    info.caption = caption;
    mFrames[slot]->setImage(image);
    mFrames[slot]->setInfo(info);
}

}  // namespace pelorin
