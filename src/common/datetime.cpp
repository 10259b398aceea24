/*
 * Converts between QDateTime and catalog day numbers: whole days from kOrigin plus milliseconds
 * since midnight as a fraction of a day.
 */
#include "common/datetime.h"

#include <algorithm>
#include <cmath>

namespace pelorin {

namespace {
const QDate kOrigin(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
}  // namespace

double toCatalogDate(const QDateTime& dt) {
    if (!dt.isValid()) return 0.0;
    const qint64 day = kOrigin.daysTo(dt.date());
    const double frac = dt.time().msecsSinceStartOfDay() / kMsPerDay;
    // Before the origin the fraction is subtracted: 29 December 1899 06:00 gives -1 - 0.25 =
    // -1.25.
    return day >= 0 ? day + frac : day - frac;
}

QDate catalogDatePart(double days) {
    if (!std::isfinite(days)) return kOrigin;
    // Far outside any calendar a picture can have: clamp rather than overflow.
    days = std::clamp(days, -693593.0, 2958465.0);
    return kOrigin.addDays(static_cast<qint64>(std::trunc(days)));
}

QTime catalogTimePart(double days) {
    double frac = std::fabs(days - std::trunc(days));
    if (!std::isfinite(frac)) frac = 0;
    int ms = static_cast<int>(std::llround(frac * kMsPerDay));
    // A fraction that rounds up to a full day stays at 23:59:59.999 of the same date.
    if (ms >= 86400000) ms = 86400000 - 1;
    return QTime::fromMSecsSinceStartOfDay(ms);
}

QDateTime fromCatalogDate(double days) {
    return QDateTime(catalogDatePart(days), catalogTimePart(days));
}

}  // namespace pelorin
