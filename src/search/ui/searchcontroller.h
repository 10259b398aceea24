#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace pelorin {

struct AppContext;
class SearchPage;

// The "Search" page's behaviour: runs the search of the shown sub-page over the album, keeps
// the chosen persons and categories and the last result, and has the grid page through the
// result while search mode is on (from opening the page until the "Selection" page opens again).
class SearchController : public QObject {
    Q_OBJECT
public:
    enum class PickKind { Persons, Categories };
    // Asked by the "..." buttons: the full names chosen, starting from `chosen`; null when the
    // user cancels.
    using Picker = std::function<std::optional<QStringList>(PickKind kind, const QStringList& chosen)>;

    SearchController(AppContext& context, QWidget* pageArea, QObject* parent = nullptr);

    [[nodiscard]] SearchPage* page() const { return mPage; }
    // Without a picker the "..." buttons do nothing.
    void setPicker(Picker picker) { mPicker = std::move(picker); }

    // The navigation pane opened the "Search" page: the buttons come on, and on entering search
    // mode the grid shows the last result from its first page. Returns whether search mode began.
    bool pageOpened();
    // Another page opened: the buttons go off; the "Selection" page ends search mode. Returns
    // whether search mode ended, so that the node's pictures are shown again.
    bool otherPageOpened(bool selection);
    [[nodiscard]] bool searchMode() const { return mSearchMode; }
    // Another album opened: no result, no chosen names, search mode off.
    void resetForAlbum();
    // The view filters changed while the result shows: it is paged afresh.
    void showResult();

    // Runs the search of the shown sub-page; the result replaces the last one unless a word is no
    // pattern, which leaves everything as it was.
    void search();
    [[nodiscard]] const std::vector<int32_t>& result() const { return mResult; }
    // The chosen persons and categories (names as shown, IDs parallel).
    void choose(PickKind kind, const QStringList& names);
    [[nodiscard]] const std::vector<int32_t>& chosenIds(PickKind kind) const;

private:
    void pick(PickKind kind);
    void showProgress(int done, int total, int found, bool force);

    AppContext& mContext;
    SearchPage* mPage;
    Picker mPicker;
    bool mSearchMode = false;
    std::vector<int32_t> mResult;
    std::vector<int32_t> mPersonIds, mCategoryIds;
    QElapsedTimer mSinceRepaint;
};

}  // namespace pelorin
