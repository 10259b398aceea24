/*
 * Lists the album folders under the program's albums folder with POSIX directory calls, and checks
 * album names as they are typed or as stored in the settings.
 */
#include "app/albums.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

#include "app/programfolder.h"

namespace pelorin {

AlbumListing listAlbums(const QString& programFolder) {
    AlbumListing out;
    const QString folder = albumsFolder(programFolder);
    const QByteArray native = QFile::encodeName(folder);
    DIR* dir = ::opendir(native.constData());
    auto fail = [&](const QString& entry) {
        out.error = QStringLiteral("Error in getalbums with ") + QDir::toNativeSeparators(folder) +
                    QDir::separator() + entry;
    };
    if (!dir) {
        fail(QString());
        return out;
    }
    // errno is reset before each readdir, so a nonzero value after the loop comes from readdir
    // ending on an error, not from stat.
    errno = 0;
    while (dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..") continue;
        struct stat st {};
        // stat follows links, so a link to a folder is listed as an album. An entry stat cannot
        // read is skipped.
        if (::stat((native + '/' + name).constData(), &st) == 0 && S_ISDIR(st.st_mode))
            out.names << QFile::decodeName(name);
        errno = 0;
    }
    // The error names the last album read, which shows where the listing stopped.
    if (errno != 0) fail(out.names.isEmpty() ? QString() : out.names.back());
    ::closedir(dir);
    return out;
}

QString filterAlbumNameInput(const QString& typed) {
    static const QString forbidden = QStringLiteral("\"*/:<>?\\|");
    QString out;
    for (QChar c : typed)
        if (!forbidden.contains(c)) out += c;
    return out;
}

bool isAcceptableAlbumName(const QString& name) {
    const QString t = name.trimmed();
    return !t.isEmpty() && t != QLatin1String(".") && t != QLatin1String("..");
}

QString usableAlbumName(const QString& stored) {
    // A stored name does not pass through the typing filter, so a slash or NUL is checked here as
    // well; any such name falls back to "Main".
    if (!isAcceptableAlbumName(stored) || stored.contains(QLatin1Char('/')) || stored.contains(QChar(0)))
        return QStringLiteral("Main");
    return stored;
}

}  // namespace pelorin
