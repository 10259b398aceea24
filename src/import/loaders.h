#pragma once

#include <QString>

#include "import/prepared.h"

namespace pelorin {

// The loader for a file by its upper-case extension, in this order: the video extensions
// (isVideoExtension): loadVideo; GIF, the picture formats: the picture decoders; the camera RAW
// extensions: LibRaw. handled stays false for a file of no known kind and for a MOV file without
// a usable frame; the caller then makes the type-icon sample. Thread-safe.
PreparedPicture prepareAnyFile(const QString& path, const QString& extension, const ImportSettings& settings);

// The RAW loader. With settings.useRawPreview, the camera's largest embedded JPEG preview when it
// is whole and at least as large as the sample, turned upright by the RAW's orientation; else the
// picture decoded at half size (plenty for a sample). RealWidth and RealHeight are those of the
// full upright picture either way. A file LibRaw cannot read sets failed. fileHead holds the
// file's bytes for the EXIF reader.
PreparedPicture loadRaw(const QString& path, const ImportSettings& settings);
// The same on the file's bytes; `out` comes back with the sample filled in or failed set.
PreparedPicture loadRawBytes(const QByteArray& bytes, const ImportSettings& settings,
                             PreparedPicture out = {});
// The video loader: a frame from FFmpeg (decodeVideoFile) as the sample, the container's facts in
// `video`. A MOV file FFmpeg gives no frame of goes to loadMovieFrame; any other video FFmpeg
// cannot read sets failed with the reason.
PreparedPicture loadVideo(const QString& path, const QString& extension, const ImportSettings& settings);
// The movie loader: the JPEG frame that follows the first "mdat" between offsets 250 and 99,999.
PreparedPicture loadMovieFrame(const QString& path, const ImportSettings& settings);

// The camera RAW extensions, upper case, that go to LibRaw: CRW, DCR, DIR, MRW, NEF, ORF, RAF,
// SRF, X3F, CR2, CR3, NRW, ARW, SR2, DNG, RW2, PEF, SRW, 3FR, IIQ. (The picture extensions are the decoders'
// own: isPictureExtension.)
bool isRawExtension(const QString& extension);

}  // namespace pelorin
