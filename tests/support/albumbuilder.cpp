/*
 * Fills an album's tables for tests. The constructor creates the folder and its image store, then
 * opens the folder's tables in a Catalog the builder owns. Each record method appends a row, sets
 * its fields and posts it, then returns the builder so calls can chain. sharedPieces() encodes
 * single-colour JPEGs into the store and keeps the resulting position fields, which every later
 * picture() applies. write() saves the tables through the catalog.
 */
#include "support/albumbuilder.h"

#include <QDir>
#include <QImage>

#include "catalog/store/imagestore.h"
#include "catalog/tables.h"
#include "imaging/imageops.h"

namespace pelorin::test {

namespace {
// Applies the fields in list order, so a name given twice ends with its last value.
void setAll(Table& t, const Fields& fields) {
    for (const auto& [name, value] : fields) t.setField(name, value);
}
}  // namespace

AlbumBuilder::AlbumBuilder(const QString& folder) : mFolder(folder), mCatalog(std::make_unique<Catalog>()) {
    QDir().mkpath(folder);
    ImageStore store;
    // Opening in Create mode makes the image store before the catalog opens the folder. This local
    // store is used only to create it.
    store.open(folder, ImageStore::Mode::Create);
    mCatalog->openAlbum(folder);
}

AlbumBuilder::~AlbumBuilder() = default;

long long AlbumBuilder::storeBytes(const QByteArray& bytes) {
    ImageStore store;
    // Each call opens the store anew. When the store cannot be opened it returns -1, which
    // sharedPieces() then records as a position unchanged.
    if (!store.open(mFolder, ImageStore::Mode::Create)) return -1;
    return store.append(bytes);
}

AlbumBuilder& AlbumBuilder::sharedPieces(QSize thumb, QSize sample, QColor colour) {
    // Replaces the earlier shared fields, so pictures already posted keep the old pieces.
    mShared.clear();
    auto picture = [&](QSize size) {
        QImage image(size, QImage::Format_RGB888);
        image.fill(colour);
        return image;
    };
    // An empty sample, such as the default invalid QSize, stores no sample and leaves out all four
    // sample fields.
    if (!sample.isEmpty()) {
        const QByteArray bytes = encodeJpeg(picture(sample), 80);
        mShared.emplace_back(QStringLiteral("StartPos"), Value(storeBytes(bytes)));
        mShared.emplace_back(QStringLiteral("Size"), Value(static_cast<long long>(bytes.size())));
        mShared.emplace_back(QStringLiteral("SampleWidth"), sample.width());
        mShared.emplace_back(QStringLiteral("SampleHeight"), sample.height());
    }
    const QByteArray bytes = encodeJpeg(picture(thumb), 60);
    mShared.emplace_back(QStringLiteral("IconPos"), Value(storeBytes(bytes)));
    mShared.emplace_back(QStringLiteral("IconSize"), Value(static_cast<long long>(bytes.size())));
    // For example, a 160x120 thumbnail gives IconMax 160.
    mShared.emplace_back(QStringLiteral("IconMax"), std::max(thumb.width(), thumb.height()));
    mShared.emplace_back(QStringLiteral("IconType"), 0);
    mShared.emplace_back(QStringLiteral("IconFullFill"), false);
    return *this;
}

AlbumBuilder& AlbumBuilder::picture(int fileId, const QString& fileName, const Fields& fields) {
    Table& t = mCatalog->pictureTable();
    t.append();
    t.setField(u"Drive", QStringLiteral("1"));
    t.setField(u"Path", QStringLiteral("Photos"));
    t.setField(u"FileName", fileName);
    t.setField(u"FileID", fileId);
    // Shared fields come after the fixed ones and before `fields`, so the caller's values override
    // both.
    setAll(t, mShared);
    setAll(t, fields);
    t.post();
    return *this;
}

AlbumBuilder& AlbumBuilder::drive(const QString& serial, const Fields& fields) {
    Table& t = mCatalog->driveTable();
    t.append();
    t.setField(u"Serial", serial);
    setAll(t, fields);
    t.post();
    return *this;
}

AlbumBuilder& AlbumBuilder::category(const QString& name, int id) {
    Table& t = mCatalog->categoryTable();
    t.append();
    t.setField(u"Category", name);
    t.setField(u"CatID", id);
    t.post();
    return *this;
}

AlbumBuilder& AlbumBuilder::person(const QString& name, int id) {
    Table& t = mCatalog->personTable();
    t.append();
    t.setField(u"Person", name);
    t.setField(u"PersonID", id);
    t.post();
    return *this;
}

AlbumBuilder& AlbumBuilder::link(int type, int source, int dest, const Fields& fields) {
    Table& t = mCatalog->linkTable();
    t.append();
    t.setField(u"Type", type);
    t.setField(u"Source", source);
    t.setField(u"Dest", dest);
    setAll(t, fields);
    t.post();
    return *this;
}

Catalog& AlbumBuilder::catalog() {
    return *mCatalog;
}

QStringList AlbumBuilder::write() {
    // Returns the catalog's failure list as it is.
    return mCatalog->saveAll();
}

}  // namespace pelorin::test
