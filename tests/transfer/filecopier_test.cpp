// The copying of "Copy files to...": a folder per volume, temporary names, resuming, missing
// volumes, and destinations that cannot take the copies.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QDirIterator>
#include <deque>

#include "catalog/tables.h"
#include "common/platform/nativefs.h"
#include "common/platform/volumes.h"
#include "support/albumbuilder.h"
#include "support/sandbox.h"
#include "transfer/copyplan.h"
#include "transfer/filecopier.h"

namespace pelorin {
namespace {

// A fixed modification time, in seconds, given to every file the tests write, so a copy's kept
// time can be checked as kTakenAt * 1000 milliseconds.
constexpr time_t kTakenAt = 1089000000;  // July 2004

// Writes a file (its folders made) with a known modification time.
void makeFile(const QByteArray& path, const QByteArray& data, time_t mtime = kTakenAt) {
    // Folder by folder on the bytes: QDir would re-encode names that are not UTF-8.
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0755);
    // O_TRUNC lets a later call rewrite an existing file, as the resume test does with b.jpg,
    // instead of adding to its old bytes.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // In a void helper the gtest ASSERT macros return from makeFile only; the calling test goes
    // on, but the failure is still recorded.
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, data.constData(), size_t(data.size())), data.size());
    // Access and modification times both become mtime with zero nanoseconds; this is set after the
    // write, because a later write would move the modification time again.
    const timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ::futimens(fd, times);
    ::close(fd);
}

QByteArray contentOf(const QByteArray& path) {
    QFile f;
    if (!openNative(f, path)) return "<none>";
    return f.readAll();
}

// Every file below a folder, relative, sorted: what the copy left behind.
QStringList filesBelow(const QString& folder) {
    QStringList out;
    // Hidden and System are in the filter so that leftover files with hidden names are listed and
    // counted too.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(folder).relativeFilePath(it.next());
    // Sorting makes the list independent of directory order; the comparison is by code unit, so in
    // the first test the serial (digits) comes first and "Photos/Sub/c.jpg" precedes
    // "Photos/a.jpg" because 'S' sorts before 'a'.
    out.sort();
    return out;
}

// A scripted listener: it hands out prepared answers to the volume question and records the
// questions, the started files and the per-row copied counts, so the tests can check what the
// copier reported.
class Answers : public CopyListener {
public:
    // Consumed front first, one per question; once empty, every further question is answered with
    // Cancel.
    std::deque<VolumeAnswer> answers;
    QStringList asked;
    // Runs after the question is recorded and before an answer is taken, so a test can mount the
    // volume while the question is up.
    std::function<void()> whileAsked;  // what happens in the world while the question shows
    std::vector<std::pair<int, int>> copiedCounts;
    QStringList started;
    int stopAfter = -1;

    VolumeAnswer askForVolume(const QString& message, const std::function<bool()>& present) override {
        asked << message;
        // The copier must only ask for a volume that its presence check reports as absent.
        EXPECT_FALSE(present());
        if (whileAsked) whileAsked();
        if (answers.empty()) return VolumeAnswer::Cancel;
        const VolumeAnswer a = answers.front();
        answers.pop_front();
        // A Found answer is only consistent if the presence check turns true by now, that is,
        // after whileAsked ran.
        if (a == VolumeAnswer::Found) {
            EXPECT_TRUE(present());
        }
        return a;
    }
    void fileStarted(const QString& path, int number, int total) override {
        // Recorded as "number/total path", for example "1/4 F:\\x.jpg".
        started << QStringLiteral("%1/%2 %3").arg(number).arg(total).arg(path);
    }
    void entryCopied(int entry, int copied) override { copiedCounts.emplace_back(entry, copied); }
    // With stopAfter = 2 the copier is told to stop once the second file has started; the default
    // of -1 never stops it.
    bool stopRequested() override { return stopAfter >= 0 && started.size() >= stopAfter; }
};

