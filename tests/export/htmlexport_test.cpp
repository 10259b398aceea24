// The web gallery export: pages, samples and icons, what the tags give, and what bad input or a
// failing disk leaves behind.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>

#include "catalog/pictures/picturepath.h"
#include "catalog/pictures/pieces.h"
#include "catalog/store/imagestore.h"
#include "catalog/tables.h"
#include "export/htmlexport.h"
#include "support/albumbuilder.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

// Pictures 1 to 25 share a 320 x 240 sample, each with the subject "Subject n"; 26 fills its icon
// square; 40 has a sample that is no JPEG.
class HtmlExportTest : public ::testing::Test {
protected:
    // The builder writes an album folder that the catalog then opens, and both steps must return
    // empty error text. Every run writes its gallery under out/gallery, with index.html as the
    // first page.
    void SetUp() override {
        test::AlbumBuilder album(mAlbum.path());
        album.sharedPieces(QSize(100, 75), QSize(320, 240), QColor(30, 160, 90));
        for (int id = 1; id <= 25; ++id)
            album.picture(id, QString("IMG_%1.JPG").arg(id), {{"Subject", QString("Subject %1").arg(id)}});
        album.picture(26, "square.jpg", {{"IconFullFill", true}});
        // storeBytes returns where the ten bytes were put in the image store. Picture 40's
        // StartPos and Size point at them, so its sample reads as ten bytes that are no JPEG.
        const long long junk = album.storeBytes("not a jpeg");
        album.picture(40, "junk.jpg", {{"StartPos", junk}, {"Size", 10}});
        ASSERT_TRUE(album.write().isEmpty());
        ASSERT_TRUE(catalog.openAlbum(mAlbum.path()).isEmpty());
        options.pagePath = out.file("gallery/index.html");
        options.title = "Trips";
        options.iconSize = 100;
    }

    // Each call writes the template text to out/page.tml and exports the given ids. options is a
    // fixture field, so whatever a test set before the call applies to this run.
    HtmlExportResult run(const QString& templateText, const QList<int>& ids) {
        options.templatePath = out.file("page.tml");
        EXPECT_TRUE(test::writeAll(options.templatePath, templateText.toUtf8()));
        return exportHtml(catalog, mAlbum.path(), ids, options);
    }
    QString page(const QString& name) {
        return QString::fromUtf8(test::readAll(out.file("gallery/" + name)));
    }
    // Lists every entry below the folder, including hidden ones and folders, as sorted relative
    // paths. Tests can therefore compare the whole tree, marker file included.
    QStringList files(const QString& folder = "gallery") {
        QStringList names;
        QDirIterator it(out.file(folder), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) names << QDir(out.file(folder)).relativeFilePath(it.next());
        names.sort();
        return names;
    }
    // Reads a picture's sample bytes straight from the image store through its StartPos and Size
    // fields, to compare with what the export copied.
    QByteArray stored(int fileId) {
        ImageStore store;
        EXPECT_TRUE(store.open(mAlbum.path(), ImageStore::Mode::ReadOnly));
        EXPECT_TRUE(gotoPicture(catalog.pictureTable(), fileId));
        QByteArray bytes;
        EXPECT_TRUE(readPiece(catalog.pictureTable(), store, "StartPos", "Size", &bytes));
        return bytes;
    }
    // Both ends are included: range(1, 3) gives {1, 2, 3}.
    static QList<int> range(int from, int to) {
        QList<int> ids;
        for (int id = from; id <= to; ++id) ids << id;
        return ids;
    }

    test::Sandbox mAlbum;
    test::Sandbox out;
    Catalog catalog;
    HtmlExportOptions options;
};

