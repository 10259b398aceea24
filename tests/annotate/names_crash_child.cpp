// Performs one tree edit on an album through the core and is killed by SIGKILL the moment it
// returns, before any shutdown could write the tables: the crash test then opens the album
// afresh and expects the edit.
#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "annotate/names.h"
#include "catalog/tables.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) return 2;
    const QString album = QString::fromLocal8Bit(argv[1]);
    const QByteArray op = argv[2];
    pelorin::Catalog c;
    if (!c.openAlbum(album).isEmpty()) return 1;
    using pelorin::Section;
    if (op == "link") {
        const auto dest = pelorin::ensureNamedRecord(c, Section::Categories, QStringLiteral("Nature\\Flowers"));
        if (!dest) return 1;
        pelorin::linkPictures(c, pelorin::kLinkCategory, dest->id, {1, 2});
    } else if (op == "rename") {
        pelorin::renameNamed(c, Section::Categories, QStringLiteral("Nature"), QStringLiteral("Outdoor"));
    } else if (op == "delete") {
        pelorin::deleteNamedNode(c, Section::Categories, QStringLiteral("Outdoor"), album);
    } else {
        return 2;
    }
    std::fflush(stdout);
    kill(getpid(), SIGKILL);
    return 3;  // never reached
}
