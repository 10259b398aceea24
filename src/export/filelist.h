#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace pelorin {

class Catalog;
class Volumes;

// What a file list line takes from a picture's drives record.
struct ListedDrive {
    int type = 0;
    QString volumeName;
    QString letter;
};

// "FDD" for drive type 2, "HDD" 3, "Net" 4, "CD" 5, "RAM" 6; empty for any other.
QString driveTypeWord(int driveType);
// One line of the file list: the drive-type word, a blank, the volume name, "(", the letter,
// ":)\" and then Path + "\" + FileName; without a drives record only Path + "\" + FileName. An
// empty Path leaves out its "\". An image on a CD named Holiday read as E: gives
// "CD Holiday(E:)\Photos\x.jpg"; with an unknown drive type the line starts with the blank.
QString fileListLine(const std::optional<ListedDrive>& drive, const QString& path, const QString& fileName);

// The lines of the pictures with these FileIDs, sorted alphabetically without regard to case
// (lines equal but for case keep their order). A FileID without a picture record is skipped and
// put in `missing`. Moves the pictures and drives tables' cursors.
QStringList fileListLines(Catalog& catalog, const QList<int>& fileIds, QList<int>* missing = nullptr);

// The list's file in the program folder.
inline constexpr const char* kFileListName = "temp_list.txt";
// The lines with CR LF line ends, in the names' own bytes.
QByteArray fileListText(const QStringList& lines);
// Writes the lines to "temp_list.txt" in the program folder, replacing it whole; returns its
// path, or empty with the reason in `error`.
QString writeFileList(const QString& programFolder, const QStringList& lines, QString* error);

// The text "Copy file path" puts on the clipboard: the pictures' paths as picturePathText gives
// them (native where the volume is mounted, else the letter form), separated by ", ". Pictures
// without a record are skipped.
QString copyPathText(Catalog& catalog, Volumes& volumes, const QList<int>& fileIds);

}  // namespace pelorin
