/*
 * Turns picture descriptions into a flat XML text and writes it to a file. xmlValueText cuts and
 * escapes each value, XmlWriter builds one line per item as UTF-8 and saves it, and exportXml
 * walks the FileIDs in the pictures table to feed the writer. The table's state is restored before
 * the file is written.
 */
#include "export/xmlexport.h"

#include <QFile>
#include <QLocale>

#include "catalog/engine/record.h"
#include "catalog/engine/tablestate.h"
#include "catalog/pictures/picturepath.h"
#include "catalog/tables.h"
#include "common/datetime.h"
#include "common/platform/filesync.h"

namespace pelorin {

namespace {
// XML 1.0 has no way to write the other C0 controls, not even as references.
bool xmlCanHold(QChar c) {
    const char16_t u = c.unicode();
    // Tab, LF and CR pass through, while every other control below 0x20 is dropped; above it only
    // U+FFFE and U+FFFF are refused.
    return u >= 0x20 ? u != 0xFFFE && u != 0xFFFF : u == '\t' || u == '\n' || u == '\r';
}

QString dateTimeText(double days) {
    // A zero day count means the picture has no date, which gives an empty element.
    if (days == 0) return {};  // no date
    return QLocale().toString(fromCatalogDate(days), QLocale::ShortFormat);
}
}  // namespace

QString xmlValueText(const QString& value) {
    // Cut first: an escape is never split, and the count is the user's characters.
    const QString cut = cutText(value, kXmlPieceMaxChars);
    QString out;
    out.reserve(cut.size());
    // Worked through: "a<b\r\n" becomes "a&lt;b&#13;\n", and tab and LF stay literal.
    for (QChar c : cut) {
        switch (c.unicode()) {
            case '&':
                out += QLatin1String("&amp;");
                break;
            case '<':
                out += QLatin1String("&lt;");
                break;
            case '>':
                out += QLatin1String("&gt;");
                break;
            // A reader turns a bare CR (and CR LF) into LF.
            case '\r':
                out += QLatin1String("&#13;");
                break;
            default:
                if (xmlCanHold(c)) out += c;
        }
    }
    return out;
}

XmlWriter::XmlWriter(QString elementName) : mElementName(std::move(elementName)) {}

void XmlWriter::addItem(const QList<Field>& fields) {
    // With element "Image" and field FileName "x.jpg", this produces
    // <Image><FileName>x.jpg</FileName></Image> followed by CR LF. Names go in unescaped; only
    // values pass through xmlValueText.
    QString line = QLatin1Char('<') + mElementName + QLatin1Char('>');
    for (const auto& [name, value] : fields)
        line += QLatin1Char('<') + name + QLatin1Char('>') + xmlValueText(value) + QLatin1String("</") +
                name + QLatin1Char('>');
    line += QLatin1String("</") + mElementName + QLatin1String(">\r\n");
    mText += line.toUtf8();
    ++mCount;
}

bool XmlWriter::save(const QString& path, QString* error) const {
    QString why;
    if (writeFileReplacing(QFile::encodeName(path), mText, &why)) return true;
    // The reason is given only when a pointer was passed, as "Cannot write <path>: <why>".
    if (error) *error = QStringLiteral("Cannot write %1: %2").arg(path, why);
    return false;
}

XmlExported exportXml(Catalog& catalog, const QList<int>& fileIds, const QString& path,
                      const std::function<void(int handled)>& progress) {
    XmlExported result;
    // count 0 and an empty error mean ok() is true, although no file is touched.
    if (fileIds.isEmpty()) return result;
    Table& pictures = catalog.pictureTable();
    XmlWriter writer(QStringLiteral("Image"));
    {
        // The guard's scope closes before save, so the table is restored even when writing fails.
        const TableStateGuard keep(pictures);
        for (qsizetype i = 0; i < fileIds.size(); ++i) {
            if (gotoPicture(pictures, fileIds[i])) {
                const Value rate = pictures.field(u"Rate");
                writer.addItem({
                    {QStringLiteral("FileName"), pictures.field(u"FileName").toText()},
                    {QStringLiteral("RealSize"), QString::number(pictures.field(u"RealSize").toInt())},
                    {QStringLiteral("Subject"), pictures.field(u"Subject").toText()},
                    {QStringLiteral("Comment"), pictures.field(u"Comment").toText()},
                    {QStringLiteral("DateTime"), dateTimeText(pictures.field(u"DateTime").toDateTime())},
                    {QStringLiteral("Rate"), QString::number(rate.isNull() ? 0 : rate.toInt())},
                    {QStringLiteral("Private"),
                     QString::number(pictures.field(u"Private").toBool() ? -1 : 0)},
                });
            }
            // Counts every entry handled, skipped ones included, so the last call receives
            // fileIds.size().
            if (progress) progress(static_cast<int>(i + 1));
        }
    }
    // On failure count stays 0, so the caller reports nothing written.
    if (!writer.save(path, &result.error)) return result;
    result.count = writer.count();
    return result;
}

QString xmlExportMessage(int count) {
    // For example, 3 gives "3 description(s) successfully exported".
    return QString::number(count) + QStringLiteral(" description(s) successfully exported");
}

}  // namespace pelorin
