/*
 * Tests FolderWalk, which walks a folder tree depth first and hands each regular file to a
 * callback as a WalkEntry; paths it skips are reported as WalkProblems through a sink. Trees are
 * built with raw POSIX calls on native byte paths, so names need not be UTF-8. listingOrder
 * rebuilds the expected order from listFolder and statNative, without using the walk. walk()
 * installs the problem sink before forEach, collects every entry, and records whether forEach ran
 * to the end; an optional extra callback decides per entry whether handling succeeded, and failure
 * ends that entry's folder.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/platform/nativefs.h"
#include "import/walk.h"
#include "support/sandbox.h"

#include <thread>

namespace pelorin {
namespace {

using test::Sandbox;

// QFile::encodeName turns a QString path into the local 8-bit bytes the POSIX calls take.
QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// Makes a file of the given bytes at a native path (names need not be UTF-8).
void makeFile(const QByteArray& path, const QByteArray& content = "x") {
    // O_TRUNC makes a second call on the same path replace the content. An ASSERT here returns
    // only from this helper, not from the calling test.
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    // A short write counts as a failure.
    ASSERT_EQ(::write(fd, content.constData(), content.size()), content.size());
    ::close(fd);
}
void makeFolder(const QByteArray& path) {
    ASSERT_EQ(::mkdir(path.constData(), 0755), 0) << path.constData();
}
void makeLink(const QByteArray& target, const QByteArray& link) {
    ASSERT_EQ(::symlink(target.constData(), link.constData()), 0) << link.constData();
}

// The files below a folder in the order the walk must hand them over: depth first, every folder
// in the order the file system lists it (not sorted), a sub-folder entered where it is listed.
void listingOrder(const QByteArray& folder, QStringList* out) {
    std::vector<FolderEntry> entries;
    // A null error pointer is passed; the entries keep the order the file system lists them in.
    listFolder(folder, &entries, nullptr);
    for (const FolderEntry& e : entries) {
        const QByteArray path = folder + '/' + e.name;
        const NativeStat st = statNative(path);
        // Only folders are recursed into and only regular files are added, so pipes and other
        // special files drop out.
        if (st.isFolder)
            listingOrder(path, out);
        else if (st.isFile)
            out->append(textFromNative(path));
    }
}

struct WalkRun {
    QStringList paths;
    std::vector<WalkEntry> entries;
    std::vector<WalkProblem> problems;
    bool finished = false;

    // Sorted because the order of problems follows the file system's listing order, which the
    // tests do not fix.
    [[nodiscard]] QStringList problemPaths(WalkProblem::Kind kind) const {
        QStringList out;
        for (const WalkProblem& p : problems)
            if (p.kind == kind) out << p.path;
        out.sort();
        return out;
    }
};

WalkRun walk(FolderWalk& w, const std::function<bool(const WalkEntry&)>& extra = {}) {
    WalkRun r;
    // The sink captures r by reference; this is valid because forEach runs to completion inside
    // this function.
    w.setProblemSink([&](const WalkProblem& p) { r.problems.push_back(p); });
    r.finished = w.forEach([&](const WalkEntry& e) {
        r.paths << e.path;
        r.entries.push_back(e);
        // Without an extra callback, every entry counts as handled successfully.
        return extra ? extra(e) : true;
    });
    return r;
}

TEST(FolderWalk, DepthFirstInListingOrderAndCountsTheSameFiles) {
    Sandbox box;
    const QByteArray root = native(box.path());
    for (const char* f : {"b", "b/inner", "b/inner/deep", "d", "e"}) makeFolder(root + '/' + f);
    for (const char* f :
         {"a.jpg", "c.txt", "f.JPG", "b/1.png", "b/inner/2.jpg", "b/inner/deep/3.jpg", "b/4.jpg", "e/5.gif"})
        makeFile(root + '/' + f);

    QStringList expected;
    listingOrder(root, &expected);
    ASSERT_EQ(expected.size(), 8);

    // The trailing separator is dropped from root(), while FolderWalk("/") keeps "/".
    FolderWalk w(root + "/");  // a trailing separator walks the same folder
    EXPECT_EQ(w.root(), root);
    // count() is 8 although only the JPG and GIF files match: it counts every file, and taken
    // marks which ones pass the masks.
    w.setSelection(MaskSet({"*.GIF", "*.JPG"}), false);
    EXPECT_EQ(w.count(), 8);
    const WalkRun r = walk(w);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.paths, expected);
    EXPECT_TRUE(r.problems.empty());
    for (const WalkEntry& e : r.entries) {
        // Extensions come upper-cased, so a.jpg and f.JPG both match "*.JPG".
        EXPECT_EQ(e.taken, e.extension == "JPG" || e.extension == "GIF") << e.path.toStdString();
        EXPECT_EQ(e.folder + '/' + e.name, e.path);
        EXPECT_EQ(e.nativePath, e.nativeFolder + '/' + nativeFromText(e.name));
    }
    EXPECT_EQ(FolderWalk("/").root(), "/");
}

TEST(FolderWalk, EntriesCarrySizeTimeAndExtension) {
    Sandbox box;
    const QByteArray root = native(box.path());
    // The extension is the text after the last dot, upper-cased ("jPeG" gives "JPEG"); README has
    // no dot and gets "".
    makeFile(root + "/Shot.Final.jPeG", "0123456789");
    makeFile(root + "/README", "");
    const QDateTime stamp(QDate(2004, 7, 1), QTime(12, 30, 4));
    {
        QFile f(box.file("Shot.Final.jPeG"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    FolderWalk w(root);
    // An empty mask set with the second argument true selects all files.
    w.setSelection({}, true);
    const WalkRun r = walk(w);
    ASSERT_EQ(r.entries.size(), 2u);
    for (const WalkEntry& e : r.entries) {
        EXPECT_TRUE(e.taken);  // "All files"
        if (e.name == "README") {
            EXPECT_EQ(e.extension, "");
            EXPECT_EQ(e.size, 0);
        } else {
            EXPECT_EQ(e.extension, "JPEG");
            EXPECT_EQ(e.size, 10);
            EXPECT_EQ(e.modified, stamp);
        }
    }
}

TEST(FolderWalk, LinksBackIntoTheCurrentPathAreNotFollowed) {
    Sandbox box;
    const QByteArray root = native(box.path());
    makeFolder(root + "/a");
    makeFolder(root + "/a/b");
    makeFile(root + "/a/pic.jpg");
    // "../.." from a/b leads to the root and "." in a leads to a itself, both folders on the
    // current path. The link "other" leads to a sibling, so it is followed: pic.jpg is found
    // twice, and both loops are reported again under other/.
    makeLink("../..", root + "/a/b/up");  // to the walk's root
    makeLink(".", root + "/a/self");
    makeLink("a", root + "/other");  // a sibling: not a loop, followed

    FolderWalk w(root);
    // The two files are a/pic.jpg and other/pic.jpg.
    EXPECT_EQ(w.count(), 2);
    const WalkRun r = walk(w);
    EXPECT_TRUE(r.finished);
    QStringList got = r.paths;
    got.sort();
    EXPECT_EQ(got, (QStringList{box.path() + "/a/pic.jpg", box.path() + "/other/pic.jpg"}));
    EXPECT_EQ(r.problemPaths(WalkProblem::LinkLoop),
              (QStringList{box.path() + "/a/b/up", box.path() + "/a/self", box.path() + "/other/b/up",
                           box.path() + "/other/self"}));
}

TEST(FolderWalk, FilesAndFoldersThatVanishAreReportedAndTheWalkGoesOn) {
    Sandbox box;
    const QByteArray root = native(box.path());
    for (const char* f : {"s1", "s2", "s3"}) {
        makeFolder(root + '/' + f);
        for (const char* n : {"/a.jpg", "/b.jpg", "/c.jpg"}) makeFile(root + '/' + f + n);
    }
    makeLink("nowhere", root + "/dangling");
    // A link to itself cannot be resolved, and is reported as Vanished like the dangling link.
    makeLink("me", root + "/me");  // a link to itself

    // The first file handled deletes the other two files of its folder and the other two folders.
    QStringList removed;
    FolderWalk w(root);
    // Only the first entry deletes anything; removed is non-empty afterwards, so later calls just
    // return true. What was deleted had already been listed, so the walk meets it missing.
    const WalkRun r = walk(w, [&](const WalkEntry& e) {
        if (!removed.isEmpty()) return true;
        for (const QString& f : QDir(e.folder).entryList(QDir::Files))
            if (f != e.name && QFile::remove(e.folder + '/' + f)) removed << e.folder + '/' + f;
        const QString mine = QFileInfo(e.folder).fileName();
        for (const QString& d : QStringList{"s1", "s2", "s3"})
            if (d != mine && QDir(box.file(d)).removeRecursively()) removed << box.file(d);
        return true;
    });
    EXPECT_TRUE(r.finished);
    // No entry except the first survives the deletions.
    ASSERT_EQ(r.entries.size(), 1u);
    removed << box.file("dangling") << box.file("me");
    removed.sort();
    EXPECT_EQ(r.problemPaths(WalkProblem::Vanished), removed);
    for (const WalkProblem& p : r.problems)
        EXPECT_TRUE(p.text.startsWith("Skipped " + p.path)) << p.text.toStdString();
}

// Capabilities belong to a thread: this one stops overriding file permissions, as for any user,
// while the rest of the process keeps them. False when the thread may not change them.
bool dropPermissionOverrides() {
    // Version 3 uses two 32-bit data words, and pid 0 addresses the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    // cap / 32 picks the word and cap % 32 the bit. Only the effective set is cleared.
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) data[cap / 32].effective &= ~(1u << (cap % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}

TEST(FolderWalk, AFolderWithoutReadPermissionIsReportedAndSkipped) {
    Sandbox box;
    const QByteArray root = native(box.path());
    makeFolder(root + "/locked");
    makeFile(root + "/locked/in.jpg");
    makeFile(root + "/out.jpg");
    // Mode 0 takes away both reading the folder and searching it.
    ASSERT_EQ(::chmod((root + "/locked").constData(), 0), 0);
    bool dropped = true;
    int counted = -1;
    WalkRun r;
    // On a thread of its own, so that root (as in CI) meets the permission as a user would.
    std::thread([&] {
        // Only root has overrides to drop. If capset fails, dropped becomes false, nothing is
        // walked and the test is skipped.
        if (::geteuid() == 0) dropped = dropPermissionOverrides();
        if (!dropped) return;
        FolderWalk w(root);
        counted = w.count();
        r = walk(w);
    }).join();
    ::chmod((root + "/locked").constData(), 0755);
    if (!dropped) GTEST_SKIP() << "this root cannot give up its permission overrides";
    // The locked folder adds nothing to the count.
    EXPECT_EQ(counted, 1);
    EXPECT_EQ(r.paths, QStringList{box.path() + "/out.jpg"});
    EXPECT_EQ(r.problemPaths(WalkProblem::UnreadableFolder), QStringList{box.path() + "/locked"});
}

TEST(FolderWalk, ARootThatCannotBeListedIsReported) {
    Sandbox box;
    makeFile(native(box.file("file")));
    // Both a missing path and a regular file used as root give a count of 0, no entries, and one
    // UnreadableFolder problem whose text starts "Cannot read the folder ".
    for (const QString& root : {box.file("missing"), box.file("file")}) {
        FolderWalk w(native(root));
        EXPECT_EQ(w.count(), 0);
        const WalkRun r = walk(w);
        EXPECT_TRUE(r.finished);
        EXPECT_TRUE(r.entries.empty());
        ASSERT_EQ(r.problemPaths(WalkProblem::UnreadableFolder), QStringList{root});
        EXPECT_TRUE(r.problems[0].text.startsWith("Cannot read the folder " + root));
    }
}

TEST(FolderWalk, NamesThatAreNotUtf8AreFoundAndOpened) {
    Sandbox box;
    const QByteArray root = native(box.path());
    // Both the folder name and the file name hold bytes that are not valid UTF-8.
    const QByteArray folder = root + "/R\xe9sum\xe9";
    const QByteArray file = folder + "/caf\xe9\xff.JPG";
    makeFolder(folder);
    makeFile(file, "picture bytes");

    FolderWalk w(root);
    w.setSelection(MaskSet({"*.JPG"}), false);
    EXPECT_EQ(w.count(), 1);
    const WalkRun r = walk(w);
    ASSERT_EQ(r.entries.size(), 1u);
    const WalkEntry& e = r.entries[0];
    EXPECT_TRUE(e.taken);
    EXPECT_EQ(e.extension, "JPG");
    EXPECT_EQ(e.nativePath, file);
    EXPECT_EQ(e.nativeFolder, folder);
    // The text path converts back to exactly the original bytes, so the file can be opened from
    // it.
    EXPECT_EQ(nativeFromText(e.path), file);  // the text form leads back to the bytes
    QFile f;
    QString error;
    ASSERT_TRUE(openNative(f, nativeFromText(e.path), &error)) << error.toStdString();
    EXPECT_EQ(f.readAll(), "picture bytes");
    // QTemporaryDir cannot remove what Qt cannot name
    EXPECT_EQ(::unlink(file.constData()), 0);
    EXPECT_EQ(::rmdir(folder.constData()), 0);
}

TEST(FolderWalk, NamesWithABackslashAreSkippedWithALogLine) {
    Sandbox box;
    const QByteArray root = native(box.path());
    // Names with a backslash, both the file and the folder, are reported as BackslashName; the
    // folder's c.jpg is never reached, so count() is 1.
    makeFile(root + "/a\\b.jpg");
    makeFolder(root + "/x\\y");
    makeFile(root + "/x\\y/c.jpg");
    makeFile(root + "/ok.jpg");
    FolderWalk w(root);
    EXPECT_EQ(w.count(), 1);
    const WalkRun r = walk(w);
    EXPECT_EQ(r.paths, QStringList{box.path() + "/ok.jpg"});
    EXPECT_EQ(r.problemPaths(WalkProblem::BackslashName),
              (QStringList{box.path() + "/a\\b.jpg", box.path() + "/x\\y"}));
}

TEST(FolderWalk, PipesAndOtherSpecialFilesAreLeftOut) {
    Sandbox box;
    const QByteArray root = native(box.path());
    // The pipe, and a link to it, are neither counted nor reported as problems.
    ASSERT_EQ(::mkfifo((root + "/pipe.jpg").constData(), 0644), 0);
    makeLink("pipe.jpg", root + "/to-pipe.jpg");
    makeFile(root + "/ok.jpg");
    FolderWalk w(root);
    w.setSelection({}, true);
    EXPECT_EQ(w.count(), 1);
    const WalkRun r = walk(w);
    EXPECT_EQ(r.paths, QStringList{box.path() + "/ok.jpg"});
    EXPECT_TRUE(r.problems.empty());
}

TEST(FolderWalk, KernelFilesystemsAreNotWalked) {
    if (!onSystemFilesystem("/proc")) GTEST_SKIP() << "no /proc here";
    Sandbox box;
    const QByteArray root = native(box.path());
    // The link into /proc is reported as UnreadableFolder and not entered; walking /proc directly
    // counts nothing.
    makeLink("/proc", root + "/proc");  // /proc/kmsg would block a reader
    makeFile(root + "/ok.jpg");
    FolderWalk w(root);
    w.setSelection({}, true);
    EXPECT_EQ(w.count(), 1);
    const WalkRun r = walk(w);
    EXPECT_EQ(r.paths, QStringList{box.path() + "/ok.jpg"});
    EXPECT_EQ(r.problemPaths(WalkProblem::UnreadableFolder), QStringList{box.path() + "/proc"});
    FolderWalk proc("/proc");
    EXPECT_EQ(proc.count(), 0);
}

TEST(FolderWalk, StopEndsEveryLevel) {
    Sandbox box;
    const QByteArray root = native(box.path());
    makeFolder(root + "/a");
    makeFolder(root + "/a/b");
    for (const char* f : {"/1.jpg", "/a/2.jpg", "/a/3.jpg", "/a/b/4.jpg", "/a/b/5.jpg", "/a/b/6.jpg"})
        makeFile(root + f);
    bool stop = false;
    FolderWalk w(root);
    // The stop request is polled during the walk, and afterEntry runs after entries.
    w.setStopRequest([&] { return stop; });
    int afterEntry = 0;
    w.setAfterEntry([&] { ++afterEntry; });
    int handled = 0;
    const WalkRun r = walk(w, [&](const WalkEntry&) {
        // The second entry raises stop. forEach then returns false with exactly two entries, at
        // every level of nesting.
        stop = ++handled == 2;
        return true;
    });
    EXPECT_FALSE(r.finished);
    EXPECT_EQ(r.entries.size(), 2u);
    EXPECT_GE(afterEntry, 2);
    EXPECT_EQ(w.count(), 0);  // the request still stands
}

TEST(FolderWalk, AFailedFileOrABadMaskEndsItsFolderOnly) {
    Sandbox box;
    const QByteArray root = native(box.path());
    makeFolder(root + "/d1");
    makeFolder(root + "/d2");
    for (const char* f : {"/d1/a.jpg", "/d1/b.jpg", "/d1/c.jpg", "/d2/x.jpg"}) makeFile(root + f);
    FolderWalk w(root);
    // The callback fails every d1 entry. The first failure ends d1 with one FolderFailed problem
    // whose text is "Error in getfiles with " plus that file's path, while d2 is still walked.
    const WalkRun r = walk(w, [](const WalkEntry& e) { return !e.folder.endsWith("/d1"); });
    EXPECT_EQ(r.paths.filter("/d1/").size(), 1);  // the first of d1 fails, the rest of d1 is left
    EXPECT_EQ(r.paths.filter("/d2/").size(), 1);
    ASSERT_EQ(r.problemPaths(WalkProblem::FolderFailed).size(), 1);
    EXPECT_EQ(r.problems[0].text, "Error in getfiles with " + r.paths.filter("/d1/")[0]);

    // A mask that is not valid fails the first file it is tried on.
    Sandbox box2;
    const QByteArray root2 = native(box2.path());
    makeFolder(root2 + "/sub");
    makeFile(root2 + "/sub/a.jpg");
    makeFile(root2 + "/sub/b.png");
    QStringList order;
    listingOrder(root2, &order);
    FolderWalk w2(root2);
    // "[X" is not a valid mask. b.png fails whichever order sub is listed in. a.jpg matches
    // "*.JPG" without reaching "[X", so it is handed over only when it is listed before b.png.
    w2.setSelection(MaskSet({"*.JPG", "[X"}), false);
    const WalkRun r2 = walk(w2);
    const QString png = box2.file("sub/b.png");
    EXPECT_EQ(r2.problemPaths(WalkProblem::FolderFailed), QStringList{png});
    EXPECT_EQ(r2.paths, order.first() == png ? QStringList{} : QStringList{box2.file("sub/a.jpg")});
    // Every entry that is handed over is taken.
    for (const WalkEntry& e : r2.entries) EXPECT_TRUE(e.taken);
}

TEST(FolderWalk, OneListedFileForTheRescanList) {
    Sandbox box;
    makeFile(native(box.file("one.tif")), "abcd");
    // entryFor builds one entry for a listed file; a missing path or a folder gives nullopt.
    const std::optional<WalkEntry> e = FolderWalk::entryFor(native(box.file("one.tif")));
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->path, box.file("one.tif"));
    EXPECT_EQ(e->folder, box.path());
    EXPECT_EQ(e->name, "one.tif");
    EXPECT_EQ(e->extension, "TIF");
    EXPECT_EQ(e->size, 4);
    EXPECT_TRUE(e->taken);
    EXPECT_FALSE(FolderWalk::entryFor(native(box.file("gone.tif"))).has_value());
    EXPECT_FALSE(FolderWalk::entryFor(native(box.path())).has_value());
}

}  // namespace
}  // namespace pelorin
