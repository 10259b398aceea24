/*
 * Turns a picture's stored drive serial, letter, path and file name into a location. When Volumes
 * finds a volume with that serial, the result is a native path; otherwise it is the
 * letter-and-backslash text kept in the catalog. The catalog overloads first move the drives table
 * onto the current picture's drives record through gotoPictureDrive, then read the fields from
 * there.
 */
#include "catalog/pictures/picturepath.h"

#include "catalog/tables.h"
#include "common/platform/nativefs.h"
#include "common/platform/volumes.h"

namespace pelorin {

QString picturePathText(Volumes& volumes, const QString& drive, const QString& letter, const QString& path,
                        const QString& fileName) {
    bool isNumber = false;
    const uint serial = drive.toUInt(&isNumber);
    // A drive that is not a number, an empty one included, goes straight to the letter form.
    if (isNumber) {
        if (const std::optional<QByteArray> folder = volumes.locateFolder(serial, path)) {
            QString text = textFromNative(*folder);
            if (!text.endsWith(QLatin1Char('/'))) text += QLatin1Char('/');
            return text + fileName;
        }
    }
    const QString below = path.isEmpty() ? fileName : path + QLatin1Char('\\') + fileName;
    // Example: letter "D", path "Photos" and file "a.jpg" give "D:\Photos\a.jpg". An empty path
    // gives "D:\a.jpg", and no letter gives "Photos\a.jpg".
    return letter.isEmpty() ? below : letter + QStringLiteral(":\\") + below;
}

bool gotoPicture(Table& pictures, int fileId) {
    if (fileId <= 0) return false;
    // When the table already stands on that FileID, the order is left as it is and nothing is
    // sought.
    if (pictures.recNo() > 0 && pictures.field(u"FileID").toInt() == fileId) return true;
    pictures.setIndex(u"ByID");
    return pictures.findKey({Value(fileId)});
}

bool gotoPictureDrive(Catalog& catalog) {
    Table& pictures = catalog.pictureTable();
    const QString serial = pictures.field(u"Drive").toText();
    if (pictures.recNo() == 0 || serial.isEmpty()) return false;
    Table& drives = catalog.driveTable();
    drives.setIndex(u"BySerial");
    return drives.findKey({Value(serial)});
}

std::optional<QByteArray> originalLocation(Catalog& catalog, Volumes& volumes) {
    if (!gotoPictureDrive(catalog)) return std::nullopt;
    Table& pictures = catalog.pictureTable();
    bool isNumber = false;
    const uint serial = pictures.field(u"Drive").toText().toUInt(&isNumber);
    if (!isNumber) return std::nullopt;
    std::optional<QByteArray> folder = volumes.locateFolder(serial, pictures.field(u"Path").toText());
    if (!folder) return std::nullopt;
    if (!folder->endsWith('/')) folder->append('/');
    return *folder + nativeFromText(pictures.field(u"FileName").toText());
}

QString picturePathText(Catalog& catalog, Volumes& volumes) {
    Table& pictures = catalog.pictureTable();
    const QString letter =
        gotoPictureDrive(catalog) ? catalog.driveTable().field(u"Letter").toText() : QString();
    return picturePathText(volumes, pictures.field(u"Drive").toText(), letter,
                           pictures.field(u"Path").toText(), pictures.field(u"FileName").toText());
}

}  // namespace pelorin
