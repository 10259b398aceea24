/*
 * Implements link, unlink and setlinks, which add and remove links between pictures and categories
 * or persons. link and unlink share parseLinkArgs and pictureExists and then work on one picture.
 * setlinks reads many FileIDs and names and hands them to applySetLinks together. When a category
 * or person record is made along the way, the section's tree cache files are deleted through
 * deleteTreeCache. Exit code 2 means bad arguments, 1 a missing picture, a missing name or any
 * reported error.
 */
#include <QDir>
#include <cstdio>
#include <optional>

#include "annotate/names.h"
#include "annotate/setlinks.h"
#include "app/appsession.h"
#include "app/cli/commands.h"
#include "catalog/tables.h"

namespace pelorin::cli {

namespace {

void err(const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); }

struct LinkArgs {
    int32_t fileId = 0;
    Section section = Section::Categories;
    QString name;
};

// FILEID category|person NAME; false (with a message) when they do not parse.
bool parseLinkArgs(const QString& command, const QStringList& args, LinkArgs& out) {
    // Exactly three arguments are needed; any other count prints the usage with the command's own
    // name.
    if (args.size() != 3) {
        err(QStringLiteral("usage: %1 FILEID category|person NAME").arg(command));
        return false;
    }
    bool ok = false;
    // The id is read as a 64-bit number, so a value beyond int32_t is refused by the bound of
    // 999999999 instead of wrapping in the cast.
    const qlonglong id = args[0].toLongLong(&ok);
    if (!ok || id < 0 || id > 999999999) {
        err(QStringLiteral("not a FileID: ") + args[0]);
        return false;
    }
    out.fileId = static_cast<int32_t>(id);
    if (args[1] == QLatin1String("category")) {
        out.section = Section::Categories;
    } else if (args[1] == QLatin1String("person")) {
        out.section = Section::Persons;
    } else {
        err(QStringLiteral("category or person expected, not ") + args[1]);
        return false;
    }
    out.name = args[2];
    // The name is checked exactly as typed; setlinks, by contrast, passes its names through
    // typedFullName first.
    if (!validFullName(out.name)) {
        err(QStringLiteral("not a full name (parts joined by \\, none blank, at most %1 characters): ")
                .arg(kMaxFullName) +
            out.name);
        return false;
    }
    return true;
}

// Looks the FileID up through the picture table's ByID key and names it on standard error when it
// is absent.
bool pictureExists(AppSession& shell, int32_t fileId) {
    if (shell.catalog().pictureTable().containsKey(u"ByID", {Value(fileId)})) return true;
    err(QStringLiteral("no picture with FileID %1").arg(fileId));
    return false;
}

int reportErrors(const QStringList& errors) {
    for (const QString& e : errors) err(e);
    return errors.isEmpty() ? 0 : 1;
}

}  // namespace

// link FILEID category|person NAME: links the picture to the category or person of that full
// name, made when missing (its tree's cache files then go, as the tree gains a node).
int link(AppSession& shell, QStringList& args) {
    LinkArgs a;
    if (!parseLinkArgs(QStringLiteral("link"), args, a)) return 2;
    if (!pictureExists(shell, a.fileId)) return 1;
    Catalog& catalog = shell.catalog();
    // An empty optional returns 2. Errors from making the record are kept and reported together
    // with those from linking.
    const std::optional<NamedId> dest = ensureNamedRecord(catalog, a.section, a.name);
    if (!dest) return 2;
    // The tree cache is deleted only when a new record was made, not when the name already
    // existed.
    if (dest->created) deleteTreeCache(shell.albumFolder(), a.section);
    QStringList errors = dest->errors;
    errors << linkPictures(catalog, linkTypeOf(a.section), dest->id, {a.fileId}).errors;
    return reportErrors(errors);
}