// Discs are folders below the sandbox that the test mount table names as mounts; the album
// holds the pictures of "Holiday 2004" (three files) and a disc without a name (one).
class FileCopierTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resolved through symlinks, so the mount points written into the test mount table name
        // the sandbox folders as the file system reports them.
        root = nativeFromText(QDir(box.path()).canonicalPath());
        dest = root + "/dest";
        QDir().mkpath(textFromNative(dest));
        // Both mounts are appended to `mounts` before the table is handed to volumes; a mount
        // added afterwards would not be seen until the table is set again.
        holiday = mount("holiday", "/mnt/holiday");
        unnamed = mount("unnamed", "/mnt/unnamed");
        volumes.setMountInfoForTest(mounts);
        makeFile(root + "/mnt/holiday/Photos/a.jpg", "aaaa");
        makeFile(root + "/mnt/holiday/Photos/b.jpg", "bbbbbbbb");
        makeFile(root + "/mnt/holiday/Photos/Sub/c.jpg", "c");
        makeFile(root + "/mnt/unnamed/x.jpg", "xx");
        // Drive records are keyed by the serial that mount() derived, which ties each catalogued
        // disc to its mounted folder; the letters give the catalog paths such as
        // "E:\\Photos\\a.jpg".
        album.drive(holiday, {{"VolumeName", "Holiday 2004"}, {"DriveType", kDriveOptical}, {"Letter", "E"}});
        album.drive(unnamed, {{"VolumeName", ""}, {"DriveType", kDriveRemovable}, {"Letter", "F"}});
        // The sizes match the bytes written above (4, 8, 1 and 2), so the four pictures need 15
        // bytes, the figure the space test relies on; catalog folders use backslashes, and ""
        // means the volume's root.
        picture(1, holiday, "Photos", "a.jpg", 4);
        picture(2, holiday, "Photos", "b.jpg", 8);
        picture(3, holiday, "Photos\\Sub", "c.jpg", 1);
        picture(4, unnamed, "", "x.jpg", 2);
    }

    // A mount line of an anonymous device on a folder below the sandbox; returns its serial.
    QString mount(const QByteArray& source, const QByteArray& where, const QByteArray& device = "0:77") {
        // A /proc/self/mountinfo line: mount id "4"+n (41, 42, ...), parent 1, the major:minor
        // device, root "/", the mount point below the sandbox, options, the "-" separator, type
        // iso9660, source and super options.
        const QByteArray line = "4" + QByteArray::number(++lines) + " 1 " + device + " / " + root + where +
                                " ro - iso9660 " + source + " ro\n";
        mounts += line;
        // The serial comes from parsing the very line just written, so the album's drive record
        // and the mounted volume agree.
        return QString::number(volumeSerial("iso9660", "", parseMountInfo(line).front(), false));
    }
    void picture(int id, const QString& drive, const QString& path, const QString& name, int size) {
        album.picture(id, name, {{"Drive", drive}, {"Path", path}, {"RealSize", size}});
    }
    CopyOutcome copyAll(const QList<int>& ids = {1, 2, 3, 4}) {
        // The plan is rebuilt on every call, so counts start fresh for each run, and it is kept in
        // the fixture so tests can read its rows afterwards.
        plan = makeCopyPlan(album.catalog(), ids);
        // Caption order puts " (F:)" (the unnamed disc) before "Holiday 2004 (E:)".
        sortByCaption(plan);
        FileCopier copier(volumes, answers);
        // A writer is only installed when a test filled in createTemporary; otherwise the copier
        // keeps its own.
        if (writer.createTemporary) copier.setWriter(writer);
        return copier.copy(plan, textFromNative(dest));
    }

    test::Sandbox box;
    test::AlbumBuilder album{box.file("album")};
    QByteArray root, dest;
    // The base table holds only the root file system; mount() appends a line per disc.
    QByteArray mounts = "1 0 0:30 / / rw - ext4 /dev/root rw\n";
    // Counts mount() calls so that each line gets its own mount id.
    int lines = 0;
    QString holiday, unnamed;
    Volumes volumes;
    Answers answers;
    CopyWriter writer;
    CopyPlan plan;
};

TEST_F(FileCopierTest, MirrorsEachVolumeAsAFolderOfItsOwnWithTimesKept) {
    const CopyOutcome r = copyAll();
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.copied, 4);
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
    EXPECT_TRUE(answers.asked.isEmpty());
    // The disc without a name goes under its serial; no temporary file stays behind.
    EXPECT_EQ(filesBelow(textFromNative(dest)),
              (QStringList{unnamed + "/x.jpg", "Holiday 2004/Photos/Sub/c.jpg", "Holiday 2004/Photos/a.jpg",
                           "Holiday 2004/Photos/b.jpg"}));
    EXPECT_EQ(contentOf(dest + "/Holiday 2004/Photos/b.jpg"), "bbbbbbbb");
    EXPECT_EQ(statNative(dest + "/Holiday 2004/Photos/Sub/c.jpg").modifiedMs, int64_t(kTakenAt) * 1000);
    // Rows in caption order: " (F:)" before "Holiday 2004 (E:)"; the Copied column counted up.
    EXPECT_EQ(plan.entries[1].copied, 3);
    EXPECT_EQ(answers.copiedCounts.back(), std::make_pair(1, 3));
    // Numbering runs across all rows: the F: file is first of four, and the holiday disc's
    // Sub/c.jpg is last.
    EXPECT_EQ(answers.started.front(), "1/4 F:\\x.jpg");
    EXPECT_EQ(answers.started.back(), "4/4 E:\\Photos\\Sub\\c.jpg");
}

