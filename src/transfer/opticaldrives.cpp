/*
 * Finds the machine's CD/DVD drives and where each one's disc is mounted. opticalDrives takes
 * device names from two places: the "sr" entries of the block-device folder and the names that
 * cdromInfoNames reads from the CD-ROM table. It merges them into one sorted list with no
 * duplicates, then matches each "/dev/<name>" against the mount table. preferredDrive then finds
 * the drive whose mounted disc has the serial of the plan's first CD row.
 */
#include "transfer/opticaldrives.h"

#include <QFile>
#include <algorithm>

#include "common/platform/nativefs.h"
#include "common/platform/volumes.h"
#include "transfer/copyplan.h"

namespace pelorin {

QString OpticalDrive::text() const {
    const QString where = mountPoint.isEmpty() ? QStringLiteral("not mounted") : textFromNative(mountPoint);
    return textFromNative(device) + QStringLiteral(" (") + where + QLatin1Char(')');
}

// "drive name:" is 11 bytes, so mid(11) is the rest of the line, and simplified() turns its tabs
// into single spaces so the split gives one name per field: "drive name:\t\tsr1\tsr0" gives "sr1"
// then "sr0". A name holding "/" or being "." or ".." is dropped, since it is appended to "/dev/".
std::vector<QByteArray> cdromInfoNames(QByteArrayView info) {
    std::vector<QByteArray> names;
    for (const QByteArray& line : QByteArray(info.data(), info.size()).split('\n')) {
        if (!line.startsWith("drive name:")) continue;
        for (const QByteArray& name : line.mid(11).simplified().split(' '))
            if (!name.isEmpty() && !name.contains('/') && name != "." && name != "..") names.push_back(name);
    }
    return names;
}

std::vector<OpticalDrive> opticalDrives(Volumes& volumes, const QByteArray& sysBlock,
                                        const QByteArray& cdromInfo) {
    std::vector<QByteArray> names;
    std::vector<FolderEntry> entries;
    // A folder that cannot be listed adds no names here; the CD-ROM table may still supply them.
    if (listFolder(sysBlock, &entries, nullptr))
        for (const FolderEntry& e : entries)
            if (e.name.startsWith("sr")) names.push_back(e.name);
    QFile info;
    // A proc file: its size is unknown until read.
    if (openNative(info, cdromInfo)) {
        const std::vector<QByteArray> listed = cdromInfoNames(info.readAll());
        names.insert(names.end(), listed.begin(), listed.end());
    }
    // A drive usually shows up in both places; std::unique removes only adjacent repeats, so the
    // sort must come first.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());

    const std::vector<VolumeInfo> mounted = volumes.mountedVolumes();
    std::vector<OpticalDrive> drives;
    for (const QByteArray& name : names) {
        OpticalDrive d{"/dev/" + name, {}};
        // The mount table may name the device by its resolved path, so both paths are tried; an
        // empty result means only the literal path can match. When several mounts match, the last
        // one read wins.
        const QByteArray real = canonicalNative(d.device);
        for (const VolumeInfo& v : mounted)
            if (v.source == d.device || (!real.isEmpty() && v.source == real)) d.mountPoint = v.mountPoint;
        drives.push_back(std::move(d));
    }
    return drives;
}

// Returns 0 whenever nothing decides: no CD row, a serial that is not a number, or no mounted disc
// with that serial in a drive. Only drives with a mount point can match.
int preferredDrive(const CopyPlan& plan, const std::vector<OpticalDrive>& drives, Volumes& volumes) {
    if (drives.empty()) return -1;
    const auto first = std::find_if(plan.entries.begin(), plan.entries.end(),
                                    [](const DiscEntry& e) { return e.optical(); });
    if (first == plan.entries.end()) return 0;
    bool isNumber = false;
    const uint serial = first->serial.toUInt(&isNumber);
    if (!isNumber) return 0;
    for (const VolumeInfo& v : volumes.mountedVolumes()) {
        if (v.serial != serial) continue;
        for (size_t i = 0; i < drives.size(); ++i)
            if (!drives[i].mountPoint.isEmpty() && drives[i].mountPoint == v.mountPoint)
                return static_cast<int>(i);
    }
    return 0;
}

}  // namespace pelorin
