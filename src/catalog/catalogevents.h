#pragma once

#include <QList>
#include <QObject>

namespace pelorin {

// A picture's link counters after its links changed.
struct LinkCounts {
    int fileId = 0;
    int catNum = 0;
    int persNum = 0;
};

// What an edit changed in the album, told to whoever shows it. An edit reports here instead of
// calling into the areas that show its result, so that a feature learns of another's edits
// without knowing it.
class CatalogEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // Records of these pictures were saved: what shows them reads them again; `images`: their
    // thumbnails are to be made anew, `dates`: the Date tree is stale.
    void picturesChanged(const QList<int>& fileIds, bool images, bool dates);
    // These pictures were deleted from the album.
    void picturesRemoved(const QList<int>& fileIds);
    // An import added pictures: the trees of Location and Date are stale.
    void picturesAdded();
    // Every picture of the album was deleted.
    void allPicturesRemoved();
    // These pictures were linked to a category or person: their badges show the new counters.
    void linksCounted(const QList<pelorin::LinkCounts>& counts);
};

}  // namespace pelorin
