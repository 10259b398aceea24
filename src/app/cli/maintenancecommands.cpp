/*
 * Two command-line maintenance commands that take no arguments and run a catalog job on the
 * current album, using the thumbnail settings read from the program settings. Each prints the
 * job's problems to stderr first, then either its failure message or a one-line summary on stdout.
 * The exit code is 2 when any argument is given. It is 1 when the job fails or reports any
 * problem. Otherwise it is 0, and this includes a failed run that the job marks as empty.
 */
#include <cstdio>

#include "app/appsession.h"
#include "app/cli/commands.h"
#include "catalog/maintenance/compaction.h"
#include "catalog/maintenance/thumbrebuild.h"
#include "catalog/pictures/thumbcache.h"
#include "common/settings.h"

namespace pelorin::cli {

namespace {
// Each problem goes on its own stderr line, ahead of the summary or failure message.
void printProblems(const QStringList& problems) {
    for (const QString& p : problems) std::fprintf(stderr, "%s\n", qPrintable(p));
}
}  // namespace

// compact: the image store rewritten with the live pieces only, as "Compact images" does.
int compact(AppSession& shell, QStringList& args) {
    if (!args.isEmpty()) return 2;
    CompactionOptions options;
    options.storeThumbnails = ThumbSettings::fromSettings(shell.settings()).store;
    const CompactionResult r = compactAlbum(shell.catalog(), shell.albumFolder(), options);
    printProblems(r.problems);
    if (!r.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(r.message));
        // A run that failed with nothing to work on counts as success; any other failure gives 1.
        return r.empty ? 0 : 1;
    }
    std::printf("pictures %d, image store %lld -> %lld bytes, links removed %d\n", r.pictures,
                static_cast<long long>(r.oldSize), static_cast<long long>(r.newSize), r.linksRemoved);
    return r.problems.isEmpty() ? 0 : 1;
}

// rebuild-thumbs: every stored thumbnail brought in step with the thumbnail settings.
int rebuildThumbs(AppSession& shell, QStringList& args) {
    if (!args.isEmpty()) return 2;
    const RebuildResult r = rebuildThumbnails(shell.catalog(), shell.albumFolder(),
                                              ThumbSettings::fromSettings(shell.settings()));
    printProblems(r.problems);
    if (!r.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(r.message));
        return r.empty ? 0 : 1;
    }
    std::printf("pictures %d, thumbnails remade %d\n", r.visited, r.remade);
    return r.problems.isEmpty() ? 0 : 1;
}

}  // namespace pelorin::cli
