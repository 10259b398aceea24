/*
 * The select command gathers the view-filter options and two positional arguments, then prints the
 * FileIDs that nodePictures returns. nodePictures builds the named section's tree as the window
 * does and finds the node by its path. It selects that node with the filters and with the nested
 * setting of persons or categories, then reads the pictures back in grid order. Options may appear
 * anywhere among the positional arguments.
 */
#include <QTextStream>
#include <cstdio>

#include "app/appsession.h"
#include "app/cli/commands.h"
#include "browse/selection.h"
#include "catalog/sections/sectiontree.h"

namespace pelorin::cli {

// select SECTION PATH [--private-filter] [--rate N]: the FileIDs of the node's pictures, one a
// line, in the order the grid shows them.
int select(AppSession& shell, QStringList& args) {
    ViewFilters filters;
    QStringList rest;
    // Anything that is not an option is positional; e.g. "date --rate 3 2020" leaves rest as date
    // and 2020.
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--private-filter")) {
            filters.privateFilter = true;
        } else if (a == QLatin1String("--rate")) {
            bool ok = false;
            // A missing value gives -1 with ok false, so missing, non-numeric and out-of-range
            // values all reach the same message.
            filters.rate = args.isEmpty() ? -1 : args.takeFirst().toInt(&ok);
            if (!ok || filters.rate < 0 || filters.rate > 5) {
                std::fprintf(stderr, "--rate takes a number from 0 to 5\n");
                return 2;
            }
        } else {
            rest << a;
        }
    }
    // Exactly a section name and a path are needed.
    if (rest.size() != 2) return 2;
    QList<int> ids;
    const int rc = nodePictures(shell, rest[0], rest[1], filters, &ids);
    if (rc != 0) return rc;
    QTextStream out(stdout);
    for (int id : ids) out << id << '\n';
    return 0;
}

int nodePictures(AppSession& shell, const QString& sectionName, const QString& path,
                 const ViewFilters& filters, QList<int>* fileIds) {
    // A name's index in this array is the Section value it is cast to below; the match ignores
    // case.
    static const char* const names[] = {"location", "date", "categories", "persons"};
    int sectionNo = -1;
    for (int i = 0; i < kSectionCount; ++i)
        if (sectionName.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) sectionNo = i;
    if (sectionNo < 0) {
        std::fprintf(stderr, "unknown section %s (location, date, categories or persons)\n",
                     qPrintable(sectionName));
        return 2;
    }
    const auto section = static_cast<Section>(sectionNo);
    Catalog& catalog = shell.catalog();
    // The tree as the window builds it, so that paths name the nodes the user sees.
    SectionTree tree;
    InitTreeView(catalog, section, tree);
    const TreeNode* node = findNodeByPath(tree, path);
    if (!node) {
        // No node in an empty tree is not an error: the command succeeds with no IDs.
        if (tree.isEmpty()) return 0;  // an empty album: nothing to select
        std::fprintf(stderr, "no node %s in the %s tree\n", qPrintable(path), names[sectionNo]);
        return 1;
    }
    RecordSelection selection(catalog);
    selection.setViewFilters(filters);
    // Every section but persons passes the categories nesting setting.
    const bool nested = section == Section::Persons ? shell.settings().read(keys::PersonsNested)
                                                    : shell.settings().read(keys::CategoriesNested);
    const int count = selectTreeNode(selection, section, *node, nested);
    // As in search, the page asks for every selected picture, and max keeps its size at least 1
    // when there are none.
    for (const PageItem& item : selection.page(0, std::max(count, 1))) fileIds->append(item.fileId);
    selection.setViewFilters({});
    return 0;
}

}  // namespace pelorin::cli
