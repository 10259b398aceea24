/*
 * Fills the program folder's Outbox with the stored JPEG samples of a list of pictures, then hands
 * them to a mail program as attachments. fillOutbox checks with lstat what the Outbox path is. It
 * deletes only the files named in the hidden list an earlier run left, writes the new list, and
 * then saves each sample through saveSample. mailProgram and mailArguments build the command that
 * composeMail runs, waiting until that program ends. The NUL-separated hidden list is the only
 * state kept between runs, and it bounds what a later run may delete.
 */
#include "export/outbox.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <cerrno>

#include "catalog/engine/tablestate.h"
#include "catalog/pictures/picturepath.h"
#include "catalog/store/imagestore.h"
#include "catalog/tables.h"
#include "common/platform/filesync.h"
#include "common/platform/nativefs.h"
#include "export/samples.h"

namespace pelorin {

namespace {
// Missing and Unreadable both come from a failed lstat; errno tells them apart.
enum class PathKind { Missing, Folder, File, Link, Other, Unreadable };

// Uses lstat, so a link is reported as Link and never as the kind of what it points to. On failure
// errno goes to *error when given, and only ENOENT maps to Missing.
PathKind kindOf(const QByteArray& path, int* error = nullptr) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
        if (error) *error = errno;
        return errno == ENOENT ? PathKind::Missing : PathKind::Unreadable;
    }
    if (S_ISLNK(st.st_mode)) return PathKind::Link;
    if (S_ISDIR(st.st_mode)) return PathKind::Folder;
    if (S_ISREG(st.st_mode)) return PathKind::File;
    return PathKind::Other;
}

// A name the list may hold: one entry of the folder itself, nothing below or above it.
bool plainName(const QByteArray& name) {
    // For example "a (1).jpg" passes, while "", ".", ".." and "../x" fail. The empty piece after
    // the list's last NUL is therefore skipped, and no entry can reach outside the folder.
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/');
}

// Deletes the regular files the list names, then the list. Names are separated by NUL: a
// catalogue file name may hold a line break.
void deleteWritten(const QByteArray& folder) {
    const QByteArray listPath = folder + '/' + kOutboxListName;
    // A list that is missing, a link or not a regular file leaves the folder untouched.
    if (kindOf(listPath) != PathKind::File) return;
    QFile list;
    if (!openNative(list, listPath)) return;
    const QByteArray names = list.readAll();
    list.close();
    for (const QByteArray& name : names.split('\0')) {
        const QByteArray path = folder + '/' + name;
        // kindOf uses lstat here too, so a listed name that has since become a link or a folder,
        // or is gone, is skipped rather than unlinked.
        if (plainName(name) && kindOf(path) == PathKind::File) ::unlink(path.constData());
    }
    ::unlink(listPath.constData());
}
}  // namespace

