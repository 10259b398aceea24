#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "import/filemask.h"

namespace pelorin {

// One file met by the walk, with what its directory entry says.
struct WalkEntry {
    QByteArray nativePath;  // the bytes to open the file with (see openNative)
    QByteArray nativeFolder;
    QString path;  // the full path as text, lossless (textFromNative)
    QString folder;
    QString name;
    QString extension;  // upper case, without the dot; "" when the name has none
    int64_t size = 0;
    QDateTime modified;  // last write, local time
    bool taken = false;  // matched a mask of the run, or the run takes all files
};

// What the walk met that it could not hand over.
struct WalkProblem {
    enum Kind {
        UnreadableFolder,  // a folder that cannot be listed, or a system one (/proc); left out
        Vanished,          // listed, then gone (or a link that leads nowhere)
        BackslashName,     // a name with "\" cannot be written in the catalog's notation
        LinkLoop,          // a link back into a folder the walk is inside
        FolderFailed,      // a bad mask or a failed file ends the listing of the folder
    } kind;
    QString path;  // of the entry
    QString text;  // the log line
};

// The folder walk of an import: depth first, each folder's entries in the order the file system
// lists them, a sub-folder entered where the listing meets it. Links to folders are followed as
// the folders they lead to, except one that leads back into a folder on the current path. Only
// regular files (or links to them) are files; pipes, sockets and devices are left out, and so are
// kernel filesystems such as /proc and /sys, so that nothing blocks on opening them.
//
// The count pass and the processing pass list the tree afresh; both look at the stop request
// before every entry, and once it is set every folder level ends.
class FolderWalk {
public:
    // `root`: the folder to walk, in native bytes; a trailing "/" is dropped (but not from "/").
    explicit FolderWalk(QByteArray root);

    // Which files are taken: those whose full path matches `masks`, or all files.
    void setSelection(MaskSet masks, bool allFiles);
    void setStopRequest(std::function<bool()> stopRequested) { mStop = std::move(stopRequested); }
    // Told of every problem of the processing pass (the count pass stays quiet).
    void setProblemSink(std::function<void(const WalkProblem&)> sink) { mProblem = std::move(sink); }
    // Called after every entry of the processing pass, to let window events be handled.
    void setAfterEntry(std::function<void()> afterEntry) { mAfterEntry = std::move(afterEntry); }

    [[nodiscard]] const QByteArray& root() const { return mRoot; }

    // The number of files the processing pass would hand over, taken or not.
    int64_t count();

    // Hands over every file, taken or not, in walk order. The handler returns false when the file
    // failed in a way that ends its folder (reported as FolderFailed, "Error in getfiles with
    // " + path). Returns false when the stop request ended the walk.
    bool forEach(const std::function<bool(const WalkEntry&)>& handler);

    // The entry of one listed file (for the rescan list); null when it is not a regular file now.
    static std::optional<WalkEntry> entryFor(const QByteArray& nativePath);

private:
    struct Pass;
    bool run(Pass& pass);

    QByteArray mRoot;
    MaskSet mMasks;
    bool mAllFiles = false;
    std::function<bool()> mStop;
    std::function<void(const WalkProblem&)> mProblem;
    std::function<void()> mAfterEntry;
};

}  // namespace pelorin
