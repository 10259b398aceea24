#pragma once

#include "imaging/videodecoder.h"
#include "import/exif/exifreader.h"

namespace pelorin {

// A video's facts in the place of the EXIF data: the creation time (UTC, shown in local time as a
// camera's clock would have it) as the photo date, and a description with the duration, the
// frame size and the codecs, in the EXIF reader's form (single-byte characters, CR LF). exists is
// set whenever FFmpeg could read the container, so that the record keeps the text; `exists`
// false when it could not.
ExifInfo videoExif(const VideoFacts& video, const ExifFileFacts& facts);

// "h:mm:ss.cc" for a duration in seconds.
QString durationText(double seconds);

}  // namespace pelorin