// The algorithm list's items in order store 0, 8, 1, 7, 10, 4, 11; any other code is the first.
TEST(ResampleItems, EachStoredCodeSelectsItsItem) {
    // Each pair is (stored code, list item). Codes 2, -1 and 99 belong to no item and fall to item
    // 0.
    const std::pair<int, int> cases[] = {{0, 0}, {8, 1},  {1, 2}, {7, 3},  {10, 4},
                                         {4, 5}, {11, 6}, {2, 0}, {-1, 0}, {99, 0}};
    for (const auto& [code, item] : cases) {
        EXPECT_EQ(resampleItemOfCode(code), item) << code;
        // The reverse check is skipped for item 0, because unknown codes also land there and could
        // not equal kResampleCodes[0].
        if (item > 0) {
            EXPECT_EQ(kResampleCodes[item], code);
        }
    }
}

// Page tags go on one line. Each image in cell 01 prints [[ImageCount]], its position in the id
// list, while [[ImagesCount]] is the total.
const QString kCountingTemplate =
    "<p>[[PageNumber]] of [[PageCount]]: [[ImagesCount]] by [[ImagesPerPage]] from [[PageFileName]], "
    "[[PreviousPageFileName]]|[[NextPageFileName]]</p>\n[[RecordInfo]][[01]]<i>[[ImageCount]]</i>[[/01]]\n"
    "[[/RecordInfo]]\n";

// 25 images at 10 per page give pages of 10, 10 and 5, named index.html, index1.html and
// index2.html. [[PageFileName]] gives index.html on every page.
TEST_F(HtmlExportTest, TwentyFiveImagesAtTenPerPageMakeThreePages) {
    options.imagesPerPage = 10;
    const HtmlExportResult r = run(kCountingTemplate, range(1, 25));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.exported, 25);
    const QStringList names = {"index.html", "index1.html", "index2.html"};
    ASSERT_EQ(r.pages.size(), 3);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(r.pages[p], out.file("gallery/" + names[p]));
        const QString text = page(names[p]);
        // The previous link is empty on the first page and the next link is empty on the last: for
        // p = 1 this is "index.html|index2.html".
        const QString links = QString("%1|%2").arg(p > 0 ? names[p - 1] : "", p < 2 ? names[p + 1] : "");
        EXPECT_TRUE(text.startsWith(
            QString("<p>%1 of 3: 25 by 10 from index.html, %2</p>\r\n").arg(p + 1).arg(links)))
            << text.toStdString();
        EXPECT_EQ(text.count("<i>"), p < 2 ? 10 : 5);
        EXPECT_TRUE(text.contains(QString("<i>%1</i>").arg(p * 10 + 1)));
        // Every line feed must be part of a CR LF, so the template's plain line ends are written
        // as CR LF.
        EXPECT_EQ(text.count("\n"), text.count("\r\n")) << "every line ends in CR LF";
    }
    // Each exported picture gives one sample N.jpg and one icon icon_N.jpg in Images.
    EXPECT_EQ(files().filter(QRegularExpression("^Images/[0-9]+\\.jpg$")).size(), 25);
    EXPECT_EQ(files().filter(QRegularExpression("^Images/icon_[0-9]+\\.jpg$")).size(), 25);
}

TEST_F(HtmlExportTest, ImagesPerPageZeroIsOnePageAndBelowZeroIsRefused) {
    // Zero puts all images on one page, and [[ImagesPerPage]] then reports the image count: "25 by
    // 25".
    options.imagesPerPage = 0;
    HtmlExportResult r = run(kCountingTemplate, range(1, 25));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.pages, QStringList{out.file("gallery/index.html")});
    EXPECT_TRUE(page("index.html").startsWith("<p>1 of 1: 25 by 25 from index.html, |</p>"));
    EXPECT_EQ(page("index.html").count("<i>"), 25);

    // The first run's gallery is removed so the next assertions can show that a refused run
    // creates no folder at all.
    ASSERT_TRUE(QDir(out.file("gallery")).removeRecursively());
    options.imagesPerPage = -1;
    r = run(kCountingTemplate, range(1, 25));
    EXPECT_TRUE(r.error.contains("images per page")) << r.error.toStdString();
    EXPECT_TRUE(r.pages.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(out.file("gallery")));
}

