// Opens an album, saves an edit in memory only, compacts the album and kills itself with
// SIGKILL at the k-th step the compaction reports, so that the parent finds the album as a crash
// at that point leaves it. Exits normally when the compaction ends before the k-th step.
#include <unistd.h>
#include <QCoreApplication>
#include <csignal>
#include <cstdlib>

#include "catalog/maintenance/compaction.h"
#include "catalog/tables.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4) return 2;
    const QString album = QString::fromLocal8Bit(argv[1]);
    const int killAt = std::atoi(argv[2]);
    const int editedId = std::atoi(argv[3]);
    pelorin::Catalog c;
    if (!c.openAlbum(album).isEmpty()) return 1;
    pelorin::Table& t = c.pictureTable();
    if (!t.locate(QStringLiteral("FileID"), {pelorin::Value(editedId)})) return 1;
    t.edit();
    t.setField(u"Subject", "edited before compacting");
    t.post();
    int calls = 0;
    const pelorin::CompactionResult r =
        pelorin::compactAlbum(c, album, {}, [&](pelorin::CompactionStep, int) {
            if (++calls == killAt) kill(getpid(), SIGKILL);
        });
    return r.ok ? 0 : 1;
}
