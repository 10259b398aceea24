/*
 * Copies the files of a copy plan into one folder per volume below a destination, making the
 * catalog's subfolders there. FileCopier::copy checks the destination and its free space and picks
 * the volume folder names. For each row, bringVolume makes sure the volume is present, asking the
 * listener if needed, and copyEntry then copies the row's files one by one. copyFile opens the
 * original and settles on a free or identical target name. writeCopy fills a temporary file in the
 * target folder through the CopyWriter, checks its size, sets permissions and times, and renames
 * it into place without replacing.
 */
#include "transfer/filecopier.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include "common/platform/nativefs.h"
#include "common/platform/volumes.h"
#include "transfer/copyplan.h"

namespace pelorin {

namespace {

// File systems keep modification times at different grains (FAT: two seconds).
constexpr int64_t kTimeGrainMs = 2000;

// Empty, "." and "..", and names holding "/" or NUL are refused, since they would name no file or
// leave the folder.
bool safeName(const QByteArray& name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

// The catalog folder as native names joined by "/"; null when a name would leave the folder or
// cannot be one.
std::optional<QByteArray> safeRelative(const QString& catalogPath) {
    // Catalog folders use "\"; empty parts are skipped, so "\Trips\\Rome" gives "Trips/Rome" and
    // an empty path gives an empty, not null, result: the volume's top.
    QByteArray out;
    for (const QString& part : catalogPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        const QByteArray name = nativeFromText(part);
        if (!safeName(name)) return std::nullopt;
        if (!out.isEmpty()) out += '/';
        out += name;
    }
    return out;
}

QByteArray safeFolderName(const QString& text) {
    QByteArray name = nativeFromText(text);
    // Slashes and NULs are removed, not refused: "A/B" becomes "AB". An empty result makes
    // volumeFolders try the next source for the name.
    name.replace('/', QByteArray()).replace('\0', QByteArray());
    // Names of this length are no longer names a person reads, and the file system limit is near.
    if (name == "." || name == ".." || name.trimmed().isEmpty() || name.size() > 200) return {};
    return name;
}

bool isAtOrBelow(const QByteArray& path, const QByteArray& folder) {
    if (folder == "/") return true;
    // The prefix must end at a name boundary: with folder "/data/out", "/data/out/x" is below it
    // but "/data/out2/x" is not.
    return path.startsWith(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

// Makes the folders of `relative` below `base` (which exists) as far as they are missing.
bool makeFolders(const QByteArray& base, const QByteArray& relative, QString* error) {
    QByteArray folder = base;
    for (const QByteArray& name : relative.split('/')) {
        if (name.isEmpty()) continue;
        folder += '/' + name;
        // The mode 0777 is reduced by the process umask, as with any mkdir.
        if (::mkdir(folder.constData(), 0777) == 0) continue;
        const int why = errno;
        // An existing name is accepted only when it is a folder; a file of that name fails the
        // copy.
        if (why == EEXIST && statNative(folder).isFolder) continue;
        *error = QStringLiteral("cannot make the folder %1: %2").arg(textFromNative(folder), errorText(why));
        return false;
    }
    return true;
}

bool copyByReading(int from, int to, QString* error) {
    // One 1 MiB buffer serves the whole file.
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n == 0) return true;
        if (n < 0) {
            // Interrupted reads and writes are retried; any other error ends the copy with a
            // message.
            if (errno == EINTR) continue;
            *error = QStringLiteral("cannot read the original: ") + errorText(errno);
            return false;
        }
        // A write may take fewer bytes than asked, so the rest of the chunk is written until all n
        // bytes are done.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                *error = QStringLiteral("cannot write the copy: ") + errorText(errno);
                return false;
            }
            done += w;
        }
    }
}

// The kernel copies between the files itself, and lets the file system share blocks where it can.
bool copyInKernel(int from, int to, QString* error) {
    bool any = false;
    for (;;) {
        // Null offsets make the call use and advance both files' own offsets; each call moves up
        // to 1 GiB, and 0 means the end of the original.
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, size_t(1) << 30, 0);
        if (n == 0) return true;
        if (n > 0) {
            any = true;
            continue;
        }
        if (errno == EINTR) continue;
        // The read/write fallback is taken only when the kernel refuses before any byte was
        // copied; once bytes have gone across, an error is reported instead.
        if (!any && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                     errno == EBADF || errno == EPERM))
            return copyByReading(from, to, error);
        *error = QStringLiteral("cannot write the copy: ") + errorText(errno);
        return false;
    }
}

