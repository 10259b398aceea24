// Reading back exported descriptions: what restores a picture, and what leaves the album alone.
#include <gtest/gtest.h>

#include "annotate/xmlimport.h"
#include "catalog/pictures/picturepath.h"
#include "catalog/tables.h"
#include "export/xmlexport.h"
#include "support/albumbuilder.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

// One picture's annotation fields as the table holds them.
struct Stored {
    // rated records whether Rate was non-null, so an empty rate and a stored 0 can be told apart;
    // a null rate is kept as 0.
    QString subject, comment;
    bool rated = false;
    int64_t rate = 0;
    bool isPrivate = false;
    // The defaulted == compares all five fields, and PrintTo below makes EXPECT_EQ print both
    // sides readably.
    bool operator==(const Stored&) const = default;
};

// gtest finds PrintTo by argument-dependent lookup, because it sits in the same namespace as
// Stored.
void PrintTo(const Stored& s, std::ostream* os) {
    *os << "{" << s.subject.toStdString() << " | " << s.comment.toStdString() << " | rate "
        << (s.rated ? std::to_string(s.rate) : "none") << (s.isPrivate ? " | private" : "") << "}";
}

// If gotoPicture fails, the failure is recorded, but the fields come from whatever record is
// current.
Stored storedOf(Catalog& catalog, int fileId) {
    Table& pictures = catalog.pictureTable();
    EXPECT_TRUE(gotoPicture(pictures, fileId)) << fileId;
    const Value rate = pictures.field(u"Rate");
    return {pictures.field(u"Subject").toText(), pictures.field(u"Comment").toText(), !rate.isNull(),
            rate.isNull() ? 0 : rate.toInt(), pictures.field(u"Private").toBool()};
}

// The target album: pictures 10 and 11 match the exported 1 and 2 by name and size; 12 has the
// name of 3 with another size; 13 and 14 are the same name and size twice.
class XmlImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::AlbumBuilder source(mSource.path());
        // Picture 1 holds a line feed, CR LF, & and angle brackets, so the round trip checks
        // escaping and line ends.
        source.picture(1, "IMG_1.JPG",
                       {{"RealSize", 1000},
                        {"Subject", "Beach\nat night"},
                        {"Comment", "fish & chips <cheap>\r\nreally"},
                        {"Rate", 4},
                        {"Private", true}});
        source.picture(2, "IMG_2.JPG", {{"RealSize", 2000}, {"Subject", "Hills"}});
        source.picture(3, "IMG_3.JPG", {{"RealSize", 3000}, {"Subject", "Lake"}});
        source.picture(4, "twin.jpg", {{"RealSize", 4000}, {"Subject", "Twin"}});
        ASSERT_TRUE(source.write().isEmpty());

        test::AlbumBuilder target(mTarget.path());
        // Picture 10 matches 1 by name and size, and 11 matches 2. Picture 12 has 3's name with
        // 3001 instead of 3000, so it is not found. 13 and 14 both match 4, which makes it
        // ambiguous.
        target.picture(10, "IMG_1.JPG", {{"RealSize", 1000}});
        target.picture(11, "IMG_2.JPG",
                       {{"RealSize", 2000}, {"Subject", "old"}, {"Rate", 2}, {"Private", true}});
        target.picture(12, "IMG_3.JPG", {{"RealSize", 3001}, {"Subject", "untouched"}});
        target.picture(13, "twin.jpg", {{"RealSize", 4000}});
        target.picture(14, "twin.jpg", {{"RealSize", 4000}});
        ASSERT_TRUE(target.write().isEmpty());
        ASSERT_TRUE(catalog.openAlbum(mTarget.path()).isEmpty());
    }

    // A separate Catalog opens the source album and exports pictures 1 to 4. Each call writes
    // images.xml again.
    QString exported() {
        Catalog source;
        EXPECT_TRUE(source.openAlbum(mSource.path()).isEmpty());
        const QString path = mFiles.file("images.xml");
        EXPECT_TRUE(exportXml(source, {1, 2, 3, 4}, path).ok());
        return path;
    }
    // Each call overwrites in.xml, so every case in a loop imports only its own text.
    QString written(const QByteArray& text) {
        const QString path = mFiles.file("in.xml");
        EXPECT_TRUE(test::writeAll(path, text));
        return path;
    }
    // The target's pictures as a fresh open of its files reads them.
    QList<Stored> onDisk() {
        Catalog again;
        EXPECT_TRUE(again.openAlbum(mTarget.path()).isEmpty());
        QList<Stored> all;
        for (int id : {10, 11, 12, 13, 14}) all << storedOf(again, id);
        return all;
    }

    test::Sandbox mSource;
    test::Sandbox mTarget;
    test::Sandbox mFiles;
    Catalog catalog;
};

