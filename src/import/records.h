#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace pelorin {

class Catalog;
class ImageStore;
struct ExifInfo;
struct ImportSettings;
struct PreparedPicture;

// Where an image file lies, in the catalog's terms, and what its directory entry says.
struct PictureFile {
    QString fullPath;  // the native path, for the log lines
    QString drive;     // Drive: the volume serial as unsigned decimal text
    QString folder;    // Path: the folder below the volume root, "\" between names, none leading or trailing
    QString fileName;  // FileName: the name with extension
    int64_t size = 0;  // RealSize: bytes
    QDateTime modified;  // last-write time
};

// What became of one file.
struct RecordOutcome {
    bool posted = false;       // the record was added or remade
    bool storeFailed = false;  // the image store could not be written (a full disk): stop the run
    QString logLine;           // "Added ", "Rescaned " or "Canceled " + the full path
    QString error;             // why it was cancelled, when it was
};

// The picture record of a file not yet in the album. Appends to the store, in this order, the EXIF
// description (when `exif.exists`), the sample and the thumbnail (when thumbnails are stored),
// then appends and posts a picture record pointing at them, with a new FileID, DateTime from the
// EXIF photo date or else the file's time stamp (seconds rounded down to even), empty annotations
// and IconFullFill from `settings.fullFill`. A file that could not be decoded (`prepared.failed`)
// is recorded all the same with the type-icon sample and logged "Canceled ". Pass the worker's
// result as it is: when it holds no sample (a failed decode, a file of no known kind) the icon
// sample is made here (prepareIcon), on the calling thread.
// When an append fails, nothing is added: the table never points at a partial piece.
// Runs on the thread that owns the catalog and the open store. The pictures table must be
// browsing (no edit of its own pending); its current record becomes the new one.
RecordOutcome AddPictureRecord(Catalog& catalog, ImageStore& store, const PictureFile& file,
                               const PreparedPicture& prepared, const ExifInfo& exif,
                               const ImportSettings& settings);

// Remakes the current picture record from a fresh reading of its file: the EXIF fields (when the
// file has EXIF data; otherwise only EXIF_Exists turns false), the sizes, the sample, the
// thumbnail and RealSize. Location, DateTime (and Year, Month, Day), FileID, the annotations,
// CatNum, PersNum, IconType and IconFullFill stay. A decoding failure (`prepared.failed`) or a
// failed append cancels the remake and leaves the record exactly as it was ("Canceled ").
// When the thumbnail's fill mode differs from the record's IconFullFill it is not stored
// (IconMax 0), so that the thumbnail cache makes the right one on first display.
RecordOutcome RemakePictureRecord(Catalog& catalog, ImageStore& store, const PictureFile& file,
                                  const PreparedPicture& prepared, const ExifInfo& exif,
                                  const ImportSettings& settings);

// The DateTime of a file without an EXIF photo date: its last-write time in local time, to the
// two-second precision of a file-system time stamp. 0 for an invalid time.
double fileTimeStamp(const QDateTime& modified);

}  // namespace pelorin
