/*
 * Checks that an import with keyword reading on turns keywords held in pictures and in XMP
 * sidecars into category and person records, links to the pictures, and the rate, subject and
 * comment fields. makeFolder builds one sample folder, jobFor and importInto run an import over it
 * and save the catalog, and annotations reads the picture, category, person and link tables back
 * into one comparable Annotated per file name. The tests compare that with expectedAnnotations
 * across worker counts, with reading off, on rescans and with faulty sidecars.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <map>
#include <set>

#include "catalog/sections/sectiontree.h"
#include "catalog/tables.h"
#include "common/stoprequest.h"
#include "import/importrun.h"
#include "support/catalogrows.h"
#include "support/sandbox.h"
#include "support/testsupport.h"

namespace pelorin {
namespace {

using test::Sandbox;
using test::writeAll;

// Keeps every log line and problem the run reports, so tests can match exact log texts and show
// the problems when an expectation fails.
class Recorder : public ImportObserver {
public:
    void logLine(const QString& line) override { lines << line; }
    void problem(const QString& message) override { problems << message; }
    QStringList lines, problems;
};

// PELORIN_TESTDATA is a path given at build time; the name is appended as UTF-8.
QString photo(const char* name) {
    return QStringLiteral(PELORIN_TESTDATA "/photos/") + QString::fromUtf8(name);
}

// Wraps the given RDF properties in a minimal XMP packet that declares the dc, xmp and lr
// prefixes, so each caller writes only the properties themselves.
QByteArray sidecar(const QByteArray& properties) {
    return "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
           "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
           "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'"
           " xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmlns:lr='http://ns.adobe.com/lightroom/1.0/'>" +
           properties + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// The pictures of other programs, a plain one with a sidecar, and sidecars of no file.
void makeFolder(const QString& folder) {
    QDir().mkpath(folder);
    for (const char* name : {"kw_lightroom.jpg", "kw_iptc.jpg", "kw_digikam.jpg"})
        QFile::copy(photo(name), folder + "/" + name);
    // Copied under the base name of plain.xmp so the sidecar is read beside it: its
    // "Places|Europe|Rome" becomes the category Places\Europe\Rome and its rating 2 becomes Rate
    // "2", as expectedAnnotations shows.
    QFile::copy(photo("Canon_40D.jpg"), folder + "/plain.jpg");
    writeAll(folder + "/plain.xmp",
             sidecar("<lr:hierarchicalSubject><rdf:Bag><rdf:li>Places|Europe|Rome</rdf:li></rdf:Bag>"
                     "</lr:hierarchicalSubject><xmp:Rating>2</xmp:Rating>"));
    // Two sidecars that belong to no picture, one in each naming form; their "Ghost" keyword must
    // never reach the category table.
    writeAll(folder + "/ghost.jpg.xmp",
             sidecar("<dc:subject><rdf:Bag><rdf:li>Ghost</rdf:li></rdf:Bag></dc:subject>"));
    writeAll(folder + "/ghost.xmp",
             sidecar("<dc:subject><rdf:Bag><rdf:li>Ghost</rdf:li></rdf:Bag></dc:subject>"));
}

// Only "*.JPG" is taken, so the sidecars are never matched as files; seed 7 keeps the FileIDs the
// same from run to run.
ImportJob jobFor(const QString& folder, bool keywords, AdditType mode = AdditType::None) {
    ImportJob job;
    job.folder = folder;
    job.masks = {"*.JPG"};
    job.mode = mode;
    job.workers = 2;
    job.seed = 7;
    job.settings.readKeywords = keywords;
    return job;
}

// The stop request is never raised, and a throwaway recorder stands in when the caller passes
// none; saving afterwards lets a fresh Catalog read the result.
ImportOutcome importInto(Catalog& c, const QString& album, const ImportJob& job, Recorder* rec = nullptr) {
    StopRequest stop;
    Recorder own;
    const ImportOutcome out = runImport(c, album, job, stop, rec ? *rec : own);
    c.saveAll();
    return out;
}

// Sorted so that comparisons do not depend on the order of the table's records.
std::vector<QString> names(Table& t, const char16_t* field) {
    std::vector<QString> out;
    for (t.first(); !t.eof(); t.next()) out.push_back(t.field(field).toText());
    std::sort(out.begin(), out.end());
    return out;
}

// What the tables say of one picture, by its file name.
struct Annotated {
    std::set<QString> categories, persons;
    // Both start at -1, so a picture whose counts were never read differs from one whose counts
    // are zero.
    int catNum = -1, persNum = -1;
    QString rate, subject, comment;
    // The defaulted comparison lets whole maps of pictures be checked with one EXPECT_EQ.
    bool operator==(const Annotated&) const = default;
};

// Link rows hold only IDs, so category, person and file names are gathered first; at() throws on
// an ID with no record, which fails the test instead of inventing an entry.
std::map<QString, Annotated> annotations(Catalog& c) {
    std::map<int64_t, QString> catNames, personNames, fileNames;
    Table& cats = c.categoryTable();
    for (cats.first(); !cats.eof(); cats.next())
        catNames[cats.field(u"CatID").toInt()] = cats.field(u"Category").toText();
    Table& persons = c.personTable();
    for (persons.first(); !persons.eof(); persons.next())
        personNames[persons.field(u"PersonID").toInt()] = persons.field(u"Person").toText();
    std::map<QString, Annotated> out;
    Table& pics = c.pictureTable();
    for (pics.first(); !pics.eof(); pics.next()) {
        const QString name = pics.field(u"FileName").toText();
        fileNames[pics.field(u"FileID").toInt()] = name;
        Annotated& a = out[name];
        a.catNum = static_cast<int>(pics.field(u"CatNum").toInt());
        a.persNum = static_cast<int>(pics.field(u"PersNum").toInt());
        a.rate = pics.field(u"Rate").toText();
        a.subject = pics.field(u"Subject").toText();
        a.comment = pics.field(u"Comment").toText();
    }
    Table& links = c.linkTable();
    for (links.first(); !links.eof(); links.next()) {
        // Source is a FileID; Dest is a CatID when Type is kLinkCategory, and any other type is
        // read as a person.
        Annotated& a = out[fileNames.at(links.field(u"Source").toInt())];
        const int64_t dest = links.field(u"Dest").toInt();
        if (links.field(u"Type").toInt() == kLinkCategory)
            a.categories.insert(catNames.at(dest));
        else
            a.persons.insert(personNames.at(dest));
    }
    return out;
}

// Sorted, with every level of a hierarchy as its own entry: Places\Europe\Paris and
// Places\Europe\Rome share Places and Places\Europe, which appear once, giving 14 names.
const std::vector<QString> kCategories = {"Beach",
                                          "Events",
                                          "Events\\Wedding",
                                          "Hobby",
                                          "Hobby\\Sailing",
                                          "Holiday",
                                          "People",
                                          "People\\Family",
                                          "People\\Family\\Eve",
                                          "Places",
                                          "Places\\Europe",
                                          "Places\\Europe\\Paris",
                                          "Places\\Europe\\Rome",
                                          "Sunset"};

// Fields in order: categories, persons, CatNum, PersNum, Rate, Subject, Comment; each count equals
// the number of linked names, e.g. three categories and two persons give 3 and 2.
std::map<QString, Annotated> expectedAnnotations() {
    std::map<QString, Annotated> want;
    want["kw_lightroom.jpg"] = {{"Places\\Europe\\Paris", "Events\\Wedding", "Holiday"},
                                {"Anna Berg", "Carl Dahl"},
                                3,
                                2,
                                "4",
                                "Eiffel tower",
                                "Seen from the river"};
    want["kw_iptc.jpg"] = {{"Sunset", "Beach"}, {}, 2, 0, "", "Evening", "Low tide"};
    want["kw_digikam.jpg"] = {
        {"People\\Family\\Eve", "Places\\Europe\\Paris", "Hobby\\Sailing"}, {"Anna Berg"}, 3, 1, "", "", ""};
    want["plain.jpg"] = {{"Places\\Europe\\Rome"}, {}, 1, 0, "2", "", ""};
    return want;
}

TEST(ImportKeywords, KeywordsBecomeCategoriesPersonsAndFields) {
    Sandbox box;
    makeFolder(box.file("photos"));
    const QString album = box.file("album");
    QDir().mkpath(album);
    // Tree caches that the new categories and persons make stale.
    for (Section s : {Section::Categories, Section::Persons}) writeAll(treeFilePath(album, s), "stale");
    Catalog c;
    c.openAlbum(album);
    Recorder rec;
    const ImportOutcome out = importInto(c, album, jobFor(box.file("photos"), true), &rec);
    // Three sample photos plus plain.jpg; the ghost sidecars add no picture.
    EXPECT_EQ(out.added, 4);
    // Every level of a hierarchy is a record of its own; a name shared by two files is one record.
    EXPECT_EQ(names(c.categoryTable(), u"Category"), kCategories);
    EXPECT_EQ(names(c.personTable(), u"Person"), std::vector<QString>({"Anna Berg", "Carl Dahl"}));
    EXPECT_EQ(annotations(c), expectedAnnotations());
    // The stale tree caches written before the import are gone once categories and persons were
    // made.
    for (Section s : {Section::Categories, Section::Persons})
        EXPECT_FALSE(QFile::exists(treeFilePath(album, s)));
    EXPECT_TRUE(rec.problems.isEmpty()) << rec.problems.join('\n').toStdString();

    // What was written is what a fresh open reads.
    Catalog reopened;
    // Reading from disk again must give the same annotations as the catalog held in memory.
    reopened.openAlbum(album);
    EXPECT_EQ(annotations(reopened), expectedAnnotations());
}

// Making categories draws their IDs from the clock; the seeded FileIDs of the run must not follow.
TEST(ImportKeywords, SeededRunsGiveTheSamePicturesWhateverTheWorkers) {
    Sandbox box;
    makeFolder(box.file("photos"));
    std::map<QString, int64_t> ids[2];
    std::map<QString, Annotated> annotated[2];
    for (int run = 0; run < 2; ++run) {
        const QString album = box.file(QString("album%1").arg(run));
        QDir().mkpath(album);
        Catalog c;
        c.openAlbum(album);
        ImportJob job = jobFor(box.file("photos"), true);
        // One worker in the first album, three in the second; everything else in the job is the
        // same.
        job.workers = run == 0 ? 1 : 3;
        importInto(c, album, job);
        Table& pics = c.pictureTable();
        for (pics.first(); !pics.eof(); pics.next())
            ids[run][pics.field(u"FileName").toText()] = pics.field(u"FileID").toInt();
        annotated[run] = annotations(c);
    }
    EXPECT_EQ(ids[0].size(), 4u);
    // Each file name keeps the same FileID whatever the number of workers.
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_EQ(annotated[0], annotated[1]);
}

TEST(ImportKeywords, WithTheBoxOffNothingIsRead) {
    Sandbox box;
    makeFolder(box.file("photos"));
    const QString album = box.file("album");
    QDir().mkpath(album);
    // With reading off no category or person is made, so these caches must survive.
    for (Section s : {Section::Categories, Section::Persons}) writeAll(treeFilePath(album, s), "kept");
    Catalog c;
    c.openAlbum(album);
    EXPECT_EQ(importInto(c, album, jobFor(box.file("photos"), false)).added, 4);
    EXPECT_EQ(c.categoryTable().recordCount(), 0);
    EXPECT_EQ(c.personTable().recordCount(), 0);
    EXPECT_EQ(c.linkTable().recordCount(), 0);
    for (const auto& [name, a] : annotations(c)) {
        SCOPED_TRACE(name.toStdString());
        // The counts read 0 here, not the -1 default, so the import writes them even when nothing
        // is read.
        EXPECT_EQ(a, (Annotated{{}, {}, 0, 0, "", "", ""}));
    }
    for (Section s : {Section::Categories, Section::Persons})
        EXPECT_TRUE(QFile::exists(treeFilePath(album, s)));
}

// "All files" takes every file, but a sidecar is read beside its file, never catalogued itself.
TEST(ImportKeywords, SidecarsAreNoPicturesOfTheirOwn) {
    Sandbox box;
    makeFolder(box.file("photos"));
    const QString album = box.file("album");
    QDir().mkpath(album);
    Catalog c;
    c.openAlbum(album);
    // AllFiles mode would take the sidecars too if they were not tied to their pictures.
    importInto(c, album, jobFor(box.file("photos"), true, AdditType::AllFiles));
    EXPECT_EQ(names(c.pictureTable(), u"FileName"),
              std::vector<QString>({"kw_digikam.jpg", "kw_iptc.jpg", "kw_lightroom.jpg", "plain.jpg"}));
    EXPECT_EQ(names(c.categoryTable(), u"Category"), kCategories);  // no "Ghost"
}

// A rescan with the box keeps the album's own links and texts and adds what the files say.
TEST(ImportKeywords, RemakeAddsLinksAndKeepsWhatTheAlbumHas) {
    Sandbox box;
    makeFolder(box.file("photos"));
    const QString album = box.file("album");
    QDir().mkpath(album);
    Catalog c;
    c.openAlbum(album);
    importInto(c, album, jobFor(box.file("photos"), false));
    // Annotations made in the album before the files are read again.
    test::addName(c, Section::Categories, "Mine", 4242);
    Table& pics = c.pictureTable();
    pics.setIndex(u"ByFilename");
    int32_t lightroom = 0;
    for (pics.first(); !pics.eof(); pics.next()) {
        if (pics.field(u"FileName").toText() != "kw_lightroom.jpg") continue;
        lightroom = static_cast<int32_t>(pics.field(u"FileID").toInt());
        pics.edit();
        pics.setField(u"Subject", QString("Typed here"));
        // The file says 4; the album's 1 must win on the rescan.
        pics.setField(u"Rate", 1);
        pics.post();
    }
    test::addLink(c, kLinkCategory, lightroom, 4242);
    c.saveAll();

    ImportJob job = jobFor(box.file("photos"), true);
    // Every known file is remade rather than skipped, so out.remade counts all 4.
    job.rescanAll = true;
    const ImportOutcome out = importInto(c, album, job);
    EXPECT_EQ(out.remade, 4);
    std::map<QString, Annotated> want = expectedAnnotations();
    Annotated& lr = want["kw_lightroom.jpg"];
    lr.categories.insert("Mine");
    // Three categories from the file plus "Mine" make 4; the Comment still comes from the file, as
    // the album left it empty.
    lr.catNum = 4;
    lr.subject = "Typed here";  // typed in the album: kept
    lr.rate = "1";
    EXPECT_EQ(annotations(c), want);

    // Reading the same files again adds no second link.
    importInto(c, album, job);
    EXPECT_EQ(annotations(c), want);
}

// Without the box a remake leaves the annotations alone, even when the files hold keywords.
TEST(ImportKeywords, RemakeWithTheBoxOffReadsNothing) {
    Sandbox box;
    makeFolder(box.file("photos"));
    const QString album = box.file("album");
    QDir().mkpath(album);
    Catalog c;
    c.openAlbum(album);
    importInto(c, album, jobFor(box.file("photos"), false));
    ImportJob job = jobFor(box.file("photos"), false);
    job.rescanAll = true;
    // Each file is remade, yet nothing from its keywords is read.
    EXPECT_EQ(importInto(c, album, job).remade, 4);
    EXPECT_EQ(c.categoryTable().recordCount(), 0);
    EXPECT_EQ(c.linkTable().recordCount(), 0);
}

// Bad input met during an import: logged against its file, and the rest of the file still counts.
TEST(ImportKeywords, BadSidecarsAndLongKeywordsAreLogged) {
    Sandbox box;
    const QString photos = box.file("photos");
    QDir().mkpath(photos);
    QFile::copy(photo("Canon_40D.jpg"), photos + "/long.jpg");
    // A keyword of 10000 characters, longer than a name may be.
    writeAll(photos + "/long.xmp", sidecar("<dc:subject><rdf:Bag><rdf:li>" + QByteArray(10000, 'k') +
                                           "</rdf:li></rdf:Bag></dc:subject>"));
    QFile::copy(photo("kw_iptc.jpg"), photos + "/folder.jpg");
    // A folder takes the sidecar's name, so the sidecar path exists but is no file.
    QDir(photos).mkdir("folder.jpg.xmp");
    QFile::copy(photo("Canon_40D.jpg"), photos + "/junk.jpg");
    // Text that is not XML at all.
    writeAll(photos + "/junk.xmp", "not < XML >");
    const QString album = box.file("album");
    QDir().mkpath(album);
    Catalog c;
    c.openAlbum(album);
    Recorder rec;
    // All three pictures are added although each has a faulty sidecar.
    EXPECT_EQ(importInto(c, album, jobFor(photos, true), &rec).added, 3);
    EXPECT_TRUE(rec.lines.contains("Name cut to 255 characters: " + photos + "/long.jpg"));
    EXPECT_TRUE(rec.lines.contains("Sidecar is not a file, not read: " + photos + "/folder.jpg.xmp"));
    EXPECT_TRUE(rec.lines.contains("XMP not readable: " + photos + "/junk.xmp"));
    EXPECT_EQ(names(c.categoryTable(), u"Category"),
              std::vector<QString>({"Beach", "Sunset", QString(255, 'k')}));
    const std::map<QString, Annotated> a = annotations(c);
    EXPECT_EQ(a.at("long.jpg").catNum, 1);
    EXPECT_EQ(a.at("folder.jpg").catNum, 2);  // its own IPTC still counts
    // Its sidecar could not be read and the photo holds no keywords, so no category is linked.
    EXPECT_EQ(a.at("junk.jpg").catNum, 0);
}

}  // namespace
}  // namespace pelorin
