#pragma once

#include <QString>

namespace pelorin {

// Flushes a file's data, or a folder's entries (so that a rename in it survives a crash), to the disk.
bool syncFile(const QString& path);
bool syncFolder(const QString& path);
// Replaces `to` with `from` in one step; false (with errno's text) when it cannot.
bool replaceFile(const QString& from, const QString& to, QString* error = nullptr);

}  // namespace pelorin
