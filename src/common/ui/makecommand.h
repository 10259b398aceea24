#pragma once

class QAction;
class QObject;
class QString;

namespace pelorin {

// A command of the main window: object name, caption, and the hint as status tip and tool tip
// (the caption when there is no hint).
QAction* makeCommand(QObject* owner, const QString& name, const QString& caption, const QString& hint);

}  // namespace pelorin
