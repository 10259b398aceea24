#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <cstdint>

#include "catalog/textwidths.h"

namespace pelorin {

class Catalog;
class ImageStore;
class Table;
class Value;

// The annotation fields of a picture record as the properties panel edits them, and the save
// that writes them. Everything here runs on the thread that owns the tables.

// Which fields a save writes; the panel keeps one mark per editing control.
enum FieldMark : unsigned {
    MarkDate = 1,  // DateTime, from the date and the time picker
    MarkSubject = 2,
    MarkComment = 4,
    MarkPrivate = 8,
    MarkRate = 16,
    MarkIconType = 32,
    MarkAll = 63,
};

// The calendar a picture date may take: 1 January 1 to 31 December 9999, as the catalog's
// date-time reads it without clamping.
inline const QDate kFirstPictureDate(1, 1, 1);
inline const QDate kLastPictureDate(9999, 12, 31);

// The panel's values, in the form of its controls.
struct FieldValues {
    QString subject;
    QString comment;
    QDate date;  // the date edit
    QTime time;  // the time edit; an invalid time counts as midnight
    bool isPrivate = false;
    int rateIndex = 0;  // the rate list: 0 no rate, 1 to 5
    int iconType = 0;   // the thumbnail kind list: 0 Default, 1 Fit whole image, 2 Full filled
};

// The date part and the time part as one catalog date-time.
double panelDateTime(const QDate& date, const QTime& time);
// Rate index 0 stores null; 1 to 5 store themselves.
Value rateValue(int rateIndex);
// A stored rate as the list's index: 0 for null or anything outside 1 to 5.
int rateIndexOf(const Value& rate);
// A stored IconType as the list's index: 0 for null or anything outside 0 to 2.
int iconTypeIndexOf(const Value& iconType);

// The values of the current picture record.
FieldValues loadFields(Table& pictures);
// Empty when the values may be saved, else why not (for the marked fields only).
QString checkFieldValues(const FieldValues& v, unsigned marks = MarkAll);

struct FieldsSaved {
    bool saved = false;        // false: no current record, or the values were refused
    bool dateChanged = false;  // DateTime differs from the stored one: links re-dated
    QString error;
};

// Writes the marked fields into the current picture record and posts it (the before-post rule
// derives Year, Month and Day). A changed DateTime re-dates the picture's links. Nothing is
// written to the files: finishFieldsSave does that once the command is complete.
FieldsSaved saveCurrentFields(Catalog& catalog, const FieldValues& v, unsigned marks);

// Sets Sort of every link of the picture to the date-time, through the BySource order restricted
// to the picture; the links table's order, filter switch and current record are put back.
// Returns how many links were re-dated.
int redateLinks(Table& links, int32_t fileId, double dateTime);

// The end of a completed save: drops the Date tree cache when a date changed, flushes the image
// store (when one is given and open for writing) and writes the changed tables, in that order, so
// a crash after it loses nothing and no written table points past the store. Returns the errors.
QStringList finishFieldsSave(Catalog& catalog, const QString& albumFolder, bool dateChanged,
                             ImageStore* store = nullptr);

// Finds the picture by FileID (ByID order, no filter or range) and saves the marked fields into
// it. Not saved, with the reason, when there is no such picture. The pictures table is left on
// ByID, unfiltered.
FieldsSaved saveFieldsOf(Catalog& catalog, int32_t fileId, const FieldValues& v, unsigned marks);

}  // namespace pelorin