int createInFolder(const QByteArray& folder, QByteArray* path) {
    // The temporary file lies in the target folder, so the later rename stays on one file system;
    // mkostemp replaces the six X's with a unique name and creates the file exclusively.
    QByteArray pattern = folder + "/.pelorin-copy-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    // The path is written only on success; on failure the caller reads errno.
    if (fd >= 0) *path = pattern;
    return fd;
}

// Renames without replacing: false with errno EEXIST when the name is taken meanwhile.
bool renameNew(const QByteArray& from, const QByteArray& to) {
    // RENAME_NOREPLACE fails with EEXIST when the target exists, where a plain rename would
    // replace it.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return true;
    // Only "not supported" errors go on to the link path; EEXIST and all others return false with
    // errno kept. link() also fails with EEXIST on a taken name, so that path never replaces a
    // file either, and the temporary name is unlinked afterwards.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    // Some file systems know no such rename; a hard link does the same where they have links.
    if (::link(from.constData(), to.constData()) != 0) return false;
    ::unlink(from.constData());
    return true;
}

// Read, not set and restored: setting it would race with threads that create files meanwhile.
unsigned currentUmask() {
    QFile status;
    if (openNative(status, "/proc/self/status")) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            // The value is octal: "Umask:\t0022" gives 022 (18).
            const unsigned mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok) return mask;
        }
    }
    // 022 is used when /proc cannot be read or has no Umask line.
    return 022;
}

