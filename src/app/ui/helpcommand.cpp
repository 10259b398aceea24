#include "app/ui/helpcommand.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStyle>
#include <QUrl>
#include <QWidget>

#include "app/appsession.h"
#include "app/programfolder.h"
#include "common/ui/appcontext.h"
#include "common/ui/commandregistry.h"

namespace pelorin {

HelpCommand::HelpCommand(AppContext& context, AppSession& session, QObject* parent)
    : QObject(parent),
      urlOpener(&QDesktopServices::openUrl),
      shippedFileFolders(shippedFolders(QCoreApplication::applicationDirPath())),
      mSession(session) {
    CommandSpec help{.id = QStringLiteral("aHelp"),
                     .caption = QStringLiteral("Help"),
                     .shortcuts = {Qt::Key_F1},
                     .menus = {{{QStringLiteral("&Help")}, 0, 0}}};
    if (context.window) help.icon = context.window->style()->standardIcon(QStyle::SP_DialogHelpButton);
    context.commands.add(help, [this] { showHelp(); });
}

void HelpCommand::showHelp() {
    const QDir helpFolder(QDir(mSession.folder()).filePath(QStringLiteral("_Help")));
    const QString help = helpFolder.filePath(QStringLiteral("pelorin.chm"));
    if (QFileInfo(help).isFile()) {
        // The viewer starts in the help folder, as help files expect.
        QDir::setCurrent(helpFolder.path());
        urlOpener(QUrl::fromLocalFile(help));
        mSession.enterProgramFolder();
        return;
    }
    // The manual belongs to this version of the program: it is opened where it ships, never
    // copied into the program folder, where it would outlive an update.
    const QString manual = findShippedFile(shippedFileFolders, QLatin1String(kManualFileName));
    if (!manual.isEmpty()) urlOpener(QUrl::fromLocalFile(manual));
}

}  // namespace pelorin
