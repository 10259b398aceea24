/*
 * Registers the commands that act on a picture's files: exporting stored samples to disk, writing
 * a file list, opening or showing the original file, running the configured editor on it, and
 * copying the sample image or file paths to the clipboard. They act on the selected pictures, on
 * the node's FileIDs, or on the current picture, which currentOriginal turns into a native path
 * through its catalogue record. Native paths stay byte arrays and become file URLs through
 * localUrl, so names that are not UTF-8 keep their bytes. copyEnabled decides from the active
 * window and the focus, matched by object name, when the copy commands apply.
 */
#include "export/ui/fileactionscontroller.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>
#include <QWidget>

#include "browse/browsestate.h"
#include "catalog/album.h"
#include "catalog/pictures/picturepath.h"
#include "catalog/pictures/pieces.h"
#include "catalog/store/imagestore.h"
#include "catalog/tables.h"
#include "common/platform/nativefs.h"
#include "common/platform/volumes.h"
#include "common/prompts.h"
#include "common/settings.h"
#include "common/stoprequest.h"
#include "common/ui/appcontext.h"
#include "common/ui/commandregistry.h"
#include "common/ui/progressdialog.h"
#include "common/ui/taskrunner.h"
#include "export/fileactions.h"
#include "export/filelist.h"
#include "export/samples.h"

namespace pelorin {

namespace {
// Object names of the windows and boxes the copy commands look at; the features that own them
// keep these names.
const QString kPreviewWindow = QStringLiteral("Form3");
// Focus inside either of these thumbnail boxes, or any widget below them, lets the copy commands
// act.
const QString kGridBox = QStringLiteral("ScrollBox1");
const QString kTempListBox = QStringLiteral("TempScroll");

// The freedesktop file manager's D-Bus name, which also serves as its interface name below.
const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");

// A file URL from a native path, its bytes kept as they are.
QUrl localUrl(const QByteArray& path) {
    return QUrl::fromEncoded("file://" + path.toPercentEncoding("/"));
}

bool thumbnailsHaveFocus() {
    // Walks from the focus widget up through its parents; with no focus widget the loop never runs
    // and the result is false.
    for (const QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w->objectName() == kGridBox || w->objectName() == kTempListBox) return true;
    return false;
}

// Asks the desktop's file manager to show the file selected in its folder; false when there is
// no file manager on the session bus or it refused.
bool showInFileManager(const QUrl& file) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    QDBusConnectionInterface* names = bus.interface();
    // A service that is not running but is activatable still counts, because the bus can start it
    // for the call.
    if (!names->isServiceRegistered(kFileManagerService).value() &&
        !names->activatableServiceNames().value().contains(kFileManagerService))
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kFileManagerService, QStringLiteral("/org/freedesktop/FileManager1"),
                                       kFileManagerService, QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id, which is sent empty.
    call << QStringList{file.toString(QUrl::FullyEncoded)} << QString();
    // BlockWithGui keeps the event loop running while this waits up to 5000 ms. An error reply or
    // a timeout gives false, and the caller then falls back.
    return bus.call(call, QDBus::BlockWithGui, 5000).type() == QDBusMessage::ReplyMessage;
}
}  // namespace

FileActionsController::FileActionsController(AppContext& context, QObject* parent)
    : QObject(parent), mContext(context) {
    createCommands();
}