int64_t milliseconds(const timespec& t) {
    // Nanoseconds truncate to whole milliseconds: 5 s and 999,999,999 ns give 5999.
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

CopyWriter systemWriter() {
    // The writer used unless replaced: mkostemp in the folder, and copy_file_range with a
    // read/write fallback.
    return {createInFolder, copyInKernel};
}

QByteArray numberedName(const QByteArray& name, int n) {
    // The number goes before the last dot: "a.jpg" with 2 gives "a (2).jpg" and "a.tar.gz" gives
    // "a.tar (2).gz". A name with no dot, or only a leading one such as ".profile", gets the
    // number at the end.
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray number = " (" + QByteArray::number(n) + ')';
    if (dot <= 0) return name + number;
    return name.left(dot) + number + name.mid(dot);
}

std::vector<QByteArray> volumeFolders(const CopyPlan& plan, const QByteArray& destination) {
    std::vector<QByteArray> folders;
    std::set<QByteArray> taken;
    for (const DiscEntry& e : plan.entries) {
        // The folder name comes from the volume name, else the serial, else "volume".
        QByteArray base = safeFolderName(e.volumeName);
        if (base.isEmpty()) base = safeFolderName(e.serial);
        if (base.isEmpty()) base = "volume";
        QByteArray name = base;
        // The first try is the bare name, then " (2)", " (3)" and so on.
        for (int n = 2;; ++n) {
            const NativeStat there = statNative(destination + '/' + name);
            // A name is free when no earlier row took it and the destination has nothing there or
            // a folder of that name. An existing folder is reused, so a second run copies into the
            // same folder again.
            if (!taken.count(name) && (!there.ok() || there.isFolder)) break;
            name = base + " (" + QByteArray::number(n) + ')';
        }
        taken.insert(name);
        folders.push_back(name);
    }
    return folders;
}

QString volumeRequestText(const DiscEntry& entry) {
    const QString disc =
        QStringLiteral("Insert the disc '%1' (serial %2) ").arg(entry.volumeName, entry.serial);
    // The device is named only for an optical row that readThroughDrive has set.
    if (entry.optical() && !entry.readThrough.isEmpty())
        return disc + QStringLiteral("into %1 or connect the volume that holds it.").arg(entry.readThrough);
    return disc + QStringLiteral("or connect the volume that holds it.");
}

FileCopier::FileCopier(Volumes& volumes, CopyListener& listener)
    : mVolumes(volumes), mListener(listener), mWriter(systemWriter()) {
    // The copies get the originals' permissions as the user's mask allows, as cp gives them.
    mUmask = currentUmask();
}

CopyOutcome FileCopier::copy(CopyPlan& plan, const QString& destination) {
    CopyOutcome outcome;
    const QByteArray native = nativeFromText(destination);
    // The destination must already exist as a folder; it is never created here.
    if (destination.isEmpty() || !statNative(native).isFolder) {
        outcome.error = QStringLiteral("The folder '%1' does not exist.").arg(destination);
        return outcome;
    }
    // A known shortage stops the run before anything is copied.
    if (const std::optional<QString> shortage = spaceShortage(plan, destination)) {
        outcome.error = *shortage;
        return outcome;
    }
    // Made canonical so that isAtOrBelow can compare it with the canonical source folders.
    mDestination = canonicalNative(native);
    const std::vector<QByteArray> folders = volumeFolders(plan, mDestination);
    // Counts restart at 0, so a plan copied again reports only this run.
    for (DiscEntry& e : plan.entries) e.copied = 0;
    int number = 0;
    for (size_t i = 0; i < plan.entries.size() && !outcome.cancelled; ++i) {
        DiscEntry& entry = plan.entries[i];
        const int count = static_cast<int>(entry.items.size());
        if (!bringVolume(entry, &outcome)) {
            // A cancel ends the whole run; a refused or missing volume only skips its row. Its
            // files still advance `number`, so later files keep their planned numbers out of
            // plan.files.
            if (outcome.cancelled) break;
            outcome.skipped += count;
            number += count;
            continue;
        }
        copyEntry(plan, static_cast<int>(i), mDestination + '/' + folders[i], &number, &outcome);
    }
    return outcome;
}

bool FileCopier::bringVolume(const DiscEntry& entry, CopyOutcome* outcome) {
    bool isNumber = false;
    // Serials are looked up as unsigned numbers; a serial that does not parse cannot be located,
    // and its row is skipped with a problem.
    const uint serial = entry.serial.toUInt(&isNumber);
    const QString who = QStringLiteral("'%1' (serial %2)").arg(entry.volumeName, entry.serial);
    if (!isNumber) {
        outcome->problems
            << QStringLiteral("The files of %1 were not copied: no volume has that serial.").arg(who);
        return false;
    }
    // The volume is recognized by its serial together with the first file's folder; an empty row
    // looks for the top.
    const QString top = entry.items.empty() ? QString() : entry.items.front().path;
    const auto present = [this, serial, &top] { return mVolumes.locateFolder(serial, top).has_value(); };
    if (present()) return true;
    // The listener gets `present` so it can test again while it waits; after a Found answer the
    // volume is checked once more rather than trusted.
    switch (mListener.askForVolume(volumeRequestText(entry), present)) {
        case VolumeAnswer::Found:
            if (present()) return true;
            outcome->problems
                << QStringLiteral("The files of %1 were not copied: the volume is not mounted.").arg(who);
            return false;
        case VolumeAnswer::Skip:
            outcome->problems << QStringLiteral("The files of %1 were skipped.").arg(who);
            return false;
        case VolumeAnswer::Cancel:
            outcome->cancelled = true;
            return false;
    }
    return false;
}

void FileCopier::copyEntry(CopyPlan& plan, int index, const QByteArray& base, int* number,
                           CopyOutcome* outcome) {
    DiscEntry& entry = plan.entries[static_cast<size_t>(index)];
    // bringVolume has already accepted this serial as a number.
    const uint serial = entry.serial.toUInt();
    struct Located {
        std::optional<QByteArray> folder;
        QByteArray canonical;
        bool made = false;  // its folder below the destination exists
    };
    std::map<QString, Located> located;  // by catalog folder: a disc's files share few folders
    bool baseMade = false;
    for (size_t j = 0; j < entry.items.size(); ++j) {
        // Checked before each file, so a stop ends the row between files; files already copied
        // stay.
        if (mListener.stopRequested()) {
            outcome->cancelled = true;
            return;
        }
        const PlannedFile& item = entry.items[j];
        // `number` is shared across rows and advanced before the checks, so a failing file still
        // takes its place in the count.
        mListener.fileStarted(entry.files.value(static_cast<qsizetype>(j)), ++*number, plan.files);
        const auto fail = [&](const QString& why) {
            outcome->problems << entry.files.value(static_cast<qsizetype>(j)) + QStringLiteral(": ") + why;
            ++outcome->failed;
        };
        const std::optional<QByteArray> relative = safeRelative(item.path);
        const QByteArray name = nativeFromText(item.fileName);
        // Folder and file names are checked before any folder is made, so no name from the catalog
        // reaches above the volume folder.
        if (!relative || !safeName(name)) {
            fail(QStringLiteral("the name would leave the destination folder; not copied"));
            continue;
        }
        auto it = located.find(item.path);
        // Each catalog folder is located once; later files in it reuse the cached answer,
        // including a failure to find it.
        if (it == located.end()) {
            Located l{mVolumes.locateFolder(serial, item.path), {}};
            if (l.folder) l.canonical = canonicalNative(*l.folder);
            it = located.emplace(item.path, std::move(l)).first;
        }
        if (!it->second.folder) {
            fail(QStringLiteral("the volume is no longer mounted"));
            continue;
        }
        // The destination may have been catalogued too: copying its files would copy the copies.
        if (!it->second.canonical.isEmpty() && isAtOrBelow(it->second.canonical, mDestination)) {
            // The canonical source folder, when one could be had, is compared on name boundaries,
            // so "out2" beside a destination "out" is not refused.
            fail(QStringLiteral("lies in the destination folder; not copied"));
            continue;
        }
        QString why;
        // The volume folder is made on the first file that passes the checks, so a row whose files
        // all fail leaves no empty folder. base.mid strips the destination and its "/", leaving
        // the volume folder's name.
        if (!baseMade && !makeFolders(mDestination, base.mid(mDestination.size() + 1), &why)) {
            fail(why);
            continue;
        }
        baseMade = true;
        // Each catalog folder's subfolders are made once, on its first file that gets this far.
        if (!it->second.made && !makeFolders(base, *relative, &why)) {
            fail(why);
            continue;
        }
        it->second.made = true;
        const QByteArray folder = relative->isEmpty() ? base : base + '/' + *relative;
        // A located folder that already ends in "/" gets no second slash.
        const QByteArray source = *it->second.folder + (it->second.folder->endsWith('/') ? "" : "/") + name;
        const FileResult r = copyFile(source, folder, name, &why);
        if (r == FileResult::Failed) {
            fail(why);
            continue;
        }
        // An identical file already in place counts as done: it raises entry.copied and is
        // reported to the listener like a new copy.
        ++(r == FileResult::Copied ? outcome->copied : outcome->alreadyThere);
        ++entry.copied;
        mListener.entryCopied(index, entry.copied);
    }
}

FileCopier::FileResult FileCopier::copyFile(const QByteArray& source, const QByteArray& folder,
                                            const QByteArray& name, QString* error) {
    const int from = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        *error = QStringLiteral("cannot open the original: ") + errorText(errno);
        return FileResult::Failed;
    }
    struct stat original {};
    // Only regular files are copied; a folder or device at the source path fails.
    if (::fstat(from, &original) != 0 || !S_ISREG(original.st_mode)) {
        *error = QStringLiteral("the original is not a file");
        ::close(from);
        return FileResult::Failed;
    }
    FileResult r = FileResult::Failed;
    // A name taken by another file gets the next number; a new name never replaces a file.
    for (int n = 1; n < 10000; ++n) {
        const QByteArray target = folder + '/' + (n == 1 ? name : numberedName(name, n));
        const NativeStat there = statNative(target);
        if (there.ok()) {
            // A taken name counts as this file when it holds a regular file of the same size whose
            // modification time is within 2 s, the FAT grain. Otherwise the next number is tried.
            if (there.isFile && there.size == original.st_size &&
                std::llabs(there.modifiedMs - milliseconds(original.st_mtim)) < kTimeGrainMs) {
                r = FileResult::AlreadyThere;
                break;
            }
            continue;
        }
        // Any stat error other than "missing" stops the search with an error message.
        if (there.error != ENOENT) {
            *error =
                QStringLiteral("cannot look at %1: %2").arg(textFromNative(target), errorText(there.error));
            break;
        }
        ::lseek(from, 0, SEEK_SET);
        // The original's offset is rewound first, since an earlier try that lost its name after
        // writing has read it to the end.
        r = writeCopy(from, folder, target, error);
        // Taken means the name was claimed between the look and the rename, and the loop tries the
        // next number. After 9999 names the result stays Failed.
        if (r != FileResult::Taken) break;
        r = FileResult::Failed;
    }
    ::close(from);
    return r;
}