TEST_F(XmlImportTest, ExportedDescriptionsComeBackIntoTheOtherAlbum) {
    const XmlImported done = importXml(catalog, mTarget.path(), exported());
    ASSERT_TRUE(done.error.isEmpty()) << done.error.toStdString();
    EXPECT_TRUE(done.errors.isEmpty()) << done.errors.join('\n').toStdString();
    EXPECT_EQ(done.restored, 2);
    EXPECT_EQ(done.notFound, 1);
    EXPECT_EQ(done.ambiguous, 1);
    // Restored counts 10 and 11, not found counts 12, and ambiguous counts the twin.
    EXPECT_EQ(xmlImportMessage(done), "2 description(s) restored, 1 not found, 1 ambiguous");
    const QList<Stored> expected = {
        {"Beach\nat night", "fish & chips <cheap>\r\nreally", true, 4, true},
        {"Hills", "", false, 0, false},  // Rate 0 is no rate, Private 0 not private
        {"untouched", "", false, 0, false},
        {"", "", false, 0, false},
        {"", "", false, 0, false},
    };
    EXPECT_EQ(onDisk(), expected);
}

TEST_F(XmlImportTest, ReadsOtherFormsOfTheLayout) {
    // The first case has a BOM, a declaration, a root, blanks, a nested unknown element and spaces
    // around the RealSize number. The second has no root, a comment, CR LF and Private -1, which
    // is read as true.
    struct Case {
        const char* what;
        QByteArray text;
    } const cases[] = {
        {"declaration, root, blanks and unknown elements",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Images>\n  <Image>\n"
         "    <FileName>IMG_2.JPG</FileName><Extra><Deep>x</Deep></Extra>\n"
         "    <RealSize> 2000 </RealSize><Subject>New</Subject><Rate>5</Rate><Private>1</Private>\n"
         "  </Image>\n</Images>\n"},
        {"no root, a comment, no DateTime",
         "<!-- made by hand --><Image><FileName>IMG_2.JPG</FileName><RealSize>2000</RealSize>"
         "<Subject>New</Subject><Rate>5</Rate><Private>-1</Private></Image>\r\n"},
    };
    for (const Case& c : cases) {
        QList<XmlDescription> read;
        QString why;
        ASSERT_TRUE(readXmlDescriptions(c.text, &read, &why)) << c.what << ": " << why.toStdString();
        ASSERT_EQ(read.size(), 1) << c.what;
        EXPECT_EQ(read[0].fileName, "IMG_2.JPG") << c.what;
        EXPECT_EQ(read[0].realSize, 2000) << c.what;
        EXPECT_EQ(read[0].subject, "New") << c.what;
        // Comment is absent from both texts, so it stays empty in the optional and is not read as
        // an empty string.
        EXPECT_FALSE(read[0].comment.has_value()) << c.what;  // left as it is
        EXPECT_EQ(read[0].rate, 5) << c.what;
        EXPECT_EQ(read[0].isPrivate, true) << c.what;
    }
    // An element left out leaves its field alone.
    const XmlImported done = importXml(catalog, mTarget.path(), written(cases[1].text));
    EXPECT_EQ(done.restored, 1);
    EXPECT_EQ(onDisk()[1], (Stored{"New", "", true, 5, true}));
}

