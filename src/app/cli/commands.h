#pragma once

#include <QStringList>

namespace pelorin {
class AppSession;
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
}  // namespace pelorin::cli