TEST(VolumeFolders, SafeNamesAndNumbersForTakenOnes) {
    test::Sandbox box;
    // The destination is the sandbox itself, holding the file "Taken" and the folder "Mine" that
    // the last two names run into.
    const QByteArray dest = nativeFromText(box.path());
    test::writeAll(box.file("Taken"), "a file, not a folder");
    QDir().mkpath(box.file("Mine"));
    CopyPlan plan;
    // Built with an explicit length of 4, so the string keeps its embedded NUL character.
    const QString names[] = {"Holiday", "Holiday", "a/b", QString::fromUtf8("n\0ul", 4), ".", "..", "",
                             "   ",     "Taken",   "Mine"};
    for (const QString& name : names) {
        DiscEntry e;
        e.volumeName = name;
        e.serial = "7";
        plan.entries.push_back(e);
    }
    const std::vector<QByteArray> folders = volumeFolders(plan, dest);
    ASSERT_EQ(folders.size(), std::size(names));
    // Another disc of the same name numbers on, as does the serial standing in for unusable names;
    // a file in the way is passed by, a folder merged into.
    const char* const expected[] = {"Holiday", "Holiday (2)", "ab",    "nul",       "7",
                                    "7 (2)",   "7 (3)",       "7 (4)", "Taken (2)", "Mine"};
    for (size_t i = 0; i < folders.size(); ++i) EXPECT_EQ(folders[i], expected[i]) << i;
    // The number goes before the last extension only: "a.b.jpg" becomes "a.b (2).jpg", while a
    // name that is only a leading-dot part, or has no dot, gets it at the end.
    EXPECT_EQ(numberedName("a.b.jpg", 2), "a.b (2).jpg");
    EXPECT_EQ(numberedName(".hidden", 3), ".hidden (3)");
    EXPECT_EQ(numberedName("README", 2), "README (2)");
}

TEST_F(FileCopierTest, OtherContentUnderTheNameGetsANumberAndARunAgainResumes) {
    // Different content already sits where a.jpg's copy would go, so its copy must take a numbered
    // name.
    makeFile(dest + "/Holiday 2004/Photos/a.jpg", "someone else's");
    answers.stopAfter = 2;  // the first copy is interrupted after two files
    CopyOutcome r = copyAll();
    // The two files done before stopping are x.jpg (first in caption order) and a.jpg, written as
    // "a (2).jpg".
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.copied, 2);

    // A fresh listener clears stopAfter and the recorded questions and counts.
    answers = Answers();
    r = copyAll();
    EXPECT_FALSE(r.cancelled);
    // The second run copies b.jpg and c.jpg and finds x.jpg and "a (2).jpg" already there.
    EXPECT_EQ(r.copied, 2);
    EXPECT_EQ(r.alreadyThere, 2);
    EXPECT_EQ(contentOf(dest + "/Holiday 2004/Photos/a.jpg"), "someone else's");
    EXPECT_EQ(contentOf(dest + "/Holiday 2004/Photos/a (2).jpg"), "aaaa");

    // Once more: everything is there whole, nothing new is written.
    r = copyAll();
    EXPECT_EQ(r.copied, 0);
    // The Copied column counts files found already there as well, hence 3 for the holiday row with
    // nothing written.
    EXPECT_EQ(r.alreadyThere, 4);
    EXPECT_EQ(plan.entries[1].copied, 3);
    // The five files are x.jpg, a.jpg (the other content), "a (2).jpg", b.jpg and Sub/c.jpg.
    EXPECT_EQ(filesBelow(textFromNative(dest)).size(), 5);

    // A changed original is not whole any more: it is copied beside the old copy.
    makeFile(root + "/mnt/holiday/Photos/b.jpg", "BBBBBBBB", kTakenAt + 3600);
    r = copyAll();
    EXPECT_EQ(r.copied, 1);
    EXPECT_EQ(contentOf(dest + "/Holiday 2004/Photos/b (2).jpg"), "BBBBBBBB");
    EXPECT_EQ(contentOf(dest + "/Holiday 2004/Photos/b.jpg"), "bbbbbbbb");
}

