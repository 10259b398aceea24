#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include "imaging/videodecoder.h"

namespace pelorin {

// How samples are made in one import run (from the Add images dialog or the command line).
struct ImportSettings {
    int sizeType = 0;  // 0 longer side, 1 fixed box, 2 keep the area
    int longSide = 640;
    int boxWidth = 640, boxHeight = 480;
    int quality = 70;
    int filter = 8;
    // [Thumbnail] settings
    int thumbSize = 100;
    int thumbFilter = 8;
    bool thumbStore = true;
    bool fullFill = false;
    // RAW files: the camera's embedded preview instead of the decode when it is large enough.
    bool useRawPreview = true;
    // Keywords, persons, ratings and captions that other programs wrote become annotations.
    bool readKeywords = false;
};

// Everything a worker makes of one file, before anything is written: the decoded picture's
// sizes, the encoded sample and thumbnail, and the file's EXIF bytes. The writer appends the
// blobs to the image store and fills the picture record from this, in walk order.
struct PreparedPicture {
    QString path;
    QString extension;   // upper case, without the dot
    bool handled = false;  // a loader produced a picture
    bool failed = false;   // something failed for this file
    QString error;         // why, for the log
    QSize realSize;        // RealWidth x RealHeight
    QByteArray sample;     // JPEG
    QSize sampleSize;
    QByteArray thumb;      // JPEG; empty when thumbnails are not stored
    int iconMax = 0;
    QImage strip;          // the 75-pixel image for the progress strip
    QByteArray fileHead;   // the bytes the EXIF reader needs (JPEG, TIFF and RAW files), if already read
    VideoFacts video;      // a video's facts, in the place of its EXIF data; empty for other files
};

}  // namespace pelorin
