#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace pelorin {

class Catalog;
struct OpticalDrive;

// One file of the plan, as the pictures table knows it.
struct PlannedFile {
    int fileId = 0;
    QString path;      // the folder below the volume's top, "\" between the names
    QString fileName;  // lossless text of the name's bytes
    int64_t size = 0;  // RealSize
};

// The files of one volume, a row of the plan.
struct DiscEntry {
    QString serial;
    QString letter;
    QString volumeName;
    int driveType = 0;
    // Full paths as the user reads them: Letter + ":\" + Path + "\" + FileName, or below the
    // mount point of the optical drive that reads the row.
    QStringList files;
    std::vector<PlannedFile> items;  // in step with `files`
    int copied = 0;
    // The device of the optical drive that reads a CD row ("/dev/sr0"); empty for its own letter.
    QString readThrough;

    [[nodiscard]] bool optical() const;
    // VolumeName + " (" + Letter + ":)", or + " (" + device + ")" once a drive reads it.
    [[nodiscard]] QString caption() const;
};

struct CopyPlan {
    std::vector<DiscEntry> entries;  // one per serial, in order of first appearance
    int fileIds = 0;                 // the FileIDs asked for, found or not
    int files = 0;                   // the files planned
    int64_t spaceRequired = 0;
    int64_t freeSpace = 0;  // of the destination; 0 until known

    [[nodiscard]] bool hasOptical() const;
};

// Groups the pictures by the volume that holds them; FileIDs without a record are left out.
// Moves the pictures and drives tables' cursors.
CopyPlan makeCopyPlan(Catalog& catalog, const QList<int>& fileIds);

// Kilobytes + " KB" below 1,048,576 bytes, else megabytes + " MB", both truncated.
QString spaceText(int64_t bytes);

// Rows in order of their captions, as the list shows them.
void sortByCaption(CopyPlan& plan);

// Every CD row is read through `drive` from now on: its caption names the drive and its paths lie
// below the drive's mount point (they keep the letter form while nothing is mounted from it).
// Rows of other volumes keep their letters.
void readThroughDrive(CopyPlan& plan, const OpticalDrive& drive);

// Null when the copies fit into the free space (or it is not known), else the message that says
// by how much they do not.
std::optional<QString> spaceShortage(const CopyPlan& plan, const QString& destination);

// The space free to the user on the folder's volume; null when it cannot be read.
std::optional<int64_t> freeSpaceOf(const QString& folder);

}  // namespace pelorin
