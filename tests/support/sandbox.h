/*
 * Gives a test a temporary folder that QTemporaryDir deletes when the Sandbox is destroyed, and
 * writeAll() to put bytes into a file there.
 */
#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "support/testsupport.h"

namespace pelorin::test {

// A fresh folder for one test, removed afterwards.
class Sandbox {
public:
    Sandbox() { mDir.setAutoRemove(true); }
    [[nodiscard]] QString path() const { return mDir.path(); }
    [[nodiscard]] QString file(const QString& name) const { return mDir.filePath(name); }

private:
    QTemporaryDir mDir;
};

inline bool writeAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    // Returns false when the file cannot be opened or when fewer bytes are written than given.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

}  // namespace pelorin::test
