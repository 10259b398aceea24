#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <mutex>

namespace pelorin {

// What the directory says about the file; the EXIF description's summaries name them.
struct ExifFileFacts {
    QString fileName;    // with extension, without folder
    int64_t size = 0;    // bytes
    QDateTime modified;  // last-write time
};

// The EXIF values of one file, ready for its picture record.
struct ExifInfo {
    bool exists = false;    // EXIF_Exists: the file has EXIF data; nothing below counts otherwise
    double photoDate = 0;   // EXIF_PhotoDate: catalog date-time, 0 when missing or malformed
    QString photoDateText;  // the date-time text it was read from (at most 20 characters)
    QString model;          // EXIF_Model: "model (make)", at most 100 characters
    QString exposure;       // EXIF_Exposure, e.g. "1/160 sec", at most 20 characters
    QString focalLength;    // EXIF_FocalLength, e.g. "135.00 mm"
    QString fNumber;        // EXIF_FNumber, e.g. "F7.1"
    int iso = 0;            // EXIF_ISO, 0 when not a number
    bool flash = false;     // EXIF_Flash: bit 0 of Flash
    // The EXIF description text for the image store: single-byte characters, every line ended by
    // CR LF. Empty when `exists` is false.
    QByteArray description;
};

// Whether files with this extension (upper case, without the dot) are read for EXIF data:
// JPG, JPEG and TIFF (not TIF); HEIC, HEIF, AVIF, WEBP and JXL; the camera RAW extensions
// (isRawExtension).
bool readsExif(const QString& extension);

// Reads the EXIF data of a file from its bytes (the whole file for TIFF and the newer kinds; for
// JPEG at least every segment before the image data). The values and the description come out as
// for a JPEG carrying the same EXIF data. Any bytes are safe: damaged or hostile data gives what could be
// read, or `exists` false, never a crash or an exception. An extension that readsExif refuses
// gives `exists` false without looking at the bytes.
// Thread-safe: calls from several threads are serialised, because Exiv2 0.27 keeps global state
// (its XMP toolkit registers namespaces while it decodes).
ExifInfo ReadExif(QByteArrayView bytes, const QString& extension, const ExifFileFacts& facts);

// An EXIF date-time text "yyyy:mm:dd hh:mm:ss" as a catalog date-time; 0 when it is empty or not
// a valid date. The time may be missing (midnight) or lack its seconds.
double parseExifDateTime(const QString& text);

// Exiv2 set up and held for the caller: every other use of Exiv2 is serialised with ReadExif.
[[nodiscard]] std::unique_lock<std::mutex> holdExiv2();

}  // namespace pelorin
