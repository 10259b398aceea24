/*
 * Converts between a picture record's annotation fields and the properties panel's values, checks
 * them and writes them back. loadFields reads the current record into FieldValues, and
 * saveCurrentFields checks the marked fields with checkFieldValues, then edits and posts the
 * record. When DateTime moved by at least a millisecond, saveCurrentFields calls redateLinks so
 * every link of the picture carries the new Sort date. Nothing reaches disk until finishFieldsSave
 * drops the Date tree cache, flushes the image store and then writes the changed tables.
 * saveFieldsOf first puts the pictures table on the given FileID and then runs the same save.
 */
#include "annotate/fields.h"

#include <QDir>
#include <cmath>

#include "catalog/engine/tablestate.h"
#include "catalog/sections/sectiontree.h"
#include "catalog/store/imagestore.h"
#include "catalog/tables.h"
#include "common/datetime.h"

namespace pelorin {

namespace {
// Date-times compared to the millisecond: a value that went through the pickers and back must
// not count as a change.
int64_t inMs(double days) {
    // A non-finite day count maps to 0, so NaN or infinite stored values compare equal. Example:
    // 0.5 days gives 43200000 ms, and two values less than half a millisecond apart round to the
    // same count.
    return std::isfinite(days) ? std::llround(days * 86400000.0) : 0;
}

// Counts code points rather than UTF-16 units: only the low half of a surrogate pair is skipped,
// so an emoji stored as two units counts once toward the length limits.
int codePoints(const QString& s) {
    int n = 0;
    for (auto it = s.cbegin(); it != s.cend(); ++it)
        if (!it->isLowSurrogate()) ++n;
    return n;
}
}  // namespace

// An invalid time, such as a cleared time edit, becomes midnight, so a date alone still gives a
// whole catalog date-time.
double panelDateTime(const QDate& date, const QTime& time) {
    return toCatalogDate(QDateTime(date, time.isValid() ? time : QTime(0, 0)));
}

// Any index outside 1 to 5, negatives included, gives the null Value, the same as 0.
Value rateValue(int rateIndex) {
    if (rateIndex < 1 || rateIndex > 5) return {};
    return Value(rateIndex);
}

int rateIndexOf(const Value& rate) {
    // Null is tested first, so the answer does not depend on what toInt gives for a null value.
    if (rate.isNull()) return 0;
    const int64_t r = rate.toInt();
    return r >= 1 && r <= 5 ? static_cast<int>(r) : 0;
}

int iconTypeIndexOf(const Value& iconType) {
    const int64_t t = iconType.toInt();
    return t >= 0 && t <= 2 ? static_cast<int>(t) : 0;
}

// Reads the table's current record, so the caller must have positioned it. An out-of-range stored
// Rate or IconType shows as index 0 instead of failing.
FieldValues loadFields(Table& pictures) {
    FieldValues v;
    v.subject = pictures.field(u"Subject").toText();
    v.comment = pictures.field(u"Comment").toText();
    const double dt = pictures.field(u"DateTime").toDateTime();
    v.date = catalogDatePart(dt);
    v.time = catalogTimePart(dt);
    v.isPrivate = pictures.field(u"Private").toBool();
    v.rateIndex = rateIndexOf(pictures.field(u"Rate"));
    v.iconType = iconTypeIndexOf(pictures.field(u"IconType"));
    return v;
}

// Checks only the marked fields, in a fixed order, and returns only the first failure; unmarked
// fields may hold anything. Text limits are in code points, so a subject of kSubjectMaxChars emoji
// passes although its QString size is twice that.
QString checkFieldValues(const FieldValues& v, unsigned marks) {
    if (marks & MarkSubject && codePoints(v.subject) > kSubjectMaxChars)
        return QStringLiteral("The subject is longer than %1 characters").arg(kSubjectMaxChars);
    if (marks & MarkComment && codePoints(v.comment) > kCommentMaxChars)
        return QStringLiteral("The comment is longer than %1 characters").arg(kCommentMaxChars);
    if (marks & MarkDate && (!v.date.isValid() || v.date < kFirstPictureDate || v.date > kLastPictureDate))
        return QStringLiteral("The date must lie between 0001-01-01 and 9999-12-31");
    if (marks & MarkRate && (v.rateIndex < 0 || v.rateIndex > 5))
        return QStringLiteral("The rate must be a number from 0 (no rate) to 5");
    if (marks & MarkIconType && (v.iconType < 0 || v.iconType > 2))
        return QStringLiteral("The thumbnail kind must be 0, 1 or 2");
    return {};
}

FieldsSaved saveCurrentFields(Catalog& catalog, const FieldValues& v, unsigned marks) {
    FieldsSaved out;
    Table& pictures = catalog.pictureTable();
    out.error = checkFieldValues(v, marks);
    if (!out.error.isEmpty()) return out;
    // Record number 0 without a pending insert means there is no current record. A record being
    // inserted is still saved.
    if (pictures.recNo() == 0 && pictures.state() != Table::State::Insert) {
        out.error = QStringLiteral("No current picture");
        return out;
    }
    const int dtNo = pictures.fieldNo(u"DateTime");
    // The old date is read before any edit or setField, so the comparison below sees the stored
    // value.
    const double oldDate = pictures.field(dtNo).toDateTime();
    // A table in Browse goes into Edit. A table already in Edit or Insert keeps its state and its
    // pending values.
    if (pictures.state() == Table::State::Browse) pictures.edit();
    double newDate = oldDate;
    if (marks & MarkSubject) pictures.setField(u"Subject", Value(v.subject));
    if (marks & MarkComment) pictures.setField(u"Comment", Value(v.comment));
    if (marks & MarkDate) {
        newDate = panelDateTime(v.date, v.time);
        pictures.setField(dtNo, Value::dateTime(newDate));
    }
    if (marks & MarkPrivate) pictures.setField(u"Private", Value(v.isPrivate));
    if (marks & MarkRate) pictures.setField(u"Rate", rateValue(v.rateIndex));
    if (marks & MarkIconType) pictures.setField(u"IconType", Value(v.iconType));
    const auto fileId = static_cast<int32_t>(pictures.field(u"FileID").toInt());
    // Compared in whole milliseconds. Example: old 38000.5 days and new 38000.5000000001 days
    // differ by about 0.00000864 ms, round to the same count and leave the links alone.
    out.dateChanged = (marks & MarkDate) && inMs(newDate) != inMs(oldDate);
    pictures.post();
    // Re-dating runs only when the date really changed, and only after the picture record is
    // posted.
    if (out.dateChanged) redateLinks(catalog.linkTable(), fileId, newDate);
    out.saved = true;
    return out;
}

int redateLinks(Table& links, int32_t fileId, double dateTime) {
    const ControlsOff quiet(links);
    // Any pending edit on the links table is committed before the guard takes its snapshot and
    // before the order changes.
    links.commitPending();
    const TableStateGuard keep(links);
    // A filter of the selection would hide some of the picture's links from the range.
    links.setFiltered(false);
    links.setIndex(u"BySource");
    // Equal lower and upper keys restrict the range to this picture's links. A picture without
    // links leaves the loop at once and returns 0.
    links.setRange({Value(fileId)}, {Value(fileId)});
    const int sortNo = links.fieldNo(u"Sort");
    int n = 0;
    // Sort is no field of BySource: posting does not move the row within the range.
    for (links.first(); !links.eof(); links.next()) {
        links.edit();
        links.setField(sortNo, Value::dateTime(dateTime));
        links.post();
        ++n;
    }
    return n;
}

QStringList finishFieldsSave(Catalog& catalog, const QString& albumFolder, bool dateChanged, ImageStore* store) {
    // The Date tree cache goes first, because posted dates may no longer match it.
    if (dateChanged) deleteTreeCache(albumFolder, Section::Date);
    QStringList errors;
    if (store && store->writable()) {
        QString why;
        // A rebuilt thumbnail is in the store before any table points at it.
        if (!store->flush(&why)) {
            errors << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(store->path()), why);
            return errors;
        }
    }
    // Table-write errors are added only after a successful flush. A failed flush returns its own
    // error and writes no table.
    errors << catalog.writeChanged();
    return errors;
}

FieldsSaved saveFieldsOf(Catalog& catalog, int32_t fileId, const FieldValues& v, unsigned marks) {
    Table& pictures = catalog.pictureTable();
    // Filter, index and range are cleared so findKey can reach every picture.
    pictures.setFiltered(false);
    pictures.setIndex(u"ByID");
    pictures.cancelRange();
    if (!pictures.findKey({Value(fileId)})) {
        FieldsSaved out;
        out.error = QStringLiteral("No picture with FileID %1").arg(fileId);
        return out;
    }
    // On a found key, saveCurrentFields runs its own checks on the now-current record. With no
    // match, nothing is checked or written.
    return saveCurrentFields(catalog, v, marks);
}

}  // namespace pelorin
