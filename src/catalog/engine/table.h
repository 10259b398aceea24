#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <span>
#include <unordered_set>
#include <vector>

#include "catalog/engine/filter.h"
#include "catalog/engine/indexorder.h"
#include "catalog/engine/record.h"
#include "catalog/engine/recordarena.h"
#include "catalog/engine/schema.h"
#include "catalog/engine/value.h"

namespace pelorin {

class Table;

// What identifies one state of a table's file: its size, time and SQLite's change counter.
// Records known to match a stamp may be kept beside the file and trusted while the file shows it.
struct FileStamp {
    uint64_t size = 0;
    int64_t mtimeNs = 0;
    uint32_t changeCounter = 0;
    [[nodiscard]] bool valid() const { return size != 0; }
    bool operator==(const FileStamp&) const = default;
};

// Record events; each runs on the thread that changes the table (the user-interface thread).
struct TableEvents {
    std::function<void(Table&)> beforePost;  // may still set fields of the record being saved
    std::function<void(Table&)> afterPost;
    std::function<void(Table&)> afterEdit;
    std::function<void(Table&)> afterInsert;  // after append() made the new record current
    std::function<void(Table&)> afterCancel;
    std::function<void(Table&)> afterDelete;
    std::function<void(Table&)> afterScroll;  // the current record changed
    // Bound controls: told after a change of the visible records, unless updates are suspended.
    std::function<void(Table&)> dataChanged;
};

// An in-memory table: records packed in memory, named indexes that are sorted on first use and
// kept in step with every change, a cursor over the visible records (the active index's order,
// cut by a key range and a filter), an edit buffer, and the bookkeeping of what changed since
// the table was loaded or last written.
class Table {
public:
    enum class State { Browse, Edit, Insert };
    using Bookmark = int64_t;  // -1: none

    explicit Table(Schema schema);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    [[nodiscard]] const Schema& schema() const { return mSchema; }
    [[nodiscard]] const RecordLayout& layout() const { return mLayout; }
    [[nodiscard]] int fieldNo(QStringView name) const { return mSchema.fieldNo(name); }
    TableEvents& events() { return mEvents; }

    // Cursor over the visible records.
    [[nodiscard]] int recordCount();
    [[nodiscard]] int recNo();  // 1-based; 0 when there is no current record
    [[nodiscard]] bool eof();
    [[nodiscard]] bool bof();
    [[nodiscard]] bool isEmpty() { return recordCount() == 0; }
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int n);  // returns how far it moved
    void setRecNo(int recNo);
    [[nodiscard]] Bookmark bookmark();
    bool gotoBookmark(Bookmark b);  // false when the record is gone or not visible

    // Fields of the current record (of the edit buffer while editing). Reading without a current
    // record gives null.
    [[nodiscard]] Value field(QStringView name);
    [[nodiscard]] Value field(int f);
    void setField(QStringView name, const Value& v);
    void setField(int f, const Value& v);
    // Fast reads for long passes; valid while no record changes.
    [[nodiscard]] bool isNull(int f);
    [[nodiscard]] int64_t intField(int f);
    [[nodiscard]] double dateField(int f);
    [[nodiscard]] QByteArrayView textField(int f);

    [[nodiscard]] State state() const { return mState; }
    void append();
    void edit();
    void post();
    void cancel();
    void remove();  // deletes the current record; the next one becomes current
    // Deletes the records of these bookmarks at once, visible or not: each index is compacted in
    // one pass, so many deletions cost one pass per index instead of one per record. Unknown and
    // repeated bookmarks are skipped; afterDelete runs once. Returns how many were deleted.
    int removeBookmarks(const std::vector<Bookmark>& marks);
    void empty();   // deletes every record, keeping the structure

    // Indexes. The names are those of the schema; an unknown name leaves the order unchanged.
    bool setIndex(QStringView indexName);
    void setIndexFields(const QStringList& fields);  // an ad-hoc order
    [[nodiscard]] QString indexName() const;
    [[nodiscard]] QStringList indexFields(QStringView indexName) const;
    [[nodiscard]] QString activeIndexField(int i) const;
    void setIndexDescending(QStringView indexName, bool descending);
    [[nodiscard]] bool indexDescending(QStringView indexName) const;

    bool findKey(const std::vector<Value>& key);
    bool locate(const QString& fields, const std::vector<Value>& values, bool caseInsensitive = false);
    // Whether any record, visible or not, has this key in the named index; the cursor stays.
    [[nodiscard]] bool containsKey(QStringView indexName, const std::vector<Value>& key);
    // containsKey for many keys of an index on one integer field, given in ascending order: one
    // pass that moves forward from each key's place to the next one's, where one search per key
    // would start from the middle of the order every time. An entry per key.
    [[nodiscard]] std::vector<bool> containsKeys(QStringView indexName, std::span<const int64_t> ascending);
    // The record with this key in the named index, visible or not; -1 when there is none.
    [[nodiscard]] Bookmark bookmarkOfKey(QStringView indexName, const std::vector<Value>& key);
    // Where the record stands among the visible records (0-based); -1 when it is not visible.
    [[nodiscard]] int visiblePos(Bookmark b);

