/*
 * Walks every record of the pictures table, with filter and range off, and hands each to
 * TestIconCache with a read-write image store, counting visits, remade thumbnails and failures by
 * file name. The store is then flushed before the pictures table is written, and the guard
 * restores the table's order, filter and position on every return.
 */
#include "catalog/maintenance/thumbrebuild.h"

#include <QDebug>

#include "catalog/engine/tablestate.h"
#include "catalog/pictures/thumbcache.h"
#include "catalog/store/imagestore.h"
#include "catalog/tables.h"

namespace pelorin {

RebuildResult rebuildThumbnails(Catalog& catalog, const QString& albumFolder, const ThumbSettings& settings,
                                const std::function<bool(int)>& progress) {
    RebuildResult r;
    Table& pictures = catalog.pictureTable();
    TableStateGuard keep(pictures);
    // TestIconCache leaves a record that is being edited alone: end the edit first.
    pictures.commitPending();
    pictures.setFiltered(false);
    pictures.cancelRange();
    if (pictures.isEmpty()) {
        r.empty = true;
        r.message = kRebuildEmpty;
        return r;
    }
    ImageStore store;
    // On failure the store's reason is left in r.message and ok stays false.
    if (!store.open(albumFolder, ImageStore::Mode::ReadWrite, &r.message)) return r;
    const int fName = pictures.fieldNo(u"FileName");
    for (pictures.first(); !pictures.eof(); pictures.next()) {
        QString why;
        const IconCacheResult done = TestIconCache(pictures, store, settings, &why);
        if (done == IconCacheResult::Remade) ++r.remade;
        if (done == IconCacheResult::Failed) {
            const QString line = QStringLiteral("%1: %2").arg(pictures.field(fName).toText(), why);
            qWarning().noquote() << "thumbnail rebuild:" << line;
            r.problems << line;
        }
        ++r.visited;
        // recNo() is passed as the position; a false return ends the walk, but the store is still
        // flushed and the table written, so work done so far is kept.
        if (progress && !progress(pictures.recNo())) {
            r.stopped = true;
            break;
        }
    }
    // The new thumbnails reach the disk before the records that point at them.
    QString why;
    if (!store.flush(&why)) {
        r.message = why;
        return r;
    }
    store.close();
    if (!catalog.pictures.write(&why)) {
        r.message = why;
        return r;
    }
    r.ok = true;
    return r;
}

}  // namespace pelorin
