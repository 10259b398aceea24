/*
 * Implements the commands that write pictures out of the catalog: samples, filelist, export-xml,
 * import-xml, mail and export-html. Each one parses its arguments and reads FileIDs with
 * readFileIds. export-xml and export-html can instead take them from a tree node through
 * nodeFileIds. Each then calls the matching export routine with the session's catalog and, where
 * needed, its album folder. FileIDs without a picture are named on standard error and turn the
 * exit code to 1 without stopping the rest. Exit code 2 means the arguments did not parse.
 */
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

#include "annotate/xmlimport.h"
#include "app/appsession.h"
#include "app/cli/commands.h"
#include "browse/selection.h"
#include "catalog/pictures/picturepath.h"
#include "catalog/tables.h"
#include "common/settings.h"
#include "export/filelist.h"
#include "export/htmlexport.h"
#include "export/outbox.h"
#include "export/samples.h"
#include "export/xmlexport.h"

namespace pelorin::cli {

namespace {
// The FileIDs of the arguments; false (with a message) at the first that is not one.
bool readFileIds(const QStringList& args, QList<int>* ids) {
    // The loop stops at the first bad argument and leaves the ids read so far in *ids. Every
    // caller then returns 2, so that partial list goes unused. An empty argument list returns true
    // with no ids.
    for (const QString& a : args) {
        bool ok = false;
        const int id = a.toInt(&ok);
        if (!ok || id < 0) {
            std::fprintf(stderr, "not a FileID: %s\n", qPrintable(a));
            return false;
        }
        ids->append(id);
    }
    return true;
}

void tellMissing(int fileId) {
    std::fprintf(stderr, "no picture with FileID %d\n", fileId);
}
}  // namespace

// samples --to FOLDER FILEID...: each picture's sample into FOLDER under its export name.
int samples(AppSession& shell, QStringList& args) {
    // --to FOLDER must come first and at least one FileID must follow. For example, "samples 12
    // --to out" is refused with 2.
    if (args.size() < 3 || args[0] != QLatin1String("--to")) return 2;
    QString folder = args[1];
    QList<int> ids;
    if (!readFileIds(args.mid(2), &ids)) return 2;
    if (!QFileInfo(folder).isDir()) {
        std::fprintf(stderr, "no folder %s\n", qPrintable(folder));
        return 1;
    }
    // The folder reaches exportSamples ending in a slash; for example, "out" becomes "out/".
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    int missing = 0;
    SampleExport run;
    // Counts each picture that exportSamples reports as missing, so the command returns 1 even
    // when all the others were written.
    run.missing = [&missing](int fileId) {
        tellMissing(fileId);
        ++missing;
    };
    // Each goes under its own name, whatever the count.
    const QString error = exportSamples(shell.catalog(), shell.albumFolder(), ids, folder, run);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return missing > 0 ? 1 : 0;
}

// filelist FILEID...: the file list's lines, sorted as "Generate file list" writes them.
int filelist(AppSession& shell, QStringList& args) {
    QList<int> ids;
    // Giving no FileIDs at all is a usage error (2). This differs from FileIDs that match no
    // picture, which give 1.
    if (args.isEmpty() || !readFileIds(args, &ids)) return 2;
    QList<int> missing;
    const QStringList lines = fileListLines(shell.catalog(), ids, &missing);
    for (int id : missing) tellMissing(id);
    QTextStream out(stdout);
    for (const QString& line : lines) out << line << '\n';
    return missing.isEmpty() ? 0 : 1;
}

// export-xml --out FILE FILEID...|--node SECTION PATH: the pictures' descriptions as "Export to
// XML" writes them.
int exportXml(AppSession& shell, QStringList& args) {
    if (args.size() < 3 || args[0] != QLatin1String("--out")) return 2;
    const QString file = args[1];
    const QStringList rest = args.mid(2);
    QList<int> ids;
    // An args.size() of at least 3 leaves rest at least one element, so rest[0] exists.
    const bool byNode = rest[0] == QLatin1String("--node");
    if (byNode) {
        // --node takes exactly a section and a path, with nothing after them.
        if (rest.size() != 3) return 2;
        const int rc = nodeFileIds(shell, rest[1], rest[2], {}, &ids);
        if (rc != 0) return rc;
    } else if (!readFileIds(rest, &ids)) {
        return 2;
    }
    // Only --node can reach this point, because FileID arguments always give at least one id.
    // nodeFileIds returns 0 with no ids for an empty album.
    if (ids.isEmpty()) {
        std::fprintf(stderr, "the node has no pictures: nothing is written\n");
        return 1;
    }
    const XmlExported done = pelorin::exportXml(shell.catalog(), ids, file);
    if (!done.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(done.error));
        return 1;
    }
    std::printf("%s\n", qPrintable(xmlExportMessage(done.count)));
    // done.count is the number of pictures written, so the difference is the FileIDs without a
    // picture. For example, 10 ids with 8 written give 2 skipped and exit code 1.
    const auto skipped = ids.size() - done.count;
    if (skipped > 0)
        std::fprintf(stderr, "%d FileID(s) without a picture skipped\n", static_cast<int>(skipped));
    return skipped > 0 ? 1 : 0;
}

