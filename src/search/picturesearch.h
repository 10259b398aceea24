#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "search/casefold.h"
#include "search/searchquery.h"

namespace pelorin {

class Catalog;

// What a search found, or why it did not run.
struct SearchOutcome {
    std::vector<int32_t> found;  // FileIDs in the pictures' date order
    // Set when the search did not run (a word that is no pattern); the tables are untouched.
    QString error;
    // Chosen IDs whose person or category no longer exists: left out of the search, so the
    // lists can drop them too.
    std::vector<int32_t> missingPersons, missingCategories;
};

// Runs a search over the catalog's tables: one pass over the pictures in ByDate order (descending
// when the sort option says so), within the date range and the pictures table's view filters,
// as they stand. Every table is left with the order, filter and position it had.
class PictureSearch {
public:
    // Told every so many records and at the end: records done, their total, pictures found.
    using Progress = std::function<void(int done, int total, int found)>;

    explicit PictureSearch(Catalog& catalog, CaseFold fold = CaseFold());

    void setProgress(Progress progress, int every = 1024);
    SearchOutcome run(const SearchQuery& query);

private:
    Catalog& mCatalog;
    CaseFold mFold;
    Progress mProgress;
    int mEvery = 1024;
};

}  // namespace pelorin
