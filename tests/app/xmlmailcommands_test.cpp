// pelorin-cli export-xml, import-xml and mail: the same code as the window's commands, for scripts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "catalog/pictures/picturepath.h"
#include "catalog/tables.h"
#include "export/outbox.h"
#include "support/albumbuilder.h"
#include "support/clirun.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

// A program folder whose Main album holds pictures 17 and 42 with a shared sample.
class XmlMailCommands : public ::testing::Test {
protected:
    // Builds the Main album in the home sandbox before every test; the builder's write must return
    // an empty result, or the test stops before any command runs.
    void SetUp() override {
        album = test::makeMainAlbum(home.path());
        test::AlbumBuilder b(album);
        b.sharedPieces(QSize(100, 75), QSize(320, 240));
        b.picture(17, "IMG_1.JPG", {{"RealSize", 1700}, {"Subject", "Sea & sand"}, {"Rate", 2}});
        // Picture 42 has no Subject or Rate, and its comment holds a bare newline that the XML
        // round trip must carry intact.
        b.picture(42, "IMG_2.JPG",
                  {{"RealSize", 4200}, {"Comment", "line one\nline two"}, {"Private", true}});
        ASSERT_TRUE(b.write().isEmpty());
    }
    // The mail test points this variable at its own script or at a missing program; clearing it
    // keeps that choice from reaching later tests in the same process.
    void TearDown() override { qunsetenv(kMailProgramVariable); }
    // Runs the command-line program on the home folder, in folder when one is given, so a relative
    // --out such as a.xml lands there. Keeps both output streams for the checks that follow and
    // returns the exit code: 0 on success, 1 when the work fails, 2 for bad arguments.
    int cli(const QStringList& args, const QString& folder = {}) {
        const test::CliResult r = test::runCli(home.path(), args, folder);
        out = r.out;
        err = r.err;
        return r.code;
    }
    // Subject, comment, rate and private mark of a picture as the album's files hold them.
    QStringList fieldsOf(int fileId) {
        // A new Catalog on each call reads what the commands left in the album's files. EXPECT
        // rather than ASSERT, because gtest's ASSERT only works in functions that return void.
        Catalog c;
        EXPECT_TRUE(c.openAlbum(album).isEmpty());
        Table& p = c.pictureTable();
        EXPECT_TRUE(gotoPicture(p, fileId));
        return {p.field(u"Subject").toText(), p.field(u"Comment").toText(), p.field(u"Rate").toText(),
                p.field(u"Private").toBool() ? "private" : "public"};
    }

    test::Sandbox home;
    test::Sandbox files;
    QString album;
    QString out, err;
};

TEST_F(XmlMailCommands, ExportByFileIdsOrNodeAndImportBack) {
    // The IDs are given as 42 then 17, and the file starts with IMG_2, so descriptions follow the
    // order of the arguments.
    EXPECT_EQ(cli({"export-xml", "--out", "a.xml", "42", "17"}, files.path()), 0) << err.toStdString();
    EXPECT_EQ(out, "2 description(s) successfully exported\n");
    const QByteArray text = test::readAll(files.file("a.xml"));
    const QList<QByteArray> lines = text.split('\n');
    // Each description ends in CR LF, so two records give exactly two; the newline inside 42's
    // comment is not written as CR LF.
    ASSERT_EQ(text.count("\r\n"), 2) << text.toStdString();
    EXPECT_TRUE(text.startsWith("<Image><FileName>IMG_2.JPG</FileName><RealSize>4200</RealSize>"));
    EXPECT_TRUE(text.contains("<Subject>Sea &amp; sand</Subject>"));

    // An absolute --out path with no folder; the node is chosen by its section and an empty path,
    // and both pictures are exported.
    EXPECT_EQ(cli({"export-xml", "--out", files.file("node.xml"), "--node", "location", ""}), 0)
        << err.toStdString();
    EXPECT_EQ(out, "2 description(s) successfully exported\n");
    EXPECT_EQ(test::readAll(files.file("node.xml")).count("</Image>\r\n"), 2);

    // Wipe the fields, then restore them from the file.
    for (const QString id : {"17", "42"})
        ASSERT_EQ(cli({"set", id, "--subject", "", "--comment", "", "--rate", "0", "--private", "0"}), 0)
            << err.toStdString();
    EXPECT_EQ(cli({"import-xml", files.file("a.xml")}), 0) << err.toStdString();
    EXPECT_EQ(out, "2 description(s) restored, 0 not found, 0 ambiguous\n");
    // 17 gets its subject and rate back; 42 gets its two-line comment and private mark, and the
    // fields its description lacks keep the wiped values.
    EXPECT_EQ(fieldsOf(17), (QStringList{"Sea & sand", "", "2", "public"}));
    EXPECT_EQ(fieldsOf(42), (QStringList{"", "line one\nline two", "", "private"}));
}

