#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace pelorin {

// The EXIF data of a HEIF file (HEIC, AVIF): the item of type "Exif" that the "iinf" and "iloc"
// boxes of the file's "meta" box name, starting at the TIFF header. Empty when the file is no
// HEIF or has no such item, or when the item's offsets are damaged; an item running past the end
// of a file cut short gives the bytes that are there. Any bytes are safe.
QByteArray heifExif(QByteArrayView file);

}  // namespace pelorin
