#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "common/platform/volumes.h"

namespace pelorin {

class Table;

// Where a file lies in the catalog's terms, and the volume's drives record.
struct FileLocation {
    QString drive;       // Drive: the volume serial, unsigned decimal text
    QString path;        // Path: the folder below the volume's root, "\" between names, "" in the root
    QString fileName;    // FileName
    QString letter;      // the volume's Letter in this album
    QString volumeName;  // the volume's VolumeName as recorded
    int driveType = 0;
    bool newVolume = false;  // a drives record was appended for it
    // "Error in GetVolumeInformation" when the volume could not be looked up; the file is then
    // placed on serial 0 with its whole folder as Path, and still imported.
    QString volumeError;
};

// The volume part of the per-file import: finds the volume that holds a file, gives it a drives
// record when it is new to the album, and turns the file's folder into the catalog's Path.
// One per run; it remembers the last folder's volume, as files come folder by folder.
class VolumeSet {
public:
    using Lookup = std::function<std::optional<VolumeInfo>(const QByteArray& nativeFolder, QString* error)>;

    explicit VolumeSet(Table& drives);        // looks volumes up on the running system
    VolumeSet(Table& drives, Lookup lookup);  // tests
    ~VolumeSet();

    // The location of the file `fileName` in `nativeFolder`. The folder is resolved (links, "..")
    // first, so a file reached through a link is recorded where it really lies. Null, with the log
    // line in `error`, when a name on the way holds a "\", which the catalog's notation cannot
    // carry. The drives table may get a record appended and posted (its cursor moves then).
    std::optional<FileLocation> place(const QByteArray& nativeFolder, const QString& fileName,
                                      QString* error = nullptr);

    // The Letter a new volume gets: "C" for the root filesystem, else the first of "D" to "Z", then
    // "A" and "B", that no drives record uses; "Z" when every one is taken.
    static QString newLetter(Table& drives, bool rootFilesystem);

private:
    const VolumeInfo* volumeFor(const QByteArray& nativeFolder, QString* error);

    Table& mDrives;
    Lookup mLookup;
    std::unique_ptr<Volumes> mVolumes;
    bool mHaveLast = false;
    QByteArray mLastFolder;
    std::optional<VolumeInfo> mLastVolume;
    QString mLastError;
};

}  // namespace pelorin