FileCopier::FileResult FileCopier::writeCopy(int from, const QByteArray& folder, const QByteArray& target,
                                             QString* error) {
    // The original's size and times are read again from the open descriptor.
    struct stat original {};
    ::fstat(from, &original);
    QByteArray temporary;
    // On failure, createTemporary leaves errno for the message.
    int to = mWriter.createTemporary(folder, &temporary);
    if (to < 0) {
        *error = QStringLiteral("cannot write into %1: %2").arg(textFromNative(folder), errorText(errno));
        return FileResult::Failed;
    }
    // Closes the temporary if it is still open, removes it and records the reason. Every failure
    // after creation goes through here, so no temporary is left behind.
    const auto discard = [&](const QString& why) {
        if (to >= 0) ::close(to);
        ::unlink(temporary.constData());
        *error = why;
        return FileResult::Failed;
    };
    QString why;
    if (!mWriter.copyBytes(from, to, &why)) return discard(why);
    struct stat written {};
    if (::fstat(to, &written) != 0)
        return discard(QStringLiteral("cannot look at the copy: ") + errorText(errno));
    // A size differing from the original's discards the copy, with a message such as "the copy
    // holds 100 bytes, the original 200".
    if (written.st_size != original.st_size)
        return discard(QStringLiteral("the copy holds %1 bytes, the original %2")
                           .arg(written.st_size)
                           .arg(original.st_size));
    // Some file systems (FAT) keep no permissions: that costs nothing of the copy.
    ::fchmod(to, original.st_mode & 0777 & ~mUmask);
    // Permissions come first: mode 0664 with umask 022 gives 0644, and the 0777 mask drops the
    // setuid, setgid and sticky bits. Access and modification times are copied next, so copyFile's
    // size-and-time test recognizes the copy on a later run.
    const timespec times[2] = {original.st_atim, original.st_mtim};
    if (::futimens(to, times) != 0)
        return discard(QStringLiteral("cannot set the copy's time: ") + errorText(errno));
    // `to` is cleared after close, so discard does not close it a second time.
    const int closed = ::close(to);
    to = -1;
    // Network file systems report a failed write only here.
    if (closed != 0) return discard(QStringLiteral("cannot write the copy: ") + errorText(errno));
    // The rename comes last, so the target name only ever holds a complete copy.
    if (!renameNew(temporary, target)) {
        const int e = errno;
        discard(QStringLiteral("cannot name the copy %1: %2").arg(textFromNative(target), errorText(e)));
        // EEXIST becomes Taken so that copyFile tries the next number; the temporary is removed
        // either way.
        return e == EEXIST ? FileResult::Taken : FileResult::Failed;
    }
    return FileResult::Copied;
}

}  // namespace pelorin
