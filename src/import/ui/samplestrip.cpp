/*
 * Lays out a row of fixed-size thumbnail frames across the strip's width, fills them with samples
 * in order and scrolls them left once all are full. layoutFrames recomputes the frame rectangles
 * on every resize, keeping the samples of frames that remain. paintEvent draws each frame's
 * ThumbFace in its own clipped rectangle, and mShown, counting every sample since clear, picks the
 * frame for the next one.
 */
#include "import/ui/samplestrip.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace pelorin {

namespace {
constexpr int kStripTop = 5;
constexpr int kStripCell = 75;
}  // namespace

// The max keeps the step at least 6 even for a zero or negative frame width, so the loop ends. For
// a frame 75 wide and a strip 405 wide the lefts are 5, 85, 165 and 245; 325 is not below 405 -
// 80. A strip 85 or less wide gets no frames.
std::vector<int> stripFrameLefts(int stripWidth, int frameWidth) {
    std::vector<int> lefts;
    const int step = std::max(1, frameWidth) + 5;
    for (int left = 5; left < stripWidth - 80; left += step) lefts.push_back(left);
    return lefts;
}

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
    // Wide enough for stripFrameLefts to yield exactly five frames: the fifth left, 5 + 4 * (w +
    // 5), is below this width minus 80, a sixth is not.
    return {5 + 5 * (frame.width() + 5) + 80, kStripTop + frame.height() + 5};
}

QSize SampleStrip::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void SampleStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutFrames();
}

void SampleStrip::layoutFrames() {
    const QSize frameSize = thumbControlSize(ThumbStyle::Simple, kStripCell);
    const std::vector<int> lefts = stripFrameLefts(width(), frameSize.width());
    // Frames that stay keep their samples; new ones come empty.
    const size_t kept = std::min(mFrames.size(), lefts.size());
    // Shrinking drops the rightmost frames with their samples; mShown is left unchanged.
    mFrames.resize(lefts.size());
    for (size_t i = 0; i < lefts.size(); ++i) {
        if (i >= kept) mFrames[i].face.setCellSize(kStripCell);
        mFrames[i].rect = QRect(QPoint(lefts[i], kStripTop), frameSize);
    }
    update();
}

void SampleStrip::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    for (const Frame& f : mFrames) {
        if (!event->region().intersects(f.rect)) continue;
        p.save();
        // Nothing of a frame spills over its neighbours or the gaps, as with a widget each.
        p.setClipRect(f.rect);
        p.translate(f.rect.topLeft());
        f.face.paintSimple(p, font(), palette(), false);
        p.restore();
    }
}

void SampleStrip::clear() {
    for (Frame& f : mFrames) {
        f.face.setImage(QImage());
        f.face.setCaption(QString());
    }
    mShown = 0;
    update();
}

void SampleStrip::addSample(const QImage& image, const QString& caption) {
    const int n = frameCount();
    ++mShown;
    if (n == 0) return;
    int slot = mShown - 1;
    // Once mShown passes the frame count, e.g. the fifth sample on four frames, frames 1 to 3 move
    // into 0 to 2 and the new sample goes into 3; every frame changed, so the whole strip is
    // repainted.
    if (slot >= n) {
        for (int i = 1; i < n; ++i) {
            mFrames[i - 1].face.setImage(mFrames[i].face.image());
            mFrames[i - 1].face.setCaption(mFrames[i].face.caption());
        }
        slot = n - 1;
        update();
    }
    mFrames[slot].face.setImage(image);
    mFrames[slot].face.setCaption(caption);
    update(mFrames[slot].rect);
}

}  // namespace pelorin
