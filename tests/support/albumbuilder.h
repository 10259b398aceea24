#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

#include "catalog/engine/value.h"

namespace pelorin {
class Catalog;
}

namespace pelorin::test {

// Fields of one record by name, set after the builder's own.
using Fields = std::vector<std::pair<QString, Value>>;

// Builds an album for a test in a folder (made when missing, with its image store): picture
// records, drives, categories, persons and links. Pictures added after sharedPieces() point at
// one sample and one thumbnail that all of them share. write() saves every table; the files
// then hold exactly what was built, on top of what the folder held before.
class AlbumBuilder {
public:
    explicit AlbumBuilder(const QString& folder);
    ~AlbumBuilder();
    AlbumBuilder(const AlbumBuilder&) = delete;
    AlbumBuilder& operator=(const AlbumBuilder&) = delete;

    // One picture of one colour stored as the shared thumbnail (JPEG quality 60, IconMax its
    // longer side, in step with the default thumbnail settings) and, unless `sample` is empty,
    // as the shared sample (quality 80, with its size in the records).
    AlbumBuilder& sharedPieces(QSize thumb, QSize sample = {}, QColor colour = QColor(90, 140, 200));
    // Appends bytes to the image store as they are; returns where they start.
    long long storeBytes(const QByteArray& bytes);

    // A picture on drive "1" in folder "Photos"; `fields` come last and may change any of that.
    AlbumBuilder& picture(int fileId, const QString& fileName, const Fields& fields = {});
    AlbumBuilder& drive(const QString& serial, const Fields& fields = {});
    AlbumBuilder& category(const QString& name, int id);
    AlbumBuilder& person(const QString& name, int id);
    AlbumBuilder& link(int type, int source, int dest, const Fields& fields = {});

    Catalog& catalog();
    // Writes every table; the failures, none when all went well.
    QStringList write();

private:
    QString mFolder;
    std::unique_ptr<Catalog> mCatalog;
    Fields mShared;  // the fields that point a picture at the shared pieces
};

}  // namespace pelorin::test
