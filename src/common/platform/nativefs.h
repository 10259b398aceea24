#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <vector>

class QFile;

namespace pelorin {

// File names on Linux are bytes, not text. Qt's QFile::decodeName turns bytes that are not
// UTF-8 into U+FFFD, so such a file could never be opened again from its decoded name. The
// text form below is lossless instead: valid UTF-8 decodes as usual, and every other byte b
// becomes the private-use character U+10FF00 + b. A real name holding one of those characters
// has its bytes escaped too, so nativeFromText(textFromNative(x)) == x for every byte string.
QString textFromNative(QByteArrayView native);
QByteArray nativeFromText(const QString& text);

enum class EntryKind { File, Folder, Link, Other, Unknown };

struct FolderEntry {
    QByteArray name;
    EntryKind kind = EntryKind::Unknown;  // as the listing reports it; links are not followed
};

// The entries of a folder in the order the file system returns them, without "." and "..".
// False with the reason in `error` when the folder cannot be opened or read to its end.
bool listFolder(const QByteArray& folder, std::vector<FolderEntry>* entries, QString* error);

struct NativeStat {
    int error = 0;  // errno when the path could not be looked at; 0 when it could
    bool isFolder = false;
    bool isFile = false;  // a regular file
    int64_t size = 0;
    int64_t modifiedMs = 0;  // last write, milliseconds since 1970 UTC
    uint64_t device = 0;
    uint64_t inode = 0;
    [[nodiscard]] bool ok() const { return error == 0; }
};

// Looks at a path, following symbolic links.
NativeStat statNative(const QByteArray& path);

// Whether a folder lies on a kernel interface filesystem (proc, sysfs and the like): what it
// holds are not files to catalogue, and reading some of them blocks (/proc/kmsg).
bool onSystemFilesystem(const QByteArray& folder);

// The path with every link, "." and ".." resolved; empty when it cannot be resolved.
QByteArray canonicalNative(const QByteArray& path);

// Opens `file` on the native path (QFile alone would re-encode the name lossily).
bool openNative(QFile& file, const QByteArray& path, QString* error = nullptr);

// The message of an errno value.
QString errorText(int error);

}  // namespace pelorin
