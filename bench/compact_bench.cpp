// Compaction as the window runs it, timed inside the process.
//
//   compact_bench prepare ALBUM_DIR   remakes every third picture's thumbnail, so that the store
//                                     holds dead pieces as after a thumbnail size change
//   compact_bench run ALBUM_DIR       compacts the album; prints the microseconds it took
//                                     (album opening excluded) and the store's old and new length

#include <QElapsedTimer>
#include <cstdio>
#include <cstring>

#include "catalog/maintenance/compaction.h"
#include "catalog/pictures/thumbcache.h"
#include "catalog/store/imagestore.h"
#include "catalog/tables.h"

using namespace pelorin;

namespace {
int prepare(Catalog& catalog, const QString& album) {
    Table& pictures = catalog.pictureTable();
    pictures.setIndex(u"ByID");
    ImageStore store;
    QString why;
    if (!store.open(album, ImageStore::Mode::ReadWrite, &why)) {
        std::fprintf(stderr, "compact_bench: %s\n", qPrintable(why));
        return 1;
    }
    const ThumbSettings settings;
    int n = 0, remade = 0;
    for (pictures.first(); !pictures.eof(); pictures.next()) {
        if (n++ % 3) continue;
        // Out of step with the settings: the cache test makes it anew and leaves the old one dead.
        pictures.edit();
        pictures.setField(u"IconMax", settings.size + 1);
        pictures.post();
        remade += TestIconCache(pictures, store, settings, &why) == IconCacheResult::Remade;
    }
    if (!store.flush(&why) || !catalog.pictures.write(&why)) {
        std::fprintf(stderr, "compact_bench: %s\n", qPrintable(why));
        return 1;
    }
    std::printf("%d of %d thumbnails remade\n", remade, n);
    return 0;
}

int run(Catalog& catalog, const QString& album) {
    QElapsedTimer timer;
    timer.start();
    // Where the time goes, on standard error: the copy, then each point of the switch.
    qint64 last = 0, copied = 0;
    const char* const names[] = {"flushed", "positions written", "switched", "links written"};
    const CompactionResult r = compactAlbum(catalog, album, {}, [&](CompactionStep step, int) {
        const qint64 now = timer.nsecsElapsed() / 1000;
        if (step == CompactionStep::Copying) {
            copied = now;
            return;
        }
        if (step == CompactionStep::StoreWritten) {
            std::fprintf(stderr, "copied %lld us; ", static_cast<long long>(copied));
            last = copied;
        }
        std::fprintf(stderr, "%s %lld us; ", names[static_cast<int>(step) - 1],
                     static_cast<long long>(now - last));
        last = now;
    });
    const qint64 us = timer.nsecsElapsed() / 1000;
    std::fprintf(stderr, "\n");
    if (!r.ok || !r.problems.isEmpty()) {
        std::fprintf(stderr, "compact_bench: %s %s\n", qPrintable(r.message),
                     qPrintable(r.problems.join(u'\n')));
        return 1;
    }
    std::printf("%lld %lld %lld\n", static_cast<long long>(us), static_cast<long long>(r.oldSize),
                static_cast<long long>(r.newSize));
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "prepare") != 0 && std::strcmp(argv[1], "run") != 0)) {
        std::fprintf(stderr, "usage: compact_bench prepare|run ALBUM_DIR\n");
        return 2;
    }
    const QString album = QString::fromLocal8Bit(argv[2]);
    Catalog catalog;
    if (!catalog.openAlbum(album).isEmpty()) {
        std::fprintf(stderr, "compact_bench: no album in %s\n", argv[2]);
        return 1;
    }
    return std::strcmp(argv[1], "prepare") == 0 ? prepare(catalog, album) : run(catalog, album);
}
