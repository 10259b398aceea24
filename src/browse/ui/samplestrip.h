#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <vector>

namespace pelorin {

class ThumbnailWidget;

// The import progress window's strip of the latest samples: simple thumbnail frames of cell
// size 75 in a row on a black background, as many as the width holds. Each new sample goes
// into the next empty frame; when all are full, the frames' pictures and captions move one
// frame to the left and the new one goes into the last.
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
    [[nodiscard]] ThumbnailWidget* frame(int i) const { return mFrames.at(static_cast<size_t>(i)); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutFrames();

    std::vector<ThumbnailWidget*> mFrames;
    int mShown = 0;
};

}  // namespace pelorin
