#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "import/importoptions.h"
#include "import/prepared.h"

namespace pelorin {

class Catalog;
class StopRequest;

// What the run tells the window (or the command line) while it goes.
class ImportObserver {
public:
    virtual ~ImportObserver() = default;
    virtual void counted(int files) { (void)files; }
    virtual void logLine(const QString& line) { (void)line; }
    virtual void progressed(int position, int total, double remainingSeconds) {
        (void)position, (void)total, (void)remainingSeconds;
    }
    virtual void sampleMade(const QImage& strip, const QString& fileName) { (void)strip, (void)fileName; }
    // Let pending window events be handled.
    virtual void idle() {}
    // A message for the user ("Error in getfiles with ...", a full disk).
    virtual void problem(const QString& message) { (void)message; }
};

struct ImportJob {
    QString folder;  // as typed; native bytes are taken from it losslessly
    QStringList masks;
    AdditType mode = AdditType::None;
    ImportSettings settings;
    bool replacePath = true;
    bool rescanAll = false;
    int workers = 0;           // decoding threads; 0: one per core
    int writeEvery = 300;      // tables written after this many new or remade records
    unsigned seed = 0;         // of the FileID draws; 0: from the clock
    int failAppendForTest = 0;  // test seam: the nth append to the store fails as on a full disk
    // The rescan's list of native paths, walked in place of the folder: every file is taken, and
    // one gone by its turn is skipped without a progress step.
    std::optional<std::vector<QByteArray>> files;
};

struct ImportOutcome {
    int total = 0;      // files counted below the folder (or listed)
    int processed = 0;  // files met
    int added = 0, remade = 0, moved = 0, cancelled = 0;
    bool stopped = false;
    bool storeFailed = false;
};

// The import of a folder: the count pass, then the walk that hands every file to the per-file
// import, with the decoding and resizing of pictures done on worker threads. Results reach the
// image store and the tables in walk order, so the album is the same whatever the number of
// workers. The image store is opened for the run and closed after it; the tables are written
// every `writeEvery` records (store flushed first). Saving all tables, dropping the tree caches
// and the report are the caller's.
ImportOutcome runImport(Catalog& catalog, const QString& albumFolder, const ImportJob& job, StopRequest& stop,
                        ImportObserver& observer);

// The text the report shows at the end of a run.
QString importReport(const ImportOutcome& outcome);

}  // namespace pelorin
