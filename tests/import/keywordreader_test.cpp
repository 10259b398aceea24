/*
 * Tests the keyword reader that turns XMP text, JPEG files and their sidecar files into
 * categories, persons, a rate, a subject, a comment and log lines. Small builders assemble the XMP
 * by hand: packet wraps properties in one rdf:Description, bag, rating and title make single
 * properties, nested makes deep element chains, and withXmpSegment splices a packet into a JPEG.
 * keywordsOfXmp is fed the built packets directly, while readKeywords is run on test photos, on
 * sidecars in a sandbox folder, on bytes already in memory and on a file name that is not UTF-8.
 * Every case checks the exact log lines as well as the fields.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>

#include "import/exif/keywordreader.h"
#include "support/sandbox.h"
#include "support/testsupport.h"

namespace pelorin {
namespace {

using test::readAll;
using test::Sandbox;
using test::writeAll;

// The name is taken as UTF-8 and appended to the photos folder under the test data path.
QString photo(const char* name) {
    return QStringLiteral(PELORIN_TESTDATA "/photos/") + QString::fromUtf8(name);
}

// An XMP packet around the given properties of one description.
QByteArray packet(const QByteArray& properties) {
    // Every prefix the cases use is declared once on the Description, so a property can be written
    // bare; only the region case declares its own namespace inline.
    return "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
           "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
           "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
           "<rdf:Description rdf:about=''"
           " xmlns:dc='http://purl.org/dc/elements/1.1/' xmlns:xmp='http://ns.adobe.com/xap/1.0/'"
           " xmlns:lr='http://ns.adobe.com/lightroom/1.0/' xmlns:digiKam='http://www.digikam.org/ns/1.0/'"
           " xmlns:mediapro='http://ns.iview-multimedia.com/mediapro/1.0/'"
           " xmlns:Iptc4xmpExt='http://iptc.org/std/Iptc4xmpExt/2008-02-29/'>" +
           properties + "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end='w'?>";
}

// The items go in unescaped, so they may carry entities such as &#9; or stray bars and
// backslashes; e.g. bag("dc:subject", {"A", "B"}) gives
// <dc:subject><rdf:Bag><rdf:li>A</rdf:li><rdf:li>B</rdf:li></rdf:Bag></dc:subject>.
QByteArray bag(const char* property, const QList<QByteArray>& items) {
    QByteArray out = QByteArray("<") + property + "><rdf:Bag>";
    for (const QByteArray& item : items) out += "<rdf:li>" + item + "</rdf:li>";
    return out + "</rdf:Bag></" + property + ">";
}

// The value goes in unchecked, which lets the cases feed out-of-range and non-numeric ratings.
QByteArray rating(const char* value) {
    return QByteArray("<xmp:Rating>") + value + "</xmp:Rating>";
}

// Only the x-default alternative is written, and that is the text expected back as the subject.
QByteArray title(const QByteArray& text) {
    return "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>" + text + "</rdf:li></rdf:Alt></dc:title>";
}

// A JPEG with an XMP segment of these bytes put in right after its start.
QByteArray withXmpSegment(const QByteArray& jpeg, const QByteArray& xmp) {
    // The identifier is 28 characters, and the explicit 29 keeps its terminating NUL byte in the
    // segment body.
    const QByteArray body = QByteArray("http://ns.adobe.com/xap/1.0/", 29) + xmp;
    // A segment length counts its own two length bytes but not the marker: a 100-byte packet gives
    // a 129-byte body and a length of 131, written high byte first below. It must stay under
    // 65536.
    const int length = static_cast<int>(body.size()) + 2;
    QByteArray segment("\xFF\xE1");
    segment.append(static_cast<char>(length >> 8)).append(static_cast<char>(length & 0xFF));
    // The first two bytes are the start-of-image marker, so the new segment comes before every
    // segment the photo already has.
    return jpeg.left(2) + segment + body + jpeg.mid(2);
}

// nested(2) gives <dc:a><dc:a>x</dc:a></dc:a>, a depth equal to levels; the default prefix is one
// that packet declares.
QByteArray nested(int levels, const QByteArray& element = "dc:a") {
    QByteArray open, close;
    // The comma operator lets one loop body grow both the opening and the closing run.
    for (int i = 0; i < levels; ++i) open += "<" + element + ">", close += "</" + element + ">";
    return open + "x" + close;
}

// Empty lists, a rate of 0 and an empty subject all stand for nothing found.
struct XmpCase {
    const char* name;
    QByteArray properties;
    QStringList categories;
    QStringList persons;
    int rate;
    QString subject;
};

TEST(KeywordReader, XmpPropertiesBecomeCategoriesPersonsRateAndSubject) {
    // Three regions: a named face, a named pet and a face without a name; only the named face is
    // expected among the persons.
    const QByteArray mwgFaces =
        "<mwg-rs:Regions xmlns:mwg-rs='http://www.metadataworkinggroup.com/schemas/regions/' "
        "rdf:parseType='Resource'><mwg-rs:RegionList><rdf:Bag>"
        "<rdf:li rdf:parseType='Resource'><mwg-rs:Name>Carl "
        "Dahl</mwg-rs:Name><mwg-rs:Type>Face</mwg-rs:Type></rdf:li>"
        "<rdf:li "
        "rdf:parseType='Resource'><mwg-rs:Name>Rex</mwg-rs:Name><mwg-rs:Type>Pet</mwg-rs:Type></rdf:li>"
        "<rdf:li rdf:parseType='Resource'><mwg-rs:Type>Face</mwg-rs:Type></rdf:li>"
        "</rdf:Bag></mwg-rs:RegionList></mwg-rs:Regions>";
    // Levels split on a bar or a slash are joined with a backslash, and a backslash inside a level
    // becomes a slash ("C\\D|E" gives "C/D\\E"). Hierarchical entries come first, and a flat
    // keyword equal to one of their leaves is dropped. Only ratings 1 to 5 give a rate.
    const XmpCase cases[] = {
        {"hierarchical subject; a flat keyword that is its leaf is not taken twice",
         bag("lr:hierarchicalSubject", {"Places|Europe|Paris", "Events|Wedding"}) +
             bag("dc:subject", {"Paris", "Holiday", "Wedding"}),
         {"Places\\Europe\\Paris", "Events\\Wedding", "Holiday"},
         {},
         0,
         {}},
        {"tag lists with slashes; MediaPro's own bars",
         bag("digiKam:TagsList", {"People/Family/Eve"}) + bag("mediapro:CatalogSets", {"Hobby|Sailing"}),
         {"People\\Family\\Eve", "Hobby\\Sailing"},
         {},
         0,
         {}},
        {"blank levels dropped, a backslash kept inside its level, surrounding blanks trimmed",
         bag("lr:hierarchicalSubject", {"A|| B |", "C\\D|E"}),
         {"A\\B", "C/D\\E"},
         {},
         0,
         {}},
        {"the same keyword twice is one category",
         bag("dc:subject", {"Sea", "Sea", " "}),
         {"Sea"},
         {},
         0,
         {}},
        {"control characters become blanks", bag("dc:subject", {"Tab&#9;bed"}), {"Tab bed"}, {}, 0, {}},
        {"persons in the image and named faces; a pet and an unnamed face are no persons",
         bag("Iptc4xmpExt:PersonInImage", {"Anna Berg"}) + mwgFaces,
         {},
         {"Anna Berg", "Carl Dahl"},
         0,
         {}},
        {"rating 5", rating("5"), {}, {}, 5, {}},
        {"rating 1", rating("1"), {}, {}, 1, {}},
        {"rejected gives no rate", rating("-1"), {}, {}, 0, {}},
        {"unrated gives no rate", rating("0"), {}, {}, 0, {}},
        {"a rating out of range gives no rate", rating("7"), {}, {}, 0, {}},
        {"a rating that is no number gives no rate", rating("good"), {}, {}, 0, {}},
        {"the default title", title("Eiffel tower"), {}, {}, 0, "Eiffel tower"},
    };
    for (const XmpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FileKeywords k = keywordsOfXmp(packet(c.properties), "test.xmp");
        EXPECT_EQ(k.categories, c.categories);
        EXPECT_EQ(k.persons, c.persons);
        EXPECT_EQ(k.rate, c.rate);
        EXPECT_EQ(k.subject, c.subject);
        // No case here expects a log line, so any that appears is printed to show what went wrong.
        EXPECT_TRUE(k.logLines.isEmpty()) << k.logLines.join('\n').toStdString();
    }
}

// Names are cut to 255 characters, the title to 128 and the description to 256, each cut leaving a
// line that names the file.
TEST(KeywordReader, LongTextsAreCutToTheirFieldsWithALogLine) {
    const QByteArray huge(10000, 'k');
    const QByteArray description = "<dc:description><rdf:Alt><rdf:li xml:lang='x-default'>" +
                                   QByteArray(300, 'd') + "</rdf:li></rdf:Alt></dc:description>";
    const FileKeywords k = keywordsOfXmp(
        packet(bag("dc:subject", {huge}) + bag("lr:hierarchicalSubject", {"Top|" + huge + "|Below"}) +
               title(QByteArray(200, 't')) + description),
        "long.xmp");
    ASSERT_EQ(k.categories.size(), 2);
    // "Top\" is 4 characters, so 251 more reach 255 and nothing is left for the "Below" level.
    EXPECT_EQ(k.categories[0], QString("Top\\") + QString(251, 'k'));  // the level below is dropped
    EXPECT_EQ(k.categories[1], QString(255, 'k'));
    EXPECT_EQ(k.subject, QString(128, 't'));
    EXPECT_EQ(k.comment, QString(256, 'd'));
    EXPECT_TRUE(k.logLines.contains("Name cut to 255 characters: long.xmp"));
    EXPECT_TRUE(k.logLines.contains("Title cut to 128 characters: long.xmp"));
    EXPECT_TRUE(k.logLines.contains("Description cut to 256 characters: long.xmp"));
}

// Tags that close themselves, comments, CDATA and the XML declaration add no level, siblings do
// not add up, and a comment that never closes hides everything after it. For the third case, a, c
// and d give 3.
TEST(KeywordReader, NestingDepthIsCountedByTags) {
    struct Case {
        QByteArray text;
        int depth;
    } cases[] = {
        {"", 0},
        {"<a/>", 0},
        {"<?xml version='1.0'?><a><b x='1'/><c><d></d></c></a>", 3},
        {"<a><!-- <b><c><d> --><e></e></a>", 2},
        {"<a><![CDATA[<b><c>]]></a>", 1},
        {"<a><!-- never closed <b><c>", 1},
        {"<a></a><b></b>", 1},
        {nested(10000), 10000},
    };
    // Only the first 60 bytes are printed, because the nested case is 10,000 levels long.
    for (const Case& c : cases) EXPECT_EQ(xmlNestingDepth(c.text), c.depth) << c.text.left(60).toStdString();
}

TEST(KeywordReader, BadXmpGivesALogLineAndNothingElse) {
    struct Case {
        const char* name;
        QByteArray text;
        QString line;
    } cases[] = {
        {"not XML", "this is \x01 no <XML at all", "XMP not readable: bad.xmp"},
        {"cut short", packet(bag("dc:subject", {"Cut"})).left(200), "XMP not readable: bad.xmp"},
        {"nested 10,000 levels", packet(nested(10000)),
         "XMP nested more than 256 levels deep, not read: bad.xmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileKeywords k = keywordsOfXmp(c.text, "bad.xmp");
        EXPECT_TRUE(k.isEmpty());
        EXPECT_EQ(k.logLines, QStringList{c.line});
    }
}

TEST(KeywordReader, FilesWrittenByOtherProgramsAreRead) {
    // An empty byte array as the third argument makes the reader open the file at the given path.
    const FileKeywords lr = readKeywords(photo("kw_lightroom.jpg").toUtf8(), "JPG", {});
    EXPECT_EQ(lr.categories, QStringList({"Places\\Europe\\Paris", "Events\\Wedding", "Holiday"}));
    EXPECT_EQ(lr.persons, QStringList({"Anna Berg", "Carl Dahl"}));
    EXPECT_EQ(lr.rate, 4);
    EXPECT_EQ(lr.subject, "Eiffel tower");
    EXPECT_EQ(lr.comment, "Seen from the river");

    const FileKeywords iptc = readKeywords(photo("kw_iptc.jpg").toUtf8(), "JPG", {});
    EXPECT_EQ(iptc.categories, QStringList({"Sunset", "Beach"}));
    EXPECT_EQ(iptc.subject, "Evening");
    EXPECT_EQ(iptc.comment, "Low tide");
    EXPECT_EQ(iptc.rate, 0);

    // Read from the bytes the import already holds, as from the file.
    const QByteArray bytes = readAll(photo("kw_digikam.jpg"));
    // The same photo read from bytes already in memory must give what reading it from disk gives.
    const FileKeywords dk = readKeywords(photo("kw_digikam.jpg").toUtf8(), "JPG", bytes);
    EXPECT_EQ(dk.categories, QStringList({"People\\Family\\Eve", "Places\\Europe\\Paris", "Hobby\\Sailing"}));
    EXPECT_EQ(dk.persons, QStringList{"Anna Berg"});
    EXPECT_EQ(dk.rate, 0);  // rated 0: unrated

    // A plain photograph holds none.
    EXPECT_TRUE(readKeywords(photo("Canon_40D.jpg").toUtf8(), "JPG", {}).isEmpty());
}

// Both sidecar names are read. Categories run from the file to pic.xmp to pic.jpg.xmp, and for a
// single field the first of pic.jpg.xmp, pic.xmp and the file that has it wins.
TEST(KeywordReader, SidecarsAddKeywordsAndTheLongerNameWins) {
    Sandbox box;
    QFile::copy(photo("kw_lightroom.jpg"), box.file("pic.jpg"));
    writeAll(box.file("pic.xmp"), packet(bag("dc:subject", {"Short"}) + rating("2") + title("From pic.xmp")));
    writeAll(box.file("pic.jpg.xmp"), packet(bag("dc:subject", {"Long"}) + rating("-1")));
    const FileKeywords k = readKeywords(box.file("pic.jpg").toUtf8(), "JPG", {});
    EXPECT_EQ(k.categories,
              QStringList({"Places\\Europe\\Paris", "Events\\Wedding", "Holiday", "Short", "Long"}));
    EXPECT_EQ(k.rate, 0);                  // "pic.jpg.xmp" rejects it, over 2 and the file's 4
    EXPECT_EQ(k.subject, "From pic.xmp");  // "pic.jpg.xmp" has no title: the next one's counts
    // Neither sidecar has a description, so the file's own description is kept.
    EXPECT_EQ(k.comment, "Seen from the river");
    EXPECT_TRUE(k.logLines.isEmpty());
}

TEST(KeywordReader, SidecarsThatCannotBeReadAreNamedAndLeftOut) {
    Sandbox box;
    QFile::copy(photo("Canon_40D.jpg"), box.file("folder.jpg"));
    // A folder with the sidecar's name must give a log line, not an attempt to read it.
    QDir(box.path()).mkdir("folder.jpg.xmp");
    QFile::copy(photo("Canon_40D.jpg"), box.file("pipe.jpg"));
    // A pipe would block a reader for ever: it must not be opened.
    ASSERT_EQ(mkfifo(box.file("pipe.xmp").toUtf8().constData(), 0600), 0);
    QFile::copy(photo("Canon_40D.jpg"), box.file("junk.jpg"));
    // The length is given because the text starts with a NUL byte, where a plain literal would end
    // at once.
    writeAll(box.file("junk.jpg.xmp"), QByteArray("\x00\xff\xfe garbage", 12));
    QFile::copy(photo("Canon_40D.jpg"), box.file("deep.jpg"));
    // For deep.jpg the sidecar is deep.xmp, without the .jpg part, unlike junk.jpg.xmp above.
    writeAll(box.file("deep.xmp"), packet(nested(10000)));
    struct Case {
        const char* file;
        QString line;
    } cases[] = {
        {"folder.jpg", "Sidecar is not a file, not read: " + box.file("folder.jpg.xmp")},
        {"pipe.jpg", "Sidecar is not a file, not read: " + box.file("pipe.xmp")},
        {"junk.jpg", "XMP not readable: " + box.file("junk.jpg.xmp")},
        {"deep.jpg", "XMP nested more than 256 levels deep, not read: " + box.file("deep.xmp")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const FileKeywords k = readKeywords(box.file(c.file).toUtf8(), "JPG", {});
        // The photo these cases copy holds no keywords, so anything found would have come from a
        // sidecar.
        EXPECT_TRUE(k.isEmpty());
        EXPECT_EQ(k.logLines, QStringList{c.line});
    }
    QFile::remove(box.file("pipe.xmp"));  // the temporary folder's clean-up leaves pipes
}

// XMP inside the file that is not XML, or nests 10,000 levels as far as a JPEG segment holds.
TEST(KeywordReader, BadXmpInsideTheFileIsSurvived) {
    const QByteArray jpeg = readAll(photo("Canon_40D.jpg"));
    // 9,000 levels of "<a></a>" are 63,000 bytes; 10,000 would be 70,000 and no longer fit one
    // segment's 16-bit length.
    const QByteArray deep =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
        "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
        "rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>" +
        nested(9000, "a") + "</rdf:Description></rdf:RDF></x:xmpmeta>";
    ASSERT_LT(deep.size(), 65000);
    const QByteArray cases[] = {"<x:xmpmeta> not <xml", deep};
    for (const QByteArray& xmp : cases) {
        const QByteArray file = withXmpSegment(jpeg, xmp);
        // The name only labels the log line; the keywords come from the bytes passed in.
        const FileKeywords k = readKeywords("in-memory.jpg", "JPG", file);
        EXPECT_TRUE(k.isEmpty());
        // Too deep a packet inside the file gives the same line as one that is no XML at all, not
        // the nesting line.
        EXPECT_EQ(k.logLines, QStringList{"XMP not readable: in-memory.jpg"});
    }
}

// A file name that is no UTF-8: the file and its sidecar are read by its bytes.
TEST(KeywordReader, OddBytesInNamesAndKeywords) {
    Sandbox box;
    // The folder is turned to bytes, so that the whole name can carry bytes that are no valid
    // UTF-8.
    const QByteArray folder = QFile::encodeName(box.path());
    const QByteArray name = folder + "/caf\xE9\x01.jpg";
    const QByteArray jpeg = readAll(photo("kw_iptc.jpg"));
    // The standard C calls take the name as raw bytes, where QFile would first have to decode it.
    FILE* raw = std::fopen(name.constData(), "wb");
    ASSERT_NE(raw, nullptr);
    std::fwrite(jpeg.constData(), 1, static_cast<size_t>(jpeg.size()), raw);
    std::fclose(raw);
    raw = std::fopen((name + ".xmp").constData(), "wb");
    ASSERT_NE(raw, nullptr);
    // Latin-1 bytes in a UTF-8 document are refused by the parser; UTF-8 with odd characters is not.
    const QByteArray xmp = packet(bag("dc:subject", {"Caf\xC3\xA9 \xE2\x80\x8B|x", "Back\\slash"}));
    std::fwrite(xmp.constData(), 1, static_cast<size_t>(xmp.size()), raw);
    std::fclose(raw);
    // The photo's own keywords come first, then the sidecar found by appending .xmp to the same
    // bytes.
    const FileKeywords k = readKeywords(name, "JPG", {});
    EXPECT_EQ(k.categories, QStringList({"Sunset", "Beach", QString::fromUtf8("Caf\xC3\xA9 \xE2\x80\x8B|x"),
                                         "Back/slash"}));
    EXPECT_TRUE(k.logLines.isEmpty());
    // Names Qt cannot decode are beyond the temporary folder's own clean-up.
    ::unlink(name.constData());
    ::unlink((name + ".xmp").constData());
}

}  // namespace
}  // namespace pelorin
