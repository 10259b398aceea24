// The XML descriptions: the line layout, escaping and cutting of values, and a failed write.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QXmlStreamReader>
#include <csignal>

#include "catalog/tables.h"
#include "common/datetime.h"
#include "export/xmlexport.h"
#include "support/albumbuilder.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

// The values of the elements of every Image, read back by a standard reader; the text is wrapped
// in a root of its own as it has none.
QList<QStringList> readBack(const QByteArray& text, const QStringList& names) {
    // A reader needs a single root, and the writer's output is a run of Image elements with
    // nothing around them.
    QXmlStreamReader r("<root>" + text + "</root>");
    QList<QStringList> images;
    // Steps into the added root, so the loop below walks its children.
    r.readNextStartElement();
    while (r.readNextStartElement()) {
        EXPECT_EQ(r.name(), u"Image");
        QStringList values(names.size());
        // Walks each child of an Image. readElementText leaves the reader on the end tag, so the
        // next call finds the sibling.
        while (r.readNextStartElement()) {
            // Elements not asked for are read and dropped, and an element that is missing stays an
            // empty string in its column.
            const qsizetype at = names.indexOf(r.name().toString());
            const QString value = r.readElementText();
            if (at >= 0) values[at] = value;
        }
        images << values;
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return images;
}

// xmlValueText cuts at 255 UTF-16 units before it escapes, so escapes never count against the
// limit. A surrogate pair that starts inside the limit is kept whole, even when its second half is
// the 256th unit.
TEST(XmlValueText, CutsToWholeCharactersThenEscapes) {
    const QString a254(254, QLatin1Char('a'));
    const QString a255(255, QLatin1Char('a'));
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // a surrogate pair
    struct Case {
        const char* what;
        QString value;
        QString expected;
    } const cases[] = {
        {"escapes", "a<b&c>d \"q\" 'x'", "a&lt;b&amp;c&gt;d \"q\" 'x'"},
        {"long", QString(300, QLatin1Char('x')), QString(255, QLatin1Char('x'))},
        {"two-byte character at the cut", a254 + QString::fromUtf8("\xC3\xA9zzz"),
         a254 + QString::fromUtf8("\xC3\xA9")},
        {"pair at the cut stays whole", a254 + smile + "zz", a254 + smile},
        {"pair after the cut goes whole", a255 + smile, a255},
        {"escapes after the cut", QString(250, QLatin1Char('a')) + QString(7, QLatin1Char('&')),
         QString(250, QLatin1Char('a')) + QString("&amp;").repeated(5)},
        {"line break", "one\ntwo", "one\ntwo"},
        {"carriage return", "one\r\ntwo\r", "one&#13;\ntwo&#13;"},
        {"controls XML cannot hold", QString::fromUtf8("a\x01\x1F\tb"), "a\tb"},
    };
    // For example, 250 letters and seven ampersands are cut to 255 units, which keeps five
    // ampersands, and only then become five &amp;. Carriage returns become &#13;, line feeds and
    // tabs stay, and controls such as \x01 and \x1F are dropped.
    for (const Case& c : cases) EXPECT_EQ(xmlValueText(c.value), c.expected) << c.what;
}

// What the writer writes, a reader gets back (with the cut) and the file stays one line per item.
TEST(XmlWriter, ValuesSurviveAStandardReader) {
    const QString values[] = {
        "a < b & c > d",
        "first line\nsecond line",
        "windows\r\nline\rends",
        QString::fromUtf8("K\xC3\xB6ln \xF0\x9F\x98\x80 &amp; <b>"),
        QString(254, QLatin1Char('a')) + QString::fromUtf8("\xC3\xA9\xC3\xA9"),
    };
    // Items are written under the element name given here, and each addItem adds one line.
    XmlWriter writer(QStringLiteral("Image"));
    for (const QString& v : values) writer.addItem({{"Subject", v}, {"Rate", "1"}});
    const QByteArray text = writer.text();
    // Every line ends in CR LF and no other CR appears, so carriage returns inside values must
    // come out as references.
    EXPECT_EQ(text.count("\r\n"), std::size(values));
    EXPECT_EQ(text.count('\r'), std::size(values));
    const QList<QStringList> back = readBack(text, {"Subject"});
    ASSERT_EQ(back.size(), std::size(values));
    for (qsizetype i = 0; i < back.size(); ++i) {
        // The last value is 254 letters and two é, which makes 256 units, so a reader gets its
        // first 255. The other values come back as written, the literal &amp; included.
        const QString expected = i == 4 ? values[i].left(255) : values[i];
        EXPECT_EQ(back[i][0], expected) << i;
    }
}

// Pictures 1 (rated, private, dated, with a comment to escape) and 2 (none of it).
class XmlExportTest : public ::testing::Test {
protected:
    // Builds the album on disk and opens it through the catalog. Both return an empty string on
    // success.
    void SetUp() override {
        test::AlbumBuilder album(mAlbum.path());
        album.picture(1, QStringLiteral("IMG_1.JPG"),
                      {{"RealSize", 123456},
                       {"Subject", "Beach"},
                       {"Comment", "fish & chips <cheap>"},
                       {"DateTime", Value::dateTime(mDate)},
                       {"Rate", 3},
                       {"Private", true}});
        album.picture(2, QStringLiteral("IMG_2.JPG"), {{"RealSize", 99}});
        ASSERT_TRUE(album.write().isEmpty());
        ASSERT_TRUE(catalog.openAlbum(mAlbum.path()).isEmpty());
    }

    // The date goes in as a catalog number and comes out as text, so the fixture keeps it to build
    // the expected line.
    const double mDate = toCatalogDate(QDateTime(QDate(2004, 7, 14), QTime(15, 30)));
    test::Sandbox mAlbum;
    test::Sandbox out;
    Catalog catalog;
};

TEST_F(XmlExportTest, OneLinePerImageInTheListsOrder) {
    QList<int> handled;
    // 424242 names no picture, so it is skipped, yet the progress callback still counts it: one
    // call per list entry, numbered from 1. The lines follow the list's order, not the file IDs.
    const XmlExported done =
        exportXml(catalog, {2, 424242, 1}, out.file("images.xml"), [&](int n) { handled << n; });
    ASSERT_TRUE(done.ok()) << done.error.toStdString();
    EXPECT_EQ(done.count, 2);  // the missing one is skipped
    EXPECT_EQ(handled, (QList<int>{1, 2, 3}));
    EXPECT_EQ(xmlExportMessage(done.count), "2 description(s) successfully exported");

    // The date is written in the current locale's short format, so the expected text is built the
    // same way instead of being fixed.
    const QString date = QLocale().toString(fromCatalogDate(mDate), QLocale::ShortFormat);
    ASSERT_FALSE(date.isEmpty());
    // Empty text fields give empty elements and an unset rate gives 0. The private flag is written
    // as -1 for true and 0 for false.
    const QByteArray expected =
        "<Image><FileName>IMG_2.JPG</FileName><RealSize>99</RealSize><Subject></Subject><Comment></Comment>"
        "<DateTime></DateTime><Rate>0</Rate><Private>0</Private></Image>\r\n"
        "<Image><FileName>IMG_1.JPG</FileName><RealSize>123456</RealSize><Subject>Beach</Subject>"
        "<Comment>fish &amp; chips &lt;cheap&gt;</Comment><DateTime>" +
        date.toUtf8() + "</DateTime><Rate>3</Rate><Private>-1</Private></Image>\r\n";
    EXPECT_EQ(test::readAll(out.file("images.xml")), expected);
    const QList<QStringList> back = readBack(expected, {"Comment", "Private"});
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[1], (QStringList{"fish & chips <cheap>", "-1"}));
}

