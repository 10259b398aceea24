#include "catalog/pictures/picturepath.h"

#include "common/platform/nativefs.h"
#include "common/platform/volumes.h"

namespace pelorin {

QString picturePathText(Volumes& volumes, const QString& drive, const QString& letter, const QString& path,
                        const QString& fileName) {
    bool isNumber = false;
    const uint serial = drive.toUInt(&isNumber);
    if (isNumber) {
        if (const std::optional<QByteArray> folder = volumes.locateFolder(serial, path)) {
            QString text = textFromNative(*folder);
            if (!text.endsWith(QLatin1Char('/'))) text += QLatin1Char('/');
            return text + fileName;
        }
    }
    const QString below = path.isEmpty() ? fileName : path + QLatin1Char('\\') + fileName;
    return letter.isEmpty() ? below : letter + QStringLiteral(":\\") + below;
}

}  // namespace pelorin