TEST_F(FileCopierTest, RefusesWhenTheSpaceIsShortAndSaysByHowMuch) {
    // The four pictures need 4+8+1+2 = 15 bytes; with 10 free the message reports the difference,
    // 15 - 10 = 5.
    plan = makeCopyPlan(album.catalog(), {1, 2, 3, 4});
    plan.freeSpace = 10;  // 15 needed
    FileCopier copier(volumes, answers);
    const CopyOutcome r = copier.copy(plan, textFromNative(dest));
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains("5 bytes too few")) << r.error.toStdString();
    EXPECT_TRUE(filesBelow(textFromNative(dest)).isEmpty());
    // A destination folder that does not exist is refused as well.
    EXPECT_FALSE(copier.copy(plan, textFromNative(dest + "/missing")).ok());
}

TEST_F(FileCopierTest, AMissingVolumeIsAskedForOnceAndFoundWhereItAppears) {
    // The holiday disc is not in; it turns up on another mount point than it ever had.
    mounts = "1 0 0:30 / / rw - ext4 /dev/root rw\n";
    lines = 0;
    const QString serial = mount("/dev/pelorin-test-disc", "/mnt/holiday", "240:77");
    mount("unnamed", "/mnt/unnamed");
    // The table as it would be with the disc in, used once the disc "appears".
    const QByteArray withDisc = mounts;
    // The table actually in force lists only the unnamed disc, so the holiday disc is missing.
    mounts = "1 0 0:30 / / rw - ext4 /dev/root rw\n";
    mount("unnamed", "/mnt/unnamed");
    volumes.setMountInfoForTest(mounts);
    album.drive(serial, {{"VolumeName", "Holiday 2004"}, {"DriveType", kDriveOptical}, {"Letter", "E"}});
    picture(5, serial, "Photos", "a.jpg", 4);
    picture(6, serial, "Photos", "b.jpg", 8);

    answers.answers = {VolumeAnswer::Found};
    // While the question is up, the folder moves and the table is swapped to show the same line at
    // root/elsewhere, so the disc can only be found by its serial at a new mount point.
    answers.whileAsked = [&] {
        QDir().rename(box.file("mnt/holiday"), box.file("elsewhere"));
        QByteArray moved = withDisc;
        volumes.setMountInfoForTest(moved.replace(root + "/mnt/holiday", root + "/elsewhere"));
    };
    // Picture 4 sits between the two holiday pictures, yet the disc is asked for just once.
    const CopyOutcome r = copyAll({5, 4, 6});
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_EQ(answers.asked.front(),
              "Insert the disc 'Holiday 2004' (serial " + serial + ") or connect the volume that holds it.");
    EXPECT_EQ(r.copied, 3);
    EXPECT_EQ(contentOf(dest + "/Holiday 2004/Photos/b.jpg"), "bbbbbbbb");
}

TEST_F(FileCopierTest, SkipLeavesTheVolumeOutAndCancelEndsTheCopy) {
    // Only the root file system is mounted, so both discs are missing.
    volumes.setMountInfoForTest("1 0 0:30 / / rw - ext4 /dev/root rw\n");  // neither disc is in
    answers.answers = {VolumeAnswer::Skip, VolumeAnswer::Skip};
    CopyOutcome r = copyAll();
    EXPECT_EQ(answers.asked.size(), 2);  // each once
    EXPECT_EQ(r.skipped, 4);
    // One problem per skipped volume, not one per file.
    EXPECT_EQ(r.problems.size(), 2);
    EXPECT_TRUE(filesBelow(textFromNative(dest)).isEmpty());

    answers = Answers();
    answers.answers = {VolumeAnswer::Cancel};
    r = copyAll();
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(answers.asked.size(), 1);  // the second disc is not asked for after Cancel
}

TEST_F(FileCopierTest, ADestinationInsideTheSourceIsNotCopiedIntoItself) {
    // The destination lies inside the holiday disc's Photos folder, which the copier reads from.
    dest = root + "/mnt/holiday/Photos/out";
    QDir().mkpath(textFromNative(dest));
    // An earlier copy there was catalogued too.
    makeFile(dest + "/Holiday 2004/Photos/a.jpg", "aaaa");
    // Picture 7's original lies below the destination, so it is the one refused; picture 1 either
    // matches the existing copy or is copied.
    picture(7, holiday, "Photos\\out\\Holiday 2004\\Photos", "a.jpg", 4);
    // A second run must not copy the destination into itself or create numbered copies.
    for (int run = 0; run < 2; ++run) {
        const CopyOutcome r = copyAll({1, 7});
        EXPECT_EQ(r.alreadyThere + r.copied, 1);
        EXPECT_EQ(r.failed, 1);
        ASSERT_EQ(r.problems.size(), 1);
        EXPECT_TRUE(r.problems.front().contains("lies in the destination folder"))
            << r.problems.front().toStdString();
    }
    EXPECT_EQ(filesBelow(textFromNative(dest)), QStringList{"Holiday 2004/Photos/a.jpg"});
}

