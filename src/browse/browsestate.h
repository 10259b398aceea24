#pragma once

#include <QList>
#include <QObject>
#include <functional>

namespace pelorin {

class RecordSelection;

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
    void setCurrentPicture(int fileId);

    [[nodiscard]] Box activeBox() const { return mActive; }
    void setActiveBox(Box box);

    // The selected pictures of the active box, in its order; asked from the box itself, which
    // changes its selection by keys and clicks of its own.
    [[nodiscard]] QList<int> selectedPictures() const;
    void setSelectionSource(Box box, std::function<QList<int>()> source);
    // The active box changed its selection.
    void reportSelectionChanged();

    // The shown node's pictures (or a search result), paged in the grid; null before the first.
    [[nodiscard]] RecordSelection* nodePictures() const { return mNode; }
    void setNodePictures(RecordSelection* node);
    // Another node was chosen, or the filters changed the node's pictures.
    void reportNodeChanged();

signals:
    void currentPictureChanged(int fileId);
    void activeBoxChanged(pelorin::BrowseState::Box box);
    void selectionChanged();
    void nodeChanged();

private:
    int mCurrent = 0;
    Box mActive = Box::None;
    std::function<QList<int>()> mGridSelection;
    std::function<QList<int>()> mTempSelection;
    RecordSelection* mNode = nullptr;
};

}  // namespace pelorin
