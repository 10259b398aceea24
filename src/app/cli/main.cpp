// pelorin-cli: the catalog without windows, for scripts, benchmarks and checks.
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "app/appsession.h"
#include "app/cli/commands.h"
#include "app/programfolder.h"
#include "common/prompts.h"

namespace {

using pelorin::Prompts;

// Messages go to standard error; questions take their first button; the password is read from
// standard input (without echo on a terminal).
class ConsolePrompts : public Prompts {
public:
    // Returns the first of Ok, Yes, No and Cancel that is present in the buttons mask, in that
    // order. A Yes/No question therefore answers Yes, and a mask with none of them gives Ok.
    int message(const QString& text, Icon, int buttons) override {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        for (int b : {Ok, Yes, No, Cancel})
            if (buttons & b) return b;
        return Ok;
    }
    std::optional<QString> password(const QString& caption, const QString& label) override {
        std::fprintf(stderr, "%s. %s ", qPrintable(caption), qPrintable(label));
        termios old {};
        // Echo is turned off only when standard input is a terminal whose settings could be read.
        // Piped input is read as it comes.
        const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
        if (tty) {
            termios quiet = old;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        }
        std::string line;
        const bool got = static_cast<bool>(std::getline(std::cin, line));
        // The old terminal settings are restored before the result is checked, so echo comes back
        // on end of input too. A newline is printed because the typed Enter was not echoed.
        if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &old), std::fprintf(stderr, "\n");
        // End of input gives no password instead of an empty one.
        if (!got) return std::nullopt;
        return QString::fromStdString(line);
    }
    // No folder is ever chosen; the answer is always an empty string.
    QString chooseFolder(const QString&, const QString&) override { return {}; }
};

