#pragma once

#include <QStringList>

namespace pelorin {
class Shell;
}

// The commands of pelorin-cli; each takes the arguments after its name and returns the exit code.
namespace pelorin::cli {
int info(Shell& shell, QStringList& args);
int add(Shell& shell, QStringList& args);
int list(Shell& shell, QStringList& args);
int drives(Shell& shell, QStringList& args);
int blob(Shell& shell, QStringList& args);
int tree(Shell& shell, QStringList& args);
int select(Shell& shell, QStringList& args);
int link(Shell& shell, QStringList& args);
int unlink(Shell& shell, QStringList& args);
int set(Shell& shell, QStringList& args);
}  // namespace pelorin::cli
