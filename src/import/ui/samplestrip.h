#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>

#include "catalog/pictures/ui/thumbface.h"

namespace pelorin {

// The import progress window's strip of the latest samples: simple thumbnail frames of cell
// size 75 in a row on a black background, as many as the width holds. Each new sample goes
// into the next empty frame; when all are full, the frames' pictures and captions move one
// frame to the left and the new one goes into the last. The strip paints the frames itself
// with ThumbFace, as the browser paints its thumbnails; captions are white on the black.
class SampleStrip : public QWidget {
    Q_OBJECT
public:
    explicit SampleStrip(QWidget* parent = nullptr);

    // Empties every frame (no picture, no caption) and sets the count to 0.
    void clear();
    // Shows a picture (75 pixels on its longer side; larger ones are scaled) with its caption.
    void addSample(const QImage& image, const QString& caption);
    // Samples added since the last clear, including those shifted out.
    [[nodiscard]] int shownCount() const { return mShown; }
    [[nodiscard]] int frameCount() const { return static_cast<int>(mFrames.size()); }
    [[nodiscard]] const ThumbFace& frame(int i) const { return mFrames.at(static_cast<size_t>(i)).face; }
    // Where a frame is painted, in the strip.
    [[nodiscard]] QRect frameRect(int i) const { return mFrames.at(static_cast<size_t>(i)).rect; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Frame {
        ThumbFace face;
        QRect rect;
    };
    void layoutFrames();

    std::vector<Frame> mFrames;
    int mShown = 0;
};

// Lefts of the strip's frames: from 5, one frame and 5 pixels apart, while the left is less
// than the strip's width minus 80.
[[nodiscard]] std::vector<int> stripFrameLefts(int stripWidth, int frameWidth);

}  // namespace pelorin
