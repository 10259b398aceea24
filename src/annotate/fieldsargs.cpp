/*
 * Turns a script's command-line words into a SetArguments for the fields save. parseSetArguments
 * walks the words once: a word without "--" is the FILEID, and each option takes the next word as
 * its value. The panel's own checkFieldValues runs last on the collected marks. *out is written
 * only on success, so a failed parse leaves it as it was.
 */
#include "annotate/fieldsargs.h"

#include <QDateTime>

namespace pelorin {

namespace {
// Stores the reason when a place for it is given and always returns false, so callers can return
// its result directly.
bool fail(QString* error, const QString& why) {
    if (error) *error = why;
    return false;
}

bool parseDate(const QString& text, QDate* date, QTime* time) {
    const QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    // The date-time form is tried first. The size test sends a plain date such as 2004-12-31 (ten
    // characters) to the second branch, which sets midnight. The outputs are written only on
    // success.
    if (dt.isValid() && text.size() > 10) {
        *date = dt.date();
        *time = dt.time();
        return true;
    }
    const QDate d = QDate::fromString(text, Qt::ISODate);
    if (!d.isValid()) return false;
    *date = d;
    *time = QTime(0, 0);
    return true;
}

// A whole decimal number from lo to hi, nothing around it.
bool parseNumber(const QString& text, int lo, int hi, int* out) {
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    // toLongLong tolerates surrounding blanks, so the trimmed() test refuses " 5" and "5 ". The
    // range is checked on the 64-bit value before the cast, so 4294967297 is refused instead of
    // wrapping.
    if (!ok || text.trimmed() != text || n < lo || n > hi) return false;
    *out = static_cast<int>(n);
    return true;
}
}  // namespace

bool parseSetArguments(const QStringList& args, SetArguments* out, QString* error) {
    SetArguments a;
    bool haveId = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Any word not starting with "--" is taken as the FILEID, even after options. A negative
        // number such as -3 lands here and fails parseNumber.
        if (!arg.startsWith(QLatin1String("--"))) {
            if (haveId) return fail(error, QStringLiteral("only one FILEID may be given"));
            int id = 0;
            if (!parseNumber(arg, 0, INT32_MAX, &id))
                return fail(error, QStringLiteral("FILEID must be a whole number from 0, not \"%1\"").arg(arg));
            a.fileId = id;
            haveId = true;
            continue;
        }
        // An option as the last word has no value, and this message is given even for an unknown
        // option. Otherwise the next word is consumed even if it starts with "--", so --subject
        // --rate sets the subject to "--rate".
        if (i + 1 >= args.size()) return fail(error, QStringLiteral("%1 needs a value").arg(arg));
        const QString& value = args[++i];
        if (arg == QLatin1String("--subject")) {
            a.values.subject = value;
            a.marks |= MarkSubject;
        } else if (arg == QLatin1String("--comment")) {
            a.values.comment = value;
            a.marks |= MarkComment;
        } else if (arg == QLatin1String("--date")) {
            if (!parseDate(value, &a.values.date, &a.values.time))
                return fail(error, QStringLiteral("--date takes an ISO date and time such as 2004-12-31T23:59:00, "
                                                  "not \"%1\"").arg(value));
            a.marks |= MarkDate;
        } else if (arg == QLatin1String("--rate")) {
            if (!parseNumber(value, 0, 5, &a.values.rateIndex))
                return fail(error, QStringLiteral("--rate takes a number from 0 (no rate) to 5, not \"%1\"").arg(value));
            a.marks |= MarkRate;
        } else if (arg == QLatin1String("--private")) {
            int flag = 0;
            if (!parseNumber(value, 0, 1, &flag))
                return fail(error, QStringLiteral("--private takes 0 or 1, not \"%1\"").arg(value));
            a.values.isPrivate = flag == 1;
            a.marks |= MarkPrivate;
        } else {
            return fail(error, QStringLiteral("unknown option %1").arg(arg));
        }
    }
    if (!haveId) return fail(error, QStringLiteral("FILEID is missing"));
    // Only the named marks are checked, so this tests the length of given texts and the date
    // range; rate and private were range-checked while parsing.
    const QString why = checkFieldValues(a.values, a.marks);
    if (!why.isEmpty()) return fail(error, why);
    *out = a;
    return true;
}

}  // namespace pelorin