// unlink FILEID category|person NAME: removes that link; an error when there is none.
int unlink(AppSession& shell, QStringList& args) {
    LinkArgs a;
    if (!parseLinkArgs(QStringLiteral("unlink"), args, a)) return 2;
    if (!pictureExists(shell, a.fileId)) return 1;
    Catalog& catalog = shell.catalog();
    // unlink never makes a record, so an unknown name gives 1.
    const std::optional<int32_t> dest = findNamedRecord(catalog, a.section, a.name);
    if (!dest) {
        // args[1] is the section word as typed, category or person.
        err(QStringLiteral("no %1 named %2").arg(args[1], a.name));
        return 1;
    }
    const NamesResult r = unlinkPictures(catalog, linkTypeOf(a.section), *dest, {a.fileId});
    // done false means the picture had no such link, which is reported as an error with 1.
    if (!r.done) {
        err(QStringLiteral("picture %1 is not linked to %2").arg(a.fileId).arg(a.name));
        return 1;
    }
    return reportErrors(r.errors);
}

// setlinks FILEID... category|person --mode set-and-clear|set|clear NAME...: the Set category /
// Set person window's rule, with NAME... the checked entries (typed paths, made when missing in
// the set modes). Nothing changes when an argument is wrong or a picture is missing.
int setlinks(AppSession& shell, QStringList& args) {
    const QString usageText =
        QStringLiteral("usage: setlinks FILEID... category|person --mode set-and-clear|set|clear NAME...");
    std::vector<int32_t> fileIds;
    qsizetype at = 0;
    // FileIDs run up to the first literal "category" or "person". A bad one stops with 2 before
    // anything changes.
    for (; at < args.size() && args[at] != QLatin1String("category") && args[at] != QLatin1String("person");
         ++at) {
        bool ok = false;
        const qlonglong id = args[at].toLongLong(&ok);
        if (!ok || id < 0 || id > 999999999) {
            err(QStringLiteral("not a FileID: ") + args[at]);
            return 2;
        }
        fileIds.push_back(static_cast<int32_t>(id));
    }
    // At least one FileID must be given, followed by the section word, --mode and its value. The
    // list of names after them may be empty.
    if (fileIds.empty() || at + 2 >= args.size() || args[at + 1] != QLatin1String("--mode")) {
        err(usageText);
        return 2;
    }
    // Reaching here means the loop stopped on "category" or "person", so anything other than
    // "person" is Categories.
    const Section section = args[at] == QLatin1String("person") ? Section::Persons : Section::Categories;
    static const std::pair<const char*, SetMode> modes[] = {
        {"set-and-clear", SetMode::SetAndClear}, {"set", SetMode::SetOnly}, {"clear", SetMode::ClearOnly}};
    std::optional<SetMode> mode;
    // The mode word must match one of the three exactly; prefixes are not accepted.
    for (const auto& [name, m] : modes)
        if (args[at + 2] == QLatin1String(name)) mode = m;
    if (!mode) {
        err(QStringLiteral("set-and-clear, set or clear expected, not ") + args[at + 2]);
        return 2;
    }
    std::vector<CheckedEntry> checked;
    for (qsizetype i = at + 3; i < args.size(); ++i) {
        // Each name is passed through typedFullName before it is checked, and the converted form
        // is the one handed to applySetLinks.
        const QString name = typedFullName(args[i]);
        if (!validFullName(name)) {
            err(QStringLiteral("not a full name (parts joined by \\, at most %1 characters): ")
                    .arg(kMaxFullName) +
                args[i]);
            return 2;
        }
        checked.push_back({name, -1});
    }
    // Every picture is checked before applySetLinks runs, so a missing one leaves the catalog
    // unchanged.
    for (int32_t id : fileIds)
        if (!pictureExists(shell, id)) return 1;
    const SetLinksResult r = applySetLinks(shell.catalog(), section, *mode, checked, fileIds);
    // The cache is deleted once for the section when applySetLinks reports any records as created.
    if (!r.created.isEmpty()) deleteTreeCache(shell.albumFolder(), section);
    QStringList errors = r.errors;
    // Names that applySetLinks refused are reported as errors and make the exit code 1.
    for (const QString& name : r.refused) errors << QStringLiteral("not a full name: ") + name;
    return reportErrors(errors);
}

}  // namespace pelorin::cli
