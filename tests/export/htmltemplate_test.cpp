// The gallery template engine: tags, the record block, its numbered cells, and the escaping.
#include <gtest/gtest.h>

#include "export/htmltemplate.h"

namespace pelorin {
namespace {

const TagValues kPage = {{"foldername", "Trip"}, {"iconsize", "120"}, {"pagenumber", "2"}};

// Cell tags for images named by their subjects, "a", "b", ...
std::vector<TagValues> images(int count) {
    std::vector<TagValues> cells;
    for (int i = 0; i < count; ++i)
        cells.push_back({{"subject", QString(QChar('a' + i))},
                         {"iconsize", "9999"},
                         {"imagecount", QString::number(i + 1)}});
    return cells;
}

// Fills rows as the export does: a new row once the cells of the last one are used up.
QString rows(const HtmlTemplate& t, int imageCount) {
    QString out;
    std::vector<TagValues> row;
    for (TagValues& cell : images(imageCount)) {
        if (t.cellCount() == 0) continue;  // such a block shows no image
        if (static_cast<int>(row.size()) == t.cellCount()) {
            t.appendRow(out, kPage, row);
            row.clear();
        }
        row.push_back(std::move(cell));
    }
    t.appendRow(out, kPage, row);
    return out;
}

QString page(const QString& text, int imageCount) {
    const HtmlTemplate t(text);
    return t.page(kPage, t.hasRecordBlock() ? rows(t, imageCount) : QString());
}

TEST(TagReplacement, OnePassWithoutRegardToCase) {
    const TagValues values = {{"subject", "[[Comment]] & [[subject]]"}, {"comment", "c"}};
    struct Case {
        const char* text;
        const char* expected;
    } const cases[] = {
        {"[[Subject]]|[[SUBJECT]]|[[subject]]",
         "[[Comment]] & [[subject]]|[[Comment]] & [[subject]]|[[Comment]] & [[subject]]"},
        {"[[Comment]][[Subject]]", "c[[Comment]] & [[subject]]"},
        {"[[Unknown]] [[Comment]", "[[Unknown]] [[Comment]"},
        {"[[[[Comment]]]]", "[[c]]"},
        {"[[", "[["},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replaceTags(QString::fromUtf8(c.text), values), c.expected) << c.text;
}

TEST(TagReplacement, PlainValuesAreHtmlEscaped) {
    EXPECT_EQ(escapeHtml(u"<script>alert(\"x\" & 'y')</script>"),
              "&lt;script&gt;alert(&quot;x&quot; &amp; &#39;y&#39;)&lt;/script&gt;");
}

// The script escaping in its order, then what could end the script block or the string.
TEST(TagReplacement, ScriptValuesCannotLeaveTheString) {
    struct Case {
        QString value;
        QString expected;
    } const cases[] = {
        {"it's\r\nfine", "it\\'s fine"},
        {"a\\b/c\"d", "a\\\\b\\/c\\\"d"},
        {"</script><script>alert(1)</script>",
         "\\x3C\\/script\\x3E\\x3Cscript\\x3Ealert(1)\\x3C\\/script\\x3E"},
        {"a&amp;b", "a\\x26amp;b"},
        {QString("x") + QChar(0x2028) + "y" + QChar(0x2029), "x\\u2028y\\u2029"},
        {"[[Subject]]", "[[Subject]]"},
    };
    for (const Case& c : cases) EXPECT_EQ(escapeScript(c.value), c.expected) << c.value.toStdString();
}

TEST(HtmlTemplate, FourCellsAndSixImagesMakeTwoRows) {
    const QString text =
        "<t>[[RecordInfo]]<tr>[[01]]<td>[[Subject]]</td>[[/01]][[02]]<td>[[Subject]]</td>[[/02]]"
        "[[03]]<td>[[Subject]]</td>[[/03]][[04]]<td>[[Subject]]</td>[[/04]]</tr>\n[[/RecordInfo]]</t>";
    EXPECT_EQ(page(text, 6),
              "<t><tr><td>a</td><td>b</td><td>c</td><td>d</td></tr>\n<tr><td>e</td><td>f</td></tr>\n</t>");
    EXPECT_EQ(page(text, 4), "<t><tr><td>a</td><td>b</td><td>c</td><td>d</td></tr>\n</t>");
    EXPECT_EQ(page(text, 0), "<t><tr></tr>\n</t>");
}

TEST(HtmlTemplate, OnlyCellOneRepeatsTheRowPerImage) {
    EXPECT_EQ(page("[[RecordInfo]]<p>[[01]][[ImageCount]]:[[Subject]][[/01]]</p>[[/RecordInfo]]", 3),
              "<p>1:a</p><p>2:b</p><p>3:c</p>");
}

// Page tags win over a field of the same name, inside cells too; outside cells only they apply.
TEST(HtmlTemplate, PageTagsGoEverywhereImageTagsOnlyIntoCells) {
    EXPECT_EQ(page("[[FolderName]] [[Subject]][[RecordInfo]][[Subject]][[01]][[IconSize]][[Subject]] "
                   "[[FolderName]][[/01]][[/RecordInfo]][[PageNumber]]",
                   1),
              "Trip [[Subject]][[Subject]]120a Trip2");
}

// Cells are found by number wherever they stand; a missing, unclosed or overlapping cell ends
// the row before it; a block without cell 01 gives the row's text with no cells.
TEST(HtmlTemplate, CellsOutOfOrderUnclosedOrMissing) {
    struct Case {
        const char* text;
        int cells;
        const char* expected;  // for three images
    } const cases[] = {
        {"[[RecordInfo]]([[02]]2[[Subject]][[/02]]|[[01]]1[[Subject]][[/01]])[[/RecordInfo]]", 2,
         "(2b|1a)(|1c)"},
        {"[[RecordInfo]]([[01]][[Subject]][[/01]][[02]][[Subject]])[[/RecordInfo]]", 1,
         "(a[[02]][[Subject]])(b[[02]][[Subject]])(c[[02]][[Subject]])"},
        {"[[RecordInfo]]([[01]][[Subject]][[/01]][[03]][[Subject]][[/03]])[[/RecordInfo]]", 1,
         "(a[[03]][[Subject]][[/03]])(b[[03]][[Subject]][[/03]])(c[[03]][[Subject]][[/03]])"},
        {"[[RecordInfo]]([[01]]x[[02]][[Subject]][[/02]][[/01]])[[/RecordInfo]]", 1,
         "(x[[02]]a[[/02]])(x[[02]]b[[/02]])(x[[02]]c[[/02]])"},
        {"[[RecordInfo]]<[[02]][[Subject]][[/02]]>[[/RecordInfo]]", 0, "<[[02]][[Subject]][[/02]]>"},
        {"[[RecordInfo]][[01]]unclosed[[/RecordInfo]]", 0, "[[01]]unclosed"},
        {"[[RecordInfo]][[/RecordInfo]]", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HtmlTemplate(c.text).cellCount(), c.cells) << c.text;
        EXPECT_EQ(page(c.text, 3), c.expected) << c.text;
    }
}

TEST(HtmlTemplate, AThousandCells) {
    QString text = "[[RecordInfo]]<r>";
    QString expected = "<r>";
    // Written last to first, so that each is found wherever it stands.
    for (int k = 1000; k >= 1; --k) {
        const QString number = k < 10 ? "0" + QString::number(k) : QString::number(k);
        text += "[[" + number + "]]" + number + "=[[ImageCount]] [[/" + number + "]]";
        if (k <= 2) expected += number + "=" + QString::number(k) + " ";
    }
    text += "</r>[[/RecordInfo]]";
    const HtmlTemplate t(text);
    EXPECT_EQ(t.cellCount(), 1000);
    std::vector<TagValues> two = images(2);
    QString out;
    t.appendRow(out, kPage, two);
    // Cells 2 and 1 stand last, in that order.
    EXPECT_EQ(out, "<r>02=2 01=1 </r>");
    std::vector<TagValues> all;
    for (int i = 0; i < 1000; ++i) all.push_back({{"imagecount", QString::number(i + 1)}});
    out.clear();
    t.appendRow(out, kPage, all);
    EXPECT_TRUE(out.startsWith("<r>1000=1000 999=999 ")) << out.left(40).toStdString();
    EXPECT_TRUE(out.endsWith("02=2 01=1 </r>"));
}

// The block's tags are matched in exact case; without a whole block only the page tags change.
TEST(HtmlTemplate, WithoutARecordBlockOnlyPageTagsAreReplaced) {
    for (const char* text : {"<h1>[[FolderName]]</h1>[[01]][[Subject]][[/01]]",
                             "[[recordinfo]][[01]][[Subject]][[/01]][[/recordinfo]] [[FolderName]]",
                             "[[RecordInfo]][[01]][[Subject]][[/01]] [[FolderName]]"}) {
        const HtmlTemplate t(text);
        EXPECT_FALSE(t.hasRecordBlock()) << text;
        EXPECT_EQ(t.page(kPage, {}), QString(text).replace("[[FolderName]]", "Trip")) << text;
    }
}

// The end tag takes the character after "[[/RecordInfo]" along, whatever it is.
TEST(HtmlTemplate, TheEndTagTakesOneMoreCharacter) {
    EXPECT_EQ(page("<[[RecordInfo]][[01]][[Subject]][[/01]][[/RecordInfo]]>", 1), "<a>");
    EXPECT_EQ(page("<[[RecordInfo]][[01]][[Subject]][[/01]][[/RecordInfo]x>", 1), "<a>");
    EXPECT_EQ(page("<[[RecordInfo]][[01]][[Subject]][[/01]][[/RecordInfo]", 1), "<a");
}

}  // namespace
}  // namespace pelorin