    // Read-only passes for searches: the records' packed bytes, read through layout(). The cursor
    // and the pending edit stay as they are; no record may change during the pass.
    // Every visible record in the active order (range and filter applied).
    template <typename Fn>
    void forEachVisible(Fn&& fn);
    // Every record, visible or not, whose leading fields in the named index equal the key.
    void forEachWithKey(QStringView indexName, const std::vector<Value>& key,
                        const std::function<void(const uint8_t*)>& fn);

    void setRange(const std::vector<Value>& start, const std::vector<Value>& end);
    void cancelRange();
    [[nodiscard]] bool hasRange() const { return mRangeOn; }

    bool setFilter(const QString& expression, QString* error = nullptr);
    [[nodiscard]] QString filter() const { return mFilterText; }
    void setFiltered(bool on);
    [[nodiscard]] bool filtered() const { return mFilterOn; }

    // Whether the current record begins (or ends) its group of the active index at this level,
    // counted from 1 over the index's leading fields, among the visible records.
    [[nodiscard]] bool isFirstInGroup(int level);
    [[nodiscard]] bool isLastInGroup(int level);

    void disableControls();
    void enableControls();
    [[nodiscard]] bool controlsDisabled() const { return mControlsDisabled > 0; }

    // Pending changes: what changed since the table was loaded or last written.
    void commitPending();  // ends an edit in progress by saving it
    [[nodiscard]] bool modified() const;
    [[nodiscard]] int changedRowCount() const { return static_cast<int>(mDirty.size() + mDeletedRows.size()); }

    // For the table file: the records in file-row order, the change set, and loading.
    struct ChangeSet {
        bool whole = false;  // the file must be written anew
        std::vector<const uint8_t*> upserts;
        std::vector<uint32_t> deletedRows;
    };
    [[nodiscard]] ChangeSet changes() const;
    void forEachRecord(const std::function<void(const uint8_t*)>& fn) const;
    // The same with each record's bookmark.
    void forEachRecord(const std::function<void(Bookmark, const uint8_t*)>& fn) const;
    // The packed record of a bookmark, visible or not; null when there is none. Valid while no
    // record changes.
    [[nodiscard]] const uint8_t* recordOf(Bookmark b) const {
        return b >= 0 && static_cast<size_t>(b) < mRecords.size() ? mRecords[static_cast<size_t>(b)]
                                                                  : nullptr;
    }
    void markWritten();   // the file now holds exactly these records
    void markAllDirty();  // the next write must rewrite the file whole
    void loadBegin();     // drop everything, ready for loadRecord
    void loadRecord(uint32_t rowId);  // the builder's record, under this file row id
    void loadEnd();                   // also sorts every index, so that no query pays for it later
    [[nodiscard]] RecordBuilder& builder() { return mBuilder; }

    // The table as one stream of bytes (its records and sorted indexes), and back: what a
    // snapshot beside the file holds. Only a table without pending changes is written; reading
    // checks every record and index and leaves the table empty when anything does not fit.
    using Sink = std::function<bool(const void* data, size_t size)>;
    using Source = std::function<bool(void* data, size_t size)>;
    bool writeImage(const Sink& sink);
    // The source holds at most `available` bytes; `whole` runs once every byte is read, before
    // anything is made of them: false refuses the image.
    bool readImage(const Source& source, uint64_t available, const std::function<bool()>& whole);

    // The state of the file the records last matched (read from it or written to it); invalid
    // when unknown. Kept by the table file code.
    [[nodiscard]] const FileStamp& fileStamp() const { return mFileStamp; }
    void setFileStamp(const FileStamp& s) { mFileStamp = s; }
    [[nodiscard]] const FileStamp& imageStamp() const { return mImageStamp; }
    void setImageStamp(const FileStamp& s) { mImageStamp = s; }

private:
    struct Index;
    struct KeyPart;

