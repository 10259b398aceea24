#pragma once

#include <QList>
#include <QObject>
#include <functional>
#include <optional>

namespace pelorin {

class RecordSelection;

// The MIME format of dragged thumbnails: their FileIDs as decimal text, separated by blanks. A drop
// target recognises the drag by it without knowing the widgets that started it.
inline constexpr char kThumbnailDragFormat[] = "application/x-pelorin-fileid";

// What the user is looking at: the node's pictures, the box that has the user's attention (the
// grid or the temporary list), its selected pictures and the current picture. Features that act
// on "the chosen pictures" read them here instead of from the windows that show them.
class BrowseState : public QObject {
    Q_OBJECT
public:
    enum class Box { None, Grid, TempList };

    using QObject::QObject;

    // The FileID of the current picture, 0 when there is none.
    [[nodiscard]] int currentPicture() const { return mCurrent; }
    // Sets it and tells it, also when it is the same picture again: a click on the current
    // thumbnail shows its record afresh.
    void setCurrentPicture(int fileId);

    // Where the current picture stands in the active box's list (from 1) and the list's length;
    // 0 and 0 without a current thumbnail.
    [[nodiscard]] int currentPosition() const { return mPosition; }
    [[nodiscard]] int listLength() const { return mLength; }
    void setCurrentPlace(int position, int length);

    [[nodiscard]] Box activeBox() const { return mActive; }
    void setActiveBox(Box box);

    // The selected pictures of the active box, in its order; asked from whoever shows the boxes,
    // since a box changes its selection by keys and clicks of its own. None without an active box.
    [[nodiscard]] QList<int> selectedPictures() const;
    void setSelectionSource(std::function<QList<int>()> source);
    // The active box changed its selection.
    void reportSelectionChanged();

    // The shown node's pictures (or a search result), paged in the grid; null before the first.
    [[nodiscard]] RecordSelection* nodePictures() const { return mNode; }
    void setNodePictures(RecordSelection* node);
    // The FileIDs of all of them in the grid's order, for the commands on a whole node; none
    // before the first node. Moves the pictures table's cursor.
    [[nodiscard]] QList<int> nodeFileIds() const;
    // The chosen tree node's texts below the root joined by "\" ("" for the root); null while no
    // node is chosen. Titles of exports.
    [[nodiscard]] const std::optional<QString>& nodePath() const { return mNodePath; }
    void setNodePath(std::optional<QString> path) { mNodePath = std::move(path); }
    // Another node was chosen, or the filters changed the node's pictures.
    void reportNodeChanged();
    // Asks whoever shows the pictures to page through these FileIDs, in this order, in place of
    // the node's (a search result).
    void requestPictures(const QList<int>& fileIds) { emit picturesRequested(fileIds); }
    // Asks whoever shows the pictures to make the previous (delta < 0) or next one current, across
    // pages.
    void stepPicture(int delta) { emit stepRequested(delta); }
    // The pictures that steps in the direction of `delta` would reach from the current one,
    // nearest first, at most `count`, across pages: what a viewer may make ready ahead.
    [[nodiscard]] QList<int> picturesAhead(int delta, int count) const;
    void setAheadSource(std::function<QList<int>(int delta, int count)> source);
    // Values typed but not saved yet, shown on the picture's thumbnails meanwhile.
    void previewCaption(int fileId, const QString& caption) { emit captionPreviewed(fileId, caption); }
    void previewRate(int fileId, int rate) { emit ratePreviewed(fileId, rate); }
    // The current picture is to be shown large (a double click on its thumbnail).
    void requestPreview() { emit previewRequested(); }
    // The preview window opened or closed: while it is open it shows the current picture large.
    void setPreviewOpen(bool open);
    [[nodiscard]] bool previewOpen() const { return mPreviewOpen; }
    // A thumbnail was clicked since the node was shown: the commands on "this picture" (preview
    // from the menu, slide show, sample export) wait for it.
    [[nodiscard]] bool thumbClicked() const { return mThumbClicked; }
    void setThumbClicked(bool clicked) { mThumbClicked = clicked; }

signals:
    void currentPictureChanged(int fileId);
    void activeBoxChanged(pelorin::BrowseState::Box box);
    void selectionChanged();
    void nodeChanged();
    void picturesRequested(const QList<int>& fileIds);
    void stepRequested(int delta);
    void captionPreviewed(int fileId, const QString& caption);
    void ratePreviewed(int fileId, int rate);
    void previewRequested();
    void previewOpenChanged(bool open);

private:
    int mCurrent = 0;
    int mPosition = 0;
    bool mPreviewOpen = false;
    bool mThumbClicked = false;
    int mLength = 0;
    Box mActive = Box::None;
    std::function<QList<int>()> mSelection;
    std::function<QList<int>(int, int)> mAhead;
    RecordSelection* mNode = nullptr;
    std::optional<QString> mNodePath;
};

}  // namespace pelorin
