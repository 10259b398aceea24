// pelorin-cli copy: the copy of "Copy files to..." from a script or a terminal.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include "common/platform/nativefs.h"
#include "common/platform/volumes.h"
#include "support/albumbuilder.h"
#include "support/clirun.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

// Pictures 1 and 2 lie in a folder of the volume that holds the sandbox; 3 lies on a disc that is
// not mounted.
class CopyCommand : public ::testing::Test {
protected:
    // Writes two source pictures, looks up the volume that holds them to get its serial, and
    // records that volume as drive "Data" and a second, unmounted drive "Gone". The pictures' Path
    // is the volume's catalogPath, so the CLI can find a.jpg and b.jpg on disk.
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(source.file("Trips/2004")));
        ASSERT_TRUE(test::writeAll(source.file("Trips/2004/a.jpg"), "aaaa"));
        ASSERT_TRUE(test::writeAll(source.file("Trips/2004/b.jpg"), "bb"));
        Volumes volumes;
        QString why;
        const std::optional<VolumeInfo> here =
            volumes.volumeOf(nativeFromText(source.file("Trips/2004")), &why);
        ASSERT_TRUE(here) << why.toStdString();
        const QString serial = QString::number(here->serial);
        // XOR with a nonzero constant always gives a serial different from the sandbox volume's,
        // so "Gone" cannot be matched to it.
        absent = QString::number(here->serial ^ 0x5a5a5a5au);
        const QString album = test::makeMainAlbum(home.path());
        test::AlbumBuilder b(album);
        b.drive(serial, {{"VolumeName", "Data"}, {"DriveType", 3}, {"Letter", "C"}});
        b.drive(absent, {{"VolumeName", "Gone"}, {"DriveType", 5}, {"Letter", "E"}});
        b.picture(1, "a.jpg", {{"Drive", serial}, {"Path", here->catalogPath()}, {"RealSize", 4}});
        b.picture(2, "b.jpg", {{"Drive", serial}, {"Path", here->catalogPath()}, {"RealSize", 2}});
        b.picture(3, "c.jpg", {{"Drive", absent}, {"Path", "x"}, {"RealSize", 1}});
        ASSERT_TRUE(b.write().isEmpty());
        // The expected copy folder is the target, then the volume name, then the catalog path with
        // its backslashes turned into slashes.
        folder = target.path() + "/Data/" + QString(here->catalogPath()).replace('\\', '/');
    }
    // Runs the command with `input` on its standard input.
    test::CliResult run(const QStringList& args, const QByteArray& input) {
        // Unlike runCli, this feeds standard input; closing the write channel gives the command
        // end of input after the scripted answers.
        QProcess p;
        p.start(QStringLiteral(PELORIN_CLI), QStringList{"--home", home.path()} + args);
        p.write(input);
        p.closeWriteChannel();
        test::CliResult r;
        EXPECT_TRUE(p.waitForFinished(60000));
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        // The exit code is set only on a normal exit; after a crash CliResult keeps its default
        // code.
        if (p.exitStatus() == QProcess::NormalExit) r.code = p.exitCode();
        return r;
    }

    test::Sandbox home, source, target;
    QString absent, folder;
};

TEST_F(CopyCommand, CopiesIntoAFolderPerVolumeAndResumes) {
    test::CliResult r = test::runCli(home.path(), {"copy", "--to", target.path(), "1", "2"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "2 copied, 0 already there, 0 failed, 0 skipped\n");
    EXPECT_EQ(test::readAll(folder + "/a.jpg"), "aaaa");
    // A second run finds both files with their sizes in place and counts them as already there.
    r = test::runCli(home.path(), {"copy", "--to", target.path(), "1", "2"});
    EXPECT_EQ(r.out, "0 copied, 2 already there, 0 failed, 0 skipped\n");
    // The whole album through its root node: the missing disc is skipped unasked.
    r = test::runCli(home.path(),
                     {"copy", "--to", target.path(), "--skip-missing", "--node", "location", ""});
    // Any skipped picture makes the exit code 1, even though nothing failed.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "0 copied, 2 already there, 0 failed, 1 skipped\n") << r.err.toStdString();
}

TEST_F(CopyCommand, AMissingVolumeIsAskedForOnTheTerminalOrSkipped) {
    struct Case {
        QStringList options;
        QByteArray input;
        const char* summary;
        bool asked;
    } const cases[] = {
        {{"--skip-missing"}, "", "2 copied, 0 already there, 0 failed, 1 skipped\n", false},
        {{}, "\ns\n", "0 copied, 2 already there, 0 failed, 1 skipped\n", true},  // Enter looks again
        {{}, "q\n", "0 copied, 2 already there, 0 failed, 0 skipped, stopped\n", true},
    };
    // The cases share one target folder and run in order: the first case copies a.jpg and b.jpg,
    // so the later cases expect "2 already there".
    for (const Case& c : cases) {
        const test::CliResult r =
            run(QStringList{"copy", "--to", target.path()} + c.options + QStringList{"1", "2", "3"}, c.input);
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
        EXPECT_EQ(r.out, c.summary) << r.err.toStdString();
        EXPECT_EQ(r.err.count("Insert the disc 'Gone' (serial " + absent + ") or connect the volume"),
                  c.asked ? 1 : 0)
            << r.err.toStdString();
    }
}

TEST_F(CopyCommand, RefusesWithoutAFolderOrWithBadArguments) {
    // A target folder that does not exist is a run-time failure (1); a missing --to, a --node
    // without its value and a non-numeric FileID are usage errors (2). None of them may write into
    // the target.
    EXPECT_EQ(test::runCli(home.path(), {"copy", "--to", target.file("missing"), "1"}).code, 1);
    EXPECT_EQ(test::runCli(home.path(), {"copy", "1"}).code, 2);
    EXPECT_EQ(test::runCli(home.path(), {"copy", "--to", target.path(), "--node", "location"}).code, 2);
    EXPECT_EQ(test::runCli(home.path(), {"copy", "--to", target.path(), "x"}).code, 2);
    EXPECT_TRUE(QDir(target.path()).isEmpty());
}

}  // namespace
}  // namespace pelorin