// Four cells and six images: two rows, the second with cells 03 and 04 gone.
TEST_F(HtmlExportTest, RowsOfCellsWithTheLastRowCut) {
    // Four numbered cells make a row of four. The sixth image fills cell 02 of the second row;
    // cells 03 and 04 are left out with their text, while the row's own <tr> and </tr> stay.
    const HtmlExportResult r =
        run("[[RecordInfo]]<tr>[[01]]<td>[[FileID]]</td>[[/01]][[02]]<td>[[FileID]]</td>[[/02]]"
            "[[03]]<td>[[FileID]]</td>[[/03]][[04]]<td>[[FileID]]</td>[[/04]]</tr>[[/RecordInfo]]",
            range(1, 6));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(page("index.html"),
              "<tr><td>1</td><td>2</td><td>3</td><td>4</td></tr><tr><td>5</td><td>6</td></tr>");
}

// Pictures that are gone take no cell; the others keep their place in the list for ImageCount.
TEST_F(HtmlExportTest, DeletedPicturesAreSkipped) {
    // 999 and 998 name no picture. Pictures 1, 2 and 3 stand at positions 1, 3 and 5, so
    // ImageCount gives 1, 3 and 5 while only found pictures fill cells: (1:1 3:2), then (5:3 )
    // with cell 02 dropped.
    const HtmlExportResult r =
        run("[[RecordInfo]]([[01]][[ImageCount]]:[[FileID]][[/01]] [[02]][[ImageCount]]:"
            "[[FileID]][[/02]])[[/RecordInfo]]",
            {1, 999, 2, 998, 3});
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.exported, 3);
    EXPECT_EQ(page("index.html"), "(1:1 3:2)(5:3 )");
    // Six files: a sample and an icon for each of the three found pictures.
    EXPECT_EQ(files().filter("Images/").size(), 6);
    EXPECT_FALSE(QFileInfo::exists(out.file("gallery/Images/999.jpg")));
}

// Unresized: the sample as stored, and the icon made from it; links with "/".
TEST_F(HtmlExportTest, SamplesAndIcons) {
    // Unresized, picture 3 keeps 320 x 240 and gets a 100 x 75 icon within the 100 square; picture
    // 26 gets a full 100 x 100 icon. Resized to 160, the long side becomes 160 and the aspect is
    // kept, giving 160 x 120.
    struct Case {
        bool resize;
        int fileId;
        QSize sample;
        QSize icon;
    } const cases[] = {
        {false, 3, {320, 240}, {100, 75}},
        {false, 26, {320, 240}, {100, 100}},
        {true, 3, {160, 120}, {100, 75}},
    };
    for (const Case& c : cases) {
        options.resize = c.resize;
        options.size = 160;
        const HtmlExportResult r =
            run("[[RecordInfo]][[01]]<a href=\"[[SampleFilePath]]\"><img src=\"[[IconFilePath]]\" "
                "width=\"[[SampleWidth]]\" height=\"[[SampleHeight]]\"></a> "
                "[[SampleFilePathS]][[/01]][[/RecordInfo]]",
                {c.fileId});
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        const QString id = QString::number(c.fileId);
        // [[SampleFilePathS]] is the script-escaped path, so its slash comes out as "\/".
        EXPECT_EQ(page("index.html"),
                  QString("<a href=\"Images/%1.jpg\"><img src=\"Images/icon_%1.jpg\" width=\"%2\" "
                          "height=\"%3\"></a> Images\\/%1.jpg")
                      .arg(id)
                      .arg(c.sample.width())
                      .arg(c.sample.height()));
        const QByteArray sample = test::readAll(out.file("gallery/Images/" + id + ".jpg"));
        if (!c.resize) {
            // Without resizing, the sample file is exactly the stored bytes, not a re-encoded
            // image.
            EXPECT_EQ(sample, stored(c.fileId));
        }
        EXPECT_EQ(QImage::fromData(sample).size(), c.sample);
        EXPECT_EQ(QImage(out.file("gallery/Images/icon_" + id + ".jpg")).size(), c.icon);
    }
}

