#include "catalog/maintenance/compaction.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "catalog/engine/tablefile.h"
#include "catalog/engine/tablestate.h"
#include "catalog/store/imagestore.h"
#include "catalog/tables.h"
#include "common/platform/filesync.h"

namespace pelorin {

namespace {

// The pictures file's header key that marks a store switch as pending: set in the transaction
// that writes the new positions, removed once the new store is "images.db".
const QString kPendingKey = QStringLiteral("store_switch");
const QString kPendingValue = QStringLiteral("pending");
const QString kPicturesFile = QStringLiteral("picdata.db");

QString failedText(const QString& why) {
    return QStringLiteral("Compacting failed: %1\nThe album is unchanged.").arg(why);
}

// The new store, written front to back. Pieces are read from the old store straight into one
// buffer, small enough to stay in the processor's cache, that is written out whenever it is full:
// a few write calls per megabyte, and no piece copied twice in memory.
class NewStore {
public:
    explicit NewStore(const QString& path, int64_t failAfter)
        : mFile(path), mBuffer(std::make_unique<char[]>(kChunk)), mFailAfter(failAfter) {}
    ~NewStore() {
        if (mFile.isOpen()) mFile.close();
    }

    bool open(QString* error) {
        if (mFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return true;
        *error = describe(mFile.errorString());
        return false;
    }
    // Copies a piece of the old store to the end of the new one and returns where it starts;
    // -1 when the piece cannot be read (`why` says so) or a write failed (error() says so).
    int64_t copy(ImageStore& from, int64_t position, int64_t length, QString* why) {
        if (!mError.isEmpty()) return -1;
        const int64_t at = mSize;
        if (length > 0 && length <= kChunk) {
            if (mFill + length > kChunk) drain();
            if (!from.readInto(position, length, mBuffer.get() + mFill, why)) return -1;
            mFill += length;
        } else {
            QByteArray bytes;  // larger than the buffer, or damaged: read() refuses it
            if (!from.read(position, length, &bytes, why)) return -1;
            drain();
            put(bytes.constData(), bytes.size());
        }
        mSize += length;
        return mError.isEmpty() ? at : -1;
    }
    // Writes what is left and flushes the file to the disk.
    bool finish(QString* error) {
        drain();
        if (mError.isEmpty() && !syncFile(mFile.fileName()))
            mError = describe(QString::fromLocal8Bit(std::strerror(errno)));
        mFile.close();
        if (!mError.isEmpty()) *error = mError;
        return mError.isEmpty();
    }
    [[nodiscard]] int64_t size() const { return mSize; }
    [[nodiscard]] const QString& error() const { return mError; }

private:
    static constexpr int64_t kChunk = int64_t{256} * 1024;

    QString describe(const QString& why) const {
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(mFile.fileName()), why);
    }
    void drain() {
        put(mBuffer.get(), mFill);
        mFill = 0;
    }
    void put(const char* data, int64_t length) {
        int64_t done = 0;
        while (mError.isEmpty() && done < length) {
            int64_t want = length - done;
            if (mFailAfter >= 0) want = std::min(want, mFailAfter - mWritten);
            const qint64 n = want > 0 ? mFile.write(data + done, want) : -1;
            if (n <= 0) {
                mError =
                    describe(want > 0 ? mFile.errorString() : QString::fromLocal8Bit(std::strerror(ENOSPC)));
                break;
            }
            done += n;
            mWritten += n;
        }
    }

