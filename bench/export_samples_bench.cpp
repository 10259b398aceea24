// One sample export as the window runs it, timed inside the process: every picture of the album
// into an empty folder, through the same routine as "Export samples".
//
//   export_samples_bench ALBUM_DIR TARGET_DIR
//
// Prints the microseconds the export took (album opening excluded, as in the window, where the
// album is open already).

#include <QDir>
#include <QElapsedTimer>
#include <cstdio>

#include "catalog/engine/table.h"
#include "catalog/tables.h"
#include "export/samples.h"

using namespace pelorin;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: export_samples_bench ALBUM_DIR TARGET_DIR\n");
        return 2;
    }
    const QString album = QString::fromLocal8Bit(argv[1]);
    QString target = QDir(QString::fromLocal8Bit(argv[2])).absolutePath() + QLatin1Char('/');
    Catalog catalog;
    if (!catalog.openAlbum(album).isEmpty()) {
        std::fprintf(stderr, "export_samples_bench: no album in %s\n", argv[1]);
        return 1;
    }
    QList<int> ids;
    Table& pictures = catalog.pictureTable();
    pictures.setIndex(u"ByID");
    for (pictures.first(); !pictures.eof(); pictures.next())
        ids << static_cast<int>(pictures.field(u"FileID").toInt());
    SampleExport run;
    QElapsedTimer timer;
    timer.start();
    const QString error = exportSamples(catalog, album, ids, target, run);
    const qint64 us = timer.nsecsElapsed() / 1000;
    if (!error.isEmpty() || run.written != ids.size()) {
        std::fprintf(stderr, "export_samples_bench: %s (%d of %lld written)\n", qPrintable(error),
                     run.written, static_cast<long long>(ids.size()));
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(us));
    return 0;
}
