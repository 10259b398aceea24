#include <cstdio>

#include "annotate/fields.h"
#include "annotate/fieldsargs.h"
#include "app/appsession.h"
#include "app/cli/commands.h"

namespace pelorin::cli {

// set FILEID [--subject S] [--comment C] [--date ISO] [--rate 0-5] [--private 0|1]: the
// properties panel's Save for one picture, written to the table files before it returns.
int set(AppSession& shell, QStringList& args) {
    SetArguments a;
    QString why;
    if (!parseSetArguments(args, &a, &why)) {
        std::fprintf(stderr, "set: %s\n", qPrintable(why));
        return 2;
    }
    Catalog& catalog = shell.catalog();
    const FieldsSaved saved = saveFieldsOf(catalog, a.fileId, a.values, a.marks);
    if (!saved.saved) {
        std::fprintf(stderr, "set: %s\n", qPrintable(saved.error));
        return 1;
    }
    const QStringList errors = finishFieldsSave(catalog, shell.albumFolder(), saved.dateChanged);
    for (const QString& e : errors) std::fprintf(stderr, "set: %s\n", qPrintable(e));
    return errors.isEmpty() ? 0 : 1;
}

}  // namespace pelorin::cli
