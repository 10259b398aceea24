#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

namespace pelorin {

class ImageStore;
class Table;
struct DecodeOptions;

// The store pieces of the current record of the pictures table. Each returns an empty result
// with the reason when the record has no such piece, points outside the store, or the bytes do
// not decode. Nothing here changes the record.

// The sample JPEG (`StartPos`, `Size`), decoded. `options` may ask for a reduced decode.
QImage readSample(Table& pictures, ImageStore& store, QString* error = nullptr);
QImage readSample(Table& pictures, ImageStore& store, const DecodeOptions& options, QString* error = nullptr);
// The stored thumbnail (`IconPos`, `IconSize`), decoded for the screen (see
// DecodeOptions::forDisplay); none when `IconSize` is 0.
QImage readThumbnail(Table& pictures, ImageStore& store, QString* error = nullptr);
// The EXIF description text (`EXIF_DescPosition`, `EXIF_DescSize`) as its lines; none when
// `EXIF_Exists` is false.
QStringList readExifDescription(Table& pictures, ImageStore& store, QString* error = nullptr);

// The raw bytes of a piece named by two fields of the current record.
bool readPiece(Table& pictures, ImageStore& store, const char* positionField, const char* lengthField,
               QByteArray* out, QString* error = nullptr);

}  // namespace pelorin
