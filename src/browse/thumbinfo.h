#pragma once

#include <QString>

namespace pelorin {

// What a thumbnail control shows besides its picture, copied from the picture record and the
// settings when the thumbnail is made. The control only holds and paints these values.
struct ThumbInfo {
    QString caption;   // Subject when it is not empty, else FileName
    QString hint;      // Subject: the tooltip; empty shows none
    QString dateText;  // DateTime in the user's format (card style)
    QString comment;   // Comment, line breaks kept (card style)
    int rate = 0;      // Rate, 0 when not rated
    bool isPrivate = false;
    int catNum = 0;              // CatNum
    int persNum = 0;             // PersNum
    bool showIndicators = true;  // [Thumbnail] ShowInfo
    bool fullFill = false;       // [Thumbnail] FullFill
};

}  // namespace pelorin