// Plain tags are HTML-escaped, the script ones escaped for a string that cannot leave its script
// block; a value holding a tag goes in as text.
TEST_F(HtmlExportTest, ValuesAreEscapedAndNeverExpanded) {
    // Picture 2's subject holds a script end tag, a new script and a tag name. Its comment holds
    // CR LF, an apostrophe, double quotes and a backslash.
    ASSERT_TRUE(gotoPicture(catalog.pictureTable(), 2));
    Table& pictures = catalog.pictureTable();
    pictures.edit();
    pictures.setField(u"Subject", QString("</script><script>alert('x')</script> [[FileID]]"));
    pictures.setField(u"Comment", QString("line one\r\nit's \"C:\\photos\""));
    pictures.post();
    // The title, which [[FolderName]] gives, holds a tag name, markup, a backslash and quotes.
    options.title = "[[ImagesCount]] <b>\\ \"q\"";
    const HtmlExportResult r =
        run("<h1>[[FolderName]]</h1><script>var t='[[FolderNameS]]', u=\"[[FolderNameS]]\";\n"
            "[[RecordInfo]][[01]]s.push('[[SubjectS]]', '[[CommentS]]');[[/01]][[/RecordInfo]]"
            "</script><p>[[Subject]]</p>",
            {2});
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const QString text = page("index.html");
    // HTML escaping gives &lt; &gt; &quot;. Script escaping turns < and > into \x3C and \x3E and /
    // into \/, puts a backslash before quotes and backslashes, and makes CR LF one blank. Tag
    // names inside values stay as text because replacement is one pass; [[Subject]] outside a cell
    // stays as written.
    EXPECT_EQ(text,
              "<h1>[[ImagesCount]] &lt;b&gt;\\ &quot;q&quot;</h1><script>var t='[[ImagesCount]] "
              "\\x3Cb\\x3E\\\\ \\\"q\\\"', "
              "u=\"[[ImagesCount]] \\x3Cb\\x3E\\\\ \\\"q\\\"\";\r\n"
              "s.push('\\x3C\\/script\\x3E\\x3Cscript\\x3Ealert(\\'x\\')\\x3C\\/script\\x3E [[FileID]]', "
              "'line one it\\'s \\\"C:\\\\photos\\\"');</script><p>[[Subject]]</p>");
    // The only "</script>" left is the template's own.
    EXPECT_EQ(text.count("</script>"), 1);
}

// A template without a record block gives its pages with the page tags replaced; the images are
// still exported.
TEST_F(HtmlExportTest, ATemplateWithoutRecordBlock) {
    // With 2 per page, 3 images still make two pages without a block, and the [[FileID]] outside
    // any cell stays as written.
    options.imagesPerPage = 2;
    const HtmlExportResult r = run("<title>[[FolderName]] [[PageNumber]]</title> [[FileID]]", range(1, 3));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(page("index.html"), "<title>Trips 1</title> [[FileID]]");
    EXPECT_EQ(page("index1.html"), "<title>Trips 2</title> [[FileID]]");
    EXPECT_EQ(files().filter("Images/").size(), 6);
}

