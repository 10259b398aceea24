/*
 * Builds the copy plan: the requested pictures grouped into one row per volume serial, each file
 * with its display path and size, plus the total size. makeCopyPlan reads the pictures table
 * record by record and the drives table once per new serial. readThroughDrive later rebuilds the
 * paths of optical rows from their items, keeping `files` and `items` in step. The rows can then
 * be sorted by caption and the destination's free space checked against the total.
 */
#include "transfer/copyplan.h"

#include <QStorageInfo>
#include <algorithm>

#include "catalog/pictures/picturepath.h"
#include "catalog/tables.h"
#include "common/platform/nativefs.h"
#include "common/platform/volumes.h"
#include "transfer/opticaldrives.h"

namespace pelorin {

namespace {

// Letter form: letter "E", path "Trips\Rome" and file "a.jpg" give "E:\Trips\Rome\a.jpg"; an empty
// path gives "E:\a.jpg".
QString letterPath(const QString& letter, const PlannedFile& f) {
    const QString below = f.path.isEmpty() ? f.fileName : f.path + QLatin1Char('\\') + f.fileName;
    return letter + QStringLiteral(":\\") + below;
}

// Mount form of the same path: "/media/cd" with path "Trips\Rome" gives
// "/media/cd/Trips/Rome/a.jpg"; a mount point already ending in "/" gets no second one.
QString belowMount(const QByteArray& mountPoint, const PlannedFile& f) {
    QString text = textFromNative(mountPoint);
    if (!text.endsWith(QLatin1Char('/'))) text += QLatin1Char('/');
    if (!f.path.isEmpty())
        text += QString(f.path).replace(QLatin1Char('\\'), QLatin1Char('/')) + QLatin1Char('/');
    return text + f.fileName;
}

// A new row for a serial. When the drives table has a record for it, letter, volume name and drive
// type come from there; otherwise they stay empty and 0. An empty serial is never looked up.
DiscEntry newEntry(Catalog& catalog, const QString& serial) {
    DiscEntry e;
    e.serial = serial;
    Table& drives = catalog.driveTable();
    drives.setIndex(u"BySerial");
    if (!serial.isEmpty() && drives.findKey({Value(serial)})) {
        e.letter = drives.field(u"Letter").toText();
        e.volumeName = drives.field(u"VolumeName").toText();
        e.driveType = static_cast<int>(drives.field(u"DriveType").toInt());
    }
    return e;
}

}  // namespace

bool DiscEntry::optical() const {
    return driveType == kDriveOptical;
}

QString DiscEntry::caption() const {
    if (!readThrough.isEmpty()) return volumeName + QStringLiteral(" (") + readThrough + QLatin1Char(')');
    return volumeName + QStringLiteral(" (") + letter + QStringLiteral(":)");
}

bool CopyPlan::hasOptical() const {
    return std::any_of(entries.begin(), entries.end(), [](const DiscEntry& e) { return e.optical(); });
}

CopyPlan makeCopyPlan(Catalog& catalog, const QList<int>& fileIds) {
    CopyPlan plan;
    plan.fileIds = static_cast<int>(fileIds.size());
    Table& pictures = catalog.pictureTable();
    for (int id : fileIds) {
        // Unknown FileIDs still count in fileIds but not in files.
        if (!gotoPicture(pictures, id)) continue;
        const QString serial = pictures.field(u"Drive").toText();
        // Rows are found by a linear scan on serial, so they keep the order in which their first
        // file was asked for.
        auto it = std::find_if(plan.entries.begin(), plan.entries.end(),
                               [&serial](const DiscEntry& e) { return e.serial == serial; });
        if (it == plan.entries.end()) {
            // The drives lookup moves no picture: the record stays current.
            plan.entries.push_back(newEntry(catalog, serial));
            // Taken again after push_back, which may move the vector's elements.
            it = plan.entries.end() - 1;
        }
        PlannedFile f{id, pictures.field(u"Path").toText(), pictures.field(u"FileName").toText(),
                      std::max<int64_t>(0, pictures.field(u"RealSize").toInt())};
        it->files << letterPath(it->letter, f);
        it->items.push_back(std::move(f));
        plan.spaceRequired += it->items.back().size;
        ++plan.files;
    }
    return plan;
}

QString spaceText(int64_t bytes) {
    constexpr int64_t mega = 1048576;
    // Integer division truncates: 1,048,575 bytes give "1023 KB", 500 bytes "0 KB" and 5,000,000
    // bytes "4 MB".
    if (bytes < mega) return QString::number(bytes / 1024) + QStringLiteral(" KB");
    return QString::number(bytes / mega) + QStringLiteral(" MB");
}

void sortByCaption(CopyPlan& plan) {
    // Stable, so rows with equal captions keep their order of first appearance.
    std::stable_sort(plan.entries.begin(), plan.entries.end(),
                     [](const DiscEntry& a, const DiscEntry& b) { return a.caption() < b.caption(); });
}

void readThroughDrive(CopyPlan& plan, const OpticalDrive& drive) {
    for (DiscEntry& e : plan.entries) {
        if (!e.optical()) continue;
        // Every optical row gets the same device, and its paths are rebuilt from the items,
        // replacing any earlier form.
        e.readThrough = textFromNative(drive.device);
        e.files.clear();
        for (const PlannedFile& f : e.items)
            e.files << (drive.mountPoint.isEmpty() ? letterPath(e.letter, f)
                                                   : belowMount(drive.mountPoint, f));
    }
}

std::optional<QString> spaceShortage(const CopyPlan& plan, const QString& destination) {
    // A free space of 0 or less means unknown and never reports a shortage. With 3,000,000 bytes
    // needed and 1,000,000 free, the message gives "2 MB (3000000 bytes)", "976 KB (1000000
    // bytes)" and 2000000 bytes too few.
    if (plan.freeSpace <= 0 || plan.spaceRequired <= plan.freeSpace) return std::nullopt;
    return QStringLiteral(
               "Not enough free space in '%1': the files need %2 (%3 bytes) but %4 (%5 bytes) "
               "are free, %6 bytes too few.")
        .arg(destination, spaceText(plan.spaceRequired), QString::number(plan.spaceRequired),
             spaceText(plan.freeSpace), QString::number(plan.freeSpace),
             QString::number(plan.spaceRequired - plan.freeSpace));
}

std::optional<int64_t> freeSpaceOf(const QString& folder) {
    if (folder.isEmpty()) return std::nullopt;
    const QStorageInfo storage(folder);
    // An invalid or not-ready volume, or a negative count from bytesAvailable(), yields null
    // rather than a number.
    if (!storage.isValid() || !storage.isReady()) return std::nullopt;
    const qint64 free = storage.bytesAvailable();
    if (free < 0) return std::nullopt;
    return free;
}

}  // namespace pelorin
