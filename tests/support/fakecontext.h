#pragma once

#include <QWidget>
#include <memory>

#include "browse/browsestate.h"
#include "catalog/album.h"
#include "catalog/catalogevents.h"
#include "catalog/tables.h"
#include "common/settings.h"
#include "common/ui/appcontext.h"
#include "common/ui/commandregistry.h"
#include "common/ui/statusbar.h"
#include "common/ui/taskrunner.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

namespace pelorin::test {

// What a controller is given, without a main window: an album in a folder of its own (built by
// the test, then opened), settings beside it, scripted prompts, and the seams. Counts the
// completed commands, which write the changed tables as the program does.
class FakeContext : public Album {
public:
    FakeContext() : mSettings(home.file(QStringLiteral("pelorin.ini"))) {}

    [[nodiscard]] QString albumFolder() const override { return home.file(QStringLiteral("album")); }
    [[nodiscard]] const QString& folder() const override { return mFolder; }
    Catalog& catalog() override { return mCatalog; }
    Settings& settings() override { return mSettings; }

    // Opens the tables the test built in albumFolder().
    QStringList openTables() { return mCatalog.openAlbum(albumFolder()); }

    TempHome home;
    ScriptedPrompts prompts;
    BrowseState browse;
    CatalogEvents events;
    QWidget window;
    CommandRegistry commands{&window};
    StatusBar status{&window};
    TaskRunner tasks{window};
    int completed = 0;
    AppContext context{*this,
                       prompts,
                       browse,
                       commands,
                       status,
                       tasks,
                       events,
                       &window,
                       [this] {
                           ++completed;
                           mCatalog.writeChanged();
                       },
                       [this] { mCatalog.writeChanged(); },
                       [this] { return !tasks.busy(); }};

private:
    QString mFolder = home.path();
    Catalog mCatalog;
    Settings mSettings;
};

}  // namespace pelorin::test
