#pragma once

#include <QString>

#include "import/prepared.h"

namespace pelorin {

// The loader for a file by its upper-case extension, in this order: the video extensions
// (isVideoExtension): loadVideo; GIF, the picture formats: the picture decoders; the camera RAW
// extensions: LibRaw. handled stays false for a file of no known kind and for a MOV file without
// a usable frame; the caller then makes the type-icon sample. Thread-safe.
PreparedPicture prepareAnyFile(const QString& path, const QString& extension, const ImportSettings& settings);

// The RAW loader: the picture decoded at half size (plenty for a sample), RealWidth and
// RealHeight those of the full picture, upright as LibRaw turns it. A file LibRaw cannot read sets failed.
PreparedPicture loadRaw(const QString& path, const ImportSettings& settings);
// The video loader: a frame from FFmpeg (decodeVideoFile) as the sample, the container's facts in
// `video`. A MOV file FFmpeg gives no frame of goes to loadMovieFrame; any other video FFmpeg
// cannot read sets failed with the reason.
PreparedPicture loadVideo(const QString& path, const QString& extension, const ImportSettings& settings);
// The movie loader: the JPEG frame that follows the first "mdat" between offsets 250 and 99,999.
PreparedPicture loadMovieFrame(const QString& path, const ImportSettings& settings);

// The camera RAW extensions, upper case, that go to LibRaw: CRW, DCR, DIR, MRW, NEF, ORF, RAF,
// SRF, X3F. (The picture extensions are the decoders' own: isPictureExtension.)
bool isRawExtension(const QString& extension);

}  // namespace pelorin
