/*
 * Builds the start-up window. The constructor turns the version text into its shown form once and
 * centres the fixed-size window on the primary screen. showNow forces the window onto the screen
 * before the caller's long work starts, and paintEvent draws the logo, the status line, the
 * version and the frame afresh on each paint.
 */
#include "app/ui/splashwindow.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>

#include "app/ui/logo.h"

namespace pelorin {

QString splashVersionText(const QString& fileVersion) {
    QStringList parts = fileVersion.split(QLatin1Char('.'));
    while (parts.size() < 3) parts << QStringLiteral("0");
    // Each of the first three parts becomes its unsigned number or 0, and parts past the third are
    // dropped by mid(0, 3). For example, "2.x" gives "2.0.0" and " 07" gives "7".
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const uint n = parts[i].trimmed().toUInt(&ok);
        parts[i] = ok ? QString::number(n) : QStringLiteral("0");
    }
    return QStringLiteral("Version ") + parts.mid(0, 3).join(QLatin1Char('.'));
}

SplashWindow::SplashWindow(const QString& fileVersion)
    : QWidget(nullptr), mVersion(splashVersionText(fileVersion)) {
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(251, 137);
    // With no primary screen, the window stays where the window system puts it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->geometry();
        move(desk.left() + (desk.width() - width()) / 2, desk.top() + (desk.height() - height()) / 2);
    }
}

void SplashWindow::showNow() {
    show();
    raise();
    // repaint paints at once instead of queueing an update, so the text is drawn even if start-up
    // then blocks the event loop.
    repaint();
    // The window system maps the window asynchronously; let it arrive before the long start-up.
    QApplication::processEvents();
}

void SplashWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    paintLogo(p, QRect(1, 1, width() - 2, 72));

    QFont f = font();
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(12, 80, width() - 24, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Initializing..."));

    f.setBold(false);
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.drawText(QRect(12, height() - 28, width() - 24, 18), Qt::AlignRight | Qt::AlignVCenter, mVersion);

    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace pelorin
