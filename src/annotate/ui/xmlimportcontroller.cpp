/*
 * Adds the "Import from XML" command to the context's command registry and runs it. When the
 * command fires and the context allows acting, it asks for an XML file and passes it to importXml.
 * It then tells the views which pictures changed and shows the three counts, with any refused
 * descriptions added below them.
 */
#include "annotate/ui/xmlimportcontroller.h"

#include <QAction>

#include "annotate/xmlimport.h"
#include "catalog/album.h"
#include "catalog/catalogevents.h"
#include "common/prompts.h"
#include "common/ui/appcontext.h"
#include "common/ui/commandregistry.h"

namespace pelorin {

// After "Export..." in the "Image" menu, before "Delete".
XmlImportController::XmlImportController(AppContext& context, QObject* parent)
    : QObject(parent), mContext(context) {
    mContext.commands.add({.id = QStringLiteral("aImportXML"),
                           .caption = QStringLiteral("Import from XML"),
                           .hint = QStringLiteral("Import iimages information from XML file"),
                           .menus = {{{QStringLiteral("&Image")}, 0, 70}}},
                          [this] {
                              if (mContext.mayAct()) importFile();
                          });
}

void XmlImportController::importFile() {
    const QString path = mContext.prompts.chooseOpenFile(
        QStringLiteral("Import from XML"), mContext.album.folder(), QStringLiteral("XML files (*.xml)"));
    // An empty path ends the command before anything is read or changed.
    if (path.isEmpty()) return;
    const XmlImported r = importXml(mContext.album.catalog(), mContext.album.albumFolder(), path);
    // A set `error` means the file was refused as a whole, so the message carries only the reason
    // and no views are told of changes.
    if (!r.error.isEmpty()) {
        mContext.prompts.message(r.error, Prompts::Icon::Error, Prompts::Ok);
        return;
    }
    if (!r.restoredIds.isEmpty()) emit mContext.events.picturesChanged(r.restoredIds, false, false);
    QString text = xmlImportMessage(r);
    // Per-description failures are added below the counts, and they switch the icon from
    // Information to Warning.
    if (!r.errors.isEmpty()) text += QStringLiteral("\n\n") + r.errors.join(QLatin1Char('\n'));
    mContext.prompts.message(text, r.errors.isEmpty() ? Prompts::Icon::Information : Prompts::Icon::Warning,
                             Prompts::Ok);
}

}  // namespace pelorin