// import-xml FILE: restores subject, comment, rate and private mark from such a file.
int importXml(AppSession& shell, QStringList& args) {
    if (args.size() != 1) return 2;
    const XmlImported done = pelorin::importXml(shell.catalog(), shell.albumFolder(), args[0]);
    // done.error is a failure of the whole file and returns before any counts are printed.
    // done.errors are single problems that are printed after the counts.
    if (!done.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(done.error));
        return 1;
    }
    std::printf("%s\n", qPrintable(xmlImportMessage(done)));
    for (const QString& e : done.errors) std::fprintf(stderr, "%s\n", qPrintable(e));
    return done.errors.isEmpty() ? 0 : 1;
}

// mail FILEID...: the samples into "Outbox" and a new message of the mail program with them.
int mail(AppSession& shell, QStringList& args) {
    QList<int> ids;
    if (args.isEmpty() || !readFileIds(args, &ids)) return 2;
    // Missing FileIDs are named first, even when filling the outbox then fails.
    const OutboxFill outbox = fillOutbox(shell.catalog(), shell.albumFolder(), shell.folder(), ids);
    for (int id : outbox.missing) tellMissing(id);
    if (!outbox.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(outbox.error));
        return 1;
    }
    // When no sample was written, no message is composed. Any missing FileIDs have already been
    // named.
    if (outbox.files.isEmpty()) return 1;
    const MailComposed composed = composeMail(mailProgram(), outbox.files, outbox.folder);
    if (!composed.ok()) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(composed.message), qPrintable(composed.detail));
        return 1;
    }
    // The mail was composed, yet missing pictures still make the exit code 1.
    return outbox.missing.isEmpty() ? 0 : 1;
}

namespace {
// A whole number from `min` up; false (with a message naming the option) otherwise.
bool readNumber(const QString& option, const QString& text, int min, int* number) {
    // *number is written even when the check fails; callers return 2 then. For example,
    // ("--quality", "5", 10) prints the message and returns false.
    bool ok = false;
    *number = text.toInt(&ok);
    if (ok && *number >= min) return true;
    std::fprintf(stderr, "%s takes a whole number from %d: %s\n", qPrintable(option), min, qPrintable(text));
    return false;
}

// long:N, fixed:WxH or square:WxH.
bool readResize(const QString& text, HtmlExportOptions* o) {
    // Without a colon, indexOf gives -1, so left(-1) and mid(0) are both the whole text and the
    // colon > 0 tests reject it. Reading the sides stops at the first one that is not a number of
    // at least 1, so a short n marks a bad side. For example, "fixed:800x600" gives mode "fixed",
    // sides {"800","600"} and n {800,600}, while "fixed:800x0" leaves n at {800} and is refused.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString mode = text.left(colon);
    const QStringList sides = text.mid(colon + 1).split(QLatin1Char('x'));
    QList<int> n;
    for (const QString& side : sides) {
        bool ok = false;
        const int v = side.toInt(&ok);
        if (!ok || v < 1) break;
        n << v;
    }
    // o->resize is set before the text is checked. On false the caller returns 2, so the
    // half-filled options are never used.
    o->resize = true;
    if (colon > 0 && mode == QLatin1String("long") && sides.size() == 1 && n.size() == 1) {
        o->sizing = SampleSizing::LongSide;
        o->size = n[0];
        return true;
    }
    if (colon > 0 && (mode == QLatin1String("fixed") || mode == QLatin1String("square")) &&
        sides.size() == 2 && n.size() == 2) {
        const bool fixed = mode == QLatin1String("fixed");
        // fixed fills fixedWidth and fixedHeight, square fills flexWidth and flexHeight, and the
        // other pair keeps its value from before.
        o->sizing = fixed ? SampleSizing::FixedBox : SampleSizing::KeepSquare;
        (fixed ? o->fixedWidth : o->flexWidth) = n[0];
        (fixed ? o->fixedHeight : o->flexHeight) = n[1];
        return true;
    }
    std::fprintf(stderr, "--resize takes long:N, fixed:WxH or square:WxH: %s\n", qPrintable(text));
    return false;
}
}  // namespace

