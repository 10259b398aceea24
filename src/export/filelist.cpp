/*
 * Turns a list of picture ids into text lines of drive, folder and file name. It looks each
 * picture up in the catalog, sorts the lines case-insensitively, and writes them with CRLF endings
 * in the native encoding to a fixed file in the program folder. The same lookup also builds a
 * comma-separated list of full paths for the clipboard text.
 */
#include "export/filelist.h"

#include <QDir>
#include <algorithm>

#include "catalog/pictures/picturepath.h"
#include "catalog/tables.h"
#include "common/platform/filesync.h"
#include "common/platform/nativefs.h"

namespace pelorin {

// Any other code gives an empty word, which still leaves the separating space in the line.
QString driveTypeWord(int driveType) {
    switch (driveType) {
        case 2:
            return QStringLiteral("FDD");
        case 3:
            return QStringLiteral("HDD");
        case 4:
            return QStringLiteral("Net");
        case 5:
            return QStringLiteral("CD");
        case 6:
            return QStringLiteral("RAM");
        default:
            return {};
    }
}

QString fileListLine(const std::optional<ListedDrive>& drive, const QString& path, const QString& fileName) {
    // An empty path puts the file name directly after the drive prefix.
    const QString below = path.isEmpty() ? fileName : path + QLatin1Char('\\') + fileName;
    if (!drive) return below;
    // For type 3, volume "Data", letter "D", path "Fotos" and file "a.jpg", this gives `HDD
    // Data(D:)\Fotos\a.jpg`.
    return driveTypeWord(drive->type) + QLatin1Char(' ') + drive->volumeName + QLatin1Char('(') +
           drive->letter + QStringLiteral(":)\\") + below;
}

QStringList fileListLines(Catalog& catalog, const QList<int>& fileIds, QList<int>* missing) {
    Table& pictures = catalog.pictureTable();
    Table& drives = catalog.driveTable();
    QStringList lines;
    for (int id : fileIds) {
        // Ids with no picture record produce no line; the caller can read them from `missing`.
        if (!gotoPicture(pictures, id)) {
            if (missing) missing->append(id);
            continue;
        }
        std::optional<ListedDrive> drive;
        // A picture without a drives record gets a line without the drive prefix.
        if (gotoPictureDrive(catalog))
            drive = ListedDrive{static_cast<int>(drives.field(u"DriveType").toInt()),
                                drives.field(u"VolumeName").toText(), drives.field(u"Letter").toText()};
        lines << fileListLine(drive, pictures.field(u"Path").toText(), pictures.field(u"FileName").toText());
    }
    // The stable sort keeps lines that differ only in case in the order of their ids.
    std::stable_sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return lines;
}

QByteArray fileListText(const QStringList& lines) {
    QByteArray text;
    // Every line, including the last, ends with CRLF; an empty list gives empty content.
    for (const QString& line : lines) text += nativeFromText(line) + "\r\n";
    return text;
}

QString writeFileList(const QString& programFolder, const QStringList& lines, QString* error) {
    const QString path = QDir(programFolder).filePath(QLatin1String(kFileListName));
    QString why;
    // On failure the path is empty and the reason goes to `error`, if one is given.
    if (!writeFileReplacing(nativeFromText(path), fileListText(lines), &why)) {
        if (error) *error = QStringLiteral("cannot write %1: %2").arg(path, why);
        return {};
    }
    return path;
}

QString copyPathText(Catalog& catalog, Volumes& volumes, const QList<int>& fileIds) {
    QStringList paths;
    for (int id : fileIds)
        if (gotoPicture(catalog.pictureTable(), id)) paths << picturePathText(catalog, volumes);
    return paths.join(QStringLiteral(", "));
}

}  // namespace pelorin