// The thumbnails' menu: "File" after the temporary list's commands, the two copies after "Add to
// temp list", the exports in "Export..." at its end. The "Image" menu has them in the same order;
// "Export node samples" ends the tree menu's "Export...", before "Delete".
void FileActionsController::createCommands() {
    CommandRegistry& commands = mContext.commands;
    // Both are pop-up menus, whichever feature names them first.
    commands.popupMenu(QStringLiteral("IconMenu"));
    commands.popupMenu(QStringLiteral("TreeMenu"));
    const QStringList thumbs{QStringLiteral("IconMenu")};
    const QStringList image{QStringLiteral("&Image")};
    const QStringList thumbsFile = thumbs + QStringList{QStringLiteral("File")};
    const QStringList imageFile = image + QStringList{QStringLiteral("File")};
    const QStringList thumbsExport = thumbs + QStringList{QStringLiteral("Export...")};
    const QStringList imageExport = image + QStringList{QStringLiteral("Export...")};
    // Places the File and Export... submenus in the thumbnail, image and tree menus, in the order
    // the comment above gives.
    commands.placeMenu(thumbsFile, 0, 30);
    commands.placeMenu(imageFile, 0, 10);
    commands.placeMenu(thumbsExport, 2, 0);
    commands.placeMenu(imageExport, 0, 60);
    commands.placeMenu({QStringLiteral("TreeMenu"), QStringLiteral("Export...")}, 2, 10);

    BrowseState& browse = mContext.browse;
    commands.add(
        {.id = QStringLiteral("aExportMiniature"),
         .caption = QStringLiteral("Export samples"),
         .hint = QStringLiteral("Save samples from database to hard disk"),
         .menus = {{thumbsExport, 0, 30}, {imageExport, 0, 30}}},
        [this] { saveSamples(mContext.browse.selectedPictures()); },
        [&browse] { return browse.thumbClicked(); });
    commands.add({.id = QStringLiteral("aExportNodeMiniatures"),
                  .caption = QStringLiteral("Export node samples"),
                  .hint = QStringLiteral("Save samples from database to hard disk\nfor selected node"),
                  .menus = {{{QStringLiteral("TreeMenu"), QStringLiteral("Export...")}, 0, 20}}},
                 [this] {
                     // The node command has no enable predicate; mayAct is checked when it runs.
                     if (mContext.mayAct()) saveSamples(mContext.browse.nodeFileIds());
                 });
    commands.add({.id = QStringLiteral("aFileList"),
                  .caption = QStringLiteral("Generate file list"),
                  .hint = QStringLiteral("Generate file names list \nfor selected images"),
                  .menus = {{thumbsExport, 0, 40}, {imageExport, 0, 40}}},
                 [this] { generateFileList(); });
    // open is kept so it can be added to the window together with copy.
    QAction* open = commands.add(
        {.id = QStringLiteral("aOpenFile"),
         .caption = QStringLiteral("Open file"),
         .hint = QStringLiteral("Open corresponding original file"),
         // the keypad's Enter too
         .shortcuts = {QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)},
         .menus = {{thumbsFile, 0, 0}, {imageFile, 0, 0}}},
        [this] { openFile(); });
    commands.add({.id = QStringLiteral("aExploreFile"),
                  .caption = QStringLiteral("Explore file"),
                  .menus = {{thumbsFile, 0, 1}, {imageFile, 0, 1}}},
                 [this] { exploreFile(); });
    commands.add({.id = QStringLiteral("aFileOpenWith"),
                  .caption = QStringLiteral("Open file with..."),
                  .menus = {{thumbsFile, 0, 2}, {imageFile, 0, 2}}},
                 [this] { openFileWith(); });
    QAction* copy = commands.add(
        {.id = QStringLiteral("aCopy"),
         .caption = QStringLiteral("Copy sample"),
         .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_C)},
         .menus = {{thumbs, 1, 1}, {image, 0, 30}}},
        [this] { copySample(); }, [this] { return copyEnabled(); });
    commands.add(
        {.id = QStringLiteral("aCopyPath"),
         .caption = QStringLiteral("Copy file path"),
         .menus = {{thumbs, 1, 2}, {image, 0, 31}}},
        [this] { copyFilePath(); }, [this] { return copyEnabled(); });
    // Their keys work wherever the focus is in the window, not only while a menu shows them.
    if (mContext.window && open && copy) mContext.window->addActions({open, copy});
}