// export-html --template FILE --out FOLDER/index.html [--title T] [--per-page N]
// [--resize long:N|fixed:WxH|square:WxH] [--quality Q] [--icon-size N] [--clear]
// FILEID...|--node SECTION PATH: the web gallery of the pictures; the pages written, one a line.
int exportHtml(AppSession& shell, QStringList& args) {
    // Defaults are read from the saved settings first, so options on the command line override
    // them.
    HtmlExportOptions o;
    o.iconSize = shell.settings().read(keys::ThumbSize);
    o.thumbnailFilter = shell.settings().read(keys::ThumbResample);
    o.resample = shell.settings().read(keys::HtmlResample);
    bool numeric = false;
    o.quality = shell.settings().read(keys::HtmlCompressQuality).toInt(&numeric);
    // A quality setting that is not a number falls back to 70. The saved value is not
    // range-checked, unlike --quality.
    if (!numeric) o.quality = 70;
    bool titled = false;
    QStringList node;
    QStringList rest;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        // Each option in this list consumes the next argument. Any other argument except --clear
        // is taken as a FileID, wherever it stands.
        static const QStringList valued = {"--template", "--out",     "--title",     "--per-page",
                                           "--resize",   "--quality", "--icon-size", "--node"};
        if (!valued.contains(a)) {
            if (a == QLatin1String("--clear"))
                o.clearPrevious = true;
            else
                rest << a;
            continue;
        }
        if (args.isEmpty()) {
            std::fprintf(stderr, "%s needs a value\n", qPrintable(a));
            return 2;
        }
        const QString v = args.takeFirst();
        bool ok = true;
        // Each branch sets ok to false on a bad value. The final else is --node, which also needs
        // a second argument, the path, and fails with 2 when none is left.
        if (a == QLatin1String("--template"))
            o.templatePath = v;
        else if (a == QLatin1String("--out"))
            o.pagePath = v;
        else if (a == QLatin1String("--title"))
            o.title = v, titled = true;
        else if (a == QLatin1String("--per-page"))
            ok = readNumber(a, v, 0, &o.imagesPerPage);
        else if (a == QLatin1String("--resize"))
            ok = readResize(v, &o);
        else if (a == QLatin1String("--quality"))
            ok = readNumber(a, v, 10, &o.quality) && o.quality <= 100;
        else if (a == QLatin1String("--icon-size"))
            ok = readNumber(a, v, 1, &o.iconSize);
        else if (args.isEmpty())
            ok = false;
        else
            node = {v, args.takeFirst()};
        if (!ok) {
            // Only --quality gets this range line. A value below 10 has already been reported by
            // readNumber, so "5" prints both messages and "101" prints only this one.
            if (a == QLatin1String("--quality")) std::fprintf(stderr, "--quality takes 10 to 100\n");
            return 2;
        }
    }
    // Both --template and --out are required, and exactly one of --node and FileIDs.
    if (o.templatePath.isEmpty() || o.pagePath.isEmpty() || node.isEmpty() == rest.isEmpty()) return 2;
    QList<int> ids;
    if (!node.isEmpty()) {
        if (const int rc = nodeFileIds(shell, node[0], node[1], {}, &ids); rc != 0) return rc;
        // The title the window gives a node: its path with "\" between the texts.
        if (!titled) o.title = QString(node[1]).replace(QLatin1Char('/'), QLatin1Char('\\'));
    } else {
        if (!readFileIds(rest, &ids)) return 2;
        if (!titled) o.title = QStringLiteral("Selected images");
    }
    // Only a node can give no ids here, since readFileIds on a non-empty rest either adds ids or
    // fails.
    if (ids.isEmpty()) {
        std::fprintf(stderr, "no pictures to export\n");
        return 1;
    }
    // The pictures table is only consulted to name the missing FileIDs; ids reaches exportHtml
    // unchanged.
    Table& pictures = shell.catalog().pictureTable();
    // Skipped, as the window skips them; told, as a script may want to know.
    for (int id : ids)
        if (!gotoPicture(pictures, id)) tellMissing(id);
    const HtmlExportResult result = exportHtml(shell.catalog(), shell.albumFolder(), ids, o);
    QTextStream out(stdout);
    // The pages are printed even when the export then fails. The QTextStream is flushed before
    // anything is written to standard error, so the buffered pages come out first.
    for (const QString& page : result.pages) out << page << '\n';
    out.flush();
    for (const QString& problem : result.problems) std::fprintf(stderr, "%s\n", qPrintable(problem));
    // An overall error gives 1 after the problems are printed. Otherwise any problem alone also
    // gives 1.
    if (!result.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(result.error));
        return 1;
    }
    return result.problems.isEmpty() ? 0 : 1;
}

}  // namespace pelorin::cli
