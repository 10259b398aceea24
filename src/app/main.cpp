// Pelorin: the program entry.
#include <QApplication>

#include "app/appsession.h"
#include "app/programfolder.h"
#include "app/startup.h"
#include "app/ui/mainwindow.h"
#include "app/ui/splashwindow.h"
#include "common/platform/termsignals.h"
#include "common/ui/qtprompts.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelorin"));
    QApplication::setApplicationVersion(QStringLiteral(PELORIN_VERSION_TEXT));
    // The program ends when the main window closes, not when its last visible window goes: in
    // full screen the main window is hidden behind the backdrop.
    QApplication::setQuitOnLastWindowClosed(false);

    pelorin::AppSession shell(pelorin::programFolder());
    pelorin::QtPrompts prompts;

    // 1, 2: catalogs of the older structure are converted first, or the program ends at once.
    shell.ensureSettings();
    if (!pelorin::convertOldStructure(shell, prompts)) return 0;

    // 3
    pelorin::SplashWindow splash(QStringLiteral(PELORIN_VERSION_TEXT));
    splash.showNow();
    prompts.setObscuring(&splash);

    // 4, 5: the main window opens the current album as it is made.
    shell.enterProgramFolder();
    pelorin::MainWindow form(shell, prompts);
    prompts.setParent(&form);
    QObject::connect(&form, &pelorin::MainWindow::closed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QObject::connect(&form, &pelorin::MainWindow::terminateRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // A failed password check already asked to end; the queued quit runs as the loop begins.
    const bool ending = form.terminating();

    // 6
    form.createOtherWindows();

    // 7
    prompts.setObscuring(nullptr);
    splash.close();

    // A desktop logout sends SIGTERM: close as "Exit" does, so tables and settings are written.
    pelorin::TerminationSignals termination;
    QObject::connect(&termination, &pelorin::TerminationSignals::received, &form,
                     &pelorin::MainWindow::closeWhenIdle);

    // 8, 9
    if (ending)
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    else
        form.show();
    return app.exec();
}
