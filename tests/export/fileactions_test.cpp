// "Open file with...": the editor's arguments, and the original file the file commands act on.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "catalog/tables.h"
#include "common/platform/nativefs.h"
#include "common/platform/volumes.h"
#include "export/fileactions.h"
#include "support/albumbuilder.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

// The table shows the splitting rules: runs of blanks and tabs separate arguments, and a quoted
// piece joins any unquoted text next to it into one argument, so x"y z"w gives xy zw. An empty
// pair of quotes is one empty argument. Inside quotes a backslash is dropped only before a double
// quote, $, ` or another backslash. Shell characters come back as plain words.
TEST(ExecArguments, SplitAsADesktopEntrySplitsThem) {
    struct Case {
        const char* text;
        QStringList expected;
    } const cases[] = {
        {"", {}},
        {"  -a   -b\t-c ", {"-a", "-b", "-c"}},
        {R"(--title "two words" x)", {"--title", "two words", "x"}},
        {R"("say \"hi\"")", {R"(say "hi")"}},
        {R"("\$HOME \`id\` \\")", {R"($HOME `id` \)"}},
        {R"("a\nb")", {R"(a\nb)"}},  // other backslashes stay
        {R"(x"y z"w)", {"xy zw"}},
        {R"("")", {""}},
        {"$(rm -rf ~) ; | &", {"$(rm", "-rf", "~)", ";", "|", "&"}},  // no shell sees them
    };
    // Each case must first give a list at all; the case text is streamed so that a failure names
    // it.
    for (const Case& c : cases) {
        const std::optional<QStringList> args = splitExecArguments(QString::fromUtf8(c.text));
        ASSERT_TRUE(args) << c.text;
        EXPECT_EQ(*args, c.expected) << c.text;
    }
    // An unclosed quote gives no list, and the optional second argument receives a non-empty
    // reason.
    QString why;
    EXPECT_FALSE(splitExecArguments(R"(-a "open)", &why));
    EXPECT_FALSE(why.isEmpty());
}

// The path is one argument, however odd, and reaches the program as it is: a script prints each
// argument it gets between brackets.
TEST(EditorLaunch, ThePathIsOneArgumentFirst) {
    test::Sandbox box;
    // The blank in "show args" checks that the program path itself is never split into words.
    const QString editor = box.file("bin/show args");
    ASSERT_TRUE(QDir().mkpath(box.file("bin")));
    ASSERT_TRUE(test::writeAll(editor, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"));
    // Without the owner's execute bit QProcess could not start the script, and each run below
    // would fail.
    ASSERT_TRUE(QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // These paths hold blanks, both kinds of quotes, a command substitution, a leading dash, a
    // line break, a backslash and shell operators.
    const QString paths[] = {
        "/photos/with blanks/a b.jpg", R"(/photos/"quoted" 'single'.jpg)",
        "/photos/$(touch gotcha).jpg", "-rf.jpg",
        "/photos/line\nbreak.jpg",     "/photos/back\\slash `x` ;|&.jpg",
    };
    for (const QString& path : paths) {
        QString why;
        // The expected list puts the file path first and the split extra arguments after it; the
        // working folder is the folder that holds the editor.
        const std::optional<EditorLaunch> launch = editorLaunch(editor, R"(-n "two words")", path, &why);
        ASSERT_TRUE(launch) << why.toStdString();
        EXPECT_EQ(launch->program, editor);
        EXPECT_EQ(launch->arguments, (QStringList{path, "-n", "two words"}));
        EXPECT_EQ(launch->workingFolder, box.file("bin"));

        // Running the script for real shows that nothing between launch and program parses the
        // arguments again, because each one comes back whole in its own brackets.
        QProcess p;
        p.setWorkingDirectory(launch->workingFolder);
        p.start(launch->program, launch->arguments);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), "[" + path + "]\n[-n]\n[two words]\n");
    }
    // Had any shell expanded "$(touch gotcha)", running in the bin working folder would have made
    // this file.
    EXPECT_FALSE(QFile::exists(box.file("bin/gotcha")));
    // Extra-argument text that cannot be split makes the whole launch fail, even when no reason
    // pointer is passed.
    EXPECT_FALSE(editorLaunch(editor, R"("unclosed)", "/x.jpg"));
}

TEST(EditorLaunch, OnlyAnExecutableFileMayBeStarted) {
    test::Sandbox box;
    ASSERT_TRUE(QDir().mkpath(box.file("folder")));
    ASSERT_TRUE(test::writeAll(box.file("text"), "not a program"));
    ASSERT_TRUE(test::writeAll(box.file("program"), "#!/bin/sh\n"));
    QFile::setPermissions(box.file("text"), QFile::ReadOwner | QFile::WriteOwner);
    // "program" has read and execute bits but no write bit and still passes; "text" lacks the
    // execute bit.
    QFile::setPermissions(box.file("program"), QFile::ReadOwner | QFile::ExeOwner);
    struct Case {
        QString path;
        const char* says;  // empty: fine
    } const cases[] = {
        {box.file("folder"), "is a folder"},
        {box.file("text"), "is not an executable program"},
        {box.file("missing"), "does not exist"},
        {box.file("program"), ""},
    };
    for (const Case& c : cases) {
        const QString problem = editorProblem(c.path);
        // An empty "says" marks the one case that must give an empty problem string; every other
        // case must name both the path and its reason.
        if (*c.says == 0) {
            EXPECT_EQ(problem, "") << c.path.toStdString();
            continue;
        }
        EXPECT_TRUE(problem.contains(c.path) && problem.contains(QLatin1String(c.says)))
            << problem.toStdString();
    }
}

// Picture 1 lies in the sandbox on the volume that holds it; 2 is missing from its folder; 3 has
// no drives record; 4 is on a volume that is not mounted.
TEST(OriginalFile, FoundWhereItsVolumeIsMountedNow) {
    test::Sandbox box;
    ASSERT_TRUE(QDir().mkpath(box.file("Trips/2004")));
    ASSERT_TRUE(test::writeAll(box.file("Trips/2004/a b.jpg"), "x"));
    Volumes volumes;
    QString why;
    // volumeOf finds the volume that holds the sandbox folder; its serial is the key that drive
    // records are matched by.
    const std::optional<VolumeInfo> here = volumes.volumeOf(nativeFromText(box.file("Trips/2004")), &why);
    ASSERT_TRUE(here) << why.toStdString();
    const QString serial = QString::number(here->serial);
    // XOR with a nonzero constant always changes the value, so this serial differs from the
    // sandbox volume's serial.
    const QString absent = QString::number(here->serial ^ 0x5a5a5a5au);

    test::Sandbox albumDir;
    test::AlbumBuilder album(albumDir.path());
    album.drive(serial, {{"Letter", "C"}}).drive(absent, {{"Letter", "E"}});
    // catalogPath gives the sandbox folder's path in the catalog's form for that volume; pictures
    // 1 and 2 share it.
    const test::Fields there{{"Drive", serial}, {"Path", here->catalogPath()}};
    album.picture(1, "a b.jpg", there).picture(2, "gone.jpg", there);
    // No drive record was made for 777.
    album.picture(3, "a b.jpg", {{"Drive", "777"}, {"Path", here->catalogPath()}});
    album.picture(4, "a b.jpg", {{"Drive", absent}, {"Path", here->catalogPath()}});
    Catalog& catalog = album.catalog();

    struct Case {
        int fileId;
        bool found;
    } const cases[] = {{1, true}, {2, false}, {3, false}, {4, false}};
    for (const Case& c : cases) {
        // originalFilePath works on the picture table's current record, so each case first moves
        // to its picture through the ByID index.
        catalog.pictureTable().setIndex(u"ByID");
        ASSERT_TRUE(catalog.pictureTable().findKey({Value(c.fileId)}));
        const std::optional<QByteArray> path = originalFilePath(catalog, volumes);
        EXPECT_EQ(path.has_value(), c.found) << c.fileId;
        if (path) {
            // The found path is compared with the canonical form of the sandbox path, so it must
            // come back with links resolved.
            EXPECT_EQ(*path, nativeFromText(QDir(box.path()).canonicalPath() + "/Trips/2004/a b.jpg"));
        }
    }
}

}  // namespace
}  // namespace pelorin
