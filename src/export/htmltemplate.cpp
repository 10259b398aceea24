/*
 * Escapes values for HTML text and for script strings, and replaces "[[name]]" tags in one
 * left-to-right pass. HtmlTemplate parses a template once: it stores the offsets of the record
 * block, the row text and each numbered cell. appendRow and page then build output only from
 * slices of that original text plus the given values. The constructor is the only place the
 * offsets change, so rows and pages can be built from one template any number of times.
 */
#include "export/htmltemplate.h"

#include <algorithm>

namespace pelorin {

// "a<b" becomes "a&lt;b"; every other character is copied as it is.
QString escapeHtml(QStringView value) {
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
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
            case '"':
                out += QLatin1String("&quot;");
                break;
            case '\'':
                out += QLatin1String("&#39;");
                break;
            default:
                out += c;
        }
    }
    return out;
}

QString escapeScript(QStringView value) {
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        switch (c.unicode()) {
            // Backslash is escaped here, so the backslashes this function adds for other
            // characters are never escaped twice.
            case '\\':
                out += QLatin1String("\\\\");
                break;
            case '/':
                out += QLatin1String("\\/");
                break;
            case '\'':
                out += QLatin1String("\\'");
                break;
            case '"':
                out += QLatin1String("\\\"");
                break;
            // A line feed is dropped and a carriage return becomes a blank, so "a\r\nb" gives "a
            // b".
            case '\n':
                break;
            case '\r':
                out += QLatin1Char(' ');
                break;
            case '<':
                out += QLatin1String("\\x3C");
                break;
            case '>':
                out += QLatin1String("\\x3E");
                break;
            case '&':
                out += QLatin1String("\\x26");
                break;
            case 0x2028:
                out += QLatin1String("\\u2028");
                break;
            case 0x2029:
                out += QLatin1String("\\u2029");
                break;
            default:
                out += c;
        }
    }
    return out;
}

namespace {
// No tag name is longer; a "[[" farther from its "]]" is no tag, and the search stays short.
constexpr qsizetype kLongestName = 64;
}  // namespace

// `done` marks how far the text has been copied and `at` is the "[[" being tried. A name may be up
// to kLongestName characters long, and "[[]]" with an empty name is never a tag. Names are looked
// up in lower case, in `first` before `second`.
void appendReplaced(QString& out, QStringView text, const TagValues& first, const TagValues* second) {
    qsizetype done = 0;
    qsizetype at = text.indexOf(QLatin1String("[["));
    QString name;
    while (at >= 0) {
        const QStringView window = text.mid(at + 2, kLongestName + 2);
        const qsizetype close = window.indexOf(QLatin1String("]]"));
        if (close > 0) {
            name = window.left(close).toString().toLower();
            auto found = first.constFind(name);
            if (found == first.cend() && second) {
                found = second->constFind(name);
                // A miss in `second` falls back to the end of `first`, so the single test below
                // covers both tables.
                if (found == second->cend()) found = first.cend();
            }
            if (found != first.cend()) {
                // Only when a tag is found is the text before it copied; scanning then resumes
                // after its "]]", past the inserted value.
                out += text.mid(done, at - done);
                out += *found;
                done = at + 2 + close + 2;
                at = text.indexOf(QLatin1String("[["), done);
                continue;
            }
        }
        // Not a tag of ours: a "[" further on may still start one ("[[[[Subject]]").
        at = text.indexOf(QLatin1String("[["), at + 1);
    }
    out += text.mid(done);
}

QString replaceTags(QStringView text, const TagValues& values) {
    QString out;
    out.reserve(text.size());
    appendReplaced(out, text, values);
    return out;
}

namespace {
// 1 gives "01" and 9 gives "09"; 10 and above have no leading zero, as in "10" or "100".
QString cellNumber(int k) {
    return k < 10 ? QLatin1Char('0') + QString::number(k) : QString::number(k);
}
}  // namespace

HtmlTemplate::HtmlTemplate(QString text) : mText(std::move(text)) {
    const QLatin1String open("[[RecordInfo]]");
    const QLatin1String close("[[/RecordInfo]");
    const qsizetype start = mText.indexOf(open);
    // The end tag is looked for only after the opening tag. Without both, the offsets stay -1, and
    // the template has no block and no cells.
    const qsizetype end = start < 0 ? -1 : mText.indexOf(close, start + open.size());
    if (end < 0) return;
    mBlockStart = start;
    // The end tag takes the one character after it along, in a well-formed template its "]".
    mBlockEnd = std::min(end + close.size() + 1, mText.size());
    mRowStart = start + open.size();
    mRowEnd = end;

    const QStringView row = QStringView(mText).mid(mRowStart, mRowEnd - mRowStart);
    // Each cell is searched for from the start of the row, so cells may stand in the row in any
    // order. The search stops at the first number that is missing, has no closing tag after its
    // opening, or overlaps an earlier cell.
    for (int k = 1;; ++k) {
        const QString number = cellNumber(k);
        const QString openTag = QStringLiteral("[[") + number + QStringLiteral("]]");
        const QString closeTag = QStringLiteral("[[/") + number + QStringLiteral("]]");
        const qsizetype cellStart = row.indexOf(openTag);
        if (cellStart < 0) break;
        const qsizetype contentEnd = row.indexOf(closeTag, cellStart + openTag.size());
        if (contentEnd < 0) break;
        const Cell cell{mRowStart + cellStart, mRowStart + cellStart + openTag.size(), mRowStart + contentEnd,
                        mRowStart + contentEnd + closeTag.size()};
        const bool overlaps = std::any_of(mCells.begin(), mCells.end(), [&cell](const Cell& other) {
            // The spans are half-open, so a cell that starts exactly where another ends does not
            // overlap it.
            return cell.start < other.end && other.start < cell.end;
        });
        if (overlaps) break;
        mCells.push_back(cell);
    }
    mPlaced.resize(mCells.size());
    for (size_t i = 0; i < mPlaced.size(); ++i) mPlaced[i] = static_cast<int>(i);
    // mPlaced lists the cells in the order they stand in the row, which is the order appendRow
    // walks them to copy the row text in order.
    std::sort(mPlaced.begin(), mPlaced.end(),
              [this](int a, int b) { return mCells[a].start < mCells[b].start; });
}

// Copies the row text from left to right. The text between cells gets only the page tags. A cell
// whose index is past the end of `cells` is skipped together with its tags, since `done` jumps to
// its end either way.
void HtmlTemplate::appendRow(QString& out, const TagValues& pageTags,
                             const std::vector<TagValues>& cells) const {
    const QStringView text(mText);
    qsizetype done = mRowStart;
    for (int index : mPlaced) {
        const Cell& cell = mCells[index];
        appendReplaced(out, text.mid(done, cell.start - done), pageTags);
        if (static_cast<size_t>(index) < cells.size())
            appendReplaced(out, text.mid(cell.contentStart, cell.contentEnd - cell.contentStart), pageTags,
                           &cells[index]);
        done = cell.end;
    }
    appendReplaced(out, text.mid(done, mRowEnd - done), pageTags);
}

// The block's whole span, including its tags, is replaced by `rows`; the text before and after it
// gets the page tags.
QString HtmlTemplate::page(const TagValues& pageTags, const QString& rows) const {
    const QStringView text(mText);
    if (!hasRecordBlock()) return replaceTags(text, pageTags);
    QString out;
    out.reserve(mText.size() + rows.size());
    appendReplaced(out, text.left(mBlockStart), pageTags);
    out += rows;
    appendReplaced(out, text.mid(mBlockEnd), pageTags);
    return out;
}

}  // namespace pelorin