TEST_F(XmlExportTest, PutsThePicturesTableBack) {
    Table& pictures = catalog.pictureTable();
    // Moves the pictures table to another index and its second record, and the export has to leave
    // both as it found them.
    pictures.setIndex(u"ByFilename");
    pictures.first();
    pictures.next();
    const auto current = pictures.field(u"FileID").toInt();
    ASSERT_TRUE(exportXml(catalog, {1, 2}, out.file("a.xml")).ok());
    EXPECT_EQ(pictures.indexName(), "ByFilename");
    EXPECT_EQ(pictures.field(u"FileID").toInt(), current);
}

TEST_F(XmlExportTest, AnEmptyListWritesNothing) {
    // With no pictures, the export succeeds without creating the file.
    const XmlExported done = exportXml(catalog, {}, out.file("none.xml"));
    EXPECT_TRUE(done.ok());
    EXPECT_EQ(done.count, 0);
    EXPECT_FALSE(QFile::exists(out.file("none.xml")));
}

// The old file stays whole when the new one cannot be written, and the reason is told.
TEST_F(XmlExportTest, AFailedWriteKeepsTheOldFile) {
    const QString path = out.file("images.xml");
    ASSERT_TRUE(test::writeAll(path, "the old file"));
    // A missing folder fails before anything is written, and the error names the path.
    const XmlExported noFolder = exportXml(catalog, {1}, out.file("gone/images.xml"));
    EXPECT_FALSE(noFolder.ok());
    EXPECT_TRUE(noFolder.error.contains("gone/images.xml")) << noFolder.error.toStdString();
    EXPECT_EQ(noFolder.count, 0);

    // A full disk, as a file size limit makes it.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 64;
    // Writing past the size limit raises SIGXFSZ, which ends the process unless it is ignored.
    // Once it is ignored, the write fails with an error that the export must report.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const XmlExported full = exportXml(catalog, {1, 2}, path);
    // The limit and the handler are put back before any check, so a failed expectation cannot
    // leave the test process unable to write.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(full.ok());
    EXPECT_TRUE(full.error.startsWith("Cannot write " + path + ": ")) << full.error.toStdString();
    // The old content survives, and no other file is left in the folder, hidden ones included.
    EXPECT_EQ(test::readAll(path), "the old file");
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"images.xml"});
}

}  // namespace
}  // namespace pelorin
