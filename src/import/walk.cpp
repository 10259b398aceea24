/*
 * Walks a folder tree depth first with an explicit stack of open folders, each holding its listing
 * and the index of its next entry. count and forEach share run and differ only by the Pass: the
 * count pass counts files from the listing's types and reports nothing, while the processing pass
 * stats each file, matches masks, calls the handler and reports problems. The device and inode of
 * every folder on the stack detect links leading back into the current path.
 */
#include "import/walk.h"

#include <cerrno>
#include <vector>

#include "common/platform/nativefs.h"

namespace pelorin {

namespace {

struct Frame {
    QByteArray folder;
    std::vector<FolderEntry> entries;
    size_t next = 0;
    uint64_t device = 0, inode = 0;
};

QByteArray joinNative(const QByteArray& folder, const QByteArray& name) {
    // Avoids a doubled slash when the folder is the root: "/" and "etc" give "/etc".
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QString extensionOf(const QString& name) {
    // The part after the last dot, upper-cased: "a.tar.gz" gives "GZ", while "README" and "name."
    // give "".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toUpper();
}

WalkEntry makeEntry(const QByteArray& folder, const QByteArray& name, const NativeStat& st) {
    WalkEntry e;
    e.nativeFolder = folder;
    e.nativePath = folder.isEmpty() ? name : joinNative(folder, name);
    e.folder = textFromNative(folder);
    e.name = textFromNative(name);
    e.path = textFromNative(e.nativePath);
    e.extension = extensionOf(e.name);
    e.size = st.size;
    e.modified = QDateTime::fromMSecsSinceEpoch(st.modifiedMs);
    return e;
}

}  // namespace

struct FolderWalk::Pass {
    bool processing = false;
    const std::function<bool(const WalkEntry&)>* handler = nullptr;
    int64_t count = 0;
};

FolderWalk::FolderWalk(QByteArray root) : mRoot(std::move(root)) {
    while (mRoot.size() > 1 && mRoot.endsWith('/')) mRoot.chop(1);
}

void FolderWalk::setSelection(MaskSet masks, bool allFiles) {
    mMasks = std::move(masks);
    mAllFiles = allFiles;
}

int64_t FolderWalk::count() {
    Pass pass;
    run(pass);
    return pass.count;
}

bool FolderWalk::forEach(const std::function<bool(const WalkEntry&)>& handler) {
    Pass pass;
    pass.processing = true;
    pass.handler = &handler;
    return run(pass);
}

bool FolderWalk::run(Pass& pass) {
    std::vector<Frame> stack;
    const auto report = [&](WalkProblem::Kind kind, const QByteArray& native, const QString& why) {
        // Quiet in the count pass, so each problem is told once, by the processing pass.
        if (!pass.processing || !mProblem) return;
        const QString path = textFromNative(native);
        QString text;
        switch (kind) {
            case WalkProblem::UnreadableFolder:
                text = QStringLiteral("Cannot read the folder %1 (%2)").arg(path, why);
                break;
            case WalkProblem::Vanished:
                text = QStringLiteral("Skipped %1 (%2)").arg(path, why);
                break;
            case WalkProblem::BackslashName:
                text = QStringLiteral("Skipped %1 (a name with \"\\\" cannot be catalogued)").arg(path);
                break;
            case WalkProblem::LinkLoop:
                text = QStringLiteral("Skipped %1 (a link back into a folder above it)").arg(path);
                break;
            case WalkProblem::FolderFailed:
                text = QStringLiteral("Error in getfiles with ") + path;
                break;
        }
        mProblem({kind, path, text});
    };
    const auto enter = [&](const QByteArray& folder, const NativeStat& st) {
        // Looked at only where the walk crosses into another filesystem, which is rare.
        if ((stack.empty() || stack.back().device != st.device) && onSystemFilesystem(folder)) {
            report(WalkProblem::UnreadableFolder, folder, QStringLiteral("a system folder, not walked"));
            return;
        }
        Frame f;
        f.folder = folder;
        f.device = st.device;
        f.inode = st.inode;
        QString why;
        // A folder that cannot be listed is reported and not pushed, so its entries are never met.
        if (!listFolder(folder, &f.entries, &why)) {
            report(WalkProblem::UnreadableFolder, folder, why);
            return;
        }
        stack.push_back(std::move(f));
    };
    const auto onPath = [&](const NativeStat& st) {
        // Compares with every folder on the stack, the current one included, so a link to its own
        // folder also counts as a loop.
        for (const Frame& f : stack)
            if (f.device == st.device && f.inode == st.inode) return true;
        return false;
    };

    const NativeStat rootStat = statNative(mRoot);
    if (!rootStat.isFolder) {
        report(WalkProblem::UnreadableFolder, mRoot,
               rootStat.ok() ? errorText(ENOTDIR) : errorText(rootStat.error));
        // A root that is not a folder ends the walk with true: nothing was stopped, there was just
        // nothing to walk.
        return true;
    }
    enter(mRoot, rootStat);

    while (!stack.empty()) {
        if (stack.back().next >= stack.back().entries.size()) {
            stack.pop_back();
            continue;
        }
        // Checked before each entry, so a stop returns false from any depth.
        if (mStop && mStop()) return false;
        // Folder and entry are copied because enter may push onto the stack and reallocate it,
        // leaving references into stack.back() dangling.
        const QByteArray folder = stack.back().folder;
        const FolderEntry e = stack.back().entries[stack.back().next++];
        const QByteArray native = joinNative(folder, e.name);
        const bool backslash = e.name.contains('\\');

        EntryKind kind = e.kind;
        NativeStat st;
        bool haveStat = false;
        // Links, unknown types and folders are always statted to learn what they lead to; the
        // count pass skips the stat for plain files, so it counts a file that vanishes before
        // processing and the two passes' numbers can differ.
        if (kind == EntryKind::Link || kind == EntryKind::Unknown || kind == EntryKind::Folder ||
            (kind == EntryKind::File && pass.processing && !backslash)) {
            st = statNative(native);
            haveStat = true;
            if (!st.ok()) {
                report(WalkProblem::Vanished, native, errorText(st.error));
                // The after-entry call still runs for a skipped entry, so window events keep being
                // handled.
                if (pass.processing && mAfterEntry) mAfterEntry();
                continue;
            }
            // The stat decides the kind: a link to a folder is walked as a folder, and one to a
            // pipe or device becomes Other and is passed over.
            kind = st.isFolder ? EntryKind::Folder : st.isFile ? EntryKind::File : EntryKind::Other;
        }

        if (kind == EntryKind::Folder && haveStat) {
            if (backslash)
                report(WalkProblem::BackslashName, native, {});
            else if (onPath(st))
                report(WalkProblem::LinkLoop, native, {});
            else
                enter(native, st);
        } else if (kind == EntryKind::File) {
            // Backslash names are counted in neither pass, matching what forEach hands over.
            if (backslash) {
                report(WalkProblem::BackslashName, native, {});
            } else if (!pass.processing) {
                ++pass.count;
            } else {
                WalkEntry entry = makeEntry(folder, e.name, st);
                QString badMask;
                const MaskMatch m = mAllFiles ? MaskMatch::Yes : mMasks.match(entry.path, &badMask);
                if (m == MaskMatch::BadMask) {
                    // An invalid mask fails every file it is tried on, so the folder ends here.
                    report(WalkProblem::FolderFailed, native, {});
                    // Setting next to the end makes the next loop turn pop this folder; the file
                    // met here is not counted.
                    stack.back().next = stack.back().entries.size();
                } else {
                    entry.taken = m == MaskMatch::Yes;
                    ++pass.count;
                    if (!(*pass.handler)(entry)) {
                        report(WalkProblem::FolderFailed, native, {});
                        // Unlike the bad mask case, this file was counted and handled before its
                        // folder is cut short.
                        stack.back().next = stack.back().entries.size();
                    }
                }
            }
        }
        if (pass.processing && mAfterEntry) mAfterEntry();
    }
    return true;
}

std::optional<WalkEntry> FolderWalk::entryFor(const QByteArray& nativePath) {
    const NativeStat st = statNative(nativePath);
    if (!st.isFile) return std::nullopt;
    const qsizetype slash = nativePath.lastIndexOf('/');
    // "/x" splits into "/" and "x"; a path with no slash gets an empty folder and itself as the
    // name, since mid(0) is the whole path.
    const QByteArray folder = slash < 0    ? QByteArray()
                              : slash == 0 ? QByteArray("/")
                                           : nativePath.left(slash);
    WalkEntry e = makeEntry(folder, nativePath.mid(slash + 1), st);
    e.taken = true;
    return e;
}

}  // namespace pelorin
