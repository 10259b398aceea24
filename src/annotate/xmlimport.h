#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace pelorin {

class Catalog;

// Reading back the descriptions "Export to XML" writes. It lives beside the properties panel's
// save because every restored field goes through that save.

// One "Image" element. A field the element does not hold stays unset and is not changed.
struct XmlDescription {
    QString fileName;
    int64_t realSize = 0;
    std::optional<QString> subject;  // cut to the subject's width
    std::optional<QString> comment;  // cut to the comment's width
    std::optional<int> rate;         // 0 no rate, 1 to 5
    std::optional<bool> isPrivate;   // -1 or 1 private, 0 not
};

// Reads a sequence of "Image" elements, with or without an enclosing root element and an XML
// declaration. Elements inside an Image other than the ones written are skipped; FileName and
// RealSize must be there. False with the reason (and its line) when the text is not such a file:
// not XML, cut short, other elements, no Image at all, a Rate or Private that is no such number.
// A text of blanks only holds no descriptions.
bool readXmlDescriptions(const QByteArray& text, QList<XmlDescription>* out, QString* error);

struct XmlImported {
    int restored = 0;        // descriptions saved into their picture
    QList<int> restoredIds;  // the pictures whose fields were saved, for the views that show them
    int notFound = 0;        // no picture with that FileName and RealSize
    int ambiguous = 0;       // more than one
    QString error;           // the file could not be read: nothing was changed
    QStringList errors;      // descriptions refused by the save, table files that could not be written
};

// Reads the file whole and, only when all of it reads, restores Subject, Comment, Rate and
// Private of every picture whose FileName and RealSize match exactly one record, as the
// properties panel's save does, then writes the changed tables. The pictures table's order,
// filter and current record are put back.
XmlImported importXml(Catalog& catalog, const QString& albumFolder, const QString& path);

// The three counts as the user reads them.
QString xmlImportMessage(const XmlImported& imported);

}  // namespace pelorin
