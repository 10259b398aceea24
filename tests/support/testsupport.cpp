/*
 * Implements the scripted prompts and the temporary program folder. Each ScriptedPrompts method
 * records the question, then pops the front of its matching queue, or gives a cancelling answer
 * when the queue is empty. TempHome points PELORIN_HOME at its temporary folder for its lifetime,
 * and on destruction restores the earlier value or unsets it. waitUntil() pumps the event loop
 * until a condition holds or a deadline passes.
 */
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "support/scriptedprompts.h"

namespace pelorin::test {

int ScriptedPrompts::message(const QString& text, Icon icon, int buttons) {
    messages.push_back({text, icon, buttons});
    if (!answers.empty()) {
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    // Checks Cancel, then No, then Ok. For example, Ok|Cancel gives Cancel and Ok|No gives No.
    for (int b : {Cancel, No, Ok})
        if (buttons & b) return b;
    // When none of the three bits is set, Ok is returned even though it was not offered.
    return Ok;
}

std::optional<QString> ScriptedPrompts::password(const QString& caption, const QString& label) {
    passwordCaptions.push_back(caption + QLatin1Char('|') + label);
    // A queued nullopt comes back like an empty queue does, as a cancelled prompt.
    if (passwords.empty()) return std::nullopt;
    auto p = passwords.front();
    passwords.pop_front();
    return p;
}

QString ScriptedPrompts::chooseFolder(const QString&, const QString&) {
    ++folderQuestions;
    if (folders.empty()) return {};
    QString f = folders.front();
    folders.pop_front();
    return f;
}

QString ScriptedPrompts::chooseSaveFile(const QString&, const QString& proposed, const QString& filter) {
    saveQuestions.push_back({proposed, filter});
    if (saveFiles.empty()) return {};
    QString f = saveFiles.front();
    saveFiles.pop_front();
    return f;
}

QString ScriptedPrompts::chooseOpenFile(const QString&, const QString& start, const QString&) {
    openStarts.push_back(start);
    if (openFiles.empty()) return {};
    QString f = openFiles.front();
    openFiles.pop_front();
    return f;
}

QStringList ScriptedPrompts::texts() const {
    QStringList out;
    for (const Message& m : messages) out << m.text;
    return out;
}

int ScriptedPrompts::count(const QString& text) const {
    return static_cast<int>(texts().count(text));
}

TempHome::TempHome()
    : mOldHome(qgetenv("PELORIN_HOME")), mHadHome(qEnvironmentVariableIsSet("PELORIN_HOME")) {
    qputenv("PELORIN_HOME", mDir.path().toLocal8Bit());
}

TempHome::~TempHome() {
    if (mHadHome)
        qputenv("PELORIN_HOME", mOldHome);
    else
        qunsetenv("PELORIN_HOME");
}

QString TempHome::file(const QString& relative) const {
    return QDir(mDir.path()).filePath(relative);
}

void TempHome::write(const QString& relative, const QByteArray& content) const {
    const QString path = file(relative);
    // Creates the parent folders first. If the open fails, no file is written and nothing is
    // reported.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(content);
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        // Handles events for up to 20 ms, then sleeps 5 ms so the loop does not spin. The deadline
        // is checked only after done() fails, so a condition that already holds returns true even
        // with a timeout of 0.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace pelorin::test