TEST_F(HtmlExportTest, BadTemplatesAreRefusedNamingTheFile) {
    // A folder named folder.tml stands where the template file is looked for, so reading it fails.
    ASSERT_TRUE(QDir(out.path()).mkpath("folder.tml"));
    struct Case {
        const char* name;
        // QByteArray() is null, while QByteArray("") is empty but not null; the table tells "not
        // written" from "written empty" by that.
        QByteArray bytes;  // null: the file is not written
        const char* reason;
    } const cases[] = {
        {"missing.tml", QByteArray(), "cannot be read"},
        {"folder.tml", QByteArray(), "cannot be read"},
        {"empty.tml", QByteArray(""), "is empty"},
        {"blank.tml", QByteArray(" \r\n\t"), "is empty"},
        {"binary.tml", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "not a text file"},
    };
    for (const Case& c : cases) {
        options.templatePath = out.file(c.name);
        if (!c.bytes.isNull()) {
            ASSERT_TRUE(test::writeAll(options.templatePath, c.bytes));
        }
        const HtmlExportResult r = exportHtml(catalog, mAlbum.path(), {1}, options);
        EXPECT_TRUE(r.error.contains(options.templatePath) && r.error.contains(c.reason))
            << r.error.toStdString();
        EXPECT_TRUE(r.pages.isEmpty());
        // A refused template leaves no gallery folder, so the template is checked before anything
        // is written.
        EXPECT_FALSE(QFileInfo::exists(out.file("gallery"))) << c.name;
    }
}

// A block without cell 01 shows no image, yet the pages and images are written.
TEST_F(HtmlExportTest, ABlockWithoutCellOne) {
    const HtmlExportResult r =
        run("<ul>[[RecordInfo]]<li>[[02]][[FileID]][[/02]]</li>[[/RecordInfo]]</ul>", range(1, 3));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(page("index.html"), "<ul><li>[[02]][[FileID]][[/02]]</li></ul>");
    EXPECT_EQ(files().filter("Images/").size(), 6);
}

// The output folder cannot be made (a file stands in its way) or written (its path runs through a
// file): a message naming it, whoever runs the test.
TEST_F(HtmlExportTest, AnOutputFolderThatCannotBeMadeOrWritten) {
    // "plain" is a file, so plain/sub cannot be made; in g2 a file takes the place of the Images
    // folder. Both messages must name "/Images", the folder the export makes.
    ASSERT_TRUE(test::writeAll(out.file("plain"), "x"));
    ASSERT_TRUE(QDir(out.path()).mkpath("g2"));
    ASSERT_TRUE(test::writeAll(out.file("g2/Images"), "a file where the folder goes"));
    for (const QString& pagePath : {out.file("plain/sub/index.html"), out.file("g2/index.html")}) {
        options.pagePath = pagePath;
        const HtmlExportResult r = run(kCountingTemplate, {1});
        EXPECT_TRUE(r.error.contains("cannot be created") && r.error.contains("/Images"))
            << r.error.toStdString();
        EXPECT_TRUE(r.pages.isEmpty());
    }
    // The file standing in the way keeps its content.
    EXPECT_EQ(test::readAll(out.file("g2/Images")), "a file where the folder goes");
}