    QFile mFile;
    std::unique_ptr<char[]> mBuffer;
    int64_t mFill = 0;     // bytes waiting in the buffer
    int64_t mSize = 0;     // of the new store, including what waits in the buffer
    int64_t mWritten = 0;  // in the file
    int64_t mFailAfter;
    QString mError;
};

// The fields of the pictures table that address pieces: position, length, in pairs.
enum Slot { SamplePos, SampleLen, ExifPos, ExifLen, IconPos, IconLen, kSlots };
const char* const kSlotFields[kSlots] = {"StartPos",      "Size",    "EXIF_DescPosition",
                                         "EXIF_DescSize", "IconPos", "IconSize"};

struct Placement {
    Table::Bookmark mark = -1;
    Value before[kSlots];
    Value after[kSlots];
};

class Compaction {
public:
    Compaction(Catalog& catalog, const QString& folder, const CompactionOptions& options,
               const std::function<void(CompactionStep, int)>& step)
        : mCatalog(catalog),
          mPictures(catalog.pictureTable()),
          mFolder(folder),
          mOptions(options),
          mStep(step) {
        for (int s = 0; s < kSlots; ++s) mFields[s] = mPictures.fieldNo(QString::fromLatin1(kSlotFields[s]));
    }

    CompactionResult run();

private:
    bool prepare();
    bool copyPieces();
    void copyPiece(Placement& p, Slot pos, const char* what, bool keep);
    bool writePositions();
    bool switchStores();
    void apply(bool after);
    void relink();
    void tell(CompactionStep s, int position) {
        if (mStep) mStep(s, position);
    }
    // Only a new store of this run goes: one that an interrupted run left is the opening's to judge.
    bool fail(const QString& why) {
        mResult.message = failedText(why);
        if (mNew) QFile::remove(mNewPath);
        return false;
    }

