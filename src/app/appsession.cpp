/*
 * Holds the program folder, the settings, the current album name and its catalog, and carries out
 * the album-opening steps. openAlbum runs them in order: the working folder, the settings, the
 * album name, the album folder and image store, the tables, the password check, the structure
 * version and the sort options. Saving and closing first return to the program folder before the
 * catalog writes.
 */
#include "app/appsession.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/albums.h"
#include "app/password.h"
#include "app/programfolder.h"
#include "catalog/maintenance/compaction.h"
#include "common/prompts.h"

namespace pelorin {

AppSession::AppSession(QString programFolder) : mFolder(std::move(programFolder)) {}

Settings& AppSession::settings() {
    // Settings are created on first use, so settings() works even before openAlbum.
    ensureSettings();
    return *mSettings;
}

QString AppSession::albumFolder() const {
    return pelorin::albumFolder(mFolder, mAlbum);
}

bool AppSession::oldStructureFound() {
    // writeStructureVersion stores "1.1" once an album opens, so from then on only a different
    // stored version together with an old picdata.db raises the question.
    return settings().read(keys::DBVersion) != QLatin1String("1.1") &&
           QFileInfo(QDir(albumsFolder(mFolder)).filePath(QStringLiteral("picdata.db"))).isFile();
}

void AppSession::enterProgramFolder() const {
    QDir::setCurrent(mFolder);
}

void AppSession::ensureSettings() {
    if (!mSettings)
        mSettings = std::make_unique<Settings>(QDir(mFolder).filePath(QLatin1String(kSettingsFileName)));
}

void AppSession::readCurrentAlbum() {
    mAlbum = usableAlbumName(settings().read(keys::CurAlbum));
}

void AppSession::setAlbumName(const QString& name) {
    mAlbum = usableAlbumName(name);
    settings().write(keys::CurAlbum, mAlbum);
}

QStringList AppSession::prepareAlbumFolder() const {
    QStringList errors;
    const QString folder = albumFolder();
    // mkpath also creates missing parent folders.
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        errors << QStringLiteral("Cannot create the album folder %1").arg(QDir::toNativeSeparators(folder));
    const QString store = QDir(folder).filePath(QStringLiteral("images.db"));
    // The store is created only when the folder exists and no file is there yet, so an existing
    // store is never truncated by this WriteOnly open.
    if (errors.isEmpty() && !QFileInfo::exists(store)) {
        QFile f(store);
        if (!f.open(QIODevice::WriteOnly))
            errors << QStringLiteral("Cannot create %1: %2")
                          .arg(QDir::toNativeSeparators(store), f.errorString());
    }
    return errors;
}

QStringList AppSession::bindTables() {
    // A compaction that a crash interrupted is ended before the tables are read.
    QString note;
    // An interrupted compaction is recovered before openAlbum reads the tables. If recovery fails,
    // its note is put first among the errors; if it succeeds, a note only goes to the log.
    const bool recovered = recoverCompaction(albumFolder(), &note);
    QStringList errors = mCatalog.openAlbum(albumFolder());
    if (!recovered)
        errors.prepend(note);
    else if (!note.isEmpty())
        qInfo().noquote() << note;
    return errors;
}

bool AppSession::passwordRequired() {
    return protectionState(mCatalog.driveTable()) == Protection::On;
}

bool AppSession::checkPassword(const std::optional<QString>& typed) {
    return passwordAccepted(mCatalog.driveTable(), typed);
}

void AppSession::writeStructureVersion() {
    settings().write(keys::DBVersion, QStringLiteral("1.1"));
}

void AppSession::applySortOptions() {
    mCatalog.applySortOptions(settings().read(keys::SortDescendDate), settings().read(keys::SortDescendCat));
}

bool AppSession::openAlbum(Prompts& prompts, const QString& album) {
    enterProgramFolder();
    ensureSettings();
    if (album.isEmpty())
        readCurrentAlbum();
    else
        mAlbum = usableAlbumName(album);
    QStringList errors = prepareAlbumFolder();
    errors << bindTables();
    // The errors are shown, but opening goes on.
    for (const QString& e : errors) prompts.message(e, Prompts::Icon::Error);
    // The protection state is read from the drive table, so it can be checked only after
    // bindTables. A wrong password returns before the version and sort options are written.
    if (passwordRequired() && !checkPassword(prompts.password(kPasswordCaption, kPasswordLabel))) {
        prompts.message(kIncorrectPassword, Prompts::Icon::Error);
        return false;
    }
    writeStructureVersion();
    applySortOptions();
    return true;
}

QStringList AppSession::saveDatabases(const std::function<void(const QString&)>& saving) {
    enterProgramFolder();
    return mCatalog.saveAll(saving);
}

QStringList AppSession::writeChanged() {
    return mCatalog.writeChanged();
}

QStringList AppSession::close() {
    enterProgramFolder();
    // Pending changes are committed before writeChanged, so they reach the files.
    mCatalog.commitAll();
    QStringList errors = mCatalog.writeChanged();
    mCatalog.keepSnapshots();
    return errors;
}

}  // namespace pelorin