// Clearing removes what exports wrote and nothing else: not the folder, not a foreign file or
// folder, not the Images folder while it holds something of the user's.
TEST_F(HtmlExportTest, ClearingRemovesOnlyTheFilesExportsWrote) {
    // The user's own things: a subfolder with its own Images and index.html, a note, and
    // index3.html, which is named like a page but was never written by an export.
    ASSERT_TRUE(QDir().mkpath(out.file("gallery/mine/Images")));
    ASSERT_TRUE(test::writeAll(out.file("gallery/notes.txt"), "mine"));
    ASSERT_TRUE(test::writeAll(out.file("gallery/mine/index.html"), "mine"));
    ASSERT_TRUE(test::writeAll(out.file("gallery/index3.html"), "mine, named like a page"));
    options.imagesPerPage = 2;
    // 5 images at 2 per page write index.html, index1.html and index2.html, with a sample and an
    // icon for each picture.
    ASSERT_TRUE(run(kCountingTemplate, range(1, 5)).ok());
    ASSERT_TRUE(QFileInfo::exists(out.file("gallery/index2.html")));

    // Clearing removes what earlier exports listed in .pelorin-export: the extra pages and the
    // other pictures' files go, and the list file itself stays.
    options.clearPrevious = true;
    options.imagesPerPage = 0;
    const HtmlExportResult r = run(kCountingTemplate, {4});
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(files(),
              (QStringList{".pelorin-export", "Images", "Images/4.jpg", "Images/icon_4.jpg", "index.html",
                           "index3.html", "mine", "mine/Images", "mine/index.html", "notes.txt"}));
    EXPECT_EQ(test::readAll(out.file("gallery/index3.html")), "mine, named like a page");

    // A file of the user's in Images keeps the folder; a list naming paths outside is not followed.
    ASSERT_TRUE(test::writeAll(out.file("gallery/Images/keep.jpg"), "mine"));
    // The added lines name a path above the gallery, a user's file, an absolute path and a user's
    // image; the next clearing run removes none of them.
    ASSERT_TRUE(test::writeAll(out.file("gallery/.pelorin-export"),
                               test::readAll(out.file("gallery/.pelorin-export")) +
                                   "../outside.txt\nmine/index.html\n/etc/hostname\nImages/keep.jpg\n"));
    ASSERT_TRUE(test::writeAll(out.file("outside.txt"), "mine"));
    // clearPrevious is still true from above, yet keep.jpg and so the Images folder survive.
    ASSERT_TRUE(run(kCountingTemplate, {5}).ok());
    EXPECT_EQ(files(), (QStringList{".pelorin-export", "Images", "Images/5.jpg", "Images/icon_5.jpg",
                                    "Images/keep.jpg", "index.html", "index3.html", "mine", "mine/Images",
                                    "mine/index.html", "notes.txt"}));
    EXPECT_TRUE(QFileInfo::exists(out.file("outside.txt")));
}

// A damaged sample is told by name; its cell is still there and the others are exported.
TEST_F(HtmlExportTest, ADamagedSampleIsToldAndTheRestExported) {
    // Picture 40's sample is no JPEG. The run still succeeds with one problem naming the file, and
    // its cell is written with an empty [[SampleWidth]].
    const HtmlExportResult r =
        run("[[RecordInfo]][[01]]<[[FileID]]:[[SampleWidth]]>[[/01]][[/RecordInfo]]", {1, 40, 2});
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.problems.size(), 1);
    EXPECT_TRUE(r.problems[0].contains("junk.jpg")) << r.problems[0].toStdString();
    EXPECT_EQ(page("index.html"), "<1:320><40:><2:320>");
    EXPECT_FALSE(QFileInfo::exists(out.file("gallery/Images/40.jpg")));
    EXPECT_TRUE(QFileInfo::exists(out.file("gallery/Images/2.jpg")));
}

// Progress per list position, missing pictures included; false stops the run.
TEST_F(HtmlExportTest, ProgressPerPositionAndStop) {
    // exportHtml is called directly here so that a progress callback can be passed.
    options.templatePath = out.file("page.tml");
    ASSERT_TRUE(test::writeAll(options.templatePath, kCountingTemplate.toUtf8()));
    QList<int> told;
    // The callback gets the 1-based list position after each entry, including the missing 999;
    // returning true lets the run go on.
    HtmlExportResult r = exportHtml(catalog, mAlbum.path(), {1, 999, 2}, options, [&told](int n) {
        told << n;
        return true;
    });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(told, (QList<int>{1, 2, 3}));
    // Returning false at position 3 stops the run: the result is not ok and no pages are reported.
    r = exportHtml(catalog, mAlbum.path(), range(1, 25), options, [](int n) { return n < 3; });
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.pages.isEmpty());
}

