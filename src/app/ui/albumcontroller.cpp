#include "app/ui/albumcontroller.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include "app/albums.h"
#include "app/appsession.h"
#include "app/ui/newalbumdialog.h"
#include "common/prompts.h"
#include "common/ui/appcontext.h"
#include "common/ui/commandregistry.h"
#include "common/ui/makecommand.h"
#include "common/ui/statusbar.h"
#include "import/ui/importcontroller.h"

namespace pelorin {

AlbumController::AlbumController(AppContext& context, AppSession& session, ImportController& imports,
                                 QObject* parent)
    : QObject(parent), mContext(context), mSession(session), mImports(imports) {
    CommandRegistry& commands = mContext.commands;
    CommandSpec save{.id = QStringLiteral("aDBSave"),
                     .caption = QStringLiteral("Save databases"),
                     .hint = QStringLiteral("Save databases to hard disk"),
                     .menus = {{{QStringLiteral("&File")}, 1, 20}},
                     .tool = ToolPlace{2, 0}};
    if (mContext.window) save.icon = mContext.window->style()->standardIcon(QStyle::SP_DialogSaveButton);
    mSave = commands.add(save, [this] { saveDatabases(); });
    // Not in the menus' table: fillAlbumsMenu puts it after the albums.
    mNewAlbum = makeCommand(this, QStringLiteral("aNewAlbum"), QStringLiteral("New..."), {});
    // Queued: the dialog and the album switch rebuild the menu that is still delivering the click.
    connect(mNewAlbum, &QAction::triggered, this, &AlbumController::createNewAlbum, Qt::QueuedConnection);

    const QStringList albumsPath{QStringLiteral("&File"), QStringLiteral("Albums...")};
    mAlbums = commands.menu(albumsPath);
    mAlbums->setObjectName(QStringLiteral("AlbumsMenu"));
    commands.placeMenu(albumsPath, 0, 0);

    mEmptyTimer = new QTimer(this);
    mEmptyTimer->setSingleShot(true);
    mEmptyTimer->setInterval(300);
    connect(mEmptyTimer, &QTimer::timeout, this, &AlbumController::askForPictures);
}

// Runs at creation and again on every album switch, so every step must work both on a new window
// and on one that shows another album.
bool AlbumController::open() {
    mSession.enterProgramFolder();                       // 1
    mSession.ensureSettings();                           // 2
    mSession.readCurrentAlbum();                         // 3
    QStringList errors = mSession.prepareAlbumFolder();  // 4, 5
    errors << mSession.bindTables();                     // 6: writes the previous album's changes first
    showErrors(errors);
    if (mSession.passwordRequired() &&  // 7
        !mSession.checkPassword(mContext.prompts.password(kPasswordCaption, kPasswordLabel))) {
        mContext.prompts.message(kIncorrectPassword, Prompts::Icon::Error, Prompts::Ok);
        mRefused = true;
    }
    fillAlbumsMenu();                  // 8
    mSession.writeStructureVersion();  // 10
    mSession.applySortOptions();       // 11
    return !mRefused;
}

// One item per sub-folder of "Albums", the current one checked, then "New...".
void AlbumController::fillAlbumsMenu() {
    mAlbums->clear();
    const AlbumListing listing = listAlbums(mSession.folder());
    for (const QString& name : listing.names) {
        QString caption = name;
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));  // a name, not a mnemonic
        QAction* item = mAlbums->addAction(caption);
        item->setCheckable(true);
        item->setChecked(name == mSession.albumName());
        // Queued: the switch rebuilds this menu, which is still delivering the click.
        connect(
            item, &QAction::triggered, this,
            [this, name] {
                if (switchTo) switchTo(name);
            },
            Qt::QueuedConnection);
    }
    if (!listing.error.isEmpty()) mContext.prompts.message(listing.error, Prompts::Icon::Error, Prompts::Ok);
    mAlbums->addSeparator();
    mAlbums->addAction(mNewAlbum);
}

NewAlbumDialog* AlbumController::newAlbumDialog() {
    if (!mNewAlbumDialog) mNewAlbumDialog = new NewAlbumDialog(mContext.prompts, mContext.window);
    return mNewAlbumDialog;
}

void AlbumController::createNewAlbum() {
    if (!mContext.mayAct()) return;
    NewAlbumDialog* dlg = newAlbumDialog();
    if (dlg->exec() == QDialog::Accepted && switchTo) switchTo(dlg->albumName());
}

// Every table to its file, the file being written named in the status bar.
void AlbumController::saveDatabases() {
    StatusBar& status = mContext.status;
    const QStringList errors = mSession.saveDatabases([&status](const QString& path) {
        status.setText(QStringLiteral("Saving ") + QDir::toNativeSeparators(path));
        status.repaint();
    });
    status.setText(QString());
    showErrors(errors);
}

void AlbumController::commandCompleted() {
    if (!mRefused) showErrors(mSession.writeChanged());
}

void AlbumController::close() {
    showErrors(mSession.close());
    mClosed = true;
}

void AlbumController::armEmptyAlbumQuestion() {
    if (mSession.catalog().pictureTable().isEmpty()) mEmptyTimer->start();
}

void AlbumController::askForPictures() {
    mEmptyTimer->stop();
    if (!mContext.mayAct() || !mSession.catalog().pictureTable().isEmpty()) return;
    const int answer =
        mContext.prompts.message(kEmptyAlbumQuestion, Prompts::Icon::Information, Prompts::Yes | Prompts::No);
    if (answer == Prompts::Yes) mImports.addImages();
}

void AlbumController::showErrors(const QStringList& errors) {
    for (const QString& e : errors) mContext.prompts.message(e, Prompts::Icon::Error, Prompts::Ok);
}

}  // namespace pelorin
