#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <vector>

namespace pelorin {

// Tag values by the tag's name in lower case, without the brackets ("foldername" for
// "[[FolderName]]"); each value is inserted as it stands, so it is escaped beforehand.
using TagValues = QHash<QString, QString>;

// For plain tags: &, <, >, " and ' as character references, so a value is text in any element or
// quoted attribute.
QString escapeHtml(QStringView value);
// For the tags ending in "S", inside a script string: "\" to "\\", "/" to "\/", "'" to "\'", a
// double quote to "\"", line feeds dropped, carriage returns as blanks; then "<", ">" and "&" as
// \x3C, \x3E and \x26, and the line and paragraph separators as \u2028 and \u2029, so a value
// can neither close the script block nor end the string.
QString escapeScript(QStringView value);

// Appends `text` with every "[[name]]" whose name (in any case) is in `first` or else in
// `second` replaced by its value. One pass over the text as it stands: an inserted value is never
// looked at again, and unknown tags stay as they are.
void appendReplaced(QString& out, QStringView text, const TagValues& first,
                    const TagValues* second = nullptr);
QString replaceTags(QStringView text, const TagValues& values);

// A gallery template: the page around the record block "[[RecordInfo]]...[[/RecordInfo]]", and in
// the block the row template with its numbered cells "[[01]]...[[/01]]", "[[02]]...", "[[100]]...".
// Block and cells are found in the template as written, before any value goes in, so no value
// can open a cell or a block. Their tags are matched in exact case.
class HtmlTemplate {
public:
    explicit HtmlTemplate(QString text);

    [[nodiscard]] bool hasRecordBlock() const { return mBlockStart >= 0; }
    // The cells of the row: 1 up to the first that is missing or unclosed, or that overlaps one
    // of the earlier cells. 0 when the block has no cell 01.
    [[nodiscard]] int cellCount() const { return static_cast<int>(mCells.size()); }

    // One row of the block: cells 1 to cells.size() filled, the text of cell k with the tags of
    // cells[k - 1] and the page tags (which win, so "[[IconSize]]" is the icon size) replaced; the rest
    // removed with their tags. The row's text outside the cells gets the page tags.
    void appendRow(QString& out, const TagValues& pageTags, const std::vector<TagValues>& cells) const;
    // The page: the text outside the block with the page tags replaced, and `rows` in place of
    // the block with its tags. Without a block, the whole text with the page tags replaced.
    [[nodiscard]] QString page(const TagValues& pageTags, const QString& rows) const;

private:
    struct Cell {
        qsizetype start = 0;         // the opening tag
        qsizetype contentStart = 0;  // after it
        qsizetype contentEnd = 0;    // the closing tag
        qsizetype end = 0;           // after it
    };

    QString mText;
    qsizetype mBlockStart = -1;  // the opening tag
    qsizetype mBlockEnd = -1;    // after the closing tag
    qsizetype mRowStart = 0;     // the row template, between the tags
    qsizetype mRowEnd = 0;
    std::vector<Cell> mCells;  // by number
    std::vector<int> mPlaced;  // cell numbers less 1, in the order they stand in the row
};

}  // namespace pelorin
