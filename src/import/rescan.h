#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

#include "catalog/engine/tablestate.h"
#include "import/importrun.h"

namespace pelorin {

class Catalog;
class ImageStore;
class Settings;
class Volumes;
struct ThumbSettings;

// Why a chosen picture's file is not rescanned.
enum class RescanSkip {
    NoRecord,    // no picture record has the FileID
    NoDrive,     // the picture names no drive, or no drives record has its serial
    NotMounted,  // the volume with that serial is not mounted now
    Missing,     // no regular file at its place (gone, or a folder or a pipe now)
};
QString rescanSkipText(RescanSkip why);

struct RescanFile {
    int fileId = 0;
    QByteArray nativePath;
};

struct RescanLeftOut {
    int fileId = 0;
    RescanSkip why = RescanSkip::NoRecord;
    QString path;  // where the file was looked for (the letter form when the volume is away)
};

// The files of a rescan, in the order the pictures were chosen.
struct RescanList {
    std::vector<RescanFile> files;
    std::vector<RescanLeftOut> leftOut;
};

// A chosen picture after the rescan: its record's RealSize and the thumbnail it shows now.
struct RescannedPicture {
    int fileId = 0;
    int64_t realSize = 0;
    QImage thumbnail;  // null when neither the stored thumbnail nor the sample gives one
};

// "Rescan selected" without the windows: the reachable files of the chosen pictures, each
// picture found on its volume by serial wherever that volume is mounted now; the import run over
// them with every record remade; then the refresh of the chosen pictures from their files. From
// construction to destruction the pictures table's views stay still, and the destructor puts the
// table back on the picture that was current before.
class Rescan {
public:
    Rescan(Catalog& catalog, Volumes& volumes);
    ~Rescan();
    Rescan(const Rescan&) = delete;
    Rescan& operator=(const Rescan&) = delete;

    // Looks the pictures up; those not reachable are left out with the reason.
    const RescanList& choose(const QList<int>& fileIds);
    [[nodiscard]] const RescanList& list() const { return mList; }

    // The job that walks the list: the sample settings of `base`, paths not replaced, every
    // record remade.
    [[nodiscard]] ImportJob job(const ImportJob& base) const;
    // The import run over the list. Saving the tables is the caller's, as after any import.
    ImportOutcome run(const QString& albumFolder, const ImportJob& base, StopRequest& stop,
                      ImportObserver& observer);

    // For each chosen picture whose file is there (whether or not the run remade it): RealSize
    // becomes the file's current size, and its thumbnail is read again: the stored one when
    // thumbnails are stored and it has one, else made from the sample; without `thumbs` only the
    // sizes. `error` gets the reason when the image store could not be opened; RealSize is
    // refreshed all the same.
    std::vector<RescannedPicture> refresh(const QString& albumFolder, const ThumbSettings* thumbs,
                                          QString* error = nullptr);

private:
    // The picture's file where it lies now; null with the reason.
    std::optional<QByteArray> locate(int fileId, RescanLeftOut* leftOut);

    Catalog& mCatalog;
    Volumes& mVolumes;
    TableStateGuard mKeep;
    int mCurrent = 0;  // FileID of the record current before
    QList<int> mChosen;
    RescanList mList;
};

// The sample settings the Add images dialog would show, and the thumbnail settings: for a rescan
// run without the dialog (the command line).
ImportSettings savedImportSettings(const Settings& settings);

// The thumbnail a refreshed picture shows (current record of `pictures`): the stored one when
// `thumbs.store` is on and IconSize is above 0, else FitLongSide (FillSquare with FullFill) of the
// decoded sample, at the thumbnail size with the thumbnail filter.
QImage refreshedThumbnail(Table& pictures, ImageStore& store, const ThumbSettings& thumbs);

}  // namespace pelorin
