/*
 * Locates a picture's original file and prepares how an external editor is started on it. The
 * editor's parameter text is split into arguments by a small quoting parser and placed after the
 * file path. The program is started directly rather than through a shell, and a separate check
 * reports why an editor path cannot be run.
 */
#include "export/fileactions.h"

#include <QFileInfo>

#include "catalog/pictures/picturepath.h"
#include "catalog/tables.h"
#include "common/platform/nativefs.h"
#include "common/platform/volumes.h"

namespace pelorin {

std::optional<QByteArray> originalFilePath(Catalog& catalog, Volumes& volumes) {
    std::optional<QByteArray> path = originalLocation(catalog, volumes);
    // A folder or missing entry at the computed location counts as no file.
    if (!path || !statNative(*path).isFile) return std::nullopt;
    return path;
}

std::optional<QStringList> splitExecArguments(const QString& text, QString* error) {
    QStringList args;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < text.size() &&
                       QStringLiteral("\"`$\\").contains(text[i + 1])) {
                current += text[++i];
            } else {
                current += c;
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            // Runs of blanks produce no empty arguments; only a quoted `""` does. For example, `-x
            // "a b" ""` splits into `-x`, `a b` and an empty argument.
            if (inArgument) args << current;
            current.clear();
            inArgument = false;
        } else if (c == QLatin1Char('"')) {
            // A quote may open mid-word: `ab"c d"` yields the single argument `abc d`.
            quoted = true;
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (quoted) {
        if (error) *error = QStringLiteral("a double quote is not closed");
        return std::nullopt;
    }
    if (inArgument) args << current;
    return args;
}

std::optional<EditorLaunch> editorLaunch(const QString& editorPath, const QString& editorParam,
                                         const QString& filePath, QString* error) {
    const std::optional<QStringList> params = splitExecArguments(editorParam, error);
    if (!params) return std::nullopt;
    EditorLaunch launch;
    launch.program = editorPath;
    // The file path is not split or quoted, so blanks in it reach the editor unchanged.
    launch.arguments = QStringList{filePath} + *params;
    // The working folder is the editor's own folder, not the picture's.
    launch.workingFolder = QFileInfo(editorPath).absolutePath();
    return launch;
}

QString editorProblem(const QString& editorPath) {
    const QFileInfo info(editorPath);
    if (!info.exists()) return QStringLiteral("The editor \"%1\" does not exist.").arg(editorPath);
    if (info.isDir()) return QStringLiteral("The editor \"%1\" is a folder, not a program.").arg(editorPath);
    // This covers other entry types, such as devices, and files without permission to execute.
    if (!info.isFile() || !info.isExecutable())
        return QStringLiteral("The editor \"%1\" is not an executable program.").arg(editorPath);
    return {};
}

}  // namespace pelorin
