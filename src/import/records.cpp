/*
 * Turns one worker result into a row of the pictures table. piecesOf takes the worker's encoded
 * pieces, or makes the type-icon ones when the worker left no sample. place appends them to the
 * image store and notes their offsets in a Placed, and setExifFields and setPictureFields copy
 * those offsets and sizes into the current record. AddPictureRecord and RemakePictureRecord both
 * call place before they append or edit the table, so a failed store write returns a cancelled
 * outcome with storeFailed set and leaves the table as it was.
 */
#include "import/records.h"

#include <QDir>

#include "catalog/store/imagestore.h"
#include "catalog/tables.h"
#include "common/datetime.h"
#include "import/exif/exifreader.h"
#include "import/prepare.h"
#include "import/prepared.h"

namespace pelorin {

namespace {

// The encoded pieces of one picture, as the worker made them or from the type icon.
struct Pieces {
    QSize real;
    QByteArray sample;
    QSize sampleSize;
    QByteArray thumb;
    int iconMax = 0;
};

// The worker's pieces, or the type-icon fallback when it made no sample (a file of no known kind,
// or one that failed to decode).
Pieces piecesOf(const PreparedPicture& prepared, const PictureFile& file, const ImportSettings& s) {
    // Any non-empty sample is taken as it is, together with the sizes and thumbnail that came with
    // it.
    if (!prepared.sample.isEmpty())
        return {prepared.realSize, prepared.sample, prepared.sampleSize, prepared.thumb, prepared.iconMax};
    // Runs prepareIcon on the calling thread. If encoding the icon fails too, the sample stays
    // empty, place skips it and hasSample stays false.
    const PreparedPicture icon = prepareIcon(file.fullPath, s);
    return {icon.realSize, icon.sample, icon.sampleSize, icon.thumb, icon.iconMax};
}

// Where the pieces went in the store.
struct Placed {
    // Offsets come from ImageStore::append and lengths are byte counts. The has flags, not the
    // offsets, decide whether a field points at a piece.
    int64_t descPos = 0, descLen = 0;
    int64_t samplePos = 0, sampleLen = 0;
    int64_t iconPos = 0, iconLen = 0;
    bool hasDesc = false, hasSample = false, hasThumb = false;
};

// Appends description, sample and thumbnail in that order. False at the first failed append:
// what went before stays in the store, unreferenced.
bool place(ImageStore& store, const ExifInfo& exif, const Pieces& pieces, bool storeThumb, Placed& at,
           QString* error) {
    // A negative position means the append failed, and append has already filled error. len and
    // has are set only after a successful append, so a Placed never claims a piece that was not
    // written.
    auto put = [&](const QByteArray& bytes, int64_t& pos, int64_t& len, bool& has) {
        pos = store.append(bytes, error);
        if (pos < 0) return false;
        len = bytes.size();
        has = true;
        return true;
    };
    // The description is stored only for a file with EXIF data and a non-empty description. If it
    // fails, the sample and thumbnail are not tried.
    if (exif.exists && !exif.description.isEmpty() &&
        !put(exif.description, at.descPos, at.descLen, at.hasDesc))
        return false;
    if (!pieces.sample.isEmpty() && !put(pieces.sample, at.samplePos, at.sampleLen, at.hasSample))
        return false;
    // storeThumb is settings.thumbStore when adding. When remaking it is false if the record's
    // fill mode differs from the run's.
    if (storeThumb && !pieces.thumb.isEmpty() && !put(pieces.thumb, at.iconPos, at.iconLen, at.hasThumb))
        return false;
    return true;
}

// Value takes a long long, so int64_t offsets and lengths are widened through this.
Value int64Value(int64_t v) {
    return Value(static_cast<long long>(v));
}

// EXIF_Exists is always written. Without EXIF data the other EXIF fields keep whatever the record
// holds: the fresh row's values for a new record, the old values for a remake.
void setExifFields(Table& t, const ExifInfo& exif, const Placed& at) {
    t.setField(u"EXIF_Exists", exif.exists);
    if (!exif.exists) return;
    t.setField(u"EXIF_PhotoDate", Value::dateTime(exif.photoDate));
    t.setField(u"EXIF_Model", exif.model);
    t.setField(u"EXIF_Exposure", exif.exposure);
    t.setField(u"EXIF_FocalLength", exif.focalLength);
    t.setField(u"EXIF_FNumber", exif.fNumber);
    t.setField(u"EXIF_ISO", exif.iso);
    t.setField(u"EXIF_Flash", exif.flash);
    // Without a stored description, both description fields become null.
    t.setField(u"EXIF_DescPosition", at.hasDesc ? int64Value(at.descPos) : Value());
    t.setField(u"EXIF_DescSize", at.hasDesc ? int64Value(at.descLen) : Value());
}

// RealWidth .. IconSize: the fields that making the sample and thumbnail sets.
void setPictureFields(Table& t, const Pieces& p, const Placed& at, bool storeThumb) {
    // The real size is written even when no sample was stored, for example when the icon's
    // encoding also failed.
    t.setField(u"RealHeight", p.real.height());
    t.setField(u"RealWidth", p.real.width());
    // Without a stored sample, the sample size, StartPos and Size are null rather than zero.
    t.setField(u"SampleHeight", at.hasSample ? Value(p.sampleSize.height()) : Value());
    t.setField(u"SampleWidth", at.hasSample ? Value(p.sampleSize.width()) : Value());
    t.setField(u"StartPos", at.hasSample ? int64Value(at.samplePos) : Value());
    t.setField(u"Size", at.hasSample ? int64Value(at.sampleLen) : Value());
    // IconMax is the worker's thumbnail side (settings.thumbSize), written only when the thumbnail
    // bytes are really in the store.
    if (at.hasThumb) {
        t.setField(u"IconMax", p.iconMax);
        t.setField(u"IconPos", int64Value(at.iconPos));
        t.setField(u"IconSize", int64Value(at.iconLen));
    } else {
        // No thumbnail stored: the grid makes one (or, with thumbnails stored, the cache does).
        if (storeThumb) t.setField(u"IconMax", 0);
        // Zero, not null: refreshedThumbnail reads a stored thumbnail only when IconSize is above
        // 0.
        t.setField(u"IconPos", int64Value(0));
        t.setField(u"IconSize", int64Value(0));
    }
}

QString logPath(const PictureFile& file) {
    return QDir::toNativeSeparators(file.fullPath);
}

// posted stays false. storeFailed is true only for a failed store write, which should stop the
// whole run, and false for a single file's problem.
RecordOutcome cancelled(const PictureFile& file, const QString& why, bool storeFailed) {
    RecordOutcome r;
    r.storeFailed = storeFailed;
    r.logLine = QStringLiteral("Canceled ") + logPath(file);
    r.error = why;
    return r;
}

}  // namespace

// An invalid time gives 0 rather than a date.
double fileTimeStamp(const QDateTime& modified) {
    if (!modified.isValid()) return 0;
    const QDateTime local = modified.toLocalTime();
    QTime t = local.time();
    // Drops odd seconds. For example 14:03:27 becomes 14:03:26 and 14:03:26 stays.
    t = QTime(t.hour(), t.minute(), t.second() - t.second() % 2);
    // The local date and time fields are carried unchanged into a QDateTime labelled UTC before
    // conversion to the catalog's date number.
    return toCatalogDate(QDateTime(local.date(), t, Qt::UTC));
}

RecordOutcome AddPictureRecord(Catalog& catalog, ImageStore& store, const PictureFile& file,
                               const PreparedPicture& prepared, const ExifInfo& exif,
                               const ImportSettings& settings) {
    const Pieces pieces = piecesOf(prepared, file, settings);
    Placed at;
    QString why;
    // The store is written before the table is touched, so a failed append returns here with no
    // new record.
    if (!place(store, exif, pieces, settings.thumbStore, at, &why)) return cancelled(file, why, true);

    Table& t = catalog.pictureTable();
    // The appended row becomes current and is filled field by field until post.
    t.append();
    setExifFields(t, exif, at);
    // Only a positive EXIF photo date is used. Otherwise the file's time stamp is used, which is 0
    // when the modified time is invalid.
    const double dateTime = exif.exists && exif.photoDate > 0 ? exif.photoDate : fileTimeStamp(file.modified);
    t.setField(u"DateTime", Value::dateTime(dateTime));
    // Year, Month and Day come from the same value as DateTime, so they always agree.
    const QDate day = catalogDatePart(dateTime);
    t.setField(u"Year", day.year());
    t.setField(u"Month", day.month());
    t.setField(u"Day", day.day());
    t.setField(u"Path", file.folder);
    t.setField(u"FileName", file.fileName);
    t.setField(u"RealSize", int64Value(file.size));
    t.setField(u"Subject", QString());
    t.setField(u"Private", false);
    t.setField(u"IconType", 0);
    t.setField(u"Comment", QString());
    t.setField(u"Drive", file.drive);
    t.setField(u"FileID", drawFileId(catalog));
    t.setField(u"CatNum", 0);
    t.setField(u"PersNum", 0);
    t.setField(u"IconFullFill", settings.fullFill);
    setPictureFields(t, pieces, at, settings.thumbStore);
    t.post();

    RecordOutcome r;
    r.posted = true;
    // The record is posted even in this case. A failed decode, or no stored sample, is still
    // logged "Canceled " with a reason.
    const bool failed = prepared.failed || !at.hasSample;
    r.logLine = (failed ? QStringLiteral("Canceled ") : QStringLiteral("Added ")) + logPath(file);
    if (failed)
        r.error = prepared.error.isEmpty() ? QStringLiteral("no sample could be made") : prepared.error;
    return r;
}

RecordOutcome RemakePictureRecord(Catalog& catalog, ImageStore& store, const PictureFile& file,
                                  const PreparedPicture& prepared, const ExifInfo& exif,
                                  const ImportSettings& settings) {
    Table& t = catalog.pictureTable();
    // recNo() <= 0 means there is no current record. Outside Browse another edit is pending, and
    // edit() below would collide with it.
    if (t.recNo() <= 0 || t.state() != Table::State::Browse)
        return cancelled(file, QStringLiteral("no picture record to remake"), false);
    // Unlike adding, a failed decode cancels before anything reaches the store, so the record
    // keeps its old sample.
    if (prepared.failed) return cancelled(file, prepared.error, false);
    const Pieces pieces = piecesOf(prepared, file, settings);
    // A file with no sample from the worker, but not marked failed, gets the icon sample through
    // piecesOf. The remake is cancelled only if even that is empty.
    if (pieces.sample.isEmpty()) return cancelled(file, QStringLiteral("no sample could be made"), false);

    // The record keeps IconFullFill: a thumbnail made in the other fill mode would be taken as in
    // step by the cache while showing the wrong shape, so it is left for the cache to make.
    const bool keptFill = t.field(u"IconFullFill").toBool();
    // For example, IconFullFill true on the record and fullFill false in the run gives storeThumb
    // false, so no thumbnail is appended.
    const bool storeThumb = settings.thumbStore && keptFill == settings.fullFill;
    Placed at;
    QString why;
    if (!place(store, exif, pieces, storeThumb, at, &why)) return cancelled(file, why, true);

    t.edit();
    setExifFields(t, exif, at);
    // Receives settings.thumbStore, not storeThumb. With thumbnails on but the fill mode
    // mismatched, hasThumb is false, so IconMax is set to 0 and the cache makes the thumbnail.
    setPictureFields(t, pieces, at, settings.thumbStore);
    t.setField(u"RealSize", int64Value(file.size));
    t.post();

    RecordOutcome r;
    r.posted = true;
    // DateTime, location, FileID and the annotations are not written in a remake, so they keep
    // their values.
    r.logLine = QStringLiteral("Rescaned ") + logPath(file);
    return r;
}

}  // namespace pelorin