// Enabled only when some box is active and either the preview window is in front, whatever has
// focus, or a thumbnail was clicked and focus is inside a thumbnail box.
bool FileActionsController::copyEnabled() const {
    if (mContext.browse.activeBox() == BrowseState::Box::None) return false;
    if (const QWidget* front = QApplication::activeWindow(); front && front->objectName() == kPreviewWindow)
        return true;
    return mContext.browse.thumbClicked() && thumbnailsHaveFocus();
}

// Gives nothing when the context forbids acting or the current picture has no record. Otherwise it
// moves the pictures table to that record and asks originalFilePath, with a fresh Volumes.
std::optional<QByteArray> FileActionsController::currentOriginal() {
    Catalog& catalog = mContext.album.catalog();
    if (!mContext.mayAct() || !gotoPicture(catalog.pictureTable(), mContext.browse.currentPicture()))
        return std::nullopt;
    Volumes volumes;
    return originalFilePath(catalog, volumes);
}

// ---- Samples

void FileActionsController::saveSamples(const QList<int>& fileIds) {
    if (!mContext.mayAct() || fileIds.isEmpty()) return;
    Catalog& catalog = mContext.album.catalog();
    Table& pictures = catalog.pictureTable();
    QString proposed;
    // The proposed name comes from the current picture, which need not be in fileIds; only the
    // single-file dialog uses it.
    if (gotoPicture(pictures, mContext.browse.currentPicture()))
        proposed = sampleFileName(pictures.field(u"FileName").toText(),
                                  static_cast<int>(pictures.field(u"FileID").toInt()));
    const QString caption = QStringLiteral("Export samples");
    QString target;
    // For one picture a file is chosen and its extension forced to .jpg, so /tmp/x.png becomes
    // /tmp/x.jpg. exportSamples then writes exactly that file, since listLength is 1 and the
    // target names a file.
    if (fileIds.size() == 1) {
        const QString chosen =
            mContext.prompts.chooseSaveFile(caption, proposed, QStringLiteral("JPEG file (*.jpg)"));
        if (chosen.isEmpty()) return;
        target = withJpegExtension(chosen);
    } else {
        target = mContext.prompts.chooseFolder(caption, QString());
        if (target.isEmpty()) return;
        // The trailing '/' marks the target as a folder, so each sample goes there under
        // sampleFileName, e.g. /home/u/out/IMG_0001 (123).jpg.
        if (!target.endsWith(QLatin1Char('/'))) target += QLatin1Char('/');
    }

    ProgressDialog* progress = mContext.tasks.progressDialog();
    StopRequest& stop = mContext.tasks.stop();
    QString error;
    mContext.tasks.run(progress, [&] {
        // Clears a stop asked for earlier so it does not end this run at once.
        stop.clear();
        progress->start(caption, static_cast<int>(fileIds.size()), true);
        SampleExport run;
        run.progress = [&](int handled) {
            progress->setPosition(handled);
            // Returning false once a stop is requested makes exportSamples leave its loop after
            // this picture; samples already queued are still written before it returns.
            return !stop.requested();
        };
        error = exportSamples(catalog, mContext.album.albumFolder(), fileIds, target, run);
        progress->hide();
    });
    // Holds exportSamples' result: a failed write wins over a damaged sample read after it.
    if (!error.isEmpty()) mContext.prompts.message(error, Prompts::Icon::Error, Prompts::Ok);
}

void FileActionsController::generateFileList() {
    const QList<int> ids = mContext.browse.selectedPictures();
    if (!mContext.mayAct() || ids.isEmpty()) return;
    QString error;
    const QString path =
        writeFileList(mContext.album.folder(), fileListLines(mContext.album.catalog(), ids), &error);
    // An empty path means writeFileList failed and filled error.
    if (path.isEmpty()) {
        mContext.prompts.message(QStringLiteral("The file list cannot be written: ") + error,
                                 Prompts::Icon::Error, Prompts::Ok);
        return;
    }
    // The list exists by now, so failing to open it is only a warning that names where it was
    // written.
    if (!QDesktopServices::openUrl(localUrl(nativeFromText(path))))
        mContext.prompts.message(
            QStringLiteral("The file list was written to %1, but it cannot be opened.").arg(path),
            Prompts::Icon::Warning, Prompts::Ok);
}

