#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "catalog/album.h"
#include "catalog/tables.h"
#include "common/settings.h"

namespace pelorin {

class Prompts;

// What the program holds for the whole run: its folder, the settings, the current album and its
// six tables. The album-opening steps are separate calls so that the main window runs them in its
// own order between its own steps; the command-line front end runs them all through openAlbum().
class AppSession : public Album {
public:
    explicit AppSession(QString programFolder);

    [[nodiscard]] const QString& folder() const override { return mFolder; }
    Settings& settings() override;
    Catalog& catalog() override { return mCatalog; }
    [[nodiscard]] const QString& albumName() const { return mAlbum; }
    [[nodiscard]] QString albumFolder() const override;

    // Start-up: whether to ask about converting catalogs of the old structure.
    [[nodiscard]] bool oldStructureFound();

    // The album-opening steps, in their order.
    void enterProgramFolder() const;  // the working folder
    void ensureSettings();
    void readCurrentAlbum();
    void setAlbumName(const QString& name);  // and store it as the current album
    // Creates the album folder and an empty image store when missing; returns the failures.
    QStringList prepareAlbumFolder() const;
    QStringList bindTables();
    [[nodiscard]] bool passwordRequired();
    bool checkPassword(const std::optional<QString>& typed);
    void writeStructureVersion();
    void applySortOptions();

    // All of the above, for programs without windows. The password prompt goes through `prompts`.
    // Returns false when the album is protected and the password was not given; messages for
    // files that could not be read or written go to `prompts` as errors. `album`, when given,
    // opens that album without making it the current one.
    bool openAlbum(Prompts& prompts, const QString& album = {});

    // "Save databases": every table in its order; `saving` is told each file first.
    QStringList saveDatabases(const std::function<void(const QString&)>& saving = {});
    // After a completed command: writes the tables that changed.
    QStringList writeChanged();
    // Shutdown: merge pending changes, write the changed tables.
    QStringList close();

private:
    QString mFolder;
    std::unique_ptr<Settings> mSettings;
    QString mAlbum = QStringLiteral("Main");
    Catalog mCatalog;
};

inline const QString kIncorrectPassword = QStringLiteral("Incorrect password. Pelorin will terminated.");
inline const QString kPasswordCaption = QStringLiteral("Pelorin password protection");
inline const QString kPasswordLabel = QStringLiteral("Enter password:");
inline const QString kOldStructureQuestion =
    QStringLiteral("Sorry, but database has old structure.\n Do you want start convertion now?");
inline const QString kStopBeforeClosing =
    QStringLiteral("Images are being added to the album.\nStop adding them and close Pelorin?");
inline const QString kEmptyAlbumQuestion = QStringLiteral(
    "Thank you for interest in Pelorin!\n\rPerhaps you just made new album because images database is "
    "empty.\n\rWe suggest you to start adding images immediately.");

}  // namespace pelorin
