#pragma once

#include <QString>
#include <QStringList>

namespace pelorin {

struct AlbumListing {
    QStringList names;  // sub-folders of "Albums", in the order the file system returns them
    QString error;      // "Error in getalbums with ..." when listing failed; names keeps what was read
};
AlbumListing listAlbums(const QString& programFolder);

// Typing in the New album dialog drops the characters that file names may not hold.
QString filterAlbumNameInput(const QString& typed);
// A name the dialog accepts: not empty after trimming, and no name of the folder itself or its
// parent ("." or ".."), which would put the album's files outside "Albums".
bool isAcceptableAlbumName(const QString& name);
// The stored current album, or "Main" when the stored name cannot be an album folder.
QString usableAlbumName(const QString& stored);

}  // namespace pelorin
