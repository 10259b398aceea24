#pragma once

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <memory>

#include "app/appsession.h"
#include "app/password.h"
#include "app/ui/mainwindow.h"
#include "catalog/tables.h"
#include "common/inifile.h"
#include "support/albumbuilder.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

namespace pelorin::test {

// A program folder of its own, the shell over it, scripted prompts and the main window.
struct WindowFixture {
    TempHome home;
    AppSession shell{home.path()};
    ScriptedPrompts prompts;
    std::unique_ptr<MainWindow> form;

    MainWindow& open() {
        form = std::make_unique<MainWindow>(shell, prompts);
        return *form;
    }
    // Closes the window as "Exit" does, then releases it as the program's end does.
    void closeAndRelease() {
        if (form) form->close();
        form.reset();
    }
    // The settings as they are on disk, not as the running program holds them.
    [[nodiscard]] IniFile disk() const { return IniFile(home.file(QStringLiteral("pelorin.ini"))); }
    [[nodiscard]] QString album(const QString& name, const QString& file = {}) const {
        const QString folder = home.file(QStringLiteral("Albums/") + name);
        return file.isEmpty() ? folder : QDir(folder).filePath(file);
    }
};

inline const QStringList kTableFiles = {"picdata.db",    "catdata.db", "drivedata.db",
                                        "persondata.db", "condata.db", "datedata.db"};

// Makes an album on disk, image store included, with the given categories and, when
// `password` is set, protection on.
inline void makeAlbum(const QString& folder, const QStringList& categories, const QString& password = {}) {
    AlbumBuilder album(folder);
    int id = 1;
    for (const QString& name : categories) album.category(name, id++);
    if (!password.isEmpty()) setNewPassword(album.catalog().driveTable(), password, password);
    album.write();
}

// Adds `count` picture records to the album (made when missing): FileID 100 + i, rate i, all in
// one folder of disc "1". They have no samples or thumbnails.
inline void addPictureRecords(const QString& folder, int count) {
    AlbumBuilder album(folder);
    for (int i = 0; i < count; ++i)
        album.picture(100 + i, QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0')), {{"Rate", i}});
    album.write();
}

inline QStringList categoriesIn(const QString& folder) {
    Catalog c;
    c.openAlbum(folder);
    QStringList out;
    for (c.categoryTable().first(); !c.categoryTable().eof(); c.categoryTable().next())
        out << c.categoryTable().field(u"Category").toText();
    return out;
}

}  // namespace pelorin::test
