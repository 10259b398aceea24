#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>
#include <functional>
#include <vector>

#include "catalog/sections/sectionnode.h"

namespace pelorin {

class Catalog;
class SectionTree;
class TreeNode;

// The two view filters over the pictures table.
struct ViewFilters {
    bool privateFilter = false;  // "Private filter": hide private pictures
    int rate = 0;                // 0 unfiltered, 1 to 5: at least that rate
    // The pictures table's filter text: "(NOT Private)", "(Rate>=n)", joined by " AND "; empty
    // when neither is set.
    [[nodiscard]] QString text() const;
};

// One picture of a page.
struct PageItem {
    int32_t fileId = 0;
    int position = 0;  // in the whole selection, counting from 1
};

// The ordered pictures a node of a section tree stands for, counted and cut into pages. Shared
// by the main window and the command line. Works on the catalog's tables and leaves the
// pictures table ordered by ByID without a range after paging or listing.
class RecordSelection {
public:
    enum class Kind { None, Range, Links, Search };

    explicit RecordSelection(Catalog& catalog);

    // Sets the view filters on the pictures table (the table is closed and opened again when
    // the filter goes off); takes effect for the next selection.
    void setViewFilters(const ViewFilters& filters);
    [[nodiscard]] const ViewFilters& viewFilters() const { return mFilters; }
    // The pictures table's ordering by index name; by field list while a view filter is on.
    // A named index is always set by name, filter or not: it has the same fields and also keeps
    // its grouping levels and descending option. An empty or unknown name clears the ordering
    // while a view filter is on and leaves it unchanged otherwise.
    void setPicIndex(const QString& indexName);

    // Each returns the count of the new selection.
    int selectRoot(Section section);
    // Location and Date nodes: keys 1 to n of the section's index (see rangeKeys).
    int selectRange(Section section, const QStringList& keys);
    // Categories and Persons nodes: the node's full name; nested from the settings.
    int selectLinks(Section section, const QString& fullName, bool nested);
    // A search result, in its order.
    int selectIds(std::vector<int32_t> ids);
    void clear();

    [[nodiscard]] Kind kind() const { return mKind; }
    [[nodiscard]] int count() const { return mCount; }
    [[nodiscard]] Section section() const { return mSection; }

    // Page p (from 0; negative counts as 0) of at most s pictures.
    std::vector<PageItem> page(int p, int s);
    // The same page, each picture made the picture table's current record in turn before
    // `visit` runs: a range selection steps through its range, the others look each FileID up.
    // `visit` may read and post the record but not move the table. Returns the pictures visited.
    int visitPage(int p, int s, const std::function<void(const PageItem&)>& visit);
    // Every FileID of the selection as decimal text, for exports and copies.
    QStringList listAll();

private:
    // Orders the pictures table by the section's index and restricts it to the stored keys.
    void applyRange();
    // Whether a picture with this FileID passes the view filters; needs the ByID ordering.
    bool pictureVisible(int32_t fileId);
    void leaveByIdWithoutRange();
    // Calls `fn` with the Source of every link row of the node, in BySort order.
    template <typename Fn>
    void forEachLinkSource(Fn fn);

    Catalog& mCatalog;
    ViewFilters mFilters;
    Kind mKind = Kind::None;
    Section mSection = Section::Location;
    int mCount = 0;
    QStringList mKeys;
    QString mLinksFilter;
    int mLinkType = 0;
    std::vector<int32_t> mLinkDests;  // sorted
    std::vector<int32_t> mIds;
};

// Selects a node of the section's tree as selecting it in the window does: the root (the tree's
// top node, whatever its text) everything, Location and Date nodes their range, category and
// person nodes their links. Returns the count.
int selectTreeNode(RecordSelection& selection, Section section, const TreeNode& node, bool nested);

}  // namespace pelorin
