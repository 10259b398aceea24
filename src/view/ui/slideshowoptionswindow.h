#pragma once

#include <QWidget>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSlider;

namespace pelorin {

// The whole number a field holds, or nothing for any other text ("", "abc", "1.5").
[[nodiscard]] std::optional<int> wholeNumber(const QString& text);

// "Slide show options": the interval, stretching and the preview's transparency. Not modal and
// above the other windows, so that a running show can be tuned. It shows the values it is given
// and tells every accepted change at once, keystroke by keystroke; a text that is no valid value
// is refused only when editing ends (a message on every keystroke would stop the typing), and the
// field then shows the value before it again.
class SlideShowOptionsWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxTransparency = 255;
    // Seconds whose milliseconds still fit the timer.
    static constexpr int kMaxIntervalSeconds = 2147483;

    explicit SlideShowOptionsWindow(QWidget* parent = nullptr);

    // Fills the controls without telling any change.
    void showValues(int intervalSeconds, int transparency, bool stretch, bool transparent);

    [[nodiscard]] QLineEdit* intervalEdit() const { return mInterval; }
    [[nodiscard]] QCheckBox* stretchBox() const { return mStretch; }
    [[nodiscard]] QCheckBox* transparentBox() const { return mTransparent; }
    [[nodiscard]] QLineEdit* transparencyEdit() const { return mTransparency; }
    [[nodiscard]] QSlider* transparencySlider() const { return mSlider; }
    [[nodiscard]] QPushButton* okButton() const { return mOk; }

signals:
    void intervalChanged(int seconds);
    void transparencyChanged(int value);
    void stretchClicked(bool on);
    void transparentClicked(bool on);
    // A text was refused; the message names it.
    void valueRefused(const QString& message);

private:
    void readInterval();
    void readTransparency();
    void finishInterval();
    void finishTransparency();

    QLineEdit* mInterval;
    QCheckBox* mStretch;
    QCheckBox* mTransparent;
    QLineEdit* mTransparency;
    QSlider* mSlider;
    QPushButton* mOk;
    // The last accepted values, shown again after a refused text.
    int mIntervalSeconds = 3;
    int mAlpha = kMaxTransparency;
};

}  // namespace pelorin
