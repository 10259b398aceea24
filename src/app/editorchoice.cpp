/*
 * Turns a file the user picked as an external editor into a program path or a refusal with a
 * message. A .desktop file is read for the Exec value of its [Desktop Entry] group. That value is
 * split into arguments and stripped of field codes, and it is accepted only if the program alone
 * remains; a bare program name is then looked up on PATH. Both kinds of file end with
 * editorProblem, and any message it returns refuses the choice.
 */
#include "app/editorchoice.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "export/fileactions.h"

namespace pelorin {

namespace {

// A desktop entry far larger than this is no application entry.
constexpr qint64 kMaxEntryBytes = 1 << 20;

// True for a two-character argument that is % followed by one of the listed letters, such as %f;
// "%%" or "%fx" do not match.
bool isFieldCode(const QString& arg) {
    static const QString codes = QStringLiteral("fFuUdDnNickvm");
    return arg.size() == 2 && arg[0] == QLatin1Char('%') && codes.contains(arg[1]);
}

// The Exec value of the "[Desktop Entry]" group; empty, with the reason, when there is none.
QString execLine(const QString& path, QString* error) {
    QFile f(path);
    // The size is checked before opening, so an oversize file is refused unread; a missing or
    // unreadable file fails the open.
    if (f.size() > kMaxEntryBytes || !f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("The application entry \"%1\" cannot be read.").arg(path);
        return {};
    }
    bool inEntry = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Each group header switches the state, so Exec lines in any other group are ignored.
            inEntry = line == QLatin1String("[Desktop Entry]");
        } else if (inEntry && line.startsWith(QLatin1String("Exec"))) {
            const QString rest = line.mid(4).trimmed();
            if (rest.startsWith(QLatin1Char('='))) return rest.mid(1).trimmed();
        }
    }
    *error = QStringLiteral("The application entry \"%1\" names no program to start.").arg(path);
    return {};
}

EditorChoice refused(const QString& why) {
    return EditorChoice{{}, why};
}

EditorChoice fromDesktopEntry(const QString& path) {
    QString why;
    const QString exec = execLine(path, &why);
    if (exec.isEmpty()) return refused(why);
    std::optional<QStringList> args = splitExecArguments(exec, &why);
    if (!args || args->isEmpty())
        return refused(QStringLiteral("The program line of \"%1\" cannot be read: %2").arg(path, why));
    // The first argument is the program; once field codes are removed nothing else may remain,
    // e.g. "gimp %U" passes but "env X=1 gimp %f" is refused.
    QString program = args->takeFirst();
    args->removeIf(isFieldCode);
    if (!args->isEmpty())
        return refused(QStringLiteral("\"%1\" starts its program with arguments of its own (%2), which "
                                      "\"Open file with...\" cannot pass. Please choose the program itself.")
                           .arg(path, args->join(QLatin1Char(' '))));
    // A program containing a slash is taken as given; a bare name must be found on PATH and is
    // replaced by the full path.
    if (!program.contains(QLatin1Char('/'))) {
        const QString found = QStandardPaths::findExecutable(program);
        if (found.isEmpty())
            return refused(QStringLiteral("The program \"%1\" of \"%2\" is not found.").arg(program, path));
        program = found;
    }
    if (const QString problem = editorProblem(program); !problem.isEmpty()) return refused(problem);
    return EditorChoice{program, {}};
}

}  // namespace

EditorChoice editorFromChosenFile(const QString& path) {
    const QFileInfo info(path);
    // Only regular files whose suffix is exactly "desktop" are read as entries; anything else is
    // checked as the program itself and stored as an absolute path.
    if (info.isFile() && info.suffix() == QLatin1String("desktop")) return fromDesktopEntry(path);
    if (const QString problem = editorProblem(path); !problem.isEmpty()) return refused(problem);
    return EditorChoice{info.absoluteFilePath(), {}};
}

}  // namespace pelorin
