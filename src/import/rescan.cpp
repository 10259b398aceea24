/*
 * Carries out a rescan of chosen pictures. The constructor remembers the current FileID, and mKeep
 * holds the pictures table's order and filter. choose resolves each FileID through locate into a
 * native path or a reason it was left out. job and run hand those paths to runImport as a job that
 * remakes every record. refresh then locates the chosen pictures again to update RealSize and
 * thumbnails. locate moves the table's cursor, so the destructor puts it back on the remembered
 * picture.
 */
#include "import/rescan.h"

#include "catalog/pictures/picturepath.h"
#include "catalog/pictures/pieces.h"
#include "catalog/pictures/thumbcache.h"
#include "catalog/store/imagestore.h"
#include "catalog/tables.h"
#include "common/platform/nativefs.h"
#include "common/platform/volumes.h"
#include "common/settings.h"
#include "import/importoptions.h"

namespace pelorin {

// Each enumerator has a case. The final return covers only a value outside the enum.
QString rescanSkipText(RescanSkip why) {
    switch (why) {
        case RescanSkip::NoRecord:
            return QStringLiteral("no picture record");
        case RescanSkip::NoDrive:
            return QStringLiteral("no drives record");
        case RescanSkip::NotMounted:
            return QStringLiteral("volume not mounted");
        case RescanSkip::Missing:
            return QStringLiteral("file not found");
    }
    return {};
}

Rescan::Rescan(Catalog& catalog, Volumes& volumes)
    : mCatalog(catalog),
      mVolumes(volumes),
      mKeep(catalog.pictureTable(), TableStateGuard::Order | TableStateGuard::Filter) {
    Table& pictures = mCatalog.pictureTable();
    // With no current record, mCurrent stays 0.
    if (pictures.recNo() > 0) mCurrent = static_cast<int>(pictures.field(u"FileID").toInt());
}

Rescan::~Rescan() {
    // Before the guard puts the order back, which keeps the cursor where it is.
    gotoPicture(mCatalog.pictureTable(), mCurrent);
}

std::optional<QByteArray> Rescan::locate(int fileId, RescanLeftOut* leftOut) {
    leftOut->fileId = fileId;
    Table& pictures = mCatalog.pictureTable();
    // Checks run in this order: record, drive, mounted volume, regular file. The path text is
    // filled once the record is found, so only NoRecord leaves it empty.
    if (!gotoPicture(pictures, fileId)) {
        leftOut->why = RescanSkip::NoRecord;
        return std::nullopt;
    }
    leftOut->path = picturePathText(mCatalog, mVolumes);
    if (!gotoPictureDrive(mCatalog)) {
        leftOut->why = RescanSkip::NoDrive;
        return std::nullopt;
    }
    std::optional<QByteArray> path = originalLocation(mCatalog, mVolumes);
    if (!path) {
        leftOut->why = RescanSkip::NotMounted;
        return std::nullopt;
    }
    // A pipe or a folder in the file's place is no file: opening a pipe would block the run.
    if (!statNative(*path).isFile) {
        leftOut->why = RescanSkip::Missing;
        return std::nullopt;
    }
    return path;
}

const RescanList& Rescan::choose(const QList<int>& fileIds) {
    mChosen = fileIds;
    // Each call starts a fresh list. mChosen keeps every FileID, including those left out, and
    // refresh tries all of them again.
    mList = {};
    for (int id : fileIds) {
        RescanLeftOut out;
        if (std::optional<QByteArray> path = locate(id, &out))
            mList.files.push_back({id, std::move(*path)});
        else
            mList.leftOut.push_back(std::move(out));
    }
    return mList;
}

ImportJob Rescan::job(const ImportJob& base) const {
    ImportJob job = base;
    // Without a folder, masks or additional mode, the run walks only job.files, in the order of
    // mList.
    job.folder.clear();
    job.masks.clear();
    job.mode = AdditType::None;
    // Found by name, volume and folder: the record is remade where it stands.
    job.replacePath = false;
    job.rescanAll = true;
    std::vector<QByteArray> files;
    files.reserve(mList.files.size());
    for (const RescanFile& f : mList.files) files.push_back(f.nativePath);
    job.files = std::move(files);
    return job;
}

ImportOutcome Rescan::run(const QString& albumFolder, const ImportJob& base, StopRequest& stop,
                          ImportObserver& observer) {
    // The job is rebuilt from the current mList, so choose must come before run.
    return runImport(mCatalog, albumFolder, job(base), stop, observer);
}

QImage refreshedThumbnail(Table& pictures, ImageStore& store, const ThumbSettings& thumbs) {
    // IconSize above 0 is the only sign of a stored thumbnail. A record written without one has
    // IconSize 0 and falls through to the sample.
    if (thumbs.store && pictures.field(u"IconSize").toInt() > 0) return readThumbnail(pictures, store);
    return makeThumbnail(readSample(pictures, store), thumbs.size, thumbs.fullFill, thumbs.filter);
}

std::vector<RescannedPicture> Rescan::refresh(const QString& albumFolder, const ThumbSettings* thumbs,
                                              QString* error) {
    std::vector<RescannedPicture> out;
    ImageStore store;
    // Only read here; an album without a store still gets its sizes.
    if (thumbs && !store.open(albumFolder, ImageStore::Mode::ReadOnly, error)) store.close();
    Table& pictures = mCatalog.pictureTable();
    for (int id : mChosen) {
        RescanLeftOut ignored;
        // Locates again because the run may have moved the cursor. locate also leaves the table
        // positioned on this picture's record.
        const std::optional<QByteArray> path = locate(id, &ignored);
        if (!path) continue;
        // stat, not an open: a read-only file or a disc has its size all the same.
        const NativeStat st = statNative(*path);
        // A file that vanished or was replaced by a folder or pipe since the run is skipped, with
        // no entry in the result.
        if (!st.isFile) continue;
        // Edits and posts only when the size really changed, so unchanged records are not
        // rewritten.
        if (pictures.field(u"RealSize").toInt() != st.size) {
            pictures.edit();
            pictures.setField(u"RealSize", Value(static_cast<long long>(st.size)));
            pictures.post();
        }
        RescannedPicture p;
        p.fileId = id;
        p.realSize = st.size;
        // thumbs is non-null here, because the store is opened only when thumbs was given.
        if (store.isOpen()) p.thumbnail = refreshedThumbnail(pictures, store, *thumbs);
        out.push_back(std::move(p));
    }
    return out;
}

ImportSettings savedImportSettings(const Settings& settings) {
    // 70 is the fallback handed to numberOr for the quality. The filter code is found through the
    // same index lookup the dialog uses for its combo box.
    ImportSettings s =
        sampleSettings(settings.read(keys::SampleSizeType), settings.read(keys::SampleSize),
                       settings.read(keys::SampleFixedWidth), settings.read(keys::SampleFixedHeight),
                       settings.read(keys::SampleFlexWidth), settings.read(keys::SampleFlexHeight),
                       numberOr(settings.read(keys::SampleCompressQuality), 70),
                       kFilterChoices[filterChoiceIndex(settings.read(keys::SampleResample))].code);
    // The thumbnail and RAW settings are read as stored, with no fallback.
    s.thumbSize = settings.read(keys::ThumbSize);
    s.thumbFilter = settings.read(keys::ThumbResample);
    s.thumbStore = settings.read(keys::ThumbStore);
    s.useRawPreview = settings.read(keys::UseRawPreview);
    s.fullFill = settings.read(keys::FullFill);
    s.readKeywords = savedReadKeywords(settings);
    return s;
}

}  // namespace pelorin