OutboxFill fillOutbox(Catalog& catalog, const QString& albumFolder, const QString& programFolder,
                      const QList<int>& fileIds, const std::function<void(int handled)>& progress) {
    OutboxFill result;
    result.folder = QDir(programFolder).filePath(QLatin1String(kOutboxFolderName));
    const QByteArray folder = nativeFromText(result.folder);
    int why = 0;
    // Only an existing real folder is cleared; every other branch returns an error before any file
    // is touched.
    switch (kindOf(folder, &why)) {
        case PathKind::Folder:
            deleteWritten(folder);
            break;
        case PathKind::Missing:
            // The mode given to mkdir is reduced by the process umask.
            if (::mkdir(folder.constData(), 0777) == 0) break;
            result.error =
                QStringLiteral("Cannot make the folder %1: %2").arg(result.folder, errorText(errno));
            return result;
        case PathKind::Link:
            result.error =
                QStringLiteral("%1 is a link, not a folder of the program: no samples are written there")
                    .arg(result.folder);
            return result;
        case PathKind::Unreadable:
            result.error = QStringLiteral("Cannot look at %1: %2").arg(result.folder, errorText(why));
            return result;
        // Reached for File and Other.
        default:
            result.error =
                QStringLiteral("%1 is not a folder: no samples are written there").arg(result.folder);
            return result;
    }

    Table& pictures = catalog.pictureTable();
    // Held until return, so each early exit below also passes through its destructor.
    const TableStateGuard keep(pictures);
    // The names go on the list before their files are written, so that a run broken off
    // halfway leaves nothing the next one would not delete.
    QList<int> found;
    QSet<int> seen;
    QByteArray names;
    for (int id : fileIds) {
        if (!gotoPicture(pictures, id)) {
            result.missing << id;
            continue;
        }
        const QString name = sampleFileName(pictures.field(u"FileName").toText(), id);
        // A slash would put the sample outside the Outbox. This returns before the new list is
        // written, though the old files were already deleted above.
        if (name.contains(QLatin1Char('/'))) {
            result.error = QStringLiteral("The file name of picture %1 holds a \"/\": %2").arg(id).arg(name);
            return result;
        }
        // Each ID enters found and the list once; ids 4, 7, 4 give found 4, 7.
        if (seen.contains(id)) continue;  // attached once
        seen.insert(id);
        found << id;
        names += nativeFromText(name) + '\0';
    }
    // With nothing to write (an empty input, or every ID missing), this returns with no files and
    // no error, and missing tells which IDs were skipped. The old list is already gone.
    if (found.isEmpty()) return result;
    QString whyNot;
    // The list is written before the store is opened, so a failure from here on leaves names whose
    // files may not exist; deleteWritten skips those on the next run.
    if (!writeFileReplacing(folder + '/' + kOutboxListName, names, &whyNot)) {
        result.error = QStringLiteral("Cannot write in %1: %2").arg(result.folder, whyNot);
        return result;
    }

    ImageStore store;
    if (!store.open(albumFolder, ImageStore::Mode::ReadOnly, &whyNot)) {
        result.error = QStringLiteral("The image store cannot be read: ") + whyNot;
        return result;
    }
    const QString target = result.folder + QLatin1Char('/');
    int handled = 0;
    for (int id : found) {
        gotoPicture(pictures, id);
        // target ends with '/', so loadSample never treats it as a file name, and each sample goes
        // into the Outbox under sampleFileName whatever the count.
        const SavedSample saved = saveSample(pictures, store, target, static_cast<int>(found.size()));
        if (!saved.ok()) {
            result.error = saved.error;
            return result;
        }
        // On a later failure, result.files still holds the samples written before it.
        result.files << saved.path;
        // Counts samples written, not input IDs, so missing or duplicate IDs never advance it.
        if (progress) progress(++handled);
    }
    return result;
}

QString mailProgram() {
    const QString chosen = qEnvironmentVariable(kMailProgramVariable);
    // A variable that is set but empty counts as unset.
    if (!chosen.isEmpty()) return chosen;
    // Empty when xdg-email is not on PATH; composeMail then reports that.
    return QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
}

QStringList mailArguments(const QStringList& files) {
    QStringList args{QStringLiteral("--subject"), QStringLiteral("My images"), QStringLiteral("--body"),
                     QStringLiteral("See attachments")};
    // Each file is its own argument, so no quoting is needed. For example, {"/p/Outbox/a (1).jpg"}
    // adds "--attach", "/p/Outbox/a (1).jpg" after the subject and body.
    for (const QString& f : files) args << QStringLiteral("--attach") << f;
    return args;
}

MailComposed composeMail(const QString& program, const QStringList& files, const QString& outboxFolder) {
    MailComposed result;
    if (program.isEmpty()) {
        result.detail = QStringLiteral("xdg-email is not installed (package xdg-utils)");
    } else {
        QProcess p;
        // The child's output goes to this process's stdout and stderr, and its stdin is the null
        // device, so it cannot wait for input.
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.setStandardInputFile(QProcess::nullDevice());
        p.setWorkingDirectory(outboxFolder);
        p.start(program, mailArguments(files));
        // The composer may stay until the user closes it: this waits as long as it takes.
        if (!p.waitForStarted(-1))
            result.detail = QStringLiteral("%1 cannot be started: %2").arg(program, p.errorString());
        else if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit)
            result.detail = QStringLiteral("%1 did not end normally").arg(program);
        else if (p.exitCode() != 0)
            result.detail = QStringLiteral("%1 ended with code %2").arg(program).arg(p.exitCode());
    }
    // Every failure above sets detail, and only then is message set. ok() is therefore true
    // exactly when the program ran, ended normally and exited with code 0.
    if (!result.detail.isEmpty())
        result.message =
            QStringLiteral("Sorry, but no mail program that takes attachments was found (xdg-email).") +
            QStringLiteral("\n") + QStringLiteral("The samples are in ") + outboxFolder;
    return result;
}

}  // namespace pelorin
