#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include "import/prepared.h"

namespace pelorin {

// The worker's job for one file, without touching the album: decode, make the sample, the
// thumbnail and the progress-strip image, encode both JPEGs. Thread-safe; reads the file once.
//
// - Extensions outside the picture set (RAW, MOV, anything unknown) are not handled here:
//   handled = false, nothing else set. RAW and movie files go to their own loaders, which end in
//   makeSample below.
// - Picture extensions: handled = true (GIF too); failed = true with the reason in error when
//   reading, decoding, sizing (a height or width of 0) or encoding fails. The caller then makes
//   the icon sample (prepareIcon) for a new record, or cancels a remake.
// - fileHead: the whole file for JPEG and TIFF files (JPG, JPEG, JPE, JFIF, TIF, TIFF) and for
//   HEIC, HEIF, AVIF, WEBP and JXL, so that the EXIF reader works on the same bytes without
//   reading the file again; set even when the decoding failed. Empty for other kinds.
// - The EXIF orientation of JPEG, WebP and TIFF files is applied: sample, thumbnail, strip and
//   realSize are those of the upright picture. JPEG XL, HEIF and AVIF decoders turn their
//   pictures themselves.
PreparedPicture prepareFile(const QString& path, const QString& extension, const ImportSettings& settings);

// The fallback: sample, thumbnail and strip made from the file type's icon (typeIcon, 32 x 32,
// so quality 100). handled stays false; failed is set only if encoding fails.
PreparedPicture prepareIcon(const QString& path, const ImportSettings& settings);

// MakeSample on a picture already decoded (possibly at a reduced scale; `full` is its own size):
// fills realSize, sample, sampleSize, thumb, iconMax and strip of `out`, or sets failed and
// error. For the RAW and movie loaders too.
void makeSample(const QImage& picture, QSize full, const ImportSettings& settings, PreparedPicture& out);

// The sample's size for a picture of the given size under the run's size type (empty: none).
QSize sampleSizeFor(QSize full, const ImportSettings& settings);

}  // namespace pelorin
