#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace pelorin {

struct CopyPlan;
struct DiscEntry;
class Volumes;

enum class VolumeAnswer { Found, Skip, Cancel };

// What the copy asks of its front end: a volume that is not mounted, and its progress.
class CopyListener {
public:
    virtual ~CopyListener() = default;
    // Asks the user once to bring the volume with `message` and waits. `present` reads the mount
    // table afresh: Found may be returned only after it held (a front end polls it, or looks again
    // when the user says so); Skip leaves the volume's files out; Cancel ends the copy.
    virtual VolumeAnswer askForVolume(const QString& message, const std::function<bool()>& present) = 0;
    // Before each file: its path as the plan shows it, the files begun so far (it included) and
    // the total.
    virtual void fileStarted(const QString& path, int number, int total) {
        (void)path, (void)number, (void)total;
    }
    // A row's "Copied" count changed.
    virtual void entryCopied(int entryIndex, int copied) { (void)entryIndex, (void)copied; }
    // Asked between files: true ends the copy there.
    virtual bool stopRequested() { return false; }
};

// Where the copy writes: seams for the tests of a read-only or full destination.
struct CopyWriter {
    // Makes an empty file of its own name in `folder` and opens it for writing; its path goes
    // into `path`. The descriptor, or -1 with errno set.
    std::function<int(const QByteArray& folder, QByteArray* path)> createTemporary;
    // Copies all of `from` (at its start) into `to`; false with the reason.
    std::function<bool(int from, int to, QString* error)> copyBytes;
};
CopyWriter systemWriter();

struct CopyOutcome {
    QString error;         // the copy did not start
    int copied = 0;        // files written
    int alreadyThere = 0;  // whole copies from an earlier run, left as they are
    int failed = 0;
    int skipped = 0;  // files of volumes left out
    bool cancelled = false;
    QStringList problems;  // a line for each file or volume that was not copied
    [[nodiscard]] bool ok() const { return error.isEmpty(); }
};

// The folder each row's files go to below the destination: the volume name made safe as one
// folder name ("/" and NUL taken out; the serial for an empty, "." or ".." name), with " (2)",
// " (3)", ... for a name an earlier row took or a file (not a folder) holds already.
std::vector<QByteArray> volumeFolders(const CopyPlan& plan, const QByteArray& destination);

// "name (n).ext" of a file name's bytes.
QByteArray numberedName(const QByteArray& name, int n);

// Copies the files of a plan into a folder, one volume after another, each volume mirrored as a
// folder of its own with the files' folders below it. A copy is written under a temporary name,
// checked against the original's size, given its modification time and only then renamed, so a
// file under its final name is always whole; an existing file is never replaced. A file already
// copied whole (same size and modification time) is left as it is, so running the copy again
// resumes it.
class FileCopier {
public:
    FileCopier(Volumes& volumes, CopyListener& listener);
    void setWriter(CopyWriter writer) { mWriter = std::move(writer); }
    // Refuses to start when the folder is missing or the plan's space exceeds its free space.
    CopyOutcome copy(CopyPlan& plan, const QString& destination);

private:
    enum class FileResult { Copied, AlreadyThere, Failed, Taken };
    bool bringVolume(const DiscEntry& entry, CopyOutcome* outcome);
    void copyEntry(CopyPlan& plan, int index, const QByteArray& folder, int* number, CopyOutcome* outcome);
    FileResult copyFile(const QByteArray& source, const QByteArray& folder, const QByteArray& name,
                        QString* error);
    FileResult writeCopy(int from, const QByteArray& folder, const QByteArray& target, QString* error);

    Volumes& mVolumes;
    CopyListener& mListener;
    CopyWriter mWriter;
    QByteArray mDestination;  // canonical
    unsigned mUmask = 022;
};

// The message that asks for a volume.
QString volumeRequestText(const DiscEntry& entry);

}  // namespace pelorin
