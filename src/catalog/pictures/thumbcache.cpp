/*
 * Keeps each picture's stored thumbnail matched to the thumbnail settings, and gathers what a grid
 * control shows for a picture. thumbInStep compares the record's IconMax and IconFullFill with the
 * settings. TestIconCache remakes an out-of-step thumbnail from the sample through
 * thumbFromSample, appends it to the store and posts the new fields. GetThumb runs that test, or
 * makes a thumbnail on the fly when thumbnails are not stored, and copies the record's display
 * fields. catalogDateText formats the catalog's day-count dates.
 */
#include "catalog/pictures/thumbcache.h"

#include <QLocale>

#include "catalog/engine/table.h"
#include "catalog/pictures/pieces.h"
#include "catalog/store/imagestore.h"
#include "common/datetime.h"
#include "common/settings.h"
#include "imaging/imageops.h"

namespace pelorin {

ThumbSettings ThumbSettings::fromSettings(const Settings& settings) {
    ThumbSettings s;
    s.size = settings.read(keys::ThumbSize);
    s.fullFill = settings.read(keys::FullFill);
    s.filter = settings.read(keys::ThumbResample);
    s.store = settings.read(keys::ThumbStore);
    s.showInfo = settings.read(keys::ShowInfo);
    return s;
}

bool thumbFillMode(int iconType, bool globalFullFill) {
    switch (iconType) {
        case 1:
            return false;
        case 2:
            return true;
        default:
            return globalFullFill;
    }
}

bool thumbInStep(Table& pictures, const ThumbSettings& settings) {
    const Value iconMax = pictures.field(u"IconMax");
    // A null IconMax counts as out of step; with a size of 100, an IconMax of 120 forces a remake.
    if (iconMax.isNull() || iconMax.toInt() != settings.size) return false;
    const int iconType = static_cast<int>(pictures.field(u"IconType").toInt());
    return pictures.field(u"IconFullFill").toBool() == thumbFillMode(iconType, settings.fullFill);
}

QImage makeThumbnail(const QImage& sample, int size, bool fullFill, int filter) {
    if (sample.isNull() || size <= 0) return {};
    return fullFill ? FillSquare(sample, sample.size(), size, filter)
                    : FitLongSide(sample, sample.size(), size, filter);
}

namespace {
// Decodes the sample only as large as the thumbnail needs (JPEG scaling), then makes the thumbnail.
QImage thumbFromSample(Table& pictures, ImageStore& store, int size, bool fullFill, int filter,
                       QString* error) {
    DecodeOptions options;
    // The decoder is given the thumbnail's target size for the sample's full size. When that comes
    // out empty, the full size is asked for, so nothing is reduced.
    options.neededSize = [size, fullFill](QSize full) {
        const QSize need = fullFill ? fillSquareScaledSize(full, size) : fitLongSideSize(full, size);
        return need.isEmpty() ? full : need;
    };
    QByteArray bytes;
    if (!readPiece(pictures, store, "StartPos", "Size", &bytes, error)) return {};
    const DecodeResult sample = decodeJpeg(bytes.constData(), static_cast<size_t>(bytes.size()), options);
    if (!sample.ok()) {
        if (error)
            *error =
                sample.error.isEmpty() ? QStringLiteral("the sample could not be decoded") : sample.error;
        return {};
    }
    // The decode may be reduced: the sizing rules work from the sample's own size.
    QImage thumb = fullFill ? FillSquare(sample.image, sample.fullSize, size, filter)
                            : FitLongSide(sample.image, sample.fullSize, size, filter);
    // The error is set only when no thumbnail came out after a successful decode.
    if (thumb.isNull() && error) *error = QStringLiteral("no thumbnail could be made from the sample");
    return thumb;
}
}  // namespace

IconCacheResult TestIconCache(Table& pictures, ImageStore& store, const ThumbSettings& settings,
                              QString* error) {
    // An in-step thumbnail returns before the edit state is checked, so it succeeds even while the
    // record is being edited.
    if (thumbInStep(pictures, settings)) return IconCacheResult::InStep;
    if (pictures.state() != Table::State::Browse) {
        if (error) *error = QStringLiteral("the picture record is being edited");
        return IconCacheResult::Failed;
    }
    const int iconType = static_cast<int>(pictures.field(u"IconType").toInt());
    const bool fill = thumbFillMode(iconType, settings.fullFill);
    // Everything that can fail comes before the edit, so a failure leaves the record as it was.
    const QImage thumb = thumbFromSample(pictures, store, settings.size, fill, settings.filter, error);
    if (thumb.isNull()) return IconCacheResult::Failed;
    const QByteArray jpeg = encodeJpeg(thumb, kRemadeThumbQuality);
    if (jpeg.isEmpty()) {
        if (error) *error = QStringLiteral("the thumbnail could not be encoded");
        return IconCacheResult::Failed;
    }
    // The new JPEG goes to the end of the store. The old thumbnail's bytes are not removed here;
    // they are only no longer pointed to.
    const int64_t pos = store.append(jpeg, error);
    if (pos < 0) return IconCacheResult::Failed;

    pictures.edit();
    pictures.setField(u"IconMax", settings.size);
    pictures.setField(u"IconPos", Value(static_cast<long long>(pos)));
    pictures.setField(u"IconSize", Value(static_cast<long long>(jpeg.size())));
    // IconFullFill gets the mode chosen from IconType, which is what thumbInStep checks next time.
    pictures.setField(u"IconFullFill", fill);
    pictures.post();
    return IconCacheResult::Remade;
}

QString catalogDateText(double days) {
    // A day count of zero gives empty text.
    if (days == 0) return {};
    // Every thumbnail of a page asks: the locale's formats are looked up once, and the wall-clock
    // time is formatted as UTC, which needs no time-zone rules (unless the format shows the zone).
    static const QLocale locale;
    static const QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    static const QString dateTimeFormat = locale.dateTimeFormat(QLocale::ShortFormat);
    // A 't' in the format shows the time zone, so the time is then treated as local.
    static const bool showsZone = dateTimeFormat.contains(u't');
    const QDate date = catalogDatePart(days);
    const QTime time = catalogTimePart(days);
    // Midnight shows the date alone.
    if (time == QTime(0, 0)) return locale.toString(date, dateFormat);
    return locale.toString(QDateTime(date, time, showsZone ? Qt::LocalTime : Qt::UTC), dateTimeFormat);
}

ThumbView GetThumb(Table& pictures, ImageStore& store, const ThumbSettings& settings) {
    ThumbView v;
    v.size = settings.size;
    v.recNo = pictures.recNo();
    v.fileId = static_cast<int32_t>(pictures.field(u"FileID").toInt());

    // The stored thumbnail is read even when the test failed, so whatever thumbnail is stored
    // still shows beside the error.
    if (settings.store) {
        QString why;
        if (TestIconCache(pictures, store, settings, &why) == IconCacheResult::Failed) v.error = why;
        v.image = readThumbnail(pictures, store);
    } else {
        // This path uses the global fill mode, not the picture's IconType.
        v.image =
            thumbFromSample(pictures, store, settings.size, settings.fullFill, settings.filter, nullptr);
    }

    const QString subject = pictures.field(u"Subject").toText();
    if (!subject.isEmpty()) {
        v.caption = subject;
        v.hint = subject;
    } else {
        v.caption = pictures.field(u"FileName").toText();
    }
    v.dateTime = pictures.field(u"DateTime").toDateTime();
    v.comment = pictures.field(u"Comment").toText();
    v.catNum = static_cast<int>(pictures.field(u"CatNum").toInt());
    v.persNum = static_cast<int>(pictures.field(u"PersNum").toInt());
    v.isPrivate = pictures.field(u"Private").toBool();
    const Value rate = pictures.field(u"Rate");
    // A null Rate leaves rate empty, while a Rate of 0 is kept as a rating.
    if (!rate.isNull()) v.rate = static_cast<int>(rate.toInt());
    v.showInfo = settings.showInfo;
    v.fullFill = settings.fullFill;
    return v;
}

}  // namespace pelorin
