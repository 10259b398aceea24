/*
 * Connects the search page's signals to picking, clearing and searching, and keeps the chosen
 * person and category IDs parallel to the names the page's lists show. A search reads the page's
 * query, adds the chosen IDs, and runs PictureSearch inline on the calling thread, painting its
 * progress on the status bar at most every kRepaintMs. The found FileIDs become the kept result,
 * which goes to the browse state now and again whenever search mode begins or the view filters
 * change.
 */
#include "search/ui/searchcontroller.h"

#include <QVBoxLayout>

#include "browse/browsestate.h"
#include "catalog/album.h"
#include "catalog/engine/tablestate.h"
#include "catalog/tables.h"
#include "common/prompts.h"
#include "common/ui/appcontext.h"
#include "common/ui/statusbar.h"
#include "search/picturesearch.h"
#include "search/ui/searchpage.h"

namespace pelorin {

namespace {

// Repaints of the status bar during a search: often enough to follow, rare enough to cost
// nothing beside the pass.
constexpr int kRepaintMs = 100;

// The IDs of the full names (found by the table's ByName index), in their order; a name no
// record holds is left out.
std::pair<QStringList, std::vector<int32_t>> namesWithIds(Table& names, QStringView idField,
                                                          const QStringList& wanted) {
    std::pair<QStringList, std::vector<int32_t>> out;
    const TableStateGuard keep(names);
    // Unfiltered so a name hidden by the view filters still resolves; intField then reads the
    // record findKey found.
    names.setFiltered(false);
    names.setIndex(u"ByName");
    const int idNo = names.fieldNo(idField);
    for (const QString& name : wanted) {
        // An empty `wanted` gives empty names and IDs, which is how the clear buttons empty a
        // list.
        if (!names.findKey({Value(name)})) continue;
        out.first << name;
        out.second.push_back(static_cast<int32_t>(names.intField(idNo)));
    }
    return out;
}

QList<int> toList(const std::vector<int32_t>& ids) {
    // Widens the IDs to the QList<int> the browse state takes.
    return QList<int>(ids.begin(), ids.end());
}

}  // namespace

SearchController::SearchController(AppContext& context, QWidget* pageArea, QObject* parent)
    : QObject(parent), mContext(context), mPage(new SearchPage(pageArea)) {
    // Without a page area the page is built but placed in no layout; an existing layout is reused.
    if (pageArea) {
        auto* layout = pageArea->layout() ? pageArea->layout() : new QVBoxLayout(pageArea);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(mPage);
    }
    // The search buttons start off and come on when the page is opened.
    mPage->setSearchEnabled(false);
    connect(mPage, &SearchPage::searchRequested, this, &SearchController::search);
    connect(mPage, &SearchPage::pickPersonsRequested, this, [this] { pick(PickKind::Persons); });
    connect(mPage, &SearchPage::pickCategoriesRequested, this, [this] { pick(PickKind::Categories); });
    connect(mPage, &SearchPage::clearPersonsRequested, this, [this] { choose(PickKind::Persons, {}); });
    connect(mPage, &SearchPage::clearCategoriesRequested, this, [this] { choose(PickKind::Categories, {}); });
}

bool SearchController::pageOpened() {
    mContext.browse.setThumbClicked(false);
    mPage->setSearchEnabled(true);
    // Reopening while already in search mode only turns the buttons on; the grid is repainted with
    // the result only on entering the mode.
    if (mSearchMode) return false;
    mSearchMode = true;
    showResult();
    return true;
}

bool SearchController::otherPageOpened(bool selection) {
    mPage->setSearchEnabled(false);
    // Other pages leave search mode on, so coming back to "Search" does not request the result
    // again.
    if (!selection || !mSearchMode) return false;
    mSearchMode = false;
    return true;
}

void SearchController::resetForAlbum() {
    mSearchMode = false;
    mResult.clear();
    // Clearing through choose also empties the lists the page shows.
    choose(PickKind::Persons, {});
    choose(PickKind::Categories, {});
}

void SearchController::showResult() {
    mContext.browse.requestPictures(toList(mResult));
}

const std::vector<int32_t>& SearchController::chosenIds(PickKind kind) const {
    return kind == PickKind::Persons ? mPersonIds : mCategoryIds;
}

void SearchController::choose(PickKind kind, const QStringList& names) {
    Catalog& c = mContext.album.catalog();
    if (kind == PickKind::Persons) {
        auto [shown, ids] = namesWithIds(c.personTable(), u"PersonID", names);
        mPage->setPersonNames(shown);
        mPersonIds = std::move(ids);
    } else {
        auto [shown, ids] = namesWithIds(c.categoryTable(), u"CatID", names);
        mPage->setCategoryNames(shown);
        mCategoryIds = std::move(ids);
    }
}

void SearchController::pick(PickKind kind) {
    if (!mPicker) return;
    const QStringList now = kind == PickKind::Persons ? mPage->personNames() : mPage->categoryNames();
    // The picker starts from the names shown; a cancel keeps them.
    if (std::optional<QStringList> names = mPicker(kind, now)) choose(kind, *names);
}

void SearchController::showProgress(int done, int total, int found, bool force) {
    // An invalid timer (a new search) or `force` always paints; otherwise at most one paint per
    // kRepaintMs.
    if (!force && mSinceRepaint.isValid() && mSinceRepaint.elapsed() < kRepaintMs) return;
    mSinceRepaint.start();
    StatusBar& status = mContext.status;
    status.setProgress(total, done);
    status.setText(found == 0 ? QStringLiteral("No images found for now")
                              : QStringLiteral("Found %1 images").arg(found));
    // The search runs inside this call chain, so the bar is repainted at once rather than waiting
    // for the event loop.
    status.repaint();
}

void SearchController::search() {
    // When set, mayAct can refuse the search; unset means it always runs.
    if (mContext.mayAct && !mContext.mayAct()) return;
    SearchQuery query = mPage->query();
    // The page holds only names; the IDs were resolved when the names were chosen.
    query.persons.ids = mPersonIds;
    query.categories.ids = mCategoryIds;
    PictureSearch run(mContext.album.catalog());
    mSinceRepaint.invalidate();
    bool started = false;
    // The latest report, so the final figures can be painted forced after the run even if its last
    // report was throttled.
    int last[3] = {0, 0, 0};
    run.setProgress([&](int done, int total, int found) {
        showProgress(done, total, found, !started);
        started = true;
        last[0] = done, last[1] = total, last[2] = found;
    });
    SearchOutcome out = run.run(query);
    // On a pattern error the last result and the chosen lists stay as they were.
    if (!out.error.isEmpty()) {
        mContext.prompts.message(out.error, Prompts::Icon::Error);
        return;
    }
    if (started) showProgress(last[0], last[1], last[2], true);
    mContext.status.setProgress(0, 0);
    // Chosen names deleted meanwhile were left out of the search: the lists drop them too.
    if (!out.missingPersons.empty()) choose(PickKind::Persons, mPage->personNames());
    // Choosing the shown names again looks each one up, so a deleted name drops out of both the
    // list and the IDs.
    if (!out.missingCategories.empty()) choose(PickKind::Categories, mPage->categoryNames());
    mResult = std::move(out.found);
    mContext.browse.requestPictures(toList(mResult));
    // An empty result still replaces the shown pictures before the notice.
    if (mResult.empty())
        mContext.prompts.message(QStringLiteral("Sorry, but not found any images for this conditions"),
                                 Prompts::Icon::Information);
}

}  // namespace pelorin
