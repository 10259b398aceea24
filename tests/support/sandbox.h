#pragma once

#include <QString>
#include <QTemporaryDir>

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

QByteArray readAll(const QString& path);
bool writeAll(const QString& path, const QByteArray& data);

}  // namespace pelorin::test
