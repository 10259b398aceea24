/*
 * Turns a file's native folder into the catalog's drive serial, Path and drives-table record.
 * place rejects backslash names, gets the folder's volume through volumeFor, which repeats a
 * lookup only when the folder differs from the previous call, and then reuses the drives record
 * whose Serial matches or appends one with a free letter. The lookup is either the owned Volumes
 * object or a function passed to the constructor.
 */
#include "import/volumeset.h"

#include "catalog/engine/table.h"
#include "catalog/tables.h"
#include "common/platform/nativefs.h"

namespace pelorin {

namespace {

struct DriveRecord {
    QString letter, volumeName;
    int driveType = 0;
};

// Scans every record and keeps the first whose Serial bytes equal the UTF-8 of `serial`; later
// duplicates are ignored, and an empty result means no record matched.
std::optional<DriveRecord> findDrive(Table& drives, const QString& serial) {
    const RecordLayout& layout = drives.layout();
    const int fSerial = drives.fieldNo(u"Serial"), fLetter = drives.fieldNo(u"Letter"),
              fName = drives.fieldNo(u"VolumeName"), fType = drives.fieldNo(u"DriveType");
    const QByteArray key = serial.toUtf8();
    std::optional<DriveRecord> found;
    // Read past the cursor: moving it would tell the windows bound to the table.
    drives.forEachRecord([&](const uint8_t* rec) {
        if (found || layout.isNull(rec, fSerial) || layout.textAt(rec, fSerial) != QByteArrayView(key))
            return;
        found = DriveRecord{QString::fromUtf8(layout.textAt(rec, fLetter)),
                            QString::fromUtf8(layout.textAt(rec, fName)),
                            static_cast<int>(layout.intAt(rec, fType))};
    });
    return found;
}

bool hasBackslash(QByteArrayView native) {
    return native.contains('\\');
}

}  // namespace

VolumeSet::VolumeSet(Table& drives) : mDrives(drives), mVolumes(std::make_unique<Volumes>()) {
    // The default lookup goes to the owned Volumes object; the constructor taking a Lookup leaves
    // mVolumes empty.
    mLookup = [this](const QByteArray& folder, QString* error) { return mVolumes->volumeOf(folder, error); };
}

VolumeSet::VolumeSet(Table& drives, Lookup lookup) : mDrives(drives), mLookup(std::move(lookup)) {}

VolumeSet::~VolumeSet() = default;

const VolumeInfo* VolumeSet::volumeFor(const QByteArray& nativeFolder, QString* error) {
    // One cached result for the last folder, failures included, so consecutive files of one folder
    // cost one lookup. The returned pointer points into mLastVolume and holds only until a call
    // with another folder.
    if (!mHaveLast || mLastFolder != nativeFolder) {
        mHaveLast = true;
        mLastFolder = nativeFolder;
        mLastError.clear();
        mLastVolume = mLookup(nativeFolder, &mLastError);
    }
    if (!mLastVolume && error) *error = mLastError;
    return mLastVolume ? &*mLastVolume : nullptr;
}

QString VolumeSet::newLetter(Table& drives, bool rootFilesystem) {
    if (rootFilesystem) return QStringLiteral("C");
    const RecordLayout& layout = drives.layout();
    const int fLetter = drives.fieldNo(u"Letter");
    QString used;
    // Letters are gathered upper-cased, so a record holding "d" also blocks D.
    drives.forEachRecord([&](const uint8_t* rec) {
        if (!layout.isNull(rec, fLetter)) used += QString::fromUtf8(layout.textAt(rec, fLetter)).toUpper();
    });
    for (const QChar c : QStringLiteral("DEFGHIJKLMNOPQRSTUVWXYZAB"))
        if (!used.contains(c)) return QString(c);
    return QStringLiteral("Z");
}

std::optional<FileLocation> VolumeSet::place(const QByteArray& nativeFolder, const QString& fileName,
                                             QString* error) {
    const QString shown = textFromNative(nativeFolder) + QLatin1Char('/') + fileName;
    const QString noNotation =
        QStringLiteral("Skipped %1 (a name with \"\\\" cannot be catalogued)").arg(shown);
    if (fileName.contains(QLatin1Char('\\'))) {
        if (error) *error = noNotation;
        return std::nullopt;
    }

    FileLocation loc;
    loc.fileName = fileName;
    QString why;
    VolumeInfo fallback;
    const VolumeInfo* v = volumeFor(nativeFolder, &why);
    if (!v) {
        // As when the volume query fails on a drive: note it and go on, on serial 0.
        loc.volumeError = QStringLiteral("Error in GetVolumeInformation");
        const QByteArray canonical = canonicalNative(nativeFolder);
        // When canonicalNative gives nothing, the folder as given becomes the relative part.
        fallback.relative = canonical.isEmpty() ? nativeFolder : canonical;
        v = &fallback;
    }
    if (hasBackslash(v->root) || hasBackslash(v->relative)) {
        if (error) *error = noNotation;
        return std::nullopt;
    }
    loc.path = v->catalogPath();

    uint32_t serial = v->serial;
    // The password record's serials must never name a volume, or its pictures would vanish from
    // the Location tree.
    if (QString::number(serial) == kPasswordOnSerial || QString::number(serial) == kPasswordOffSerial)
        ++serial;
    // The serial after the password check above is what goes into Drive and is searched for in the
    // drives table.
    loc.drive = QString::number(serial);

    // A known serial takes its letter, name and type from the record, not from the current lookup,
    // and nothing is appended.
    if (const std::optional<DriveRecord> known = findDrive(mDrives, loc.drive)) {
        loc.letter = known->letter;
        loc.volumeName = known->volumeName;
        loc.driveType = known->driveType;
        return loc;
    }
    loc.driveType = v->driveType;
    loc.letter = newLetter(mDrives, v->rootFilesystem);
    // Without a volume label the name is the drive type's name, a space and the new letter.
    loc.volumeName =
        !v->label.isEmpty() ? v->label : driveTypeName(v->driveType) + QLatin1Char(' ') + loc.letter;
    mDrives.append();
    mDrives.setField(u"Serial", loc.drive);
    mDrives.setField(u"DriveType", loc.driveType);
    mDrives.setField(u"VolumeName", loc.volumeName);
    mDrives.setField(u"Letter", loc.letter);
    mDrives.post();
    loc.newVolume = true;
    return loc;
}

}  // namespace pelorin