// ---- Original files

void FileActionsController::openFile() {
    const std::optional<QByteArray> path = currentOriginal();
    if (!path) return;
    // Opens the original with the desktop's default program for its type.
    if (!QDesktopServices::openUrl(localUrl(*path)))
        mContext.prompts.message(QStringLiteral("No program opens \"%1\".").arg(textFromNative(*path)),
                                 Prompts::Icon::Warning, Prompts::Ok);
}

void FileActionsController::exploreFile() {
    const std::optional<QByteArray> path = currentOriginal();
    // The file manager is asked first; only when it is absent or refuses is the folder opened
    // instead.
    if (!path || showInFileManager(localUrl(*path))) return;
    // Keeps everything up to and including the last slash: /a/b/c.jpg gives /a/b/. A path without
    // a slash gives an empty folder.
    const QByteArray folder = path->left(path->lastIndexOf('/') + 1);
    if (!QDesktopServices::openUrl(localUrl(folder)))
        mContext.prompts.message(
            QStringLiteral("No program shows the folder \"%1\".").arg(textFromNative(folder)),
            Prompts::Icon::Warning, Prompts::Ok);
}

void FileActionsController::openFileWith() {
    Settings& settings = mContext.album.settings();
    const QString editor = settings.read(keys::EditorPath);
    // With no editor set, nothing happens and no message is shown.
    if (editor.isEmpty() || !mContext.mayAct()) return;
    // The editor is checked before the original is looked up, so a bad setting is reported even
    // when there is no current picture.
    if (const QString problem = editorProblem(editor); !problem.isEmpty()) {
        mContext.prompts.message(problem, Prompts::Icon::Error, Prompts::Ok);
        return;
    }
    const std::optional<QByteArray> path = currentOriginal();
    if (!path) return;
    QString why;
    const std::optional<EditorLaunch> launch =
        editorLaunch(editor, settings.read(keys::EditorParam), textFromNative(*path), &why);
    if (!launch) {
        mContext.prompts.message(QStringLiteral("The editor's parameters cannot be used: ") + why,
                                 Prompts::Icon::Error, Prompts::Ok);
        return;
    }
    // startDetached lets the editor run on independently, so the window does not wait for it.
    if (!QProcess::startDetached(launch->program, launch->arguments, launch->workingFolder))
        mContext.prompts.message(QStringLiteral("The editor \"%1\" cannot be started.").arg(editor),
                                 Prompts::Icon::Error, Prompts::Ok);
}

// ---- Clipboard

void FileActionsController::copySample() {
    Table& pictures = mContext.album.catalog().pictureTable();
    if (!mContext.mayAct() || !gotoPicture(pictures, mContext.browse.currentPicture())) return;
    ImageStore store;
    QString why;
    QImage sample;
    // If the store cannot be opened, sample stays null and why holds the open error, so the
    // message below covers both failures.
    if (store.open(mContext.album.albumFolder(), ImageStore::Mode::ReadOnly, &why))
        sample = readSample(pictures, store, &why);
    // The store is closed as soon as the sample has been read, before any message or clipboard
    // work.
    store.close();
    if (sample.isNull()) {
        mContext.prompts.message(QStringLiteral("The sample of \"%1\" cannot be copied: %2")
                                     .arg(pictures.field(u"FileName").toText(), why),
                                 Prompts::Icon::Error, Prompts::Ok);
        return;
    }
    QApplication::clipboard()->setImage(sample);
}

void FileActionsController::copyFilePath() {
    // Uses the whole selection, not only the current picture.
    const QList<int> ids = mContext.browse.selectedPictures();
    if (!mContext.mayAct() || ids.isEmpty()) return;
    Volumes volumes;
    const QString text = copyPathText(mContext.album.catalog(), volumes, ids);
    // An empty text leaves the clipboard as it was.
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

}  // namespace pelorin
