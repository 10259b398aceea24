#pragma once

#include <QDateTime>

namespace pelorin {

// Catalog date-times count days from 30 December 1899 00:00, the time of day as the fraction.
// For days before that origin the fraction still counts forward from midnight of the day
// (-1.25 is 29 December 1899 06:00), as the catalog format has always read them.
// The value 0 means "no date".
double toCatalogDate(const QDateTime& dt);
QDateTime fromCatalogDate(double days);
QDate catalogDatePart(double days);
// The time of day of a catalogue date, to the millisecond.
QTime catalogTimePart(double days);

}  // namespace pelorin
