#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace pelorin {

class Catalog;

inline const QString kCompactEmpty = QStringLiteral("Database is empty. Compacting is unavailable.");
inline const QString kCompactCaption = QStringLiteral("Compacting database");
// The new store while it is written; it replaces "images.db" once the pictures file points into it.
inline constexpr const char* kNewStoreFileName = "images_t.db";

// The points a compaction passes, in this order. Copying is told once per picture, with its
// position number; each of the others once, with the number of pictures.
enum class CompactionStep {
    Copying,           // the picture's pieces are in the new store
    StoreWritten,      // the new store is complete and on the disk
    PositionsWritten,  // the pictures file holds the new positions and the switch mark
    StoreSwitched,     // the new store is "images.db"
    Finished,          // the links are written
};

struct CompactionOptions {
    bool storeThumbnails = true;  // [Thumbnail] Store: without it, thumbnails are not copied
    // Test seam: the new store's write fails as on a full disk once this many bytes are written.
    int64_t failAfterBytesForTest = -1;
};

struct CompactionResult {
    bool ok = false;
    bool empty = false;    // the album holds no picture: nothing was done
    QString message;       // why it failed; the album is then as it was
    QStringList problems;  // pieces that could not be read, by file name; their records lose them
    int pictures = 0;
    int linksRemoved = 0;
    int64_t oldSize = 0;  // of the store, in bytes
    int64_t newSize = 0;
};

// Rewrites the album's image store with the pieces the pictures still point at, in `FileID`
// order (per picture: sample, EXIF description, thumbnail), deletes links to pictures that are
// gone and sets every link's `Sort` to its picture's `DateTime`. The changed tables are written
// first, so no saved edit depends on the outcome. The switch is safe against a crash at any
// point: the new store is flushed to the disk, then the pictures file takes the new positions
// together with a switch mark in one transaction, then the new store is renamed over the old
// one. The mark stays until the next compaction or opening flushes the folder and clears it;
// recoverCompaction() ends what a crash interrupted. On a failure (a full disk) the new store is deleted and
// the album is unchanged. A piece that lies outside the store is reported and dropped from its record; the
// picture stays. The pictures and links tables keep their order, filter and position. `step` is told the
// points passed; it runs on the calling thread.
CompactionResult compactAlbum(Catalog& catalog, const QString& albumFolder, const CompactionOptions& options,
                              const std::function<void(CompactionStep step, int position)>& step = {});

// Run before the album's tables are loaded: finishes a compaction that a crash interrupted after
// the pictures file took the new positions, and deletes a new store that was left unfinished.
// False, with the reason in `note`, when it could not; `note` otherwise tells what it did, if
// anything, for the log.
bool recoverCompaction(const QString& albumFolder, QString* note = nullptr);

// Whether the pictures file of the album carries the switch mark: the positions in it are those
// of "images_t.db" while that file is there.
bool compactionPending(const QString& albumFolder);

}  // namespace pelorin
