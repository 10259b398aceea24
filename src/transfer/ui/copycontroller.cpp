/*
 * Registers the two "Copy files to..." commands and opens the copy dialog for their pictures. Each
 * command collects file ids, either the selected thumbnails or the files of the chosen tree node.
 * prepareDialog plans the copy from the album's catalog and lists the drives through the dialog's
 * own Volumes. copyTo shows the dialog modally and deletes it once exec returns.
 */
#include "transfer/ui/copycontroller.h"

#include <memory>

#include "browse/browsestate.h"
#include "catalog/album.h"
#include "common/ui/appcontext.h"
#include "common/ui/commandregistry.h"
#include "transfer/ui/copytodialog.h"

namespace pelorin {

CopyController::CopyController(AppContext& context, QObject* parent) : QObject(parent), mContext(context) {
    createCommands();
}

// After the exports in the "Image" menu and the thumbnails' menu; the node's copy ends the tree
// menu's "Export...".
void CopyController::createCommands() {
    CommandRegistry& commands = mContext.commands;
    const QString caption = QStringLiteral("Copy files to...");
    BrowseState& browse = mContext.browse;
    // aCopyTo passes a second lambda, browse.thumbClicked(), with its action; aCopyNodeTo has none
    // and checks mContext.mayAct() itself when it runs.
    commands.add(
        {.id = QStringLiteral("aCopyTo"),
         .caption = caption,
         .hint = caption,
         .menus = {{{QStringLiteral("&Image")}, 0, 65}, {{QStringLiteral("IconMenu")}, 2, 10}},
         .delivery = Delivery::Queued},
        [this] { copyTo(mContext.browse.selectedPictures()); }, [&browse] { return browse.thumbClicked(); });
    commands.add({.id = QStringLiteral("aCopyNodeTo"),
                  .caption = caption,
                  .hint = caption,
                  .menus = {{{QStringLiteral("TreeMenu"), QStringLiteral("Export...")}, 0, 30}},
                  .delivery = Delivery::Queued},
                 [this] {
                     // When mayAct() is false the command does nothing.
                     if (mContext.mayAct()) copyTo(mContext.browse.nodeFileIds());
                 });
}

CopyToDialog* CopyController::prepareDialog(const QList<int>& fileIds) {
    if (fileIds.isEmpty()) return nullptr;
    // Drives are read through dialog->volumes(), so the plan's drive list and the dialog's later
    // mount checks use the same mount table.
    auto* dialog = new CopyToDialog(mContext.prompts, &mContext.tasks, mContext.window);
    dialog->preparePlan(makeCopyPlan(mContext.album.catalog(), fileIds), opticalDrives(dialog->volumes()));
    return dialog;
}

void CopyController::copyTo(const QList<int>& fileIds) {
    // The unique_ptr deletes the dialog after exec; empty ids give null and nothing is shown.
    const std::unique_ptr<CopyToDialog> dialog(prepareDialog(fileIds));
    if (dialog) dialog->exec();
}

}  // namespace pelorin