// Each of these is refused whole, even after a good Image that matches a picture.
TEST_F(XmlImportTest, AFileOfAnotherLayoutChangesNothing) {
    // good is a valid Image matching picture 10. Each bad text puts it first, and picture 10's
    // subject must stay empty afterwards, so nothing is applied unless the whole file reads.
    const QByteArray good =
        "<Image><FileName>IMG_1.JPG</FileName><RealSize>1000</RealSize><Subject>S</Subject></Image>\r\n";
    const QByteArray exportedText = test::readAll(exported());
    // The export must be longer than 100 bytes, so cutting 40 off still leaves a document that
    // stops partway.
    ASSERT_GT(exportedText.size(), 100);
    // Rate 9 is out of range where 4 and 5 pass. Private 2 is refused where 0, 1 and -1 pass. A
    // DOCTYPE, a second root and invalid UTF-8 are also refused whole.
    struct Case {
        const char* what;
        QByteArray text;
    } const cases[] = {
        {"not XML", good + "this is a text file & nothing more"},
        {"binary", good + QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01", 12)},
        {"cut short", exportedText.left(exportedText.size() - 40)},
        {"cut inside a tag", good + "<Image><FileName>IMG_2.JPG</FileNa"},
        {"another element", good + "<Picture><FileName>a</FileName><RealSize>1</RealSize></Picture>"},
        {"no RealSize", good + "<Image><FileName>IMG_2.JPG</FileName></Image>"},
        {"RealSize no number", good + "<Image><FileName>a</FileName><RealSize>big</RealSize></Image>"},
        {"rate out of range",
         good + "<Image><FileName>a</FileName><RealSize>1</RealSize><Rate>9</Rate></Image>"},
        {"private not a flag",
         good + "<Image><FileName>a</FileName><RealSize>1</RealSize><Private>2</Private></Image>"},
        {"element inside a value", good + "<Image><FileName>a<b/></FileName><RealSize>1</RealSize></Image>"},
        {"two roots", "<A>" + good + "</A><B>" + good + "</B>"},
        {"a root of no Image", "<?xml version=\"1.0\"?><Pictures><Picture/></Pictures>"},
        {"nothing but a comment", "<!-- images.xml -->"},
        {"a document type", "<!DOCTYPE x [<!ENTITY e \"boom\">]>" + good},
        {"invalid UTF-8", good + "<Image><FileName>\xC3\x28</FileName><RealSize>1</RealSize></Image>"},
    };
    const QList<Stored> before = onDisk();
    for (const Case& c : cases) {
        QList<XmlDescription> read;
        QString why;
        EXPECT_FALSE(readXmlDescriptions(c.text, &read, &why)) << c.what;
        EXPECT_FALSE(why.isEmpty()) << c.what;
        EXPECT_TRUE(read.isEmpty()) << c.what;

        const XmlImported done = importXml(catalog, mTarget.path(), written(c.text));
        EXPECT_FALSE(done.error.isEmpty()) << c.what;
        EXPECT_EQ(done.restored, 0) << c.what;
        // The check is on the open catalog's tables; the check after the loop covers the files.
        EXPECT_EQ(storedOf(catalog, 10).subject, "") << c.what;
    }
    EXPECT_EQ(onDisk(), before);
    // A file that does not exist gives an error, not an empty result.
    EXPECT_FALSE(importXml(catalog, mTarget.path(), mFiles.file("missing.xml")).error.isEmpty());
}

// Longer texts than the fields hold are cut as the properties panel cuts them, never inside a
// character.
TEST_F(XmlImportTest, LongValuesAreCutToTheFieldWidths) {
    // The emoji is one character stored as two UTF-16 units. The expected subject keeps it whole
    // and drops "tail", and the 300-character comment is cut to 256.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString subject = QString(127, QLatin1Char('s')) + smile + "tail";
    const QString comment = QString(300, QLatin1Char('c'));
    const QByteArray text = "<Image><FileName>IMG_1.JPG</FileName><RealSize>1000</RealSize><Subject>" +
                            subject.toUtf8() + "</Subject><Comment>" + comment.toUtf8() +
                            "</Comment></Image>";
    const XmlImported done = importXml(catalog, mTarget.path(), written(text));
    ASSERT_TRUE(done.error.isEmpty()) << done.error.toStdString();
    EXPECT_EQ(done.restored, 1);
    const Stored s = onDisk()[0];
    EXPECT_EQ(s.subject, QString(127, QLatin1Char('s')) + smile);
    EXPECT_EQ(s.comment, QString(256, QLatin1Char('c')));
}

TEST_F(XmlImportTest, AnEmptyFileRestoresNothing) {
    // A file of only blanks and a line end is no error and counts nothing. A file holding only a
    // comment, in the case above, is refused.
    const XmlImported done = importXml(catalog, mTarget.path(), written(" \r\n"));
    EXPECT_TRUE(done.error.isEmpty()) << done.error.toStdString();
    EXPECT_EQ(done.restored + done.notFound + done.ambiguous, 0);
}

}  // namespace
}  // namespace pelorin
