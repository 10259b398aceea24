#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <utility>

namespace pelorin {

class Catalog;

// The longest value the file holds, in characters.
inline constexpr int kXmlPieceMaxChars = 255;

// A value as it goes between its tags: cut to its first 255 characters (a surrogate pair counts
// as one and stays whole), then "&", "<" and ">" escaped and a carriage return written as
// "&#13;" so that a reader gets it back. Control characters XML cannot hold are left out.
QString xmlValueText(const QString& value);

// Writes items as one element each, one line per element ended by CR LF: no declaration, no root
// and no indentation. An item's fields become child elements in their order.
class XmlWriter {
public:
    using Field = std::pair<QString, QString>;  // element name, value

    explicit XmlWriter(QString elementName);

    void addItem(const QList<Field>& fields);
    [[nodiscard]] int count() const { return mCount; }
    // The UTF-8 text of the items added so far.
    [[nodiscard]] const QByteArray& text() const { return mText; }
    // Replaces the file at `path` with the text in one step: a failure leaves what was there
    // and puts the reason in `error`.
    bool save(const QString& path, QString* error) const;

private:
    QString mElementName;
    QByteArray mText;
    int mCount = 0;
};

struct XmlExported {
    int count = 0;  // the pictures written
    QString error;  // empty when the file was written
    [[nodiscard]] bool ok() const { return error.isEmpty(); }
};

// Writes the descriptions of the pictures of the export list (FileIDs, in order) to `path`, one
// "Image" element each with FileName, RealSize, Subject, Comment, DateTime (the user's locale,
// short format), Rate (0 without one) and Private (-1 or 0). A FileID without a picture record is
// skipped and not counted. `progress` is told the entries handled after each one. An empty list
// writes nothing. The pictures table's order, filter and current record are put back.
XmlExported exportXml(Catalog& catalog, const QList<int>& fileIds, const QString& path,
                      const std::function<void(int handled)>& progress = {});

// The message shown once the export is done.
QString xmlExportMessage(int count);

}  // namespace pelorin
