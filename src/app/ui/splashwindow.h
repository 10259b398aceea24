#pragma once

#include <QWidget>

namespace pelorin {

// "Version " and the first three numbers of a version text: "1.8.0.0" gives "Version 1.8.0";
// missing numbers count as 0.
QString splashVersionText(const QString& fileVersion);

// The start-up window: borderless, 251 x 137, white, on top of other windows, centred on the
// desktop; the logo, a thin frame, "Initializing..." and the version.
class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(const QString& fileVersion);

    // Shows the window and paints it before returning.
    void showNow();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString mVersion;
};

}  // namespace pelorin
