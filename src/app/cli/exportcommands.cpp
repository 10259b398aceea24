#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

#include "annotate/xmlimport.h"
#include "app/appsession.h"
#include "app/cli/commands.h"
#include "browse/selection.h"
#include "catalog/tables.h"
#include "export/filelist.h"
#include "export/outbox.h"
#include "export/samples.h"
#include "export/xmlexport.h"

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

// export-xml --out FILE FILEID...|--node SECTION PATH: the pictures' descriptions as "Export to
// XML" writes them.
int exportXml(AppSession& shell, QStringList& args) {
    if (args.size() < 3 || args[0] != QLatin1String("--out")) return 2;
    const QString file = args[1];
    const QStringList rest = args.mid(2);
    QList<int> ids;
    const bool byNode = rest[0] == QLatin1String("--node");
    if (byNode) {
        if (rest.size() != 3) return 2;
        const int rc = nodeFileIds(shell, rest[1], rest[2], {}, &ids);
        if (rc != 0) return rc;
    } else if (!readFileIds(rest, &ids)) {
        return 2;
    }
    if (ids.isEmpty()) {
        std::fprintf(stderr, "the node has no pictures: nothing is written\n");
        return 1;
    }
    const XmlExported done = pelorin::exportXml(shell.catalog(), ids, file);
    if (!done.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(done.error));
        return 1;
    }
    std::printf("%s\n", qPrintable(xmlExportMessage(done.count)));
    const auto skipped = ids.size() - done.count;
    if (skipped > 0)
        std::fprintf(stderr, "%d FileID(s) without a picture skipped\n", static_cast<int>(skipped));
    return skipped > 0 ? 1 : 0;
}

// import-xml FILE: restores subject, comment, rate and private mark from such a file.
int importXml(AppSession& shell, QStringList& args) {
    if (args.size() != 1) return 2;
    const XmlImported done = pelorin::importXml(shell.catalog(), shell.albumFolder(), args[0]);
    if (!done.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(done.error));
        return 1;
    }
    std::printf("%s\n", qPrintable(xmlImportMessage(done)));
    for (const QString& e : done.errors) std::fprintf(stderr, "%s\n", qPrintable(e));
    return done.errors.isEmpty() ? 0 : 1;
}

// mail FILEID...: the samples into "Outbox" and a new message of the mail program with them.
int mail(AppSession& shell, QStringList& args) {
    QList<int> ids;
    if (args.isEmpty() || !readFileIds(args, &ids)) return 2;
    const OutboxFill outbox = fillOutbox(shell.catalog(), shell.albumFolder(), shell.folder(), ids);
    for (int id : outbox.missing) tellMissing(id);
    if (!outbox.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(outbox.error));
        return 1;
    }
    if (outbox.files.isEmpty()) return 1;
    const MailComposed composed = composeMail(mailProgram(), outbox.files, outbox.folder);
    if (!composed.ok()) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(composed.message), qPrintable(composed.detail));
        return 1;
    }
    return outbox.missing.isEmpty() ? 0 : 1;
}

}  // namespace pelorin::cli
