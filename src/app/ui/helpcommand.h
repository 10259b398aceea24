#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QUrl;

namespace pelorin {

struct AppContext;
class AppSession;

// "Help" (F1): the program folder's "_Help/pelorin.chm" when there is one, else the manual that
// ships with the program; nothing when neither is found.
class HelpCommand : public QObject {
    Q_OBJECT
public:
    HelpCommand(AppContext& context, AppSession& session, QObject* parent = nullptr);

    void showHelp();

    // Opens a file or link in the desktop's viewer (QDesktopServices::openUrl); tests record the
    // request instead.
    std::function<bool(const QUrl&)> urlOpener;
    // Where the files shipped with the program are looked for (shippedFolders of the executable).
    QStringList shippedFileFolders;

private:
    AppSession& mSession;
};

}  // namespace pelorin
