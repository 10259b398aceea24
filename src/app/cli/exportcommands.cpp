#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

#include "app/appsession.h"
#include "app/cli/commands.h"
#include "catalog/tables.h"
#include "export/filelist.h"
#include "export/samples.h"

namespace pelorin::cli {

namespace {
// The FileIDs of the arguments; false (with a message) at the first that is not one.
bool readFileIds(const QStringList& args, QList<int>* ids) {
    for (const QString& a : args) {
        bool ok = false;
        const int id = a.toInt(&ok);
        if (!ok || id < 0) {
            std::fprintf(stderr, "not a FileID: %s\n", qPrintable(a));
            return false;
        }
        ids->append(id);
    }
    return true;
}

void tellMissing(int fileId) {
    std::fprintf(stderr, "no picture with FileID %d\n", fileId);
}
}  // namespace

// samples --to FOLDER FILEID...: each picture's sample into FOLDER under its export name.
int samples(AppSession& shell, QStringList& args) {
    if (args.size() < 3 || args[0] != QLatin1String("--to")) return 2;
    QString folder = args[1];
    QList<int> ids;
    if (!readFileIds(args.mid(2), &ids)) return 2;
    if (!QFileInfo(folder).isDir()) {
        std::fprintf(stderr, "no folder %s\n", qPrintable(folder));
        return 1;
    }
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    int missing = 0;
    SampleExport run;
    run.missing = [&missing](int fileId) {
        tellMissing(fileId);
        ++missing;
    };
    // Each goes under its own name, whatever the count.
    const QString error = exportSamples(shell.catalog(), shell.albumFolder(), ids, folder, run);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return missing > 0 ? 1 : 0;
}

// filelist FILEID...: the file list's lines, sorted as "Generate file list" writes them.
int filelist(AppSession& shell, QStringList& args) {
    QList<int> ids;
    if (args.isEmpty() || !readFileIds(args, &ids)) return 2;
    QList<int> missing;
    const QStringList lines = fileListLines(shell.catalog(), ids, &missing);
    for (int id : missing) tellMissing(id);
    QTextStream out(stdout);
    for (const QString& line : lines) out << line << '\n';
    return missing.isEmpty() ? 0 : 1;
}

}  // namespace pelorin::cli
