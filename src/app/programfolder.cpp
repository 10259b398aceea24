/*
 * Finds the program's folder and locates the read-only files shipped with the program. It copies
 * those files into the program folder on first use, so the user can change the copies.
 * programFolder works out the folder once per process and creates it. provideShippedFile prefers
 * an existing copy in the program folder and otherwise copies the shipped file through a temporary
 * file. Album paths are built below the Albums folder of a given program folder.
 */
#include "app/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace pelorin {

QString resolveProgramFolder(const QString& home, const QString& exeFolder, const QString& dataHome) {
    // A given home wins even if it cannot be written; a relative one is made absolute against the
    // current directory.
    if (!home.isEmpty()) return QDir::cleanPath(QDir(home).absolutePath());
    // The executable's folder is used only when it is writable, e.g. a build tree.
    if (!exeFolder.isEmpty() && QFileInfo(exeFolder).isWritable()) return QDir::cleanPath(exeFolder);
    return QDir::cleanPath(dataHome + QStringLiteral("/pelorin"));
}

QString programFolder() {
    // Computed on the first call and kept for the process, so later changes to the environment
    // have no effect.
    static const QString folder = [] {
        QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
        if (dataHome.isEmpty()) dataHome = QDir::homePath() + QStringLiteral("/.local/share");
        // Without an application object there is no executable folder, so the choice falls to the
        // home or data folder.
        const QString exeFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
        const QString f = resolveProgramFolder(qEnvironmentVariable("PELORIN_HOME"), exeFolder, dataHome);
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

QStringList shippedFolders(const QString& exeFolder) {
    if (exeFolder.isEmpty()) return {};
    // e.g. "/opt/x/bin" gives "/opt/x/bin" and "/opt/x/share/pelorin", since cleanPath resolves
    // "..".
    return {QDir::cleanPath(exeFolder), QDir::cleanPath(exeFolder + QStringLiteral("/../share/pelorin"))};
}

QString findShippedFile(const QStringList& folders, const QString& relative) {
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(relative);
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

QString provideShippedFile(const QStringList& folders, const QString& programFolder,
                           const QString& relative) {
    const QString own = QDir(programFolder).filePath(relative);
    // An existing copy is used as it is, so the user's changes survive and the shipped file is
    // never copied over it.
    if (QFileInfo(own).isFile()) return own;
    const QString shipped = findShippedFile(folders, relative);
    if (shipped.isEmpty() || !QDir().mkpath(QFileInfo(own).absolutePath())) return {};
    // A copy that stops halfway must not pass for the file next time.
    const QString part = own + QStringLiteral(".part");
    // A leftover .part from an earlier stopped copy is removed first, since QFile::copy does not
    // overwrite an existing file.
    QFile::remove(part);
    if (!QFile::copy(shipped, part) || !QFile::rename(part, own)) {
        QFile::remove(part);
        return {};
    }
    // The shipped file may be read-only; the copy is the user's.
    QFile::setPermissions(own, QFile::permissions(own) | QFile::WriteOwner);
    return own;
}

QString albumsFolder(const QString& programFolder) { return QDir(programFolder).filePath(QStringLiteral("Albums")); }

QString albumFolder(const QString& programFolder, const QString& albumName) {
    return QDir(albumsFolder(programFolder)).filePath(albumName);
}

}  // namespace pelorin
