#pragma once

#include <QStatusBar>

class QLabel;

namespace pelorin {

// The first panel of the status bar: a bar drawn from a total and a count; empty while the
// total is 0.
class ProgressPanel : public QWidget {
    Q_OBJECT
public:
    explicit ProgressPanel(QWidget* parent = nullptr);
    void setProgress(int total, int count);
    [[nodiscard]] int total() const { return mTotal; }
    [[nodiscard]] int count() const { return mCount; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int mTotal = 0, mCount = 0;
};

// The main window's status bar: three panels of 100, 200 and 50 pixels: progress, status text,
// and one kept free.
class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    void setProgress(int total, int count) { mProgress->setProgress(total, count); }
    void setText(const QString& text);
    [[nodiscard]] QString text() const;
    [[nodiscard]] ProgressPanel* progressPanel() const { return mProgress; }

private:
    ProgressPanel* mProgress;
    QLabel* mText;
    QLabel* mSpare;
};

}  // namespace pelorin
