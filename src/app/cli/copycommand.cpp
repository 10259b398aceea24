/*
 * Implements the copy command. It reads the options, then gathers FileIDs either from the
 * arguments or from a tree node through nodeFileIds. From these it builds a CopyPlan, sorts it by
 * caption and hands it to a FileCopier, which calls back into TerminalCopy whenever a volume is
 * not mounted. The exit code is 2 for arguments that do not parse. It is 1 when nothing could be
 * copied, when any file failed or was skipped, when the copy was stopped, or when a FileID had no
 * picture. Otherwise it is 0.
 */
#include <cstdio>
#include <iostream>
#include <string>

#include "app/appsession.h"
#include "app/cli/commands.h"
#include "browse/selection.h"
#include "common/platform/volumes.h"
#include "transfer/copyplan.h"
#include "transfer/filecopier.h"

namespace pelorin::cli {

namespace {

// The terminal's side of the copy: a missing volume is asked for on standard error and answered
// on standard input (Enter looks again, "s" skips it, "q" ends the copy); or skipped unasked.
class TerminalCopy : public CopyListener {
public:
    explicit TerminalCopy(bool skipMissing) : mSkipMissing(skipMissing) {}

    // With --skip-missing every missing volume is skipped without a prompt. Otherwise the loop
    // only ends on an answer. End of input counts as q, so a script with nothing left on standard
    // input stops the copy. A bare Enter calls present() and answers Found only once the volume is
    // there.
    VolumeAnswer askForVolume(const QString& message, const std::function<bool()>& present) override {
        if (mSkipMissing) return VolumeAnswer::Skip;
        std::fprintf(stderr, "%s\n", qPrintable(message));
        for (;;) {
            std::fprintf(stderr, "Enter when it is mounted, s to skip it, q to stop: ");
            std::string line;
            if (!std::getline(std::cin, line)) return VolumeAnswer::Cancel;
            if (line == "s" || line == "S") return VolumeAnswer::Skip;
            if (line == "q" || line == "Q") return VolumeAnswer::Cancel;
            if (present()) return VolumeAnswer::Found;
            std::fprintf(stderr, "The volume is still not mounted.\n");
        }
    }

private:
    bool mSkipMissing;
};

}  // namespace

// copy --to FOLDER [--skip-missing] FILEID...|--node SECTION PATH: the pictures' original files
// into FOLDER, a folder per volume.
int copy(AppSession& shell, QStringList& args) {
    QString folder;
    bool skipMissing = false;
    QStringList node, rest;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--skip-missing")) {
            skipMissing = true;
        } else if (a == QLatin1String("--to")) {
            if (args.isEmpty()) return 2;
            folder = args.takeFirst();
        } else if (a == QLatin1String("--node")) {
            if (args.size() < 2) return 2;
            // Braced initialisation runs left to right, so node[0] is the section and node[1] the
            // path. A second --node replaces the first.
            node = {args.takeFirst(), args.takeFirst()};
        } else {
            rest << a;
        }
    }
    // Exactly one of --node and FileIDs must be given. The test node.isEmpty() == rest.isEmpty()
    // is true both when neither is given and when both are.
    if (folder.isEmpty() || node.isEmpty() == rest.isEmpty()) return 2;
    QList<int> ids;
    if (!node.isEmpty()) {
        if (const int rc = nodeFileIds(shell, node[0], node[1], {}, &ids); rc != 0) return rc;
    } else {
        for (const QString& a : rest) {
            bool ok = false;
            const int id = a.toInt(&ok);
            // A negative number or a non-number rejects the whole command with 2, before anything
            // is copied.
            if (!ok || id < 0) {
                std::fprintf(stderr, "not a FileID: %s\n", qPrintable(a));
                return 2;
            }
            ids << id;
        }
    }
    CopyPlan plan = makeCopyPlan(shell.catalog(), ids);
    // plan.files counts the FileIDs that resolved to a picture. For example, fileIds 5 and files 3
    // print "2 FileID(s) without a picture skipped", and the copy goes on with the 3.
    if (plan.files < plan.fileIds)
        std::fprintf(stderr, "%d FileID(s) without a picture skipped\n", plan.fileIds - plan.files);
    if (plan.files == 0) {
        std::fprintf(stderr, "no files to copy\n");
        return 1;
    }
    sortByCaption(plan);
    // A folder whose free space cannot be read gets 0 in plan.freeSpace.
    plan.freeSpace = freeSpaceOf(folder).value_or(0);
    Volumes volumes;
    TerminalCopy terminal(skipMissing);
    FileCopier copier(volumes, terminal);
    const CopyOutcome done = copier.copy(plan, folder);
    if (!done.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(done.error));
        return 1;
    }
    for (const QString& p : done.problems) std::fprintf(stderr, "%s\n", qPrintable(p));
    std::printf("%d copied, %d already there, %d failed, %d skipped%s\n", done.copied, done.alreadyThere,
                done.failed, done.skipped, done.cancelled ? ", stopped" : "");
    // Any failed or skipped file, a stop, or a FileID left out by the plan makes the exit code 1,
    // even when other files were copied.
    return done.failed + done.skipped > 0 || done.cancelled || plan.files < plan.fileIds ? 1 : 0;
}

}  // namespace pelorin::cli
