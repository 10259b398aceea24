/*
 * Parses the descriptions "Export to XML" writes and saves their fields back into the catalog's
 * pictures. readXmlDescriptions puts the text inside a root element of its own, so a file with or
 * without its own root reads the same way. readImages and readImage walk the elements with
 * nextChild as their only step, and the first error stops the walk and empties the result.
 * importXml reads the file whole and hashes every picture by FileName and RealSize in one pass. It
 * then saves each description that matches exactly one picture through saveFieldsOf, and calls
 * finishFieldsSave once at the end.
 */
#include "annotate/xmlimport.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>
#include <algorithm>

#include "annotate/fields.h"
#include "catalog/engine/record.h"
#include "catalog/engine/tablestate.h"
#include "catalog/tables.h"

namespace pelorin {

namespace {
// Far beyond any album's descriptions; a bigger file is not read into memory.
constexpr qint64 kLargestFile = qint64(1) << 30;

// Steps to the next child element of the current one; false at its end or on an error. Text
// between elements other than blanks is not this layout.
bool nextChild(QXmlStreamReader& r) {
    // atEnd also turns true once an error is raised, so no caller's loop runs past the first
    // error.
    while (!r.atEnd()) {
        switch (r.readNext()) {
            case QXmlStreamReader::StartElement:
                return true;
            // The reader stops on the end tag of the element whose children were being walked, so
            // the caller's loop ends there.
            case QXmlStreamReader::EndElement:
                return false;
            case QXmlStreamReader::Characters:
                if (!r.isWhitespace()) {
                    r.raiseError(QStringLiteral("text outside the elements"));
                    return false;
                }
                break;
            // The reader takes a document type anywhere; its entities have no place in this layout.
            case QXmlStreamReader::DTD:
            case QXmlStreamReader::EntityReference:
                r.raiseError(QStringLiteral("a document type or entity"));
                return false;
            default:
                break;
        }
    }
    return false;
}

// Accepts blanks around the digits, so " 3 " reads as 3, while "3.0" and an empty element fail.
bool readNumber(QXmlStreamReader& r, int64_t* value) {
    bool ok = false;
    *value = r.readElementText().trimmed().toLongLong(&ok);
    // A failure inside readElementText, such as a child element, keeps its own message instead of
    // this one.
    if (!ok && !r.hasError()) r.raiseError(QStringLiteral("%1 is not a number").arg(r.name()));
    return ok;
}

// The current element is an Image.
void readImage(QXmlStreamReader& r, XmlDescription* d) {
    // FileName and RealSize are the key importXml matches on, so an Image missing either one is
    // refused after its children are read.
    bool haveName = false;
    bool haveSize = false;
    while (nextChild(r)) {
        const QStringView name = r.name();
        int64_t n = 0;
        // A repeated FileName or RealSize leaves the last value read.
        if (name == u"FileName") {
            d->fileName = r.readElementText();
            haveName = true;
        } else if (name == u"RealSize") {
            if (!readNumber(r, &n)) return;
            if (n < 0) return r.raiseError(QStringLiteral("RealSize is negative"));
            d->realSize = n;
            haveSize = true;
        } else if (name == u"Subject") {
            d->subject = cutText(r.readElementText(), kSubjectMaxChars);
        } else if (name == u"Comment") {
            d->comment = cutText(r.readElementText(), kCommentMaxChars);
        } else if (name == u"Rate") {
            if (!readNumber(r, &n)) return;
            if (n < 0 || n > 5) return r.raiseError(QStringLiteral("Rate is not a number from 0 to 5"));
            d->rate = static_cast<int>(n);
        } else if (name == u"Private") {
            if (!readNumber(r, &n)) return;
            if (n < -1 || n > 1) return r.raiseError(QStringLiteral("Private is not -1, 0 or 1"));
            // Both -1 and 1 read as private, and 0 reads as not private, so
            // `<Private>-1</Private>` sets true.
            d->isPrivate = n != 0;
        } else {
            r.skipCurrentElement();  // DateTime, and whatever a later version adds
        }
        if (r.hasError()) return;
    }
    // Checked only without an earlier error, so the first cause found is the one reported.
    if (!r.hasError() && !(haveName && haveSize))
        r.raiseError(QStringLiteral("an Image without FileName or RealSize"));
}

// Reads Image elements up to the end of the current element; the first other element ends the
// run with `other` true instead of an error when `other` is given.
void readImages(QXmlStreamReader& r, QList<XmlDescription>* out, bool* other) {
    while (nextChild(r)) {
        if (r.name() != u"Image") {
            // Only the first element may be something other than an Image: for `<Images><Image>…`,
            // "Images" is the file's own root, and the caller descends into it. A non-Image
            // element after an Image is an error.
            if (other && out->isEmpty()) {
                *other = true;
                return;
            }
            return r.raiseError(QStringLiteral("an element %1 where an Image belongs").arg(r.name()));
        }
        // The element is added before it is read, so a failing Image stays in `out` until
        // readXmlDescriptions clears the list.
        readImage(r, &out->emplace_back());
        if (r.hasError()) return;
    }
}

bool blank(QByteArrayView text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return QChar::isSpace(static_cast<uchar>(c)); });
}

