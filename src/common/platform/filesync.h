#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace pelorin {

// Flushes a file's data, or a folder's entries (so that a rename in it survives a crash), to the disk.
bool syncFile(const QString& path);
bool syncFolder(const QString& path);
// Replaces `to` with `from` in one step; false (with errno's text) when it cannot.
bool replaceFile(const QString& from, const QString& to, QString* error = nullptr);

// Writes `bytes` to the native path so that the path never holds part of them: into a file
// without a name that is linked under the path once complete, or, where the filesystem has no
// such files or the path is to be replaced, into a file beside it that is renamed over it. On
// any failure (a folder that cannot be written, a full disk, a folder standing under the path)
// the path is left as it was, nothing stays behind, and `error` gets the system's reason. The
// data is not flushed to the disk: this is for files the user asked for, not for the album.
bool writeFileReplacing(const QByteArray& path, QByteArrayView bytes, QString* error = nullptr);

}  // namespace pelorin
