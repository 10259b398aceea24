/*
 * Registers the "aFullExifInfo" command and, when it runs, reads the current picture's EXIF text
 * from the album's image store and shows it in a modal dialog made on first use.
 */
#include "view/ui/exifinfocontroller.h"

#include "browse/browsestate.h"
#include "catalog/album.h"
#include "catalog/pictures/picturepath.h"
#include "catalog/pictures/pieces.h"
#include "catalog/store/imagestore.h"
#include "catalog/tables.h"
#include "common/prompts.h"
#include "common/ui/appcontext.h"
#include "common/ui/commandregistry.h"
#include "view/ui/exifinfodialog.h"

namespace pelorin {

ExifInfoController::ExifInfoController(AppContext& context, QObject* parent)
    : QObject(parent), mContext(context) {
    mContext.commands.add(
        {.id = QStringLiteral("aFullExifInfo"), .caption = QStringLiteral("Full EXIF info...")},
        [this] { showExifInfo(); });
}

ExifInfoDialog* ExifInfoController::dialog() {
    // Made with the main window as parent; the QPointer turns null if the dialog is destroyed, so
    // a new one is made then.
    if (!mDialog) mDialog = new ExifInfoDialog(mContext.window);
    return mDialog;
}

void ExifInfoController::showExifInfo() {
    Table& pictures = mContext.album.catalog().pictureTable();
    if (!mContext.mayAct() || !gotoPicture(pictures, mContext.browse.currentPicture())) return;
    if (!pictures.field(u"EXIF_Exists").toBool()) return;
    ImageStore store;
    QString why;
    QStringList lines;
    // The store opens read-only, and an empty list counts as a failure. Only a failure that gives
    // a reason is reported; otherwise the dialog opens with what was read.
    const bool read = store.open(mContext.album.albumFolder(), ImageStore::Mode::ReadOnly, &why) &&
                      !(lines = readExifDescription(pictures, store, &why)).isEmpty();
    store.close();
    if (!read && !why.isEmpty()) {
        mContext.prompts.message(QStringLiteral("The EXIF text of \"%1\" cannot be read: %2")
                                     .arg(pictures.field(u"FileName").toText(), why),
                                 Prompts::Icon::Error, Prompts::Ok);
        return;
    }
    ExifInfoDialog* d = dialog();
    d->setLines(lines);
    d->exec();
}

}  // namespace pelorin
