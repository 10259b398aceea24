/*
 * Holds the browsing state and turns its changes into signals. The selection and the pictures
 * ahead are never stored here; they are asked each time from callbacks that the showing side
 * installs. The node's FileIDs are read from its RecordSelection on every call.
 */
#include "browse/browsestate.h"

#include "browse/selection.h"

namespace pelorin {

void BrowseState::setCurrentPicture(int fileId) {
    mCurrent = fileId;
    emit currentPictureChanged(fileId);
}

void BrowseState::setCurrentPlace(int position, int length) {
    mPosition = position;
    mLength = length;
}

void BrowseState::setPreviewOpen(bool open) {
    // This setter and setActiveBox emit only on a real change, unlike setCurrentPicture.
    if (open == mPreviewOpen) return;
    mPreviewOpen = open;
    emit previewOpenChanged(open);
}

void BrowseState::setActiveBox(Box box) {
    if (box == mActive) return;
    mActive = box;
    emit activeBoxChanged(box);
    // Another box means another selection, so listeners of the selection are told as well.
    emit selectionChanged();
}

QList<int> BrowseState::selectedPictures() const {
    // An unset source or no active box gives an empty list.
    return mActive != Box::None && mSelection ? mSelection() : QList<int>();
}

void BrowseState::setSelectionSource(std::function<QList<int>()> source) {
    mSelection = std::move(source);
}

QList<int> BrowseState::picturesAhead(int delta, int count) const {
    return mActive != Box::None && mAhead && count > 0 ? mAhead(delta, count) : QList<int>();
}

void BrowseState::setAheadSource(std::function<QList<int>(int, int)> source) {
    mAhead = std::move(source);
}

void BrowseState::reportSelectionChanged() {
    emit selectionChanged();
}

void BrowseState::setNodePictures(RecordSelection* node) {
    mNode = node;
}

QList<int> BrowseState::nodeFileIds() const {
    QList<int> ids;
    if (!mNode) return ids;
    const QStringList all = mNode->listAll();
    ids.reserve(all.size());
    // An id text that is not a number becomes 0.
    for (const QString& id : all) ids << id.toInt();
    return ids;
}

void BrowseState::reportNodeChanged() {
    emit nodeChanged();
}

}  // namespace pelorin
