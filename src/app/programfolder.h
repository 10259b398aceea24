#pragma once

#include <QString>

namespace pelorin {

// Where the program keeps its settings, albums and companion files: $PELORIN_HOME when set, else
// the executable's folder when it can be written, else $XDG_DATA_HOME/pelorin
// (~/.local/share/pelorin). Created when missing.
QString programFolder();
QString resolveProgramFolder(const QString& home, const QString& exeFolder, const QString& dataHome);

QString albumsFolder(const QString& programFolder);
QString albumFolder(const QString& programFolder, const QString& albumName);

}  // namespace pelorin
