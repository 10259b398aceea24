#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <ostream>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// And for the geometry types.
inline void PrintTo(const QSize& s, std::ostream* os) {
    *os << s.width() << "x" << s.height();
}
inline void PrintTo(const QPoint& p, std::ostream* os) {
    *os << "(" << p.x() << ", " << p.y() << ")";
}
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << "(" << r.left() << ", " << r.top() << ") to (" << r.right() << ", " << r.bottom() << ")";
}

namespace pelorin::test {

// A fresh, empty program folder for one test, removed afterwards. PELORIN_HOME points at it
// while it lives.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    [[nodiscard]] QString path() const { return mDir.path(); }
    [[nodiscard]] QString file(const QString& relative) const;
    // Writes a file below the folder, creating its folders.
    void write(const QString& relative, const QByteArray& content) const;

private:
    QTemporaryDir mDir;
    QByteArray mOldHome;
    bool mHadHome;
};

// Runs the event loop until `done` holds or `timeoutMs` passes; returns whether it held. The
// deadline only stops a hang; no test measures time with it.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// The whole content of a file; empty when it cannot be read.
QByteArray readAll(const QString& path);

}  // namespace pelorin::test
