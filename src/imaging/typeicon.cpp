// The file-type icon: the desktop theme's icon for the file's MIME type, or a painted page.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QThread>

#include "imaging/imageops.h"

namespace pelorin {

namespace {

constexpr int kSide = 32;

QMutex gCacheMutex;
QHash<QString, QImage> gCache;  // MIME type name -> icon found on the GUI thread

bool onGuiThread() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// A sheet of paper with a folded corner, tinted by the kind of file. Needs no font, so it can
// be drawn without a QGuiApplication.
QImage paintedIcon(const QMimeType& mime) {
    const QString kind = mime.name().section(QLatin1Char('/'), 0, 0);
    const QColor band = kind == QLatin1String("image")   ? QColor(0x3d, 0x8f, 0xd1)
                        : kind == QLatin1String("video") ? QColor(0x9b, 0x59, 0xb6)
                                                         : QColor(0x88, 0x88, 0x88);
    QImage img(kSide, kSide, QImage::Format_RGB888);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath page;
    page.moveTo(6.5, 2.5);
    page.lineTo(20.5, 2.5);
    page.lineTo(26.5, 8.5);
    page.lineTo(26.5, 29.5);
    page.lineTo(6.5, 29.5);
    page.closeSubpath();
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    p.setBrush(QColor(0xf4, 0xf4, 0xf4));
    p.drawPath(page);
    QPainterPath fold;
    fold.moveTo(20.5, 2.5);
    fold.lineTo(20.5, 8.5);
    fold.lineTo(26.5, 8.5);
    p.setBrush(QColor(0xd8, 0xd8, 0xd8));
    p.drawPath(fold);
    p.fillRect(QRectF(9, 13, 15, 10), band);
    p.end();
    return img;
}

QImage themeIcon(const QMimeType& mime) {
    QIcon icon = QIcon::fromTheme(mime.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(mime.genericIconName());
    if (icon.isNull()) return {};
    const QPixmap pm = icon.pixmap(QSize(kSide, kSide), 1.0);
    if (pm.isNull()) return {};
    // Smaller icons are centred; larger ones scaled into the square.
    QImage canvas(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QSize s = pm.size();
    if (s.width() > kSide || s.height() > kSide) s.scale(kSide, kSide, Qt::KeepAspectRatio);
    p.drawPixmap(QRect((kSide - s.width()) / 2, (kSide - s.height()) / 2, s.width(), s.height()), pm);
    p.end();
    return to24Bits(canvas);
}

}  // namespace

QImage typeIcon(const QString& fileName) {
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    {
        QMutexLocker lock(&gCacheMutex);
        const auto it = gCache.constFind(mime.name());
        if (it != gCache.constEnd()) return *it;
    }
    if (onGuiThread()) {
        const QImage img = themeIcon(mime);
        if (!img.isNull()) {
            QMutexLocker lock(&gCacheMutex);
            gCache.insert(mime.name(), img);
            return img;
        }
    }
    return paintedIcon(mime);
}

}  // namespace pelorin
