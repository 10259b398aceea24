#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace pelorin {

class Catalog;
class Volumes;

// Where the current picture's original file lies now: the native path below the mount point of
// the volume whose serial is in the picture's drives record. Null when the picture has no drives
// record, no volume with that serial is mounted, or no file is there: "Open file", "Explore file"
// and "Open file with..." then do nothing.
std::optional<QByteArray> originalFilePath(Catalog& catalog, Volumes& volumes);

// Splits parameters as a desktop entry's Exec line is split: arguments are separated by blanks;
// a double-quoted argument may hold blanks, and in it a backslash escapes `"`, `` ` ``, `$` and
// `\`. No shell is involved, so nothing else is special. Null, with the reason, for a quote that
// is not closed.
std::optional<QStringList> splitExecArguments(const QString& text, QString* error = nullptr);

// What "Open file with..." starts: the editor with the original file's path as its first
// argument, exactly as it is, then the parameters; in the editor's folder.
struct EditorLaunch {
    QString program;
    QStringList arguments;
    QString workingFolder;
};
// Null, with the reason, when the parameters cannot be split.
std::optional<EditorLaunch> editorLaunch(const QString& editorPath, const QString& editorParam,
                                         const QString& filePath, QString* error = nullptr);
// Empty when `editorPath` names a program that may be started (an existing regular file with
// the execute bit); else the message that says why not.
QString editorProblem(const QString& editorPath);

}  // namespace pelorin
