#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

namespace pelorin {

struct CopyPlan;
class Volumes;

// A CD/DVD drive of this machine.
struct OpticalDrive {
    QByteArray device;      // "/dev/sr0"
    QByteArray mountPoint;  // where its disc is mounted; empty when none is
    // "/dev/sr0 (/media/cdrom)" or "/dev/sr0 (not mounted)".
    [[nodiscard]] QString text() const;
};

// The drive names the kernel's CD-ROM table lists on its "drive name:" line ("sr0", "sr1").
std::vector<QByteArray> cdromInfoNames(QByteArrayView info);

// The optical drives: the "sr" devices in `sysBlock` and those of the CD-ROM table in
// `cdromInfo`, in name order, each with the mount point the mount table gives its device.
std::vector<OpticalDrive> opticalDrives(Volumes& volumes, const QByteArray& sysBlock = "/sys/block",
                                        const QByteArray& cdromInfo = "/proc/sys/dev/cdrom/info");

// The drive to offer first for a plan: the one where the first CD row's disc is mounted now,
// else the first; -1 without drives.
int preferredDrive(const CopyPlan& plan, const std::vector<OpticalDrive>& drives, Volumes& volumes);

}  // namespace pelorin
