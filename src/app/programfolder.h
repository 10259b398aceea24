#pragma once

#include <QString>
#include <QStringList>

namespace pelorin {

// Where the program keeps its settings, albums and companion files: $PELORIN_HOME when set, else
// the executable's folder when it can be written, else $XDG_DATA_HOME/pelorin
// (~/.local/share/pelorin). Created when missing.
QString programFolder();
QString resolveProgramFolder(const QString& home, const QString& exeFolder, const QString& dataHome);

// The folders that may hold the read-only files shipped with the program, in the order they are
// searched: the executable's own folder (a build tree, or the program unpacked into one folder),
// then the install data folder, <prefix>/share/pelorin beside <prefix>/bin.
QStringList shippedFolders(const QString& exeFolder);
// The path of `relative` below the first of `folders` that holds it as a file; empty when none does.
QString findShippedFile(const QStringList& folders, const QString& relative);

// The path of `relative` in the program folder, copied there from the first shipped folder that
// holds it when the program folder lacks it, so that the user may change the copy; empty when
// it is in neither (or cannot be copied).
QString provideShippedFile(const QStringList& folders, const QString& programFolder, const QString& relative);

// The manual, below a shipped folder.
inline constexpr const char* kManualFileName = "help/pelorin.html";
// The web gallery templates, below a shipped folder and the program folder; the first is the
// export's default.
inline constexpr const char* kTemplatesFolderName = "Templates";
inline constexpr const char* kDefaultTemplateFileName = "Templates/simple.tml";
inline constexpr const char* kViewerTemplateFileName = "Templates/viewer.tml";

QString albumsFolder(const QString& programFolder);
QString albumFolder(const QString& programFolder, const QString& albumName);

}  // namespace pelorin