// Prints the usage text to standard error and returns 2, the exit code for bad arguments.
int usage() {
    std::fprintf(
        stderr,
        "usage: pelorin-cli [--home DIR] [--album NAME] COMMAND\n"
        "commands:\n"
        "  info    the album's folder and the record count of each table\n"
        "  add [--rescan] [--no-replace] [--mode none|all|masks] [--size-type 0|1|2] [--size N]\n"
        "      [--box WxH] [--quality Q] [--filter N] [--workers N] FOLDER\n"
        "          imports the pictures below FOLDER\n"
        "          --keywords: keywords, persons, ratings and captions of other programs too\n"
        "  list    one JSON object per picture record\n"
        "  drives  one JSON object per drives record\n"
        "  blob sample|thumb|exif FILEID OUTFILE\n"
        "          writes a piece of the image store to OUTFILE\n"
        "  tree location|date|categories|persons\n"
        "          the section's tree as its .tre cache file reads (made when missing)\n"
        "  select location|date|categories|persons PATH [--private-filter] [--rate N]\n"
        "          the FileIDs of the node's pictures (node texts joined by /, \"\" for the root)\n"
        "  search [--words TEXT] [--in path,categories,persons,subjects,comments,events]\n"
        "      [--persons NAMES --persons-logic and|or] [--categories NAMES --categories-logic and|or]\n"
        "      [--from DATE --to DATE] [--private-filter] [--rate N]\n"
        "          the FileIDs found, in the grid's order: by words with --words (comma between\n"
        "          words), otherwise by persons and categories (full names, comma between)\n"
        "  link FILEID category|person NAME\n"
        "          links the picture to the full NAME (parts joined by \\), made when missing\n"
        "  unlink FILEID category|person NAME\n"
        "          removes that link\n"
        "  setlinks FILEID... category|person --mode set-and-clear|set|clear NAME...\n"
        "          sets or clears the pictures' categories or persons as the Set category\n"
        "          window does, with NAME... the checked full names, made when missing\n"
        "  set FILEID [--subject S] [--comment C] [--date ISO] [--rate 0-5] [--private 0|1]\n"
        "          saves the named fields of one picture as the properties panel does\n"
        "  samples --to FOLDER FILEID...\n"
        "          writes each picture's stored sample into FOLDER as \"NAME (FILEID).jpg\"\n"
        "  filelist FILEID...\n"
        "          the pictures' file list lines, sorted without regard to case\n"
        "  export-html --template FILE --out FOLDER/index.html [--title T] [--per-page N]\n"
        "      [--resize long:N|fixed:WxH|square:WxH] [--quality Q] [--icon-size N] [--clear]\n"
        "      FILEID...|--node SECTION PATH\n"
        "          the web gallery of the pictures made from the template: the pages (index.html,\n"
        "          index1.html, ... with N a page, 0 all on one) and their samples and icons in\n"
        "          FOLDER/Images; --clear first removes the files earlier exports wrote there\n"
        "  export-xml --out FILE FILEID...|--node SECTION PATH\n"
        "          writes the pictures' descriptions to FILE as \"Export to XML\" does\n"
        "  import-xml FILE\n"
        "          restores subject, comment, rate and private mark from such a file into the\n"
        "          pictures of the same file name and size; prints the counts\n"
        "  mail FILEID...\n"
        "          writes the samples into \"Outbox\" and opens a new message of the mail program\n"
        "          with them (xdg-email, or $PELORIN_XDG_EMAIL when set)\n"
        "  rescan FILEID...\n"
        "          remakes the pictures' samples, thumbnails and EXIF data from their files with\n"
        "          the saved sample settings, then their sizes; names the pictures left out (no\n"
        "          record, no drives record, volume not mounted, file not found)\n"
        "  copy --to FOLDER [--skip-missing] FILEID...|--node SECTION PATH\n"
        "          copies the pictures' original files into FOLDER, a folder per volume named after\n"
        "          it with the files' folders below; a volume that is not mounted is asked for\n"
        "          (Enter looks again, s skips it, q stops), or skipped with --skip-missing; files\n"
        "          copied whole before are left as they are\n"
        "  compact\n"
        "          rewrites the image store with the pieces the pictures use, as \"Compact images\"\n"
        "          does; prints the store's length before and after\n"
        "  rebuild-thumbs\n"
        "          remakes every thumbnail that is out of step with the thumbnail settings\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString album;
    // --home and --album are taken only before the command name, in any order and any number of
    // times, and the last one wins. --home sets PELORIN_HOME in the environment before the session
    // is created.
    while (!args.isEmpty() && (args.front() == QLatin1String("--home") || args.front() == QLatin1String("--album"))) {
        const QString opt = args.takeFirst();
        // An option with no value after it prints the usage.
        if (args.isEmpty()) return usage();
        if (opt == QLatin1String("--home")) qputenv("PELORIN_HOME", QFile::encodeName(args.takeFirst()));
        else album = args.takeFirst();
    }
    if (args.isEmpty()) return usage();
    const QString command = args.takeFirst();
    using Command = int (*)(pelorin::AppSession&, QStringList&);
    // Maps each command name to its function. The lookup scans the whole table, so the order of
    // entries does not matter.
    static const std::pair<const char*, Command> commands[] = {
        {"info", pelorin::cli::info},
        {"add", pelorin::cli::add},
        {"list", pelorin::cli::list},
        {"drives", pelorin::cli::drives},
        {"blob", pelorin::cli::blob},
        {"select", pelorin::cli::select},
        {"tree", pelorin::cli::tree},
        {"link", pelorin::cli::link},
        {"unlink", pelorin::cli::unlink},
        {"set", pelorin::cli::set},
        {"samples", pelorin::cli::samples},
        {"filelist", pelorin::cli::filelist},
        {"search", pelorin::cli::search},
        {"setlinks", pelorin::cli::setlinks},
        {"export-html", pelorin::cli::exportHtml},
        {"export-xml", pelorin::cli::exportXml},
        {"import-xml", pelorin::cli::importXml},
        {"mail", pelorin::cli::mail},
        {"rescan", pelorin::cli::rescan},
        {"copy", pelorin::cli::copy},
        {"compact", pelorin::cli::compact},
        {"rebuild-thumbs", pelorin::cli::rebuildThumbs},
    };
    Command run = nullptr;
    // Each name appears once in the table, so at most one entry matches; an unknown command prints
    // the usage.
    for (const auto& [name, fn] : commands)
        if (command == QLatin1String(name)) run = fn;
    if (!run) return usage();

    // The caller's folder is saved before the album is opened, so it can be restored afterwards.
    const QString callerFolder = QDir::currentPath();
    pelorin::AppSession shell(pelorin::programFolder());
    ConsolePrompts prompts;
    // If the album cannot be opened, the command is not run and the exit code is 1.
    if (!shell.openAlbum(prompts, album)) return 1;
    // Opening the album entered the program folder; paths on the command line are the caller's.
    QDir::setCurrent(callerFolder);
    int rc = run(shell, args);
    // Every message from closing the session is printed and sets the exit code to 1, even when the
    // command itself succeeded.
    for (const QString& e : shell.close()) {
        std::fprintf(stderr, "%s\n", qPrintable(e));
        rc = 1;
    }
    return rc;
}
