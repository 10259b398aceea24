// Rewrites every record of a table file again and again until it is killed; the crash test
// kills it at random moments and checks that the file then holds one whole generation.
// With "--snapshot-limit BYTES" it loads the table and writes its snapshot under a file size
// limit instead, so that the system kills it in the middle of the snapshot.
#include <sys/resource.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "catalog/engine/tablefile.h"
#include "catalog/tables.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    pelorin::Table t(pelorin::linkSchema());
    QString err;
    if (argc == 4 && QByteArray(argv[2]) == "--snapshot-limit") {
        if (!pelorin::tablefile::load(t, path, &err)) return 1;
        const rlimit limit{std::strtoull(argv[3], nullptr, 10), RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
        return pelorin::tablefile::keepSnapshot(t, path) ? 0 : 3;
    }
    for (int round = 0;; ++round) {
        if (!pelorin::tablefile::load(t, path, &err)) {
            std::fprintf(stderr, "%s\n", qPrintable(err));
            return 1;
        }
        t.setIndex(u"BySort");  // an order that the edits below do not move
        t.first();
        const int64_t gen = t.intField(t.fieldNo(u"Dest")) + 1;
        for (t.first(); !t.eof(); t.next()) {
            t.edit();
            t.setField(u"Dest", static_cast<long long>(gen));
            t.post();
        }
        if (round % 2) t.markAllDirty();  // alternate in-place and whole-file writes
        if (!pelorin::tablefile::write(t, path, &err)) {
            std::fprintf(stderr, "%s\n", qPrintable(err));
            return 1;
        }
        std::printf("%lld\n", static_cast<long long>(gen));
        std::fflush(stdout);
    }
}
