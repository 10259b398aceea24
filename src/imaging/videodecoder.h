#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSize>
#include <QString>

#include "imaging/imageops.h"

namespace pelorin {

// What the container says about a video.
struct VideoFacts {
    QDateTime created;   // the "creation_time" tag, UTC; invalid when there is none
    double seconds = 0;  // duration; 0 when unknown
    QSize frameSize;     // as shown: rotation and pixel aspect applied
    QString videoCodec;  // FFmpeg's short names, e.g. "h264"; empty when there is no such stream
    QString audioCodec;
    [[nodiscard]] bool known() const { return !videoCodec.isEmpty() || !audioCodec.isEmpty(); }
};

// A frame of a video with FFmpeg's libraries: one second in, or 10 % of a clip shorter than ten
// seconds, so that a black first frame is passed over. The frame is upright (the stream's
// rotation applied), RGB888, no smaller than options.neededSize asks of the upright size (which
// fullSize holds, as shown). The file is read through FFmpeg as it needs it, never whole.
// facts, when given, is filled as soon as the container is open, even when no frame comes out;
// it stays empty (known() false) for a file FFmpeg cannot open. Thread-safe.
DecodeResult decodeVideoFile(const QString& path, const DecodeOptions& options = {},
                             VideoFacts* facts = nullptr);
// The same on bytes already in memory.
DecodeResult decodeVideoBytes(const QByteArray& bytes, const DecodeOptions& options = {},
                              VideoFacts* facts = nullptr);

// The video extensions, upper case, that go to decodeVideoFile: MP4, MOV, M4V, 3GP, MKV, AVI, MTS,
// M2TS, WEBM, MPG.
bool isVideoExtension(const QString& extension);

}  // namespace pelorin