// A disk that fills up halfway: the run stops naming the file, and no file of the gallery holds
// part of its data.
TEST_F(HtmlExportTest, AFullDiskLeavesNoHalfFile) {
    options.templatePath = out.file("page.tml");
    ASSERT_TRUE(test::writeAll(options.templatePath, kCountingTemplate.toUtf8()));
    const QByteArray sample = stored(1);
    // A sample over 1024 bytes is needed so that the size limit below stops a sample write
    // partway.
    ASSERT_GT(sample.size(), 1024);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // RLIMIT_FSIZE caps any file this process writes at 1024 bytes, and writing beyond it makes
    // the write fail.
    small.rlim_cur = 1024;
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // else the process is killed
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const HtmlExportResult r = exportHtml(catalog, mAlbum.path(), range(1, 5), options);
    // The old limit and handler are put back right after the run, before any assertion could
    // return early.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    // The error names the first sample that could not be written, followed by the reason after
    // ".jpg: ".
    EXPECT_TRUE(r.error.startsWith("cannot write " + out.file("gallery/Images/")) &&
                r.error.contains(".jpg: "))
        << r.error.toStdString();
    EXPECT_TRUE(r.pages.isEmpty());
    // Only icons may be left, and each must load as a whole image; the Images folder and the
    // marker file are passed over.
    for (const QString& name : files()) {
        if (name == "Images" || name == ".pelorin-export") continue;
        // Icons are small enough to be written; samples never are.
        EXPECT_TRUE(name.startsWith("Images/icon_")) << name.toStdString();
        EXPECT_FALSE(QImage(out.file("gallery/" + name)).isNull()) << name.toStdString();
    }
}

// The shipped templates make valid HTML5 pages (as tidy reads them, without a warning) with every
// tag replaced and every picture linked, whatever the values hold.
TEST_F(HtmlExportTest, TheShippedTemplatesMakeValidPages) {
    // Picture 2's subject holds markup, quotes, an ampersand and a tag name, to show that the
    // shipped templates escape every value they print.
    ASSERT_TRUE(gotoPicture(catalog.pictureTable(), 2));
    catalog.pictureTable().edit();
    catalog.pictureTable().setField(u"Subject", QString("<b>\"Tom & Jerry's\"</b> [[FileID]]"));
    catalog.pictureTable().post();
    options.title = "Trips <2024> & \"more\"";
    options.imagesPerPage = 2;
    for (const char* name : {"simple.tml", "viewer.tml"}) {
        // PELORIN_SOURCE_DIR is a string-literal macro, so the template path is the source tree's
        // Templates folder joined to the name.
        options.templatePath = QStringLiteral(PELORIN_SOURCE_DIR "/Templates/") + name;
        options.clearPrevious = true;
        // Three ids at 2 per page give two pages, with picture 26 alone on the second.
        const HtmlExportResult r = exportHtml(catalog, mAlbum.path(), {1, 2, 26}, options);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        ASSERT_EQ(r.pages.size(), 2) << name;
        for (const QString& path : r.pages) {
            const QString text = QString::fromUtf8(test::readAll(path));
            // Any "[[" left must belong to the [[FileID]] in picture 2's subject, so no template
            // tag stays unreplaced.
            EXPECT_EQ(text.count("[["), text.count("[[FileID]]")) << name;
            EXPECT_FALSE(text.contains("<b>")) << name;
            QProcess tidy;
            // With -errors and -q tidy reports only problems, and exit code 0 means it found no
            // warning and no error.
            tidy.start("tidy", {"-errors", "-q", path});
            // waitForFinished returns false when tidy cannot be started.
            ASSERT_TRUE(tidy.waitForFinished(30000)) << "tidy is missing: scripts/setup.sh installs it";
            EXPECT_EQ(tidy.exitCode(), 0) << name << ": " << tidy.readAllStandardError().toStdString();
        }
        const QString first = QString::fromUtf8(test::readAll(r.pages[0]));
        // The first page must link picture 1's sample, picture 2's icon and the next page.
        for (const char* link : {"href=\"Images/1.jpg\"", "src=\"Images/icon_2.jpg\"", "index1.html"})
            EXPECT_TRUE(first.contains(link)) << name << " " << link;
        EXPECT_TRUE(QString::fromUtf8(test::readAll(r.pages[1])).contains("Images/icon_26.jpg")) << name;
    }
}

}  // namespace
}  // namespace pelorin
