#include "browse/browsestate.h"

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
    if (open == mPreviewOpen) return;
    mPreviewOpen = open;
    emit previewOpenChanged(open);
}

void BrowseState::setActiveBox(Box box) {
    if (box == mActive) return;
    mActive = box;
    emit activeBoxChanged(box);
    emit selectionChanged();
}

QList<int> BrowseState::selectedPictures() const {
    if (mActive == Box::Grid && mGridSelection) return mGridSelection();
    if (mActive == Box::TempList && mTempSelection) return mTempSelection();
    return {};
}

void BrowseState::setSelectionSource(Box box, std::function<QList<int>()> source) {
    if (box == Box::Grid) mGridSelection = std::move(source);
    if (box == Box::TempList) mTempSelection = std::move(source);
}

void BrowseState::reportSelectionChanged() {
    emit selectionChanged();
}

void BrowseState::setNodePictures(RecordSelection* node) {
    mNode = node;
}

void BrowseState::reportNodeChanged() {
    emit nodeChanged();
}

}  // namespace pelorin
