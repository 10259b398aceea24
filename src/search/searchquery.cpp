/*
 * Splits search text at commas into trimmed words for the "Simple" query.
 */
#include "search/searchquery.h"

namespace pelorin {

QStringList splitSearchWords(const QString& text) {
    QStringList words;
    QString rest = text.trimmed();
    while (!rest.isEmpty()) {
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        if (comma < 0) {
            words << rest;
            break;
        }
        // A trailing comma leaves an empty rest, so it adds no word.
        words << rest.left(comma).trimmed();
        rest = rest.mid(comma + 1).trimmed();
    }
    return words;
}

}  // namespace pelorin
