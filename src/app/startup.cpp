#include "app/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "app/appsession.h"
#include "common/prompts.h"

namespace pelorin {

namespace {
void runConverter(const QString& folder) {
    const QString program = QDir(folder).filePath(QLatin1String(kConverterFileName));
    if (!QFileInfo(program).isFile()) return;  // cannot be started: go on as if it had finished
    QProcess converter;
    converter.setProgram(program);
    converter.setWorkingDirectory(folder);
    converter.start();
    if (!converter.waitForStarted()) return;
    // Its exit code says nothing we could act on; only its end matters.
    while (converter.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents();
        converter.waitForFinished(100);
    }
}
}  // namespace

bool convertOldStructure(AppSession& shell, Prompts& prompts) {
    if (!shell.oldStructureFound()) return true;
    const int answer =
        prompts.message(kOldStructureQuestion, Prompts::Icon::Information, Prompts::Yes | Prompts::No);
    if (answer != Prompts::Yes) return false;
    runConverter(shell.folder());
    return true;
}

}  // namespace pelorin
