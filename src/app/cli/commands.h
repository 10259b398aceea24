#pragma once

#include <QList>
#include <QStringList>

namespace pelorin {
class AppSession;
struct ViewFilters;
}

// The commands of pelorin-cli; each takes the arguments after its name and returns the exit code.
namespace pelorin::cli {
int info(AppSession& shell, QStringList& args);
int add(AppSession& shell, QStringList& args);
int list(AppSession& shell, QStringList& args);
int drives(AppSession& shell, QStringList& args);
int blob(AppSession& shell, QStringList& args);
int tree(AppSession& shell, QStringList& args);
int select(AppSession& shell, QStringList& args);
int search(AppSession& shell, QStringList& args);
int link(AppSession& shell, QStringList& args);
int unlink(AppSession& shell, QStringList& args);
int setlinks(AppSession& shell, QStringList& args);
int set(AppSession& shell, QStringList& args);
int samples(AppSession& shell, QStringList& args);
int filelist(AppSession& shell, QStringList& args);
int exportHtml(AppSession& shell, QStringList& args);
int exportXml(AppSession& shell, QStringList& args);
int importXml(AppSession& shell, QStringList& args);
int mail(AppSession& shell, QStringList& args);
int rescan(AppSession& shell, QStringList& args);
int copy(AppSession& shell, QStringList& args);
int compact(AppSession& shell, QStringList& args);
int rebuildThumbs(AppSession& shell, QStringList& args);

// The FileIDs of a tree node's pictures in the grid's order, the node named by its section
// ("location", "date", "categories" or "persons") and its texts joined by "/". Returns the exit
// code, 0 when found (or the album is empty), with the message printed otherwise.
int nodeFileIds(AppSession& shell, const QString& sectionName, const QString& path,
                const ViewFilters& filters, QList<int>* ids);
}  // namespace pelorin::cli