// A declaration may only open a document, and the text is read inside a root of its own: it is
// passed over, with a byte order mark, counting the lines it takes.
qsizetype contentStart(const QByteArray& text, int* lines) {
    // The UTF-8 byte order mark is skipped in front of the declaration as well as when no
    // declaration follows.
    const qsizetype afterMark = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    qsizetype at = afterMark;
    while (at < text.size() && QChar::isSpace(static_cast<uchar>(text[at]))) ++at;
    const QByteArrayView rest = QByteArrayView(text).sliced(at);
    // "<?xml" must be followed by a blank or "?", so a processing instruction like
    // "<?xml-stylesheet" is left to the reader.
    if (!rest.startsWith("<?xml") || rest.size() < 6 ||
        !(QChar::isSpace(static_cast<uchar>(rest[5])) || rest[5] == '?'))
        return afterMark;
    const qsizetype end = text.indexOf("?>", at);
    if (end < 0) return afterMark;  // the reader reports it
    *lines = static_cast<int>(std::count(text.cbegin(), text.cbegin() + end, '\n'));
    return end + 2;
}
}  // namespace

// The declaration is cut off because the added "<descriptions>" root goes in front of the file's
// text, and a declaration is allowed only at the very start of a document.
bool readXmlDescriptions(const QByteArray& text, QList<XmlDescription>* out, QString* error) {
    out->clear();
    int skippedLines = 0;
    const qsizetype start = contentStart(text, &skippedLines);
    QXmlStreamReader r;
    r.addData(QByteArrayLiteral("<descriptions>"));
    r.addData(text.mid(start));
    r.addData(QByteArrayLiteral("</descriptions>"));
    // Enters the added root, so that readImages walks its children.
    r.readNextStartElement();
    bool enclosed = false;
    readImages(r, out, &enclosed);
    if (enclosed) {
        readImages(r, out, nullptr);  // the file's own root
        // After the file's own root, any further element at the top is refused.
        if (!r.hasError() && nextChild(r)) r.raiseError(QStringLiteral("more than one root element"));
    }
    while (!r.atEnd() && !r.hasError()) r.readNext();
    // Text of blanks only is a valid empty file. `<Images/>` is not blank, so it fails here with
    // "no Image element".
    if (!r.hasError() && out->isEmpty() && !blank(QByteArrayView(text).sliced(start)))
        r.raiseError(QStringLiteral("no Image element"));
    if (!r.hasError()) return true;
    if (error) *error = QStringLiteral("line %1: %2").arg(r.lineNumber() + skippedLines).arg(r.errorString());
    // On failure the caller never gets a partial list.
    out->clear();
    return false;
}

XmlImported importXml(Catalog& catalog, const QString& albumFolder, const QString& path) {
    XmlImported result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return result;
    }
    // The size is checked before readAll, so an oversized file is never loaded into memory.
    if (file.size() > kLargestFile) {
        result.error = QStringLiteral("%1 is too large to hold image descriptions").arg(path);
        return result;
    }
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return result;
    }
    QList<XmlDescription> descriptions;
    QString why;
    if (!readXmlDescriptions(text, &descriptions, &why)) {
        result.error = QStringLiteral("%1 holds no image descriptions as \"Export to XML\" writes them (%2)")
                           .arg(path, why);
        return result;
    }

    Table& pictures = catalog.pictureTable();
    // The guard puts the table's order, filter and current record back when importXml returns,
    // after the changes below.
    const TableStateGuard keep(pictures);
    // One pass over the pictures: a lookup per description stays cheap for any file size.
    QHash<std::pair<QString, int64_t>, QList<int32_t>> byNameAndSize;
    // Without a filter or range every record enters the hash, so a picture hidden in the current
    // view can still be matched.
    pictures.setFiltered(false);
    pictures.cancelRange();
    const int nameNo = pictures.fieldNo(u"FileName");
    const int sizeNo = pictures.fieldNo(u"RealSize");
    const int idNo = pictures.fieldNo(u"FileID");
    // Pictures that share a name and size collect in one list, and a list longer than one makes
    // their descriptions ambiguous.
    for (pictures.first(); !pictures.eof(); pictures.next())
        byNameAndSize[{pictures.field(nameNo).toText(), pictures.field(sizeNo).toInt()}].append(
            static_cast<int32_t>(pictures.field(idNo).toInt()));

    for (const XmlDescription& d : descriptions) {
        const auto found = byNameAndSize.constFind({d.fileName, d.realSize});
        if (found == byNameAndSize.cend()) {
            ++result.notFound;
            continue;
        }
        if (found->size() > 1) {
            ++result.ambiguous;
            continue;
        }
        // Only the fields the Image held are marked, so absent ones keep their stored values.
        FieldValues v;
        unsigned marks = 0;
        if (d.subject) v.subject = *d.subject, marks |= MarkSubject;
        if (d.comment) v.comment = *d.comment, marks |= MarkComment;
        if (d.rate) v.rateIndex = *d.rate, marks |= MarkRate;
        if (d.isPrivate) v.isPrivate = *d.isPrivate, marks |= MarkPrivate;
        // A description with no optional fields counts as restored without a save and adds no id.
        if (marks) {
            const FieldsSaved saved = saveFieldsOf(catalog, found->front(), v, marks);
            // A refused save is listed by file name and not counted, and the remaining
            // descriptions go on.
            if (!saved.saved) {
                result.errors << QStringLiteral("%1: %2").arg(d.fileName, saved.error);
                continue;
            }
            result.restoredIds << found->front();
        }
        ++result.restored;
    }
    // The tables are finished once, and only when at least one description was restored; any
    // messages it returns join `errors`.
    if (result.restored > 0) result.errors << finishFieldsSave(catalog, albumFolder, false);
    return result;
}

QString xmlImportMessage(const XmlImported& imported) {
    return QStringLiteral("%1 description(s) restored, %2 not found, %3 ambiguous")
        .arg(imported.restored)
        .arg(imported.notFound)
        .arg(imported.ambiguous);
}

}  // namespace pelorin
