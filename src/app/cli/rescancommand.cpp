/*
 * The rescan command parses FileIDs and asks Rescan which of those pictures can be reached,
 * printing each one left out with its reason. It then re-imports the reachable ones with the saved
 * import settings, sending progress to stdout. After the run it refreshes, saves the databases and
 * drops the picture tree caches, then prints the import report. The exit code is 2 for bad or no
 * arguments. It is 1 when nothing is reachable, the store failed, any picture was left out or a
 * save reported an error, and 0 otherwise.
 */
#include <QTextStream>
#include <cstdio>

#include "app/appsession.h"
#include "app/cli/commands.h"
#include "catalog/sections/sectiontree.h"
#include "common/platform/volumes.h"
#include "common/settings.h"
#include "common/stoprequest.h"
#include "import/rescan.h"

namespace pelorin::cli {

namespace {
// Progress lines go to stdout and are flushed at once, so a long run shows them as they come;
// problems go to stderr.
class RescanLog : public ImportObserver {
public:
    void logLine(const QString& line) override {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    }
    void problem(const QString& message) override { std::fprintf(stderr, "%s\n", qPrintable(message)); }
};
}  // namespace

// rescan FILEID...: remakes the pictures' records from their files, with the sample settings the
// Add images dialog saved; the pictures whose files are out of reach are named with the reason.
int rescan(AppSession& shell, QStringList& args) {
    QList<int> ids;
    for (const QString& a : args) {
        bool ok = false;
        const int id = a.toInt(&ok);
        // Zero, negative and non-numeric arguments stop the command before any work; e.g. "12 x"
        // fails at x with code 2.
        if (!ok || id <= 0) {
            std::fprintf(stderr, "not a FileID: %s\n", qPrintable(a));
            return 2;
        }
        ids << id;
    }
    if (ids.isEmpty()) return 2;
    Volumes volumes;
    Rescan run(shell.catalog(), volumes);
    const RescanList& list = run.choose(ids);
    for (const RescanLeftOut& out : list.leftOut) {
        std::printf("left out %d: %s%s\n", out.fileId, qPrintable(rescanSkipText(out.why)),
                    out.path.isEmpty() ? "" : qPrintable(QStringLiteral(" (") + out.path + QLatin1Char(')')));
    }
    if (list.files.empty()) {
        std::fprintf(stderr, "Sorry, but selected files do not be accessible\n");
        return 1;
    }
    ImportJob base;
    base.settings = savedImportSettings(shell.settings());
    StopRequest stop;
    RescanLog log;
    const ImportOutcome outcome = run.run(shell.albumFolder(), base, stop, log);
    run.refresh(shell.albumFolder(), nullptr);
    // Left-out pictures keep the exit code at 1 even when every reachable one was rescanned.
    int rc = outcome.storeFailed || !list.leftOut.empty() ? 1 : 0;
    // Each save error is printed and forces code 1; the comma operator keeps both in the loop
    // body.
    for (const QString& e : shell.saveDatabases()) std::fprintf(stderr, "%s\n", qPrintable(e)), rc = 1;
    dropPictureTreeCaches(shell.albumFolder());
    std::printf("%s\n", qPrintable(importReport(outcome)));
    return rc;
}

}  // namespace pelorin::cli