    Catalog& mCatalog;
    Table& mPictures;
    QString mFolder;
    CompactionOptions mOptions;
    const std::function<void(CompactionStep, int)>& mStep;
    int mFields[kSlots] = {};
    QString mNewPath, mStorePath;
    ImageStore mOld;
    std::optional<NewStore> mNew;
    std::vector<Placement> mPlaces;
    CompactionResult mResult;
};

CompactionResult Compaction::run() {
    Table& links = mCatalog.linkTable();
    TableStateGuard keepLinks(links);
    TableStateGuard keepPictures(mPictures);
    for (Table* t : {&links, &mPictures}) {
        t->commitPending();
        t->setFiltered(false);
        t->cancelRange();
    }
    if (mPictures.isEmpty()) {
        mResult.empty = true;
        mResult.message = kCompactEmpty;
        return mResult;
    }
    if (!prepare() || !copyPieces() || !writePositions() || !switchStores()) return mResult;
    relink();
    mResult.ok = true;
    tell(CompactionStep::Finished, mResult.pictures);
    return mResult;
}

bool Compaction::prepare() {
    const QDir dir(mFolder);
    mStorePath = dir.filePath(QString::fromLatin1(ImageStore::kFileName));
    mNewPath = dir.filePath(QString::fromLatin1(kNewStoreFileName));
    const BoundTable& bound = mCatalog.pictures;
    if (bound.path.isEmpty() ||
        QFileInfo(bound.path).canonicalPath() != QFileInfo(mFolder).canonicalFilePath())
        return fail(QStringLiteral("the pictures table does not belong to this album"));
    if (!bound.unreadable.isEmpty()) return fail(bound.unreadable);
    // The mark of an earlier switch with no new store left: that switch is done. It goes before
    // this run makes a new store, which it would otherwise point at; with a new store beside it,
    // only the next opening may decide.
    if (compactionPending(mFolder)) {
        QString why;
        if (QFileInfo::exists(mNewPath)) {
            mResult.message =
                failedText(QStringLiteral("an earlier compaction is unfinished; open the album again"));
            return false;
        }
        syncFolder(mFolder);  // that rename must outlast a crash before its mark goes
        if (!tablefile::writeHeader(bound.path, {kPendingKey, {}}, &why)) return fail(why);
    }
    // Saved edits go to the files first: whatever happens below, they are kept.
    const QStringList errors = mCatalog.writeChanged();
    if (!errors.isEmpty()) return fail(errors.join(QLatin1Char('\n')));
    QString why;
    if (!mOld.open(mFolder, ImageStore::Mode::ReadOnly, &why)) return fail(why);
    mResult.oldSize = mOld.size();
    QFile::remove(mNewPath);
    mNew.emplace(mNewPath, mOptions.failAfterBytesForTest);
    if (!mNew->open(&why)) return fail(why);
    return true;
}

void Compaction::copyPiece(Placement& p, Slot pos, const char* what, bool keep) {
    const int fPos = mFields[pos], fLen = mFields[pos + 1];
    p.before[pos] = mPictures.field(fPos);
    p.before[pos + 1] = mPictures.field(fLen);
    p.after[pos] = p.before[pos];
    p.after[pos + 1] = p.before[pos + 1];
    if (keep) return;
    QString why;
    const int64_t length = p.before[pos + 1].toInt();
    const int64_t at = mNew->copy(mOld, p.before[pos].toInt(), length, &why);
    if (at >= 0) {
        p.after[pos] = Value(static_cast<long long>(at));
        return;
    }
    if (!mNew->error().isEmpty()) return;  // the write error ends the pass
    // A record pointing outside the store: its piece is lost already. The record drops it, so
    // that nothing points into the new store at bytes of another picture.
    const QString line = QStringLiteral("%1: the %2 could not be read (%3)")
                             .arg(mPictures.field(u"FileName").toText(), QString::fromLatin1(what), why);
    qWarning().noquote() << line;
    mResult.problems << line;
    p.after[pos] = Value(0);
    p.after[pos + 1] = Value(0);
}

bool Compaction::copyPieces() {
    mPictures.setIndex(u"ByID");
    const int fExif = mPictures.fieldNo(u"EXIF_Exists");
    mPlaces.reserve(static_cast<size_t>(mPictures.recordCount()));
    int position = 0;
    for (mPictures.first(); !mPictures.eof(); mPictures.next()) {
        Placement p;
        p.mark = mPictures.bookmark();
        // A length of 0 (or none) is no piece; a negative one is damage, reported by the read.
        copyPiece(p, SamplePos, "sample", mPictures.intField(mFields[SampleLen]) == 0);
        copyPiece(p, ExifPos, "EXIF description",
                  mPictures.intField(fExif) == 0 || mPictures.intField(mFields[ExifLen]) == 0);
        const bool hasIcon = mPictures.intField(mFields[IconLen]) > 0;
        copyPiece(p, IconPos, "thumbnail", !hasIcon || !mOptions.storeThumbnails);
        if (!mOptions.storeThumbnails) {
            p.after[IconPos] = Value(0);
            p.after[IconLen] = Value(0);
        }
        if (!mNew->error().isEmpty()) break;
        mPlaces.push_back(std::move(p));
        tell(CompactionStep::Copying, ++position);
    }
    mResult.pictures = position;
    mOld.close();
    QString why;
    if (!mNew->finish(&why)) return fail(why);
    mResult.newSize = mNew->size();
    tell(CompactionStep::StoreWritten, mResult.pictures);
    return true;
}

void Compaction::apply(bool after) {
    for (const Placement& p : mPlaces) {
        if (!mPictures.gotoBookmark(p.mark)) continue;
        const Value* values = after ? p.after : p.before;
        bool same = true;
        for (int s = 0; s < kSlots && same; ++s) same = mPictures.field(mFields[s]) == values[s];
        if (same) continue;
        mPictures.edit();
        for (int s = 0; s < kSlots; ++s) mPictures.setField(mFields[s], values[s]);
        mPictures.post();
    }
}

bool Compaction::writePositions() {
    apply(true);
    QString why;
    if (tablefile::write(mPictures, mCatalog.pictures.path, {kPendingKey, kPendingValue}, &why)) {
        tell(CompactionStep::PositionsWritten, mResult.pictures);
        return true;
    }
    apply(false);
    return fail(why);
}

bool Compaction::switchStores() {
    QString why;
    if (replaceFile(mNewPath, mStorePath, &why)) {
        // The mark stays: until the folder is flushed the rename may still be lost, and then the
        // mark makes the next opening redo it. The next compaction or opening flushes the folder
        // and clears the mark; until then every write of the pictures file keeps it.
        tell(CompactionStep::StoreSwitched, mResult.pictures);
        return true;
    }
    // The old store stays: put the old positions back in the file, then drop the new store.
    apply(false);
    QString undo;
    if (tablefile::write(mPictures, mCatalog.pictures.path, {kPendingKey, {}}, &undo)) return fail(why);
    // The file still holds the new positions and the mark: the next opening completes the
    // switch, so the records in memory must say what the file says.
    apply(true);
    mResult.message = QStringLiteral(
                          "Compacting could not replace the image store: %1\nIt is replaced when the "
                          "album is opened next.")
                          .arg(why);
    return false;
}

// Links to pictures that are gone are deleted; the others take their picture's date as `Sort`.
void Compaction::relink() {
    const RecordLayout& L = mPictures.layout();
    const int fId = mPictures.fieldNo(u"FileID"), fDate = mPictures.fieldNo(u"DateTime");
    std::unordered_map<int64_t, Value> dates;
    dates.reserve(static_cast<size_t>(mResult.pictures));
    mPictures.forEachVisible([&](const uint8_t* rec) {
        if (!L.isNull(rec, fId))
            dates.emplace(L.intAt(rec, fId),
                          L.isNull(rec, fDate) ? Value() : Value::dateTime(L.dateAt(rec, fDate)));
    });
    Table& links = mCatalog.linkTable();
    links.setIndex(u"BySource");
    const int fSource = links.fieldNo(u"Source"), fSort = links.fieldNo(u"Sort");
    std::vector<Table::Bookmark> orphans;
    for (links.first(); !links.eof(); links.next()) {
        const auto it = links.isNull(fSource) ? dates.end() : dates.find(links.intField(fSource));
        if (it == dates.end()) {
            orphans.push_back(links.bookmark());
            continue;
        }
        if (links.field(fSort) == it->second) continue;
        links.edit();
        links.setField(fSort, it->second);
        links.post();
    }
    mResult.linksRemoved = links.removeBookmarks(orphans);
    QString why;
    if (!mCatalog.links.write(&why)) mResult.problems << why;
}

}  // namespace

CompactionResult compactAlbum(Catalog& catalog, const QString& albumFolder, const CompactionOptions& options,
                              const std::function<void(CompactionStep, int)>& step) {
    return Compaction(catalog, albumFolder, options, step).run();
}

bool compactionPending(const QString& albumFolder) {
    return !tablefile::readHeader(QDir(albumFolder).filePath(kPicturesFile), kPendingKey).isEmpty();
}

bool recoverCompaction(const QString& albumFolder, QString* note) {
    const QDir dir(albumFolder);
    const QString fresh = dir.filePath(QString::fromLatin1(kNewStoreFileName));
    const QString store = dir.filePath(QString::fromLatin1(ImageStore::kFileName));
    const bool pending = compactionPending(albumFolder);
    const bool freshThere = QFileInfo::exists(fresh);
    QString text, why;
    bool ok = true;
    if (!pending && freshThere) {
        // The pictures file never took the new positions: the new store is an unfinished copy.
        ok = QFile::remove(fresh);
        text = ok ? QStringLiteral("An unfinished compaction was undone: %1 deleted")
                  : QStringLiteral("Cannot delete the unfinished %1");
        text = text.arg(QDir::toNativeSeparators(fresh));
    } else if (pending) {
        // The pictures file holds the new positions: the new store must become "images.db"
        // unless it already is.
        if (freshThere && !replaceFile(fresh, store, &why)) {
            ok = false;
            text = QStringLiteral("Cannot finish the interrupted compaction: %1: %2")
                       .arg(QDir::toNativeSeparators(store), why);
        } else {
            syncFolder(albumFolder);  // the rename, this one or the compaction's, before the mark goes
            ok = tablefile::writeHeader(dir.filePath(kPicturesFile), {kPendingKey, {}}, &why);
            text =
                !ok ? why
                : freshThere
                    ? QStringLiteral("An interrupted compaction was finished: the new image store is in use")
                    : QString();
        }
    }
    if (note) *note = text;
    return ok;
}

}  // namespace pelorin
