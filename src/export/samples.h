#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace pelorin {

class Catalog;
class ImageStore;
class Table;

// The name an exported sample gets: the picture's file name without its last extension, then
// " (", the FileID, ")" and ".jpg". "IMG_0001.JPG", 123 gives "IMG_0001 (123).jpg"; "scan", 5
// gives "scan (5).jpg"; "a.b.tif" keeps "a.b".
QString sampleFileName(const QString& fileName, int fileId);
// A name typed into the save dialog with its extension made ".jpg" (added when it has none).
QString withJpegExtension(const QString& path);

struct SavedSample {
    QString path;   // the file written
    QString error;  // empty when it was written; else names the picture or the file, and why
    [[nodiscard]] bool ok() const { return error.isEmpty(); }
};

// Saves the sample of the pictures table's current record, its stored JPEG bytes unchanged, into
// `target`: a file name, or a folder when it ends in "/". With an export list of at most one
// entry and a file name, the sample goes to that file; otherwise into the target's folder under
// sampleFileName. The bytes must be a whole JPEG; they are written through a file beside the
// target that replaces it only once complete, so a failure leaves no part of a sample under the
// final name. `store` is open for reading.
SavedSample saveSample(Table& pictures, ImageStore& store, const QString& target, int listLength);

// Saves the samples of these pictures (the export list) to `target` as saveSample does, opening
// the album's image store once. A FileID without a picture record is told to `missing` and
// skipped. `progress` is told the count handled after each picture and may stop the run by
// returning false. Stops at the first sample that cannot be saved and returns its error; the
// count saved in `written`. The files are written on a thread of their own while the next samples
// are read; `missing` and `progress` are called on the caller's thread.
struct SampleExport {
    std::function<void(int fileId)> missing;
    std::function<bool(int handled)> progress;
    int written = 0;
};
QString exportSamples(Catalog& catalog, const QString& albumFolder, const QList<int>& fileIds,
                      const QString& target, SampleExport& run);

}  // namespace pelorin