TEST_F(XmlMailCommands, RefusesBadArgumentsAndBadFiles) {
    // Each of these must exit with 2: no --out, no IDs, a file name without --out, an ID that is
    // not a number, --node without a path, import without a file, mail without IDs, and a negative
    // ID.
    const QStringList bad[] = {
        {"export-xml"},
        {"export-xml", "--out", files.file("x.xml")},
        {"export-xml", files.file("x.xml"), "17"},
        {"export-xml", "--out", files.file("x.xml"), "17x"},
        {"export-xml", "--out", files.file("x.xml"), "--node", "location"},
        {"import-xml"},
        {"mail"},
        {"mail", "-3"},
    };
    for (const QStringList& args : bad) EXPECT_EQ(cli(args), 2) << args.join(' ').toStdString();
    // The arguments are fine but the folder does not exist: exit 1, and the message names the
    // path.
    EXPECT_EQ(cli({"export-xml", "--out", files.file("none/x.xml"), "17"}), 1);
    EXPECT_TRUE(err.contains("none/x.xml")) << err.toStdString();
    // An Image element that is never closed: the import exits 1, prints no summary and explains on
    // the error stream.
    ASSERT_TRUE(test::writeAll(files.file("bad.xml"), "<Image><FileName>IMG_1.JPG</FileName>"));
    EXPECT_EQ(cli({"import-xml", files.file("bad.xml")}), 1);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_FALSE(err.isEmpty());
}

TEST_F(XmlMailCommands, MailWritesTheOutboxAndStartsTheMailProgram) {
    const QString record = files.file("args.txt");
    // The script writes each argument it receives on its own line to args.txt, so the test can
    // read back the exact call.
    const QString script = files.file("mailer.sh");
    ASSERT_TRUE(test::writeAll(
        script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record.toUtf8() + "'\n"));
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv(kMailProgramVariable, QFile::encodeName(script));
    EXPECT_EQ(cli({"mail", "17", "42"}), 0) << err.toStdString();
    const QString outbox = home.file("Outbox");
    // The samples go into the Outbox under the home folder, named after the picture's file with
    // its ID in brackets and a .jpg ending.
    EXPECT_EQ(QString::fromUtf8(test::readAll(record)).split('\n', Qt::SkipEmptyParts),
              (QStringList{"--subject", "My images", "--body", "See attachments", "--attach",
                           outbox + "/IMG_1 (17).jpg", "--attach", outbox + "/IMG_2 (42).jpg"}));

    qputenv(kMailProgramVariable, QFile::encodeName(files.file("no-such-mailer")));
    EXPECT_EQ(cli({"mail", "42"}), 1);
    EXPECT_TRUE(
        err.startsWith("Sorry, but no mail program that takes attachments was found (xdg-email).\n"
                       "The samples are in " +
                       outbox + "\n"))
        << err.toStdString();
    // Only the second run's sample remains; the first run's two files are gone from the Outbox.
    EXPECT_EQ(QDir(outbox).entryList(QDir::Files), QStringList{"IMG_2 (42).jpg"});
}

}  // namespace
}  // namespace pelorin
