/*
 * Registers the HTML, XML and e-mail export commands and runs them on either the selected pictures
 * or the FileIDs of the shown node. Each export shows progress on the status bar, resets it to 0,0
 * when done and reports errors through Prompts. The HTML options dialog is made once and reused.
 * The e-mail command writes the Outbox on the GUI thread and then runs the mail program on a
 * detached thread. Its message comes back through the queued mailDone signal, which the
 * constructor connects to an information box.
 */
#include "export/ui/exportcontroller.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <thread>

#include "browse/browsestate.h"
#include "catalog/album.h"
#include "common/prompts.h"
#include "common/settings.h"
#include "common/ui/appcontext.h"
#include "common/ui/commandregistry.h"
#include "common/ui/statusbar.h"
#include "export/htmlexport.h"
#include "export/outbox.h"
#include "export/ui/htmlexportdialog.h"
#include "export/xmlexport.h"

namespace pelorin {

namespace {

// sizeType 1 maps to FixedBox, 2 to KeepSquare and any other value to LongSide. With onePage set,
// imagesPerPage is 0 whatever perPage holds, so perPage 20 still gives 0.
HtmlExportOptions optionsOf(const HtmlExportChoices& c, int thumbnailFilter) {
    HtmlExportOptions o;
    o.templatePath = c.templatePath;
    o.pagePath = c.savePath;
    o.title = c.title;
    o.iconSize = c.iconSize;
    o.imagesPerPage = c.onePage ? 0 : c.perPage;
    o.clearPrevious = c.clearFiles;
    o.resize = c.resize;
    o.sizing = c.sizeType == 1   ? SampleSizing::FixedBox
               : c.sizeType == 2 ? SampleSizing::KeepSquare
                                 : SampleSizing::LongSide;
    o.size = c.size;
    o.fixedWidth = c.fixedWidth;
    o.fixedHeight = c.fixedHeight;
    o.flexWidth = c.flexWidth;
    o.flexHeight = c.flexHeight;
    o.resample = c.resample;
    o.quality = c.quality;
    o.thumbnailFilter = thumbnailFilter;
    return o;
}

}  // namespace

ExportController::ExportController(AppContext& context, QObject* parent)
    : QObject(parent), mContext(context) {
    createCommands();
    // mailDone is emitted from a call queued on the GUI thread, so this box opens there. An empty
    // message means the mail program took the samples, and then nothing is shown.
    connect(this, &ExportController::mailDone, this, [this](const QString& message) {
        if (!message.isEmpty()) mContext.prompts.message(message, Prompts::Icon::Information, Prompts::Ok);
    });
}

// "E-mail samples", "Export to HTML" and "Export to XML" begin the "Export..." menus of the
// thumbnails and of "Image"; the node exports begin the tree menu's "Export...".
void ExportController::createCommands() {
    CommandRegistry& commands = mContext.commands;
    const QStringList thumbsExport{QStringLiteral("IconMenu"), QStringLiteral("Export...")};
    const QStringList imageExport{QStringLiteral("&Image"), QStringLiteral("Export...")};
    const QStringList treeExport{QStringLiteral("TreeMenu"), QStringLiteral("Export...")};
    BrowseState& browse = mContext.browse;
    // Enable predicate shared by the three selection commands: they are enabled only while
    // browse.thumbClicked() is true.
    const auto clicked = [&browse] { return browse.thumbClicked(); };
    commands.add(
        {.id = QStringLiteral("aMailto"),
         .caption = QStringLiteral("E-mail samples"),
         .hint = QStringLiteral("E-mail samples "),
         .menus = {{thumbsExport, 0, 0}, {imageExport, 0, 0}}},
        [this] { mailSamples(mContext.browse.selectedPictures()); }, clicked);
    commands.add(
        {.id = QStringLiteral("aExportToHtml"),
         .caption = QStringLiteral("Export to HTML"),
         .hint = QStringLiteral("Generate web-gallery\nfor selected images"),
         .menus = {{thumbsExport, 0, 10}, {imageExport, 0, 10}}},
        [this] { exportHtml(mContext.browse.selectedPictures()); }, clicked);
    commands.add(
        {.id = QStringLiteral("aExportToXML"),
         .caption = QStringLiteral("Export to XML"),
         .hint = QStringLiteral("Export information about selected\nimages to XML file"),
         .menus = {{thumbsExport, 0, 20}, {imageExport, 0, 20}}},
        [this] { exportXml(mContext.browse.selectedPictures()); }, clicked);
    commands.add({.id = QStringLiteral("aExportNodeToHTML"),
                  .caption = QStringLiteral("Export node to HTML"),
                  .hint = QStringLiteral("Generate web-gallery for selected node"),
                  .menus = {{treeExport, 0, 0}}},
                 [this] {
                     // The node commands have no enable predicate; mayAct is checked when they run
                     // instead.
                     if (mContext.mayAct()) exportHtml(mContext.browse.nodeFileIds());
                 });
    commands.add({.id = QStringLiteral("aExportNodeXML"),
                  .caption = QStringLiteral("Export node to XML"),
                  .hint = QStringLiteral("Save information about images\nfrom selected node to XML file"),
                  .menus = {{treeExport, 0, 10}}},
                 [this] {
                     if (mContext.mayAct()) exportXml(mContext.browse.nodeFileIds());
                 });
}

// The node path when a node is shown, else the fixed title; it becomes the dialog's proposed
// title.
QString ExportController::exportTitle() const {
    const std::optional<QString>& path = mContext.browse.nodePath();
    return path ? *path : QStringLiteral("Selected images");
}

HtmlExportDialog* ExportController::htmlDialog() {
    // mHtmlDialog is a QPointer, so if the window deletes the dialog the pointer turns null and a
    // new dialog is made here.
    if (!mHtmlDialog) mHtmlDialog = new HtmlExportDialog(mContext.prompts, mContext.window);
    return mHtmlDialog;
}

void ExportController::exportHtml(const QList<int>& fileIds) {
    // An empty list returns before the dialog shows.
    if (fileIds.isEmpty()) return;
    Settings& settings = mContext.album.settings();
    const QDir program(mContext.album.folder());
    HtmlExportDialog* dialog = htmlDialog();
    const int thumbSize = settings.read(keys::ThumbSize);
    // Proposes the template and the page under the program folder: <folder>/Templates/simple.tml
    // and <folder>/HTML/index.html.
    dialog->prepare(settings, program.filePath(QStringLiteral("Templates/simple.tml")),
                    program.filePath(QStringLiteral("HTML/index.html")), exportTitle(), thumbSize);
    // Cancelling leaves the settings untouched. Accepting stores them before the export runs, so
    // they are kept even when the export fails.
    if (dialog->exec() != QDialog::Accepted) return;
    dialog->store(settings);
    const HtmlExportChoices choices = dialog->choices(thumbSize);

    StatusBar& status = mContext.status;
    const int total = static_cast<int>(fileIds.size());
    status.setProgress(total, 0);
    const HtmlExportResult r = pelorin::exportHtml(
        mContext.album.catalog(), mContext.album.albumFolder(), fileIds,
        optionsOf(choices, settings.read(keys::ThumbResample)), [&status, total](int handled) {
            status.setProgress(total, handled);
            status.repaint();
            return true;
        });
    // Progress 0,0 clears the bar before any message shows.
    status.setProgress(0, 0);
    if (!r.ok()) {
        mContext.prompts.message(r.error, Prompts::Icon::Error, Prompts::Ok);
        return;
    }
    // Problems do not stop the export: they are shown together in one warning, one per line, and
    // the page can still be opened.
    if (!r.problems.isEmpty())
        mContext.prompts.message(r.problems.join(QLatin1Char('\n')), Prompts::Icon::Warning, Prompts::Ok);
    // Only the first page written is opened.
    if (choices.openAfter && !r.pages.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(r.pages.front()));
}

void ExportController::exportXml(const QList<int>& fileIds) {
    const QString path = mContext.prompts.chooseSaveFile(
        QStringLiteral("Export to XML"), QStringLiteral("images.xml"), QStringLiteral("XML files (*.xml)"));
    // The file is chosen before the list is checked; an empty list or a cancelled dialog ends here
    // with nothing written.
    if (path.isEmpty() || fileIds.isEmpty()) return;
    StatusBar& status = mContext.status;
    const int total = static_cast<int>(fileIds.size());
    status.setProgress(total, 0);
    status.setText(QStringLiteral("Exporting to XML..."));
    // Paints the text before the export blocks this thread.
    status.repaint();
    const XmlExported r =
        pelorin::exportXml(mContext.album.catalog(), fileIds, path,
                           [&status, total](int handled) { status.setProgress(total, handled); });
    status.setText(QString());
    status.setProgress(0, 0);
    if (!r.ok())
        mContext.prompts.message(r.error, Prompts::Icon::Error, Prompts::Ok);
    else
        mContext.prompts.message(xmlExportMessage(r.count), Prompts::Icon::Information, Prompts::Ok);
}

// An empty list returns before the Outbox is touched.
void ExportController::mailSamples(const QList<int>& fileIds) {
    if (fileIds.isEmpty()) return;
    StatusBar& status = mContext.status;
    const int total = static_cast<int>(fileIds.size());
    status.setProgress(total, 0);
    const OutboxFill fill =
        fillOutbox(mContext.album.catalog(), mContext.album.albumFolder(), mContext.album.folder(), fileIds,
                   [&status, total](int handled) { status.setProgress(total, handled); });
    status.setProgress(0, 0);
    // An error is shown, but any samples written before it are still mailed below.
    if (!fill.ok()) mContext.prompts.message(fill.error, Prompts::Icon::Error, Prompts::Ok);
    if (fill.files.isEmpty()) return;
    // The composer may stay open until the user sends the message: the window must not wait for it.
    QPointer<ExportController> self(this);
    // mailProgram is evaluated here on the GUI thread. The thread gets copies of the program,
    // files and folder, so it touches no member of the controller.
    std::thread([self, program = mailProgram(), files = fill.files, folder = fill.folder] {
        const MailComposed r = composeMail(program, files, folder);
        // Queued through qApp, so the lambda runs on the GUI thread; self is checked there before
        // emitting.
        QMetaObject::invokeMethod(
            qApp,
            [self, message = r.message] {
                if (self) emit self->mailDone(message);
            },
            Qt::QueuedConnection);
    }).detach();
}

}  // namespace pelorin