TEST_F(FileCopierTest, DestinationsThatCannotTakeTheCopyLeaveNoFileBehind) {
    struct Case {
        const char* name;
        CopyWriter writer;
        const char* reason;
    };
    // The real functions, used for whichever half a case leaves alone.
    const CopyWriter system = systemWriter();
    const Case cases[] = {
        {"read-only",
         {[](const QByteArray&, QByteArray*) {
              // Creating the temporary file fails at once with errno set, as on a read-only mount.
              errno = EROFS;
              return -1;
          },
          system.copyBytes},
         "Read-only file system"},
        {"full disk",
         {system.createTemporary,
          [](int, int to, QString* error) {
              (void)!::write(to, "ha", 2);  // half written, then the disk is full
              *error = errorText(ENOSPC);
              return false;
          }},
         "No space left on device"},
        {"short copy",
         {system.createTemporary, [](int, int to, QString*) { return ::write(to, "a", 1) == 1; }},
         "the copy holds 1 bytes, the original 4"},
    };
    for (const Case& c : cases) {
        writer = c.writer;
        const CopyOutcome r = copyAll({1});
        EXPECT_EQ(r.failed, 1) << c.name;
        ASSERT_EQ(r.problems.size(), 1) << c.name;
        // Each problem begins with the file's catalog path and ": ".
        EXPECT_TRUE(r.problems.front().startsWith("E:\\Photos\\a.jpg: ")) << r.problems.front().toStdString();
        EXPECT_TRUE(r.problems.front().contains(c.reason)) << r.problems.front().toStdString();
        // No file may remain, temporary or final.
        EXPECT_EQ(filesBelow(textFromNative(dest)), QStringList()) << c.name;
    }
}

TEST_F(FileCopierTest, AFolderWithoutWriteAccessGetsAMessage) {
    // Permission bits do not stop root, so the test cannot fail the write that way.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder; the read-only seam case covers it";
    ::chmod(dest.constData(), 0555);
    const CopyOutcome r = copyAll({1});
    ::chmod(dest.constData(), 0755);
    EXPECT_EQ(r.failed, 1);
    ASSERT_EQ(r.problems.size(), 1);
    EXPECT_TRUE(r.problems.front().contains("Permission denied")) << r.problems.front().toStdString();
}

TEST_F(FileCopierTest, NamesThatAreNotUtf8KeepTheirBytes) {
    // Bytes that are not valid UTF-8, in both the folder and the file name.
    const QByteArray folder = "D\xfcr";  // Latin-1, not UTF-8
    const QByteArray name = "caf\xe9.jpg";
    makeFile(root + "/mnt/holiday/" + folder + "/" + name, "latin");
    // The catalog holds the names as text; the copy must still land under the original bytes.
    picture(8, holiday, textFromNative(folder), textFromNative(name), 5);
    const CopyOutcome r = copyAll({8});
    EXPECT_EQ(r.copied, 1) << r.problems.join('\n').toStdString();
    EXPECT_EQ(contentOf(dest + "/Holiday 2004/" + folder + "/" + name), "latin");
    // QTemporaryDir cannot remove names it cannot decode.
    for (const QByteArray& base : {root + "/mnt/holiday/", dest + "/Holiday 2004/"}) {
        ::unlink((base + folder + "/" + name).constData());
        ::rmdir((base + folder).constData());
    }
}

TEST_F(FileCopierTest, CatalogPathsThatWouldLeaveTheDestinationAreRefused) {
    makeFile(root + "/mnt/holiday/evil.jpg", "e");
    // A catalog folder that climbs two levels out of Photos.
    picture(9, holiday, "Photos\\..\\..", "a.jpg", 4);
    // A file name that is itself "..".
    picture(10, holiday, "", "..", 1);
    const CopyOutcome r = copyAll({9, 10});
    EXPECT_EQ(r.failed, 2);
    EXPECT_EQ(r.copied, 0);
    // Nothing appears in the destination, nor in the sandbox root above it.
    EXPECT_TRUE(filesBelow(textFromNative(root + "/dest")).isEmpty());
    EXPECT_FALSE(statNative(root + "/a.jpg").ok());
}

}  // namespace
}  // namespace pelorin
