/*
 * Creates a named action owned by `owner`; an empty hint leaves the status tip empty but the tool
 * tip shows the caption.
 */
#include "common/ui/makecommand.h"

#include <QAction>

namespace pelorin {

QAction* makeCommand(QObject* owner, const QString& name, const QString& caption, const QString& hint) {
    auto* a = new QAction(caption, owner);
    a->setObjectName(name);
    a->setToolTip(hint.isEmpty() ? caption : hint);
    a->setStatusTip(hint);
    return a;
}

}  // namespace pelorin
