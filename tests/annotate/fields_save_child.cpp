// Saves one picture's comment as the properties panel does, says so, and waits to be killed:
// the crash test kills it the moment the save has returned.
#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

#include "annotate/fields.h"
#include "app/appsession.h"
#include "common/prompts.h"

namespace {
class NoPrompts : public pelorin::Prompts {
public:
    int message(const QString& text, Icon, int) override {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return Ok;
    }
    std::optional<QString> password(const QString&, const QString&) override { return std::nullopt; }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
};
}  // namespace

// argv: program folder, FileID, comment, ISO date
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 5) return 2;
    pelorin::AppSession shell(QString::fromLocal8Bit(argv[1]));
    NoPrompts prompts;
    if (!shell.openAlbum(prompts)) return 1;
    pelorin::FieldValues v;
    v.comment = QString::fromUtf8(argv[3]);
    const QDateTime dt = QDateTime::fromString(QString::fromLatin1(argv[4]), Qt::ISODate);
    v.date = dt.date();
    v.time = dt.time();
    const auto saved = pelorin::saveFieldsOf(shell.catalog(), QByteArray(argv[2]).toInt(), v,
                                             pelorin::MarkComment | pelorin::MarkDate);
    if (!saved.saved) return 1;
    if (!pelorin::finishFieldsSave(shell.catalog(), shell.albumFolder(), saved.dateChanged).isEmpty()) return 1;
    std::printf("saved\n");
    std::fflush(stdout);
    for (;;) pause();
}
