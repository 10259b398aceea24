/*
 * Shell holds the program folder, the current album name, the settings (loaded on first use) and
 * the catalog. It carries out the steps of opening, saving and closing an album. openAlbum runs
 * them in order: enter the program folder, load settings and pick the album. It then makes the
 * album folder and image store, binds the tables and checks the password. Last, it records the
 * structure version and applies the sort options. Saving and closing also make the program folder
 * current first.
 */
#include "app/shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/albums.h"
#include "app/password.h"
#include "app/programfolder.h"
#include "common/prompts.h"

namespace pelorin {

Shell::Shell(QString programFolder) : mFolder(std::move(programFolder)) {}

// Settings are created here on demand, so any member may read them before ensureSettings is called
// directly.
Settings& Shell::settings() {
    ensureSettings();
    return *mSettings;
}

QString Shell::albumFolder() const { return pelorin::albumFolder(mFolder, mAlbum); }

// The old structure means the version setting is not 1.1 while a picdata.db file still lies in the
// Albums folder; without that file nothing counts as old.
bool Shell::oldStructureFound() {
    return settings().read(keys::DBVersion) != QLatin1String("1.1") &&
           QFileInfo(QDir(albumsFolder(mFolder)).filePath(QStringLiteral("picdata.db"))).isFile();
}

void Shell::enterProgramFolder() const { QDir::setCurrent(mFolder); }

void Shell::ensureSettings() {
    if (!mSettings) mSettings = std::make_unique<Settings>(QDir(mFolder).filePath(QLatin1String(kSettingsFileName)));
}

// Album names pass through usableAlbumName both when read and when set, and setAlbumName writes
// the cleaned name back.
void Shell::readCurrentAlbum() { mAlbum = usableAlbumName(settings().read(keys::CurAlbum)); }

void Shell::setAlbumName(const QString& name) {
    mAlbum = usableAlbumName(name);
    settings().write(keys::CurAlbum, mAlbum);
}

QStringList Shell::prepareAlbumFolder() const {
    QStringList errors;
    const QString folder = albumFolder();
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        errors << QStringLiteral("Cannot create the album folder %1").arg(QDir::toNativeSeparators(folder));
    const QString store = QDir(folder).filePath(QStringLiteral("images.db"));
    // The store is only tried when the folder step succeeded, and an empty images.db is created
    // only when missing, so an existing store is never truncated.
    if (errors.isEmpty() && !QFileInfo::exists(store)) {
        QFile f(store);
        if (!f.open(QIODevice::WriteOnly))
            errors << QStringLiteral("Cannot create %1: %2").arg(QDir::toNativeSeparators(store), f.errorString());
    }
    return errors;
}

QStringList Shell::bindTables() { return mCatalog.openAlbum(albumFolder()); }

bool Shell::passwordRequired() { return protectionState(mCatalog.DriveDataSet) == Protection::On; }

bool Shell::checkPassword(const std::optional<QString>& typed) {
    return passwordAccepted(mCatalog.DriveDataSet, typed);
}

void Shell::writeStructureVersion() { settings().write(keys::DBVersion, QStringLiteral("1.1")); }

void Shell::applySortOptions() {
    mCatalog.applySortOptions(settings().read(keys::SortDescendDate), settings().read(keys::SortDescendCat));
}

bool Shell::openAlbum(Prompts& prompts, const QString& album) {
    enterProgramFolder();
    ensureSettings();
    // An empty name means the album stored in the settings.
    if (album.isEmpty()) readCurrentAlbum();
    else mAlbum = usableAlbumName(album);
    QStringList errors = prepareAlbumFolder();
    errors << bindTables();
    // Errors from preparing and binding are shown but do not stop the opening; only a rejected
    // password returns false, and then neither the version nor the sort options are written.
    for (const QString& e : errors) prompts.message(e, Prompts::Icon::Error);
    // The password prompt appears only when protection is on.
    if (passwordRequired() && !checkPassword(prompts.password(kPasswordCaption, kPasswordLabel))) {
        prompts.message(kIncorrectPassword, Prompts::Icon::Error);
        return false;
    }
    writeStructureVersion();
    applySortOptions();
    return true;
}

QStringList Shell::saveDatabases(const std::function<void(const QString&)>& saving) {
    enterProgramFolder();
    return mCatalog.saveAll(saving);
}

QStringList Shell::writeChanged() { return mCatalog.writeChanged(); }

// close runs commitAll before writeChanged, while writeChanged alone skips that step.
QStringList Shell::close() {
    enterProgramFolder();
    mCatalog.commitAll();
    return mCatalog.writeChanged();
}

}  // namespace pelorin
