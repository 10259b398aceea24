#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace pelorin {

class Catalog;
class Table;
class Volumes;

// Where a picture's original file lies, as the user reads it: the native path when the volume
// whose serial is `drive` is mounted now, wherever it is mounted; otherwise the catalog's letter
// form, `letter` + ":\" + `path` + "\" + `fileName` (without a letter, `path` + "\" +
// `fileName`). The stored fields are not changed.
QString picturePathText(Volumes& volumes, const QString& drive, const QString& letter, const QString& path,
                        const QString& fileName);

// Puts the pictures table on the picture with this FileID (in the ByID order, the view filters
// kept), unless it stands there already. False when there is none.
bool gotoPicture(Table& pictures, int fileId);
// Puts the drives table on the current picture's drives record; false when the picture has
// none (no current record, no drive, or no record of it).
bool gotoPictureDrive(Catalog& catalog);
// Where the current picture's original lies now: the native path below the mount point of the
// volume whose serial its drives record has. Null without a drives record, or when that volume is
// not mounted; the file itself may be gone.
std::optional<QByteArray> originalLocation(Catalog& catalog, Volumes& volumes);
// The current picture's path text, its drive's letter taken from its drives record.
QString picturePathText(Catalog& catalog, Volumes& volumes);

}  // namespace pelorin
