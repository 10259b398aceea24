#pragma once

#include <QString>

namespace pelorin {

class Volumes;

// Where a picture's original file lies, as the user reads it: the native path when the volume
// whose serial is `drive` is mounted now, wherever it is mounted; otherwise the catalog's letter
// form, `letter` + ":\" + `path` + "\" + `fileName` (without a letter, `path` + "\" +
// `fileName`). The stored fields are not changed.
QString picturePathText(Volumes& volumes, const QString& drive, const QString& letter, const QString& path,
                        const QString& fileName);

}  // namespace pelorin