    Index* activeIndex();
    Index* findIndex(QStringView name);
    void buildIndex(Index& ix);
    void buildIndexes();  // every named index not yet sorted, side by side
    // fn(i) for each i < n, on threads of their own when the table is large.
    void sideBySide(size_t n, const std::function<void(size_t)>& fn) const;
    void reclaim();  // repacks the arena when replaced records take most of it
    void insertInto(Index& ix, uint32_t id);
    void removeFrom(Index& ix, uint32_t id);  // finds the id by the record's present key
    [[nodiscard]] bool sameGroup(uint32_t a, uint32_t b, int level) const;
    void indexInsert(uint32_t id);
    void indexRemove(uint32_t id);
    int compareRecords(const Index& ix, const uint8_t* a, uint32_t ida, const uint8_t* b, uint32_t idb) const;
    int compareKey(const Index& ix, const uint8_t* rec, const std::vector<KeyPart>& key) const;
    std::vector<KeyPart> makeKey(const Index& ix, const std::vector<Value>& key) const;
    // The first place in the order whose record lies after the key (orEqual) or not before it.
    [[nodiscard]] size_t boundOf(const Index& ix, const std::vector<KeyPart>& key, bool orEqual) const;
    void keepSummaries(Index& ix);  // for an index that leads with a number
    // What the summarised index keeps of the record: the same for samples and for searches.
    [[nodiscard]] int32_t recordSummary(const Index& ix, const uint8_t* rec) const;
    void fetchAhead(const uint32_t* ids, size_t n) const;  // asks for the records' memory
    size_t orderPos(Index& ix, uint32_t id);

    const Column& column(int f);
    void updateColumns(uint32_t id);
    void invalidateView();
    void forgetPlaceIfStale();  // before a move to an end of a view that is to be remade
    void ensureView();
    [[nodiscard]] uint32_t viewAt(int i) const;
    // The unfiltered view's ids, run by run.
    void visibleSpans(const std::function<void(const uint32_t*, size_t)>& fn) const;
    [[nodiscard]] int viewSize() const;
    int viewPosOf(uint32_t id);
    const uint8_t* current();
    void setCurrent(int pos, bool notify = true);
    void scrolled();
    void changed();
    void endEditIfAny();

    Schema mSchema;
    RecordLayout mLayout;
    RecordBuilder mBuilder;
    TableEvents mEvents;

    RecordArena mArena;
    // By record id, in the arena; deleted ones are null.
    std::vector<uint8_t*, LargeAllocator<uint8_t*>> mRecords;
    size_t mDeadBytes = 0;  // of replaced and deleted records, still in the arena
    uint32_t mLive = 0;
    uint32_t mNextRowId = 1;
    std::vector<std::unique_ptr<Index>> mIndexes;  // named ones first, ad-hoc ones after
    int mActive = 0;

    bool mRangeOn = false;
    std::vector<Value> mRangeStart, mRangeEnd;
    QString mFilterText;
    std::unique_ptr<Filter> mFilter;
    bool mFilterOn = false;

    bool mViewValid = false;
    size_t mLo = 0, mHi = 0;             // the range within the active order
    // The visible ids when filtering. With a column filter over the whole table they are taken
    // from the bit set only as far as the cursor needs them.
    mutable std::vector<uint32_t> mFilteredIds;
    mutable size_t mScanPos = 0;  // the next position of the index order to take ids from
    std::vector<uint64_t> mHitBits;
    int mFilterCount = 0;
    void takeFilteredThrough(size_t orderPos) const;
    int mPos = -1;                       // cursor position in the view
    uint32_t mCurId = UINT32_MAX;        // the record under the cursor, kept across view changes
    bool mEof = true, mBof = true;

    State mState = State::Browse;
    std::vector<Value> mEditBuf;
    uint32_t mEditId = UINT32_MAX;

    int mControlsDisabled = 0;
    bool mChangedWhileDisabled = false;

    std::vector<std::unique_ptr<Column>> mColumns;  // by field; made when a filter first needs one

    std::unordered_set<uint32_t> mDirty;
    std::vector<uint32_t> mDeletedRows;
    bool mWholeDirty = false;
    FileStamp mFileStamp, mImageStamp;
};

template <typename Fn>
void Table::forEachVisible(Fn&& fn) {
    ensureView();
    // In index order the records lie scattered in memory: ask for them some steps ahead.
    constexpr size_t kAhead = 8;
    if (!(mFilterOn && mFilter)) {
        visibleSpans([&](const uint32_t* ids, size_t n) {
            for (size_t i = 0; i < n; ++i) {
                if (i + kAhead < n) __builtin_prefetch(mRecords[ids[i + kAhead]]);
                fn(static_cast<const uint8_t*>(mRecords[ids[i]]));
            }
        });
        return;
    }
    const int n = viewSize();
    for (int i = 0; i < n; ++i) {
        if (i + static_cast<int>(kAhead) < n)
            __builtin_prefetch(mRecords[viewAt(i + static_cast<int>(kAhead))]);
        fn(static_cast<const uint8_t*>(mRecords[viewAt(i)]));
    }
}

// Suspends a table's change notifications for the life of the object.
class ControlsOff {
public:
    explicit ControlsOff(Table& t) : mTable(t) { mTable.disableControls(); }
    ~ControlsOff() { mTable.enableControls(); }
    ControlsOff(const ControlsOff&) = delete;
    ControlsOff& operator=(const ControlsOff&) = delete;

private:
    Table& mTable;
};

}  // namespace pelorin
