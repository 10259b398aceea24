/*
 * Keeps one table's records in memory as packed byte records, each identified by its slot in
 * mRecords, with a sorted order of slot ids for each index, and offers a cursor over a view of the
 * active order. A view is a stretch of the active order, cut by an optional key range and thinned
 * by an optional filter. Whenever invalidateView marks the view stale, ensureView rebuilds it on
 * the next read and places the cursor again. Edits are buffered as values until post packs them
 * into the arena, moves the record in every built order whose key changed, and marks it dirty for
 * changes(). Loading runs loadBegin, then loadRecord once per record, then loadEnd, which sorts
 * the named orders. writeImage and readImage save and restore records, shared texts and sorted
 * orders as one stream.
 */
#include "catalog/engine/table.h"

#include <cstring>

#include <cmath>

#include <QDebug>
#include <algorithm>
#include <atomic>
#include <thread>

namespace pelorin {

// One sort order over record slot ids. An unnamed index is an ad-hoc order made by setIndexFields.
// When built is true, the order holds every live record in sequence. Insert, edit and delete keep
// only built orders up to date; an unbuilt order is sorted whole the first time it is needed.
struct Table::Index {
    QString name;  // empty for an ad-hoc order
    QStringList fieldNames;
    // Field numbers for fieldNames, compared in this sequence by compareRecords and compareKey.
    std::vector<int> fields;
    int groupingLevel = 0;
    bool descending = false;
    bool built = false;
    IndexOrder order;
};

// One value of a search key in the form compareKey reads: t for text, d for dates and i for every
// other type. Only the member that matches the field's type is filled, and null sorts below every
// value.
struct Table::KeyPart {
    bool null = true;
    int64_t i = 0;
    double d = 0;
    QByteArray t;
};

namespace {
// The slot number that means no record. It marks an empty cursor, a new record being appended, and
// slots that have no number in an image.
constexpr uint32_t kNone = UINT32_MAX;

template <typename T>
int threeWay(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// A number in the order's direction for an index's leading whole-number field: clamping to 32 bits
// keeps the order (values beyond it only tie), and null lies below every number, as it sorts.
int32_t summaryOf(bool null, int64_t v, bool descending) {
    // Example: ascending, 5 summarises as 5, 2^40 as INT32_MAX and null as INT32_MIN, so null
    // stays apart from values clamped to INT32_MIN + 1. Descending, ~ maps 5 to -6 and null to
    // INT32_MAX, which reverses the order so that nulls come last, as they do in a descending
    // sort.
    const int32_t s =
        null ? INT32_MIN : static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN + 1, INT32_MAX));
    return descending ? ~s : s;
}

// Whether a summary stands for one value only: the clamped ends also stand for what lies beyond.
bool exactSummary(bool null, int64_t v) {
    // Example: 7 is exact, but INT32_MAX and INT32_MIN + 1 are not, because larger or smaller
    // numbers also summarise to them.
    return null || (v > INT32_MIN + 1 && v < INT32_MAX);
}

// How a summary settles "lies before the record or key summarised as `than`": a smaller one does,
// a larger one does not, and an equal one as `tie` says (zero: it cannot tell).
auto sideOf(int32_t than, int tie = 0) {
    return [than, tie](int32_t s) { return s == than ? tie : threeWay(s, than); };
}
}  // namespace

// Every schema index starts empty and therefore built. With no schema index, an ad-hoc order on
// the first field is made, so mIndexes is never empty and mActive always names an order. The
// schema must declare at least one field.
Table::Table(Schema schema) : mSchema(std::move(schema)), mLayout(mSchema), mBuilder(mLayout) {
    for (const IndexDef& def : mSchema.indexes) {
        auto ix = std::make_unique<Index>();
        ix->name = def.name;
        ix->fieldNames = def.fields;
        ix->groupingLevel = def.groupingLevel;
        ix->descending = def.descending;
        for (const QString& f : def.fields) ix->fields.push_back(mSchema.fieldNo(f));
        ix->built = true;  // empty, so in order; kept in order from the first record on
        keepSummaries(*ix);
        mIndexes.push_back(std::move(ix));
    }
    if (mIndexes.empty()) setIndexFields({mSchema.fields.front().name});
    mActive = 0;
    // An unknown active index name leaves the first order active.
    if (!mSchema.activeIndex.isEmpty()) setIndex(mSchema.activeIndex);
}

Table::~Table() = default;

// ---------------------------------------------------------------- indexes

Table::Index* Table::activeIndex() { return mIndexes[mActive].get(); }

// Finds named indexes only, because an ad-hoc order has no name to match.
Table::Index* Table::findIndex(QStringView name) {
    for (auto& ix : mIndexes)
        if (!ix->name.isEmpty() && name.compare(ix->name, Qt::CaseInsensitive) == 0) return ix.get();
    return nullptr;
}

// Orders two records by the index fields, negating each field comparison for a descending index,
// then by slot id ascending in either direction. The id tie-break makes the order total, so each
// record has exactly one place. orderPos and removeFrom rely on this to find a given record among
// records with equal keys.
int Table::compareRecords(const Index& ix, const uint8_t* a, uint32_t ida, const uint8_t* b,
                          uint32_t idb) const {
    for (int f : ix.fields) {
        const int c = mLayout.compareField(a, b, f);
        if (c != 0) return ix.descending ? -c : c;
    }
    return threeWay(ida, idb);
}

namespace {

// An order-keeping 64-bit image of a field value: when two images differ they order the values
// as the field comparison does; equal images say nothing. Nulls are kept apart by `null`.
// Images of an index's leading fields, so that most comparisons of a large sort read no record.
constexpr int kKeyFields = 3;
// One record's images for the big sort: prefix[i] is the image of index field i, and id is the
// slot that is read when images tie.
struct SortKey {
    uint64_t prefix[kKeyFields];
    uint32_t id;
    uint8_t nulls;  // bit i: field i is null
};

// The place of each shared text among all of them, ties equal: an exact image of the text.
std::vector<uint32_t> sharedRanks(const TextPool& pool) {
    // Example: a pool of "", "b", "a", "b" sorts to ids 0, 2, 1, 3, giving ranks 0, 2, 1, 2. Both
    // copies of "b" take the rank of the first one, so equal texts get equal images.
    std::vector<uint32_t> ids(pool.size());
    for (uint32_t i = 0; i < ids.size(); ++i) ids[i] = i;
    std::sort(ids.begin(), ids.end(), [&](uint32_t a, uint32_t b) { return pool.at(a) < pool.at(b); });
    std::vector<uint32_t> rank(ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        rank[ids[i]] =
            i > 0 && pool.at(ids[i]) == pool.at(ids[i - 1]) ? rank[ids[i - 1]] : static_cast<uint32_t>(i);
    return rank;
}

uint64_t prefixOf(const RecordLayout& layout, const uint8_t* rec, int f, const std::vector<uint32_t>& ranks) {
    // A shared field holds a pool number, and its rank stands in for the text.
    if (layout.isShared(f)) return ranks[layout.sharedAt(rec, f)];
    switch (layout.type(f)) {
        case FieldType::Text: {
            // The first eight bytes, big-endian and zero-padded, order as memcmp does.
            const QByteArrayView t = layout.textAt(rec, f);
            // Example: "ab" images as 0x6162000000000000, below "abc" at 0x6162630000000000. Texts
            // that agree in their first eight bytes tie and are left to the full comparison.
            uint64_t p = 0;
            for (qsizetype i = 0; i < 8; ++i)
                p = (p << 8) | (i < t.size() ? static_cast<uint8_t>(t[i]) : 0u);
            return p;
        }
        case FieldType::DateTime: {
            double d = layout.dateAt(rec, f);
            if (d == 0) d = 0.0;  // -0 compares equal to 0
            uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            // Positive values get the sign bit set and negative values have every bit inverted, so
            // larger doubles give larger unsigned images. For example, 1.0 becomes
            // 0xBFF0000000000000 and -1.0 becomes 0x400FFFFFFFFFFFFF.
            return (bits >> 63) ? ~bits : bits | (uint64_t{1} << 63);
        }
        default:
            // Flipping the sign bit maps signed order onto unsigned order. For example, -1 becomes
            // 0x7FFFFFFFFFFFFFFF, just below 0 at 0x8000000000000000.
            return static_cast<uint64_t>(layout.intAt(rec, f)) ^ (uint64_t{1} << 63);
    }
}

}  // namespace

// Sorts every live record into ix's order from scratch and marks it built. It writes nothing but
// ix, so sideBySide can build several indexes at once.
void Table::buildIndex(Index& ix) {
    std::vector<uint32_t, LargeAllocator<uint32_t>> order;
    order.reserve(mLive);
    const auto full = [&](uint32_t a, uint32_t b) {
        return compareRecords(ix, mRecords[a], a, mRecords[b], b) < 0;
    };
    // Records lie all over memory: sorting on a compact image of the leading fields, and reading
    // the records only where images tie, saves most of the cache misses of a large sort. Number
    // and date images are exact; a text image is its first eight bytes, so it ends the image.
    // Shared texts are imaged by their rank among the pool's texts, which is exact.
    int imaged = 0;
    bool exact = true;
    bool shared = false;
    // Leading fields are taken while every image so far is exact, up to kKeyFields fields. A plain
    // text field is taken but ends the run. Example: fields Int32, Text, Int32 image two fields,
    // and exact becomes false, so ties are settled by the full comparison.
    while (imaged < kKeyFields && imaged < static_cast<int>(ix.fields.size()) && exact) {
        const int f = ix.fields[imaged];
        shared = shared || mLayout.isShared(f);
        exact = mLayout.type(f) != FieldType::Text || mLayout.isShared(f);
        ++imaged;
    }
    const std::vector<uint32_t> ranks = shared ? sharedRanks(mLayout.pool()) : std::vector<uint32_t>();
    exact = exact && imaged == static_cast<int>(ix.fields.size());  // ties then fall to the id
    // With no index fields nothing is imaged, and the plain sort orders the records by slot id
    // alone.
    bool usable = imaged > 0;
    std::vector<SortKey, LargeAllocator<SortKey>> keys;
    if (usable) {
        keys.reserve(mLive);
        // Keys are made in slot order. The loop stops as soon as a NaN date is seen, and the
        // partly filled keys are then never used.
        for (uint32_t id = 0; id < mRecords.size() && usable; ++id) {
            const uint8_t* rec = mRecords[id];
            if (!rec) continue;
            SortKey k{{}, id, 0};
            for (int i = 0; i < imaged; ++i) {
                const int f = ix.fields[i];
                // A null field keeps a zero image; the nulls bit alone places it.
                if (mLayout.isNull(rec, f)) {
                    k.nulls |= static_cast<uint8_t>(1u << i);
                    continue;
                }
                // A NaN date compares equal to everything; leave such a table to the plain sort.
                if (mLayout.type(f) == FieldType::DateTime && std::isnan(mLayout.dateAt(rec, f)))
                    usable = false;
                k.prefix[i] = prefixOf(mLayout, rec, f, ranks);
            }
            keys.push_back(k);
        }
    }
    if (usable) {
        const bool desc = ix.descending;
        std::sort(keys.begin(), keys.end(), [&](const SortKey& a, const SortKey& b) {
            for (int i = 0; i < imaged; ++i) {
                const bool an = a.nulls >> i & 1, bn = b.nulls >> i & 1;
                // Ascending puts the null side first; descending reverses this, so nulls come
                // last, as compareRecords puts them.
                if (an != bn) return desc ? an < bn : an > bn;  // nulls first
                if (!an && a.prefix[i] != b.prefix[i])
                    return desc ? a.prefix[i] > b.prefix[i] : a.prefix[i] < b.prefix[i];
            }
            // When every field is imaged exactly, equal images mean equal fields, so only the id
            // is left to compare, just as in compareRecords.
            return exact ? a.id < b.id : full(a.id, b.id);
        });
        for (const SortKey& k : keys) order.push_back(k.id);
    } else {
        // The plain path sorts live slot ids by reading whole records for every comparison.
        for (uint32_t id = 0; id < mRecords.size(); ++id)
            if (mRecords[id]) order.push_back(id);
        std::sort(order.begin(), order.end(), full);
    }
    ix.order.assign(order);
    ix.built = true;
}

void Table::buildIndexes() {
    // Only named orders are built here. Ad-hoc orders wait until ensureView or a look-up needs
    // them.
    std::vector<Index*> todo;
    for (auto& ix : mIndexes)
        if (!ix->name.isEmpty() && !ix->built) todo.push_back(ix.get());
    // Each sort reads the records and writes only its own index.
    sideBySide(todo.size(), [&](size_t i) { buildIndex(*todo[i]); });
}

// Runs fn(0) to fn(n - 1) and returns once all have finished. With fewer than two tasks or fewer
// than 50000 live records, it runs them in turn on the calling thread. Otherwise each worker, up
// to one per hardware thread, takes the next task number from a shared counter, so one long task
// does not hold up the others. fn must be callable from several threads at once.
void Table::sideBySide(size_t n, const std::function<void(size_t)>& fn) const {
    if (n < 2 || mLive < 50000) {
        for (size_t i = 0; i < n; ++i) fn(i);
        return;
    }
    std::vector<std::thread> threads;
    // hardware_concurrency may report 0, hence the floor of one worker.
    const size_t workers = std::min<size_t>(n, std::max(1u, std::thread::hardware_concurrency()));
    std::atomic<size_t> next{0};
    for (size_t w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            for (size_t i; (i = next.fetch_add(1)) < n;) fn(i);
        });
    for (auto& t : threads) t.join();
}

// Asks ix's order to keep 32-bit summaries of its first field for sampled positions, which its
// searches can test before reading records. Only a leading field that is neither text nor a date
// qualifies, because summaryOf reads intAt.
void Table::keepSummaries(Index& ix) {
    if (ix.fields.empty()) return;
    const int f = ix.fields.front();
    if (mLayout.type(f) == FieldType::Text || mLayout.type(f) == FieldType::DateTime) return;
    // An index grouped below its first field is a section tree's, whose ranges every click
    // selects: its searches end among fewer records, for a byte per record more. Other numbers
    // are summarised when they are the whole key; a number followed by more fields is mostly a
    // kind, whose few values would leave the summaries all tied.
    const bool tree = ix.groupingLevel > 1;
    if (!tree && ix.fields.size() > 1) return;
    const size_t step = tree ? 4 : 16;
    ix.order.setSummarize(
        [this, &ix](const uint32_t* ids, size_t n, size_t stride, int32_t* out) {
            // The samples' records lie scattered in memory: their places are asked for two
            // steps ahead, then the records one step ahead.
            constexpr size_t kAhead = 8;
            // The callback fills out[k] with the summary of the record at ids[k * stride], for
            // every k below n.
            for (size_t k = 0; k < n; ++k) {
                if (k + 2 * kAhead < n) __builtin_prefetch(&mRecords[ids[(k + 2 * kAhead) * stride]]);
                if (k + kAhead < n) __builtin_prefetch(mRecords[ids[(k + kAhead) * stride]]);
                out[k] = recordSummary(ix, mRecords[ids[k * stride]]);
            }
        },
        step);
}

// Reads intAt even when the field is null; summaryOf ignores the value in that case.
int32_t Table::recordSummary(const Index& ix, const uint8_t* rec) const {
    const int f = ix.fields.front();
    return summaryOf(mLayout.isNull(rec, f), mLayout.intAt(rec, f), ix.descending);
}

void Table::fetchAhead(const uint32_t* ids, size_t n) const {
    // Both steps for every id at once, where a search would wait for them one by one.
    for (size_t i = 0; i < n; ++i) __builtin_prefetch(&mRecords[ids[i]]);
    for (size_t i = 0; i < n; ++i) __builtin_prefetch(mRecords[ids[i]]);
}

// Returns the first position in ix's order whose record does not lie before the key. With orEqual
// false, that is the first record at or after the key; with orEqual true, it is the first record
// past every record equal to the key. A key shorter than the index compares on its leading fields
// only, so the two bounds together span every record that shares them. An empty key equals every
// record, giving 0 or the order's size.
size_t Table::boundOf(const Index& ix, const std::vector<KeyPart>& key, bool orEqual) const {
    const auto before = [&](uint32_t id) {
        int c = compareKey(ix, mRecords[id], key);
        if (ix.descending) c = -c;
        return orEqual ? c <= 0 : c < 0;
    };
    if (key.empty()) return ix.order.partitionPoint(before);
    // Against a key of one exact number, an equal summary is an equal record.
    const int tie = key.size() == 1 && exactSummary(key[0].null, key[0].i) ? (orEqual ? -1 : 1) : 0;
    return ix.order.partitionPointBySummary(sideOf(summaryOf(key[0].null, key[0].i, ix.descending), tie),
                                            before,
                                            [this](const uint32_t* ids, size_t n) { fetchAhead(ids, n); });
}

// Gives the place of record id in ix's order, found from the record's current bytes: where it is
// if present, or where it would go if not. The record must still hold the key it was sorted by,
// which is why post removes it from the orders before swapping in new bytes.
size_t Table::orderPos(Index& ix, uint32_t id) {
    const uint8_t* rec = mRecords[id];
    const auto before = [&](uint32_t x) { return compareRecords(ix, mRecords[x], x, rec, id) < 0; };
    if (!ix.order.summarized()) return ix.order.partitionPoint(before);
    return ix.order.partitionPointBySummary(sideOf(recordSummary(ix, rec)), before,
                                            [this](const uint32_t* ids, size_t n) { fetchAhead(ids, n); });
}

void Table::insertInto(Index& ix, uint32_t id) {
    ix.order.insert(orderPos(ix, id), id);
}

void Table::removeFrom(Index& ix, uint32_t id) {
    const size_t p = orderPos(ix, id);
    // Nothing happens when the record is not found at its place.
    if (p < ix.order.size() && ix.order[p] == id) ix.order.erase(p);
}

void Table::indexInsert(uint32_t id) {
    // Unbuilt orders are skipped, because they are sorted whole when next needed.
    for (auto& ix : mIndexes)
        if (ix->built) insertInto(*ix, id);
}

void Table::indexRemove(uint32_t id) {
    for (auto& ix : mIndexes)
        if (ix->built) removeFrom(*ix, id);
}

// Turns values into key parts for ix's leading fields; values beyond the index's field count are
// dropped. Text is cut to the field's width, as stored text is, so a longer search text still
// meets its stored, cut form.
std::vector<Table::KeyPart> Table::makeKey(const Index& ix, const std::vector<Value>& key) const {
    std::vector<KeyPart> parts;
    for (size_t i = 0; i < key.size() && i < ix.fields.size(); ++i) {
        const Value& v = key[i];
        const int f = ix.fields[i];
        KeyPart p;
        p.null = v.isNull();
        if (!p.null) {
            switch (mLayout.type(f)) {
                case FieldType::Text: p.t = cutUtf8(v.toText().toUtf8(), mLayout.maxChars(f)).toByteArray(); break;
                case FieldType::DateTime: p.d = v.toDateTime(); break;
                default: p.i = v.toInt(); break;
            }
        }
        parts.push_back(std::move(p));
    }
    return parts;
}

// Ascending comparison of the record's leading index fields with a key of the same length.
int Table::compareKey(const Index& ix, const uint8_t* rec, const std::vector<KeyPart>& key) const {
    for (size_t i = 0; i < key.size(); ++i) {
        const int f = ix.fields[i];
        const bool rn = mLayout.isNull(rec, f);
        int c;
        if (rn || key[i].null) {
            // Null lies below any value and equals null.
            c = rn == key[i].null ? 0 : (rn ? -1 : 1);
        } else {
            switch (mLayout.type(f)) {
                case FieldType::Text: {
                    const QByteArrayView t = mLayout.textAt(rec, f);
                    const int m = std::memcmp(t.data(), key[i].t.constData(),
                                              std::min<size_t>(t.size(), key[i].t.size()));
                    // Example: record "ab" against key "abc" matches on two bytes, then the
                    // shorter length gives -1.
                    c = m != 0 ? (m < 0 ? -1 : 1) : threeWay<qsizetype>(t.size(), key[i].t.size());
                    break;
                }
                case FieldType::DateTime: c = threeWay(mLayout.dateAt(rec, f), key[i].d); break;
                default: c = threeWay(mLayout.intAt(rec, f), key[i].i); break;
            }
        }
        if (c != 0) return c;
    }
    return 0;
}

// Posts any pending edit first. Choosing another named index drops the key range, whose values
// were meant for the old index's fields, and marks the view stale; the cursor keeps its record if
// that record is still visible. Returns true whenever the name exists, even if that index was
// already active, in which case nothing is redone.
bool Table::setIndex(QStringView indexName) {
    endEditIfAny();
    for (size_t i = 0; i < mIndexes.size(); ++i) {
        if (!mIndexes[i]->name.isEmpty() && indexName.compare(mIndexes[i]->name, Qt::CaseInsensitive) == 0) {
            if (static_cast<int>(i) != mActive) {
                mActive = static_cast<int>(i);
                mRangeOn = false;
                invalidateView();
                changed();
            }
            return true;
        }
    }
    return false;
}

// Makes an order on the given fields active, reusing an ad-hoc order whose name list matches
// exactly, element by element and case-sensitively. A new order leaves out unknown names and stays
// unbuilt until ensureView sorts it. Ad-hoc orders stay in mIndexes once made.
void Table::setIndexFields(const QStringList& fields) {
    endEditIfAny();
    for (size_t i = 0; i < mIndexes.size(); ++i) {
        if (mIndexes[i]->name.isEmpty() && mIndexes[i]->fieldNames == fields) {
            mActive = static_cast<int>(i);
            mRangeOn = false;
            invalidateView();
            changed();
            return;
        }
    }
    auto ix = std::make_unique<Index>();
    ix->fieldNames = fields;
    for (const QString& f : fields) {
        const int no = mSchema.fieldNo(f);
        if (no >= 0) ix->fields.push_back(no);
    }
    keepSummaries(*ix);
    mIndexes.push_back(std::move(ix));
    mActive = static_cast<int>(mIndexes.size()) - 1;
    mRangeOn = false;
    invalidateView();
    changed();
}

QString Table::indexName() const { return mIndexes[mActive]->name; }

// Only named indexes answer; an unknown name gives an empty list.
QStringList Table::indexFields(QStringView indexName) const {
    for (const auto& ix : mIndexes)
        if (!ix->name.isEmpty() && indexName.compare(ix->name, Qt::CaseInsensitive) == 0) return ix->fieldNames;
    return {};
}

QString Table::activeIndexField(int i) const {
    const auto& names = mIndexes[mActive]->fieldNames;
    return i >= 0 && i < names.size() ? names[i] : QString();
}

void Table::setIndexDescending(QStringView indexName, bool descending) {
    Index* ix = findIndex(indexName);
    // Ad-hoc orders cannot be reversed here, because findIndex finds named indexes only.
    if (!ix || ix->descending == descending) return;
    ix->descending = descending;
    // Equal keys keep their insertion order, so a plain reversal will not do. Sorted now, so that
    // no later click waits for it.
    buildIndex(*ix);
    if (ix == activeIndex()) {
        invalidateView();
        changed();
    }
}

bool Table::indexDescending(QStringView indexName) const {
    for (const auto& ix : mIndexes)
        if (!ix->name.isEmpty() && indexName.compare(ix->name, Qt::CaseInsensitive) == 0) return ix->descending;
    return false;
}

// ---------------------------------------------------------------- the view and the cursor

void Table::invalidateView() { mViewValid = false; }

void Table::forgetPlaceIfStale() {
    // The cursor is about to be put on an end of the new view: finding its record in that view
    // first would be a search for nothing, and on a large table a cold one.
    if (mViewValid) return;
    mCurId = kNone;
    mPos = 0;
}

// With a filter on, the count is mFilterCount, which may be ahead of mFilteredIds while hits are
// still being taken from the bit set.
int Table::viewSize() const { return mFilterOn && mFilter ? mFilterCount : static_cast<int>(mHi - mLo); }

// Unfiltered, view position i is order position mLo + i. Filtered, mFilteredIds is extended 4096
// order positions at a time until it holds position i or the scan reaches mHi.
uint32_t Table::viewAt(int i) const {
    if (!(mFilterOn && mFilter)) return mIndexes[mActive]->order[mLo + i];
    while (mFilteredIds.size() <= static_cast<size_t>(i) && mScanPos < mHi) takeFilteredThrough(mScanPos + 4095);
    return mFilteredIds[i];
}

void Table::visibleSpans(const std::function<void(const uint32_t*, size_t)>& fn) const {
    mIndexes[mActive]->order.forSpans(mLo, mHi, fn);
}

// Moves the bit-set scan on through order position orderPos inclusive, capped at mHi, appending
// each hit in order. mScanPos only moves forward, so each position is tested once. The other
// filter paths set mScanPos to mHi, so for them this does nothing.
void Table::takeFilteredThrough(size_t orderPos) const {
    const size_t end = std::min(orderPos + 1, mHi);
    mIndexes[mActive]->order.forRange(mScanPos, end, [&](size_t, uint32_t id) {
        if (mHitBits[id >> 6] >> (id & 63) & 1) mFilteredIds.push_back(id);
    });
    mScanPos = std::max(mScanPos, end);
}

// Rebuilds a stale view: sorts the active order if unbuilt, finds the range bounds, applies the
// filter by one of three paths, and then places the cursor again. When the view is valid, it
// returns at once.
void Table::ensureView() {
    if (mViewValid) return;
    Index& ix = *activeIndex();
    if (!ix.built) buildIndex(ix);
    mLo = 0;
    mHi = ix.order.size();
    if (mRangeOn) {
        std::vector<KeyPart> lo = makeKey(ix, mRangeStart), hi = makeKey(ix, mRangeEnd);
        // In a descending order larger keys come first, so the upper key bounds the front.
        // Example: a range from 10 to 20 in descending order puts mLo at the first record not
        // above 20, and mHi just past the last record equal to 10.
        if (ix.descending) std::swap(lo, hi);
        mLo = boundOf(ix, lo, false);
        // max keeps the view empty, rather than of negative size, when the upper bound falls
        // before the lower one.
        mHi = std::max(mLo, boundOf(ix, hi, true));
    }
    mFilteredIds.clear();
    if (mFilterOn && mFilter) {
        // cols[f] points at the cached column for each filter field that has one. A filter field
        // without one sends every test through the records.
        std::vector<const Column*> cols(mLayout.fieldCount(), nullptr);
        bool needRecords = false;
        for (int f : mFilter->fields()) {
            if (columnar(mLayout.type(f))) cols[f] = &column(f);
            else needRecords = true;
        }
        if (needRecords) {
            // In index order the records lie scattered in memory: ask for them some steps ahead.
            constexpr size_t kAhead = 16;
            std::vector<uint32_t> ids;
            ids.reserve(mHi - mLo);
            ix.order.forRange(mLo, mHi, [&](size_t, uint32_t id) { ids.push_back(id); });
            for (size_t p = 0; p < ids.size(); ++p) {
                // Records are requested 16 positions ahead and their slots 32 ahead, so each slot
                // has already arrived by the time its record is requested.
                if (p + kAhead < ids.size()) __builtin_prefetch(mRecords[ids[p + kAhead]]);
                if (p + 2 * kAhead < ids.size()) __builtin_prefetch(&mRecords[ids[p + 2 * kAhead]]);
                const uint32_t id = ids[p];
                if (mFilter->matches(mRecords[id], id, cols)) mFilteredIds.push_back(id);
            }
            mScanPos = mHi;
            mFilterCount = static_cast<int>(mFilteredIds.size());
        } else if ((mHi - mLo) * 8 < mRecords.size()) {
            ix.order.forRange(mLo, mHi, [&](size_t, uint32_t id) {
                if (mFilter->matches(nullptr, id, cols)) mFilteredIds.push_back(id);
            });
            mScanPos = mHi;
            mFilterCount = static_cast<int>(mFilteredIds.size());
        } else {
            // Most of the table: test the columns front to back into a bit set that fits the
            // cache; the ids in index order are taken from it as the cursor goes.
            mFilter->matchColumns(cols, mRecords.size(), mHitBits);
            mScanPos = mLo;
            // The popcount equals the view's size only when the view is the whole table and no
            // slot is empty. Otherwise the bit set is scanned through the whole view to count,
            // which also fills mFilteredIds.
            if (!mRangeOn && mLive == mRecords.size()) {
                size_t hits = 0;
                for (uint64_t w : mHitBits) hits += static_cast<size_t>(__builtin_popcountll(w));
                mFilterCount = static_cast<int>(hits);
            } else {
                if (mHi > mLo) takeFilteredThrough(mHi - 1);
                mFilterCount = static_cast<int>(mFilteredIds.size());
            }
        }
    }
    mViewValid = true;
    const int n = viewSize();
    // Keeps the current record's position if it is still visible; otherwise the old position is
    // clamped into the view. Example: a view shrunk to 10 records with the cursor at 50 puts the
    // cursor at 9.
    int pos = mCurId != kNone ? viewPosOf(mCurId) : -1;
    if (pos < 0) pos = n == 0 ? -1 : std::clamp(mPos, 0, n - 1);
    mPos = pos;
    mCurId = pos >= 0 ? viewAt(pos) : kNone;
    // An empty view sets both flags; otherwise they are left as the last move set them.
    if (n == 0) mEof = mBof = true;
}

// Builds, on first use, a 32-bit column of field f over every slot, with empty slots and nulls
// flagged in nulls, and caches it until the records are cleared. updateColumns keeps built columns
// current after each post.
const Column& Table::column(int f) {
    if (mColumns.empty()) mColumns.resize(mLayout.fieldCount());
    if (!mColumns[f]) {
        auto c = std::make_unique<Column>();
        c->values.resize(mRecords.size());
        c->nulls.resize(mRecords.size(), 1);
        for (uint32_t id = 0; id < mRecords.size(); ++id) {
            const uint8_t* rec = mRecords[id];
            if (!rec || mLayout.isNull(rec, f)) continue;
            c->nulls[id] = 0;
            c->values[id] = static_cast<int32_t>(mLayout.intAt(rec, f));
        }
        mColumns[f] = std::move(c);
    }
    return *mColumns[f];
}

// Refreshes every built column at slot id, growing them when post has added a new slot.
void Table::updateColumns(uint32_t id) {
    const uint8_t* rec = mRecords[id];
    for (size_t f = 0; f < mColumns.size(); ++f) {
        Column* c = mColumns[f].get();
        if (!c) continue;
        if (c->values.size() <= id) {
            c->values.resize(id + 1);
            c->nulls.resize(id + 1, 1);
        }
        const bool null = mLayout.isNull(rec, static_cast<int>(f));
        c->nulls[id] = null;
        c->values[id] = null ? 0 : static_cast<int32_t>(mLayout.intAt(rec, static_cast<int>(f)));
    }
}

// Gives the position of record id in the current view, or -1 when the record is deleted, outside
// the key range or rejected by the filter. The order search finds its order position first. With a
// filter on, the hits are then taken through that position, and because mFilteredIds is in index
// order, a binary search with compareRecords finds the record there.
int Table::viewPosOf(uint32_t id) {
    if (id >= mRecords.size() || !mRecords[id]) return -1;
    Index& ix = *activeIndex();
    const size_t p = orderPos(ix, id);
    if (p >= ix.order.size() || ix.order[p] != id || p < mLo || p >= mHi) return -1;
    if (!(mFilterOn && mFilter)) return static_cast<int>(p - mLo);
    if (p >= mScanPos) takeFilteredThrough(p);
    const uint8_t* rec = mRecords[id];
    auto it = std::lower_bound(mFilteredIds.begin(), mFilteredIds.end(), id, [&](uint32_t x, uint32_t) {
        return compareRecords(ix, mRecords[x], x, rec, id) < 0;
    });
    return it != mFilteredIds.end() && *it == id ? static_cast<int>(it - mFilteredIds.begin()) : -1;
}

// The pointer points into the arena and holds only until the next post, delete or load, any of
// which may compact or free the arena.
const uint8_t* Table::current() {
    ensureView();
    return mCurId != kNone ? mRecords[mCurId] : nullptr;
}

// A position outside the view leaves no current record. Neither end flag is changed here.
void Table::setCurrent(int pos, bool notify) {
    mPos = pos;
    mCurId = pos >= 0 && pos < viewSize() ? viewAt(pos) : kNone;
    if (notify) scrolled();
}

void Table::scrolled() {
    if (mEvents.afterScroll) mEvents.afterScroll(*this);
}

// While controls are disabled, the notice is only noted, and enableControls sends it later.
void Table::changed() {
    if (mControlsDisabled > 0) {
        mChangedWhileDisabled = true;
        return;
    }
    if (mEvents.dataChanged) mEvents.dataChanged(*this);
}

void Table::disableControls() { ++mControlsDisabled; }

// Each call undoes one disableControls; calls made at zero are ignored. When the count reaches
// zero, a single dataChanged stands for every change held back.
void Table::enableControls() {
    if (mControlsDisabled == 0 || --mControlsDisabled > 0) return;
    if (mChangedWhileDisabled) {
        mChangedWhileDisabled = false;
        if (mEvents.dataChanged) mEvents.dataChanged(*this);
    }
}

int Table::recordCount() {
    ensureView();
    return viewSize();
}

// Gives 0 for an empty view, where mPos is -1.
int Table::recNo() {
    ensureView();
    return mPos + 1;
}

// mEof is set by a move that ran past the end, not by standing on the last record.
bool Table::eof() {
    ensureView();
    return mEof || viewSize() == 0;
}

bool Table::bof() {
    ensureView();
    return mBof || viewSize() == 0;
}

// A stale view is rebuilt with the old place forgotten, so the new view is not searched for a
// record the cursor is about to leave.
void Table::first() {
    endEditIfAny();
    forgetPlaceIfStale();
    ensureView();
    mBof = true;
    mEof = viewSize() == 0;
    setCurrent(viewSize() > 0 ? 0 : -1);
}

void Table::last() {
    endEditIfAny();
    forgetPlaceIfStale();
    ensureView();
    mEof = true;
    mBof = viewSize() == 0;
    setCurrent(viewSize() - 1);
}

void Table::next() { moveBy(1); }
void Table::prior() { moveBy(-1); }

// Moves by n within the view and returns how far the cursor actually moved. Example: with 5
// records, cursor at 3 and n = 4, the target is clamped to 4, mEof becomes true and 1 is returned.
int Table::moveBy(int n) {
    endEditIfAny();
    ensureView();
    const int size = viewSize();
    if (size == 0) {
        mEof = mBof = true;
        return 0;
    }
    // The sum is taken in 64 bits, so a move by INT_MAX from a positive position cannot overflow.
    const int target = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(mPos) + n, 0, size - 1));
    mEof = n > 0 && static_cast<int64_t>(mPos) + n > size - 1;
    mBof = n < 0 && static_cast<int64_t>(mPos) + n < 0;
    const int moved = target - mPos;
    if (moved != 0) setCurrent(target);
    return moved;
}

void Table::setRecNo(int recNo) {
    endEditIfAny();
    ensureView();
    // Record numbers count from 1. A number out of range is ignored and leaves the cursor where it
    // is.
    if (recNo < 1 || recNo > viewSize()) return;
    mEof = mBof = false;
    setCurrent(recNo - 1);
}

// A bookmark is the record's slot id. It survives index changes, ranges, filters and edits, but
// not loading, which numbers the slots anew.
Table::Bookmark Table::bookmark() {
    ensureView();
    return mCurId == kNone ? -1 : static_cast<Bookmark>(mCurId);
}

// Fails for a deleted record and for one the view hides.
bool Table::gotoBookmark(Bookmark b) {
    endEditIfAny();
    ensureView();
    if (b < 0 || b >= static_cast<Bookmark>(mRecords.size())) return false;
    const int pos = viewPosOf(static_cast<uint32_t>(b));
    if (pos < 0) return false;
    mEof = mBof = false;
    setCurrent(pos);
    return true;
}

// ---------------------------------------------------------------- fields

Value Table::field(QStringView name) {
    // An unknown name logs a warning and gives a null Value.
    const int f = mSchema.fieldNo(name);
    if (f < 0) {
        qWarning("table %s has no field %s", qPrintable(mSchema.name), qPrintable(name.toString()));
        return {};
    }
    return field(f);
}

Value Table::field(int f) {
    // While editing or inserting, fields come from the edit buffer, so a value just set reads back
    // before post.
    if (mState != State::Browse) return mEditBuf[f];
    const uint8_t* rec = current();
    return rec ? mLayout.value(rec, f) : Value();
}

void Table::setField(QStringView name, const Value& v) {
    const int f = mSchema.fieldNo(name);
    if (f < 0) {
        qWarning("table %s has no field %s", qPrintable(mSchema.name), qPrintable(name.toString()));
        return;
    }
    setField(f, v);
}

void Table::setField(int f, const Value& v) {
    if (mState == State::Browse) {
        qWarning("table %s: a field was set outside edit or append", qPrintable(mSchema.name));
        return;
    }
    mEditBuf[f] = mLayout.normalize(f, v);
}

bool Table::isNull(int f) {
    if (mState != State::Browse) return mEditBuf[f].isNull();
    const uint8_t* rec = current();
    return !rec || mLayout.isNull(rec, f);
}

int64_t Table::intField(int f) {
    if (mState != State::Browse) return mEditBuf[f].toInt();
    const uint8_t* rec = current();
    return rec && !mLayout.isNull(rec, f) ? mLayout.intAt(rec, f) : 0;
}

double Table::dateField(int f) {
    if (mState != State::Browse) return mEditBuf[f].toDateTime();
    const uint8_t* rec = current();
    return rec && !mLayout.isNull(rec, f) ? mLayout.dateAt(rec, f) : 0.0;
}

QByteArrayView Table::textField(int f) {
    // During an edit or insert this gives an empty view, not the buffered text.
    const uint8_t* rec = mState == State::Browse ? current() : nullptr;
    return rec && !mLayout.isNull(rec, f) ? mLayout.textAt(rec, f) : QByteArrayView();
}

// ---------------------------------------------------------------- changes

void Table::endEditIfAny() {
    // Navigation and index, range and filter changes all call this, so leaving a record posts a
    // pending edit rather than dropping it.
    if (mState != State::Browse) post();
}

// The new record exists only in the buffer, with every field null, until post. mEditId set to
// kNone marks it as new.
void Table::append() {
    endEditIfAny();
    mState = State::Insert;
    mEditBuf.assign(mLayout.fieldCount(), Value());
    mEditId = kNone;
    if (mEvents.afterInsert) mEvents.afterInsert(*this);
}

// With no current record, edit starts an append instead. The buffer takes every field value of the
// current record, and mEditId remembers which slot post replaces.
void Table::edit() {
    if (mState != State::Browse) return;
    const uint8_t* rec = current();
    if (!rec) return append();
    mEditBuf.resize(mLayout.fieldCount());
    for (int f = 0; f < mLayout.fieldCount(); ++f) mEditBuf[f] = mLayout.value(rec, f);
    mEditId = mCurId;
    mState = State::Edit;
    if (mEvents.afterEdit) mEvents.afterEdit(*this);
}

// Packs the buffer with mBuilder into new arena bytes. An insert takes the next slot and the next
// row id; an edit keeps both the slot and the row id and swaps in the new bytes. Either way the
// slot is marked dirty and becomes current, the view is marked stale and dataChanged fires.
void Table::post() {
    if (mState == State::Browse) return;
    // beforePost may still set fields, because the buffer is read only after it returns.
    if (mEvents.beforePost) mEvents.beforePost(*this);
    mBuilder.clear();
    for (int f = 0; f < mLayout.fieldCount(); ++f) mBuilder.set(f, mEditBuf[f]);
    if (mState == State::Insert) {
        const uint32_t id = static_cast<uint32_t>(mRecords.size());
        uint8_t* rec = mArena.allocate(mBuilder.packedSize());
        mBuilder.packInto(rec, mNextRowId++);
        mRecords.push_back(rec);
        ++mLive;
        indexInsert(id);
        updateColumns(id);
        mDirty.insert(id);
        mCurId = id;
    } else {
        const uint32_t id = mEditId;
        uint8_t* fresh = mArena.allocate(mBuilder.packedSize());
        mBuilder.packInto(fresh, RecordLayout::rowId(mRecords[id]));
        const uint8_t* old = mRecords[id];
        // Only orders with a changed key field move the record; the others keep its place, since
        // the id tie-break is unchanged.
        std::vector<Index*> moved;
        for (auto& ix : mIndexes) {
            if (!ix->built) continue;
            for (int f : ix->fields) {
                if (mLayout.compareField(old, fresh, f) != 0) {
                    moved.push_back(ix.get());
                    break;
                }
            }
        }
        for (Index* ix : moved) removeFrom(*ix, id);  // found by the old key
        // The old bytes stay in the arena, counted as dead, until reclaim compacts it.
        mDeadBytes += RecordLayout::length(old);
        mRecords[id] = fresh;
        for (Index* ix : moved) insertInto(*ix, id);
        updateColumns(id);
        mDirty.insert(id);
        mCurId = id;
    }
    mState = State::Browse;
    mEditBuf.clear();
    mEditId = kNone;
    // reclaim comes only after the orders have finished reading the old and new bytes, because it
    // may move every record.
    reclaim();
    invalidateView();
    if (mEvents.afterPost) mEvents.afterPost(*this);
    changed();
}

// Nothing is stored before post, so dropping the buffer undoes the edit; the orders and the view
// are untouched.
void Table::cancel() {
    if (mState == State::Browse) return;
    mState = State::Browse;
    mEditBuf.clear();
    mEditId = kNone;
    if (mEvents.afterCancel) mEvents.afterCancel(*this);
}

// For a record still being inserted, cancelling is the whole delete. Otherwise any edit of the
// current record is dropped, not posted, and the record leaves every built order while its bytes
// are still in place for orderPos to find.
void Table::remove() {
    if (mState == State::Insert) return cancel();
    cancel();
    if (!current()) return;
    const uint32_t id = mCurId;
    indexRemove(id);
    // Its row id is kept for changes(), and any pending upsert of it is dropped.
    mDeletedRows.push_back(RecordLayout::rowId(mRecords[id]));
    mDirty.erase(id);
    mDeadBytes += RecordLayout::length(mRecords[id]);
    mRecords[id] = nullptr;
    --mLive;
    mCurId = kNone;  // the record that takes its place becomes current
    reclaim();
    invalidateView();
    if (mEvents.afterDelete) mEvents.afterDelete(*this);
    changed();
    // afterScroll fires only when a record remains current.
    if (current()) scrolled();
}

// Deletes the records of the given bookmarks, skipping out-of-range, already deleted and repeated
// ones, and returns how many were deleted. Each built order is thinned once with eraseIf, instead
// of one search per record.
int Table::removeBookmarks(const std::vector<Bookmark>& marks) {
    cancel();
    std::vector<uint8_t> gone(mRecords.size(), 0);
    int n = 0;
    for (const Bookmark b : marks) {
        if (b < 0 || b >= static_cast<Bookmark>(mRecords.size())) continue;
        const auto id = static_cast<uint32_t>(b);
        if (!mRecords[id] || gone[id]) continue;
        gone[id] = 1;
        ++n;
    }
    if (n == 0) return 0;
    for (auto& ix : mIndexes)
        if (ix->built) ix->order.eraseIf([&](uint32_t id) { return gone[id] != 0; });
    for (uint32_t id = 0; id < gone.size(); ++id) {
        if (!gone[id]) continue;
        mDeletedRows.push_back(RecordLayout::rowId(mRecords[id]));
        mDirty.erase(id);
        mDeadBytes += RecordLayout::length(mRecords[id]);
        mRecords[id] = nullptr;
        --mLive;
    }
    if (mCurId != kNone && gone[mCurId]) mCurId = kNone;
    reclaim();
    invalidateView();
    if (mEvents.afterDelete) mEvents.afterDelete(*this);
    changed();
    if (current()) scrolled();
    return n;
}

void Table::empty() {
    cancel();
    // Drops every record, shared text and column. The orders stay built, because an empty order is
    // in order.
    mRecords.clear();
    mArena.clear();
    mLayout.pool().clear();
    mDeadBytes = 0;
    mColumns.clear();
    mLive = 0;
    for (auto& ix : mIndexes) {
        ix->order.clear();
        ix->built = true;
    }
    mDirty.clear();
    mDeletedRows.clear();
    // The change set now asks for the whole table to be written, and lists no deletions.
    // mNextRowId is left as it was, so row ids continue to rise.
    mWholeDirty = true;
    mCurId = kNone;
    mPos = -1;
    invalidateView();
    changed();
}

void Table::commitPending() { endEditIfAny(); }

bool Table::modified() const {
    // A pending edit or insert counts as a change.
    return mWholeDirty || !mDirty.empty() || !mDeletedRows.empty() || mState != State::Browse;
}

// With whole set, nothing else is listed and the caller writes everything. Otherwise upserts come
// in slot order, so records appended since loading come last, in append order. The pointers hold
// until the next post or delete.
Table::ChangeSet Table::changes() const {
    ChangeSet cs;
    cs.whole = mWholeDirty;
    if (!cs.whole) {
        std::vector<uint32_t> ids(mDirty.begin(), mDirty.end());
        std::sort(ids.begin(), ids.end());
        for (uint32_t id : ids) cs.upserts.push_back(mRecords[id]);
        cs.deletedRows = mDeletedRows;
    }
    return cs;
}

void Table::forEachRecord(const std::function<void(const uint8_t*)>& fn) const {
    for (const auto& r : mRecords)
        if (r) fn(r);
}

void Table::forEachRecord(const std::function<void(Bookmark, const uint8_t*)>& fn) const {
    for (size_t id = 0; id < mRecords.size(); ++id)
        if (mRecords[id]) fn(static_cast<Bookmark>(id), mRecords[id]);
}

void Table::markWritten() {
    // Called once the changes have been stored; the table then counts as unmodified.
    mDirty.clear();
    mDeletedRows.clear();
    mWholeDirty = false;
}

void Table::markAllDirty() { mWholeDirty = true; }

// Drops every record and marks every order unbuilt, so loadRecord can append without keeping any
// order; loadEnd sorts them afterwards. Row ids restart at 1 and then rise past each loaded one.
void Table::loadBegin() {
    cancel();
    mRecords.clear();
    mArena.clear();
    mLayout.pool().clear();
    mDeadBytes = 0;
    mColumns.clear();
    mLive = 0;
    mNextRowId = 1;
    for (auto& ix : mIndexes) {
        ix->order.clear();
        ix->built = false;
    }
    mRangeOn = false;
    mCurId = kNone;
    mPos = 0;
    invalidateView();
}

// Packs the builder's current field values, with the given row id, into a new slot. The builder
// must already hold the record's fields.
void Table::loadRecord(uint32_t rowId) {
    mNextRowId = std::max(mNextRowId, rowId + 1);
    uint8_t* rec = mArena.allocate(mBuilder.packedSize());
    mBuilder.packInto(rec, rowId);
    mRecords.push_back(rec);
    ++mLive;
}

void Table::loadEnd() {
    // No more records follow, so spare capacity is given back.
    mRecords.shrink_to_fit();
    mLayout.pool().dropLookups();
    // Named orders are sorted here, perhaps side by side; ad-hoc orders wait until they are used.
    buildIndexes();
    // What was loaded matches what is stored, so nothing is dirty.
    markWritten();
    mCurId = kNone;
    mPos = 0;
    mEof = mBof = true;
    invalidateView();
    changed();
}

// ---------------------------------------------------------------- look-ups, ranges, filters

bool Table::findKey(const std::vector<Value>& key) {
    // Moves the cursor to the first visible record whose leading active-index fields equal the
    // key, and reports whether there is one. A failed search leaves the cursor where it was.
    endEditIfAny();
    ensureView();
    const Index& ix = *activeIndex();
    const std::vector<KeyPart> kp = makeKey(ix, key);
    int lo = 0;
    if (mFilterOn && mFilter) {
        // With a filter on, the view is not a stretch of the order, so view positions are searched
        // through viewAt, which may take more hits from the bit set as it goes.
        int hi = viewSize();
        while (lo < hi) {  // first visible record not before the key
            const int mid = lo + (hi - lo) / 2;
            int c = compareKey(ix, mRecords[viewAt(mid)], kp);
            if (ix.descending) c = -c;
            if (c < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
    } else {
        // The view is a stretch of the order: the order's own search, held to the stretch.
        lo = static_cast<int>(std::clamp(boundOf(ix, kp, false), mLo, mHi) - mLo);
    }
    // A key with fewer values than the index matches on those values alone: key {3} finds the
    // first record whose first field is 3.
    if (lo >= viewSize() || compareKey(ix, mRecords[viewAt(lo)], kp) != 0) return false;
    mEof = mBof = false;
    setCurrent(lo);
    return true;
}

// Searches a named index, regardless of the view, range or filter, and sorts the index first if it
// is unbuilt.
bool Table::containsKey(QStringView indexName, const std::vector<Value>& key) {
    Index* ix = findIndex(indexName);
    if (!ix) return false;
    if (!ix->built) buildIndex(*ix);
    const std::vector<KeyPart> kp = makeKey(*ix, key);
    const size_t p = boundOf(*ix, kp, false);
    return p < ix->order.size() && compareKey(*ix, mRecords[ix->order[p]], kp) == 0;
}

// Answers, for each number in an ascending list, whether the named index holds it. Only a
// one-field index on a field that is neither text nor a date takes the merged walk; any other
// index asks containsKey once per key.
std::vector<bool> Table::containsKeys(QStringView indexName, std::span<const int64_t> ascending) {
    std::vector<bool> found(ascending.size(), false);
    Index* ix = findIndex(indexName);
    if (!ix || ix->fields.empty() || ascending.empty()) return found;
    const FieldType type = mLayout.type(ix->fields.front());
    if (ix->fields.size() != 1 || type == FieldType::Text || type == FieldType::DateTime) {
        for (size_t i = 0; i < ascending.size(); ++i)
            found[i] = containsKey(indexName, {Value(static_cast<long long>(ascending[i]))});
        return found;
    }
    if (!ix->built) buildIndex(*ix);
    const size_t n = ix->order.size();
    // One key part, reused for every key; only its number changes.
    std::vector<KeyPart> kp(1);
    kp[0].null = false;
    const auto compareId = [&](uint32_t id) {
        const int c = compareKey(*ix, mRecords[id], kp);
        return ix->descending ? -c : c;
    };
    const auto compare = [&](size_t pos) { return compareId(ix->order[pos]); };
    constexpr size_t kNear = 16;  // the farthest gallop step before a search takes over
    // Keys ascend, so in a descending index their places descend: walk the keys backwards.
    size_t pos = 0;
    for (size_t k = 0; k < ascending.size(); ++k) {
        const size_t i = ix->descending ? ascending.size() - 1 - k : k;
        kp[0].i = ascending[i];
        // A key close after the last one is found by galloping from its place: every position
        // below lo holds a smaller key, and hi is the end or holds one no smaller. One farther
        // off is searched for in the rest of the order, whose upper levels the searches share.
        size_t lo = pos, hi = pos, step = 1;
        bool far = false;
        // From pos, the probes go to pos, pos+1, pos+2, pos+4, pos+8 and pos+16. If all of them
        // still lie before the key, the search continues over the order from pos+17.
        while (hi < n && compare(hi) < 0) {
            if (step > kNear) {
                far = true;
                break;
            }
            lo = hi + 1;
            hi = pos + step;
            step *= 2;
        }
        if (far) {
            pos = ix->order.partitionPoint([&](uint32_t id) { return compareId(id) < 0; }, hi + 1);
        } else {
            // hi may have stepped past the end, in which case the key lies between lo and n.
            hi = std::min(hi, n);
            while (lo < hi) {
                const size_t mid = lo + (hi - lo) / 2;
                if (compare(mid) < 0)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            pos = lo;
        }
        // pos is kept for the next key, which cannot lie earlier in the order.
        found[i] = pos < n && compare(pos) == 0;
    }
    return found;
}

// Gives the slot of the first record in the named order that matches the key, or -1 if there is
// none. The view, range and filter play no part.
Table::Bookmark Table::bookmarkOfKey(QStringView indexName, const std::vector<Value>& key) {
    Index* ix = findIndex(indexName);
    if (!ix) return -1;
    if (!ix->built) buildIndex(*ix);
    const std::vector<KeyPart> kp = makeKey(*ix, key);
    const size_t p = boundOf(*ix, kp, false);
    if (p >= ix->order.size()) return -1;
    const uint32_t id = ix->order[p];
    return compareKey(*ix, mRecords[id], kp) == 0 ? static_cast<Bookmark>(id) : -1;
}

int Table::visiblePos(Bookmark b) {
    ensureView();
    return b >= 0 && b < static_cast<Bookmark>(mRecords.size()) ? viewPosOf(static_cast<uint32_t>(b)) : -1;
}

// Calls fn for each record whose leading fields equal the key, in the named index's order; the two
// bounds enclose exactly the equal records. The active view plays no part.
void Table::forEachWithKey(QStringView indexName, const std::vector<Value>& key,
                           const std::function<void(const uint8_t*)>& fn) {
    Index* ix = findIndex(indexName);
    if (!ix) return;
    if (!ix->built) buildIndex(*ix);
    const std::vector<KeyPart> kp = makeKey(*ix, key);
    ix->order.forRange(boundOf(*ix, kp, false), boundOf(*ix, kp, true),
                       [&](size_t, uint32_t id) { fn(mRecords[id]); });
}

// Moves to the first record, in view order, whose listed fields equal the values; the field names
// are separated by ';'. Unlike findKey, it scans the visible records one by one and needs no
// index. Null matches only null, and the case-insensitive option applies to text only.
bool Table::locate(const QString& fields, const std::vector<Value>& values, bool caseInsensitive) {
    endEditIfAny();
    const QStringList names = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.isEmpty() || names.size() != static_cast<qsizetype>(values.size())) return false;
    std::vector<int> fs;
    std::vector<QByteArray> texts;
    for (int i = 0; i < names.size(); ++i) {
        const int f = mSchema.fieldNo(names[i].trimmed());
        if (f < 0) return false;
        fs.push_back(f);
        // Each search text is cut to its field's width, so it can equal a stored text that was cut
        // the same way.
        texts.push_back(cutUtf8(values[i].toText().toUtf8(), mLayout.maxChars(f)).toByteArray());
    }
    ensureView();
    auto same = [&](const uint8_t* rec, size_t i) {
        const int f = fs[i];
        const Value& v = values[i];
        if (v.isNull() || mLayout.isNull(rec, f)) return v.isNull() && mLayout.isNull(rec, f);
        switch (mLayout.type(f)) {
            case FieldType::Text:
                if (!caseInsensitive) return mLayout.textAt(rec, f) == QByteArrayView(texts[i]);
                return QString::fromUtf8(mLayout.textAt(rec, f)).compare(QString::fromUtf8(texts[i]),
                                                                         Qt::CaseInsensitive) == 0;
            case FieldType::DateTime: return mLayout.dateAt(rec, f) == v.toDateTime();
            default: return mLayout.intAt(rec, f) == v.toInt();
        }
    };
    const int n = viewSize();
    for (int p = 0; p < n; ++p) {
        const uint8_t* rec = mRecords[viewAt(p)];
        bool all = true;
        for (size_t i = 0; i < fs.size() && all; ++i) all = same(rec, i);
        if (all) {
            mEof = mBof = false;
            setCurrent(p);
            return true;
        }
    }
    return false;
}

// Limits the view to records whose leading active-index fields lie from start to end inclusive,
// then moves to the first of them. The range is kept as values and turned into bounds again by
// each ensureView, so it still holds after later posts.
void Table::setRange(const std::vector<Value>& start, const std::vector<Value>& end) {
    endEditIfAny();
    mRangeOn = true;
    mRangeStart = start;
    mRangeEnd = end;
    Index& ix = *activeIndex();
    const std::vector<KeyPart> a = makeKey(ix, start), b = makeKey(ix, end);
    // Keys may come in either order: keep start as the lower value.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        int c;
        if (a[i].null || b[i].null) c = a[i].null == b[i].null ? 0 : (a[i].null ? -1 : 1);
        else if (mLayout.type(ix.fields[i]) == FieldType::Text) c = threeWay(a[i].t.compare(b[i].t), 0);
        else if (mLayout.type(ix.fields[i]) == FieldType::DateTime) c = threeWay(a[i].d, b[i].d);
        else c = threeWay(a[i].i, b[i].i);
        // Example: start {5, 9} and end {5, 2} tie on 5, then 9 > 2, so the two are swapped.
        if (c > 0) std::swap(mRangeStart, mRangeEnd);
        if (c != 0) break;
    }
    invalidateView();
    first();
    changed();
}

void Table::cancelRange() {
    endEditIfAny();
    if (!mRangeOn) return;
    mRangeOn = false;
    invalidateView();
    first();
    changed();
}

// An empty or blank expression clears the filter. A failed compile keeps the old filter and its
// text and returns false. The view is refreshed only while filtering is on.
bool Table::setFilter(const QString& expression, QString* error) {
    endEditIfAny();
    std::unique_ptr<Filter> f;
    if (!expression.trimmed().isEmpty()) {
        f = Filter::compile(expression, mSchema, mLayout, error);
        if (!f) return false;
    }
    mFilterText = expression;
    mFilter = std::move(f);
    if (mFilterOn) {
        invalidateView();
        first();
        changed();
    }
    return true;
}

void Table::setFiltered(bool on) {
    endEditIfAny();
    if (mFilterOn == on) return;
    mFilterOn = on;
    invalidateView();
    first();
    changed();
}

// Records a and b share a group at a given level when their first level active-index fields
// compare equal; level 0 puts every record in one group.
bool Table::sameGroup(uint32_t a, uint32_t b, int level) const {
    const Index& ix = *mIndexes[mActive];
    for (int i = 0; i < level && i < static_cast<int>(ix.fields.size()); ++i)
        if (mLayout.compareField(mRecords[a], mRecords[b], ix.fields[i]) != 0) return false;
    return true;
}

bool Table::isFirstInGroup(int level) {
    ensureView();
    // Gives false when there is no current record; at level 0 only the view's first record starts
    // a group.
    if (mPos < 0) return false;
    return mPos == 0 || !sameGroup(viewAt(mPos - 1), viewAt(mPos), level);
}

bool Table::isLastInGroup(int level) {
    ensureView();
    if (mPos < 0) return false;
    return mPos == viewSize() - 1 || !sameGroup(viewAt(mPos), viewAt(mPos + 1), level);
}

// ---------------------------------------------------------------- arena and image

void Table::reclaim() {
    const size_t live = mArena.used() - mDeadBytes;
    if (mDeadBytes < (size_t{8} << 20) || mDeadBytes < live) return;
    RecordArena fresh;
    // max keeps the block size above zero when no record is live.
    uint8_t* at = fresh.allocateWhole(std::max<size_t>(live, 1));
    for (uint8_t*& rec : mRecords) {
        if (!rec) continue;
        const size_t len = RecordLayout::length(rec);
        std::memcpy(at, rec, len);
        rec = at;
        at += len;
    }
    // Moving in the fresh arena frees the old blocks.
    mArena = std::move(fresh);
    mDeadBytes = 0;
}

namespace {

constexpr uint32_t kImageMagic = 0x32494c50;  // "PLI2"

// What the image depends on: the fields, their types and widths, and the named indexes.
uint64_t schemaHash(const Schema& s) {
    // Each byte is folded into h by an xor followed by a multiply, and a 0xff byte closes each
    // piece so that neighbouring pieces cannot run together. The active index, descending flags
    // and grouping levels are not hashed.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](QByteArrayView bytes) {
        for (char c : bytes) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
        h = (h ^ 0xff) * 1099511628211ull;
    };
    for (const FieldDef& f : s.fields) {
        mix(f.name.toUtf8());
        mix(QByteArray::number(static_cast<int>(f.type)) + ':' + QByteArray::number(f.size) +
            (f.shared ? "s" : ""));
    }
    for (const IndexDef& ix : s.indexes) {
        mix(ix.name.toUtf8());
        mix(ix.fields.join(QLatin1Char(';')).toUtf8());
    }
    return h;
}

// Written first, as raw bytes in this member order. Then come the pooled texts, the live records
// back to back and, for each named index, four flag bytes followed, when the index is built, by
// its order as renumbered ids.
struct ImageHeader {
    uint32_t magic;
    uint32_t indexCount;
    uint64_t schema;
    uint32_t records;
    uint32_t nextRowId;
    uint64_t recordBytes;
    uint32_t pooled;  // shared texts, after the empty one
    uint32_t reserved;
    uint64_t poolBytes;
};

// Gathers small pieces into large writes.
class Staging {
public:
    explicit Staging(const Table::Sink& sink) : mSink(sink) { mBuf.reserve(kSize); }
    // Pieces are copied into a 1 MiB buffer, which is sent when the next piece would overflow it.
    // A piece of 1 MiB or more is sent directly after the buffer. false means the sink refused the
    // bytes.
    bool put(const void* data, size_t size) {
        if (mBuf.size() + size > kSize && !flush()) return false;
        if (size >= kSize) return mSink(data, size);
        const auto* p = static_cast<const uint8_t*>(data);
        mBuf.insert(mBuf.end(), p, p + size);
        return true;
    }
    bool flush() {
        // The buffer is emptied even when the sink fails.
        const bool ok = mBuf.empty() || mSink(mBuf.data(), mBuf.size());
        mBuf.clear();
        return ok;
    }

private:
    static constexpr size_t kSize = size_t{1} << 20;
    const Table::Sink& mSink;
    std::vector<uint8_t> mBuf;
};

}  // namespace

// Writes the table as an image that readImage can take back. While anything is unwritten it
// returns false, so an image holds only a stored state. The named orders are sorted first, so that
// each is saved in sequence.
bool Table::writeImage(const Sink& sink) {
    if (modified()) return false;
    buildIndexes();
    std::vector<Index*> named;
    for (const auto& ix : mIndexes)
        if (!ix->name.isEmpty()) named.push_back(ix.get());
    // Deleted records leave holes: the image numbers the records anew, from 0.
    std::vector<uint32_t> newId(mRecords.size(), kNone);
    uint32_t n = 0;
    uint64_t bytes = 0;
    // Slots are walked in the same order in which the records are written below, so image record i
    // is the i-th live slot.
    for (uint32_t id = 0; id < mRecords.size(); ++id) {
        if (!mRecords[id]) continue;
        newId[id] = n++;
        bytes += RecordLayout::length(mRecords[id]);
    }
    const TextPool& pool = mLayout.pool();
    uint64_t poolBytes = 0;
    // Entry 0 is the empty text and is not written; every other entry takes a 4-byte length plus
    // its bytes.
    for (uint32_t i = 1; i < pool.size(); ++i) poolBytes += 4 + static_cast<uint64_t>(pool.at(i).size());
    const ImageHeader head{kImageMagic,
                           static_cast<uint32_t>(named.size()),
                           schemaHash(mSchema),
                           n,
                           mNextRowId,
                           bytes,
                           pool.size() - 1,
                           0,
                           poolBytes};
    Staging out(sink);
    if (!out.put(&head, sizeof head)) return false;
    for (uint32_t i = 1; i < pool.size(); ++i) {
        const QByteArrayView t = pool.at(i);
        const auto len = static_cast<uint32_t>(t.size());
        if (!out.put(&len, sizeof len) || !out.put(t.data(), t.size())) return false;
    }
    for (const uint8_t* rec : mRecords)
        if (rec && !out.put(rec, RecordLayout::length(rec))) return false;
    for (const Index* ix : named) {
        const uint8_t flags[4] = {static_cast<uint8_t>(ix->built), static_cast<uint8_t>(ix->descending), 0,
                                  0};
        if (!out.put(flags, sizeof flags)) return false;
        if (!ix->built) continue;
        bool ok = true;
        // Ids are written renumbered, to match the image's record numbering. After one failed put,
        // the remaining ids are skipped.
        ix->order.forRange(0, ix->order.size(), [&](size_t, uint32_t id) {
            const uint32_t mapped = newId[id];
            ok = ok && out.put(&mapped, sizeof mapped);
        });
        if (!ok) return false;
    }
    return out.flush();
}

// Replaces the table with the image read through source, which must fill each buffer whole or
// report failure; available bounds the bytes the header may claim. Every count and length is
// checked before it sizes a buffer or drives a loop.
bool Table::readImage(const Source& source, uint64_t available, const std::function<bool()>& whole) {
    loadBegin();
    // Any failure leaves an empty table, with orders built and nothing dirty, and returns false.
    const auto fail = [this] {
        loadBegin();
        loadEnd();
        return false;
    };
    ImageHeader head{};
    if (!source(&head, sizeof head) || head.magic != kImageMagic || head.schema != schemaHash(mSchema))
        return fail();
    std::vector<Index*> named;
    for (const auto& ix : mIndexes)
        if (!ix->name.isEmpty()) named.push_back(ix.get());
    // Each record takes between 6 and 65535 bytes, so recordBytes must lie within those multiples
    // of the record count. The pool is checked against what the records leave of available; that
    // subtraction follows the check that recordBytes fits, so it cannot wrap.
    if (head.indexCount != named.size() || head.records >= kNone ||
        head.recordBytes < head.records * uint64_t{6} || head.recordBytes > head.records * uint64_t{0xFFFF} ||
        head.recordBytes > available || head.pooled >= kNone || head.poolBytes < head.pooled * uint64_t{4} ||
        head.poolBytes > available - head.recordBytes)
        return fail();
    {
        std::vector<char> texts(head.poolBytes);
        if (!texts.empty() && !source(texts.data(), texts.size())) return fail();
        TextPool& pool = mLayout.pool();
        size_t at = 0;
        for (uint32_t i = 0; i < head.pooled; ++i) {
            uint32_t len;
            // A length is checked against the bytes that remain before those bytes are taken. An
            // empty text is refused, because entry 0 already stands for it.
            if (texts.size() - at < sizeof len) return fail();
            std::memcpy(&len, texts.data() + at, sizeof len);
            at += sizeof len;
            if (len == 0 || len > texts.size() - at) return fail();
            pool.append(QByteArrayView(texts.data() + at, len));
            at += len;
        }
        // The entries must use up the pool bytes exactly.
        if (at != texts.size()) return fail();
    }
    // The records stay in the block they were read into, and mRecords points into it.
    uint8_t* block = mArena.allocateWhole(std::max<uint64_t>(head.recordBytes, 1));
    if (!source(block, head.recordBytes)) return fail();
    mRecords.reserve(head.records);
    uint64_t at = 0;
    uint32_t lastRow = 0;
    for (uint32_t i = 0; i < head.records; ++i) {
        // At least 6 bytes must remain before a record's length and row id are read from it.
        if (head.recordBytes - at < 6) return fail();
        uint8_t* rec = block + at;
        const size_t len = RecordLayout::length(rec);
        const uint32_t row = RecordLayout::rowId(rec);
        // Row ids must rise strictly, which also keeps them unique.
        if (len > head.recordBytes - at || !mLayout.wellFormed(rec, len) || row <= lastRow) return fail();
        lastRow = row;
        mRecords.push_back(rec);
        at += len;
    }
    // nextRowId must lie above every row id read and must not be 0, so that new records get fresh
    // ids.
    if (at != head.recordBytes || (head.records > 0 && head.nextRowId <= lastRow) || head.nextRowId == 0)
        return fail();
    mLive = head.records;
    mNextRowId = head.nextRowId;
    struct Sorted {
        Index* ix;
        bool descending;
        std::vector<uint32_t, LargeAllocator<uint32_t>> ids;
    };
    std::vector<Sorted> sorted;
    std::vector<uint8_t, LargeAllocator<uint8_t>> seen;
    for (Index* ix : named) {
        uint8_t flags[4];
        if (!source(flags, sizeof flags)) return fail();
        if (!flags[0]) continue;
        std::vector<uint32_t, LargeAllocator<uint32_t>> ids(head.records);
        if (!source(ids.data(), ids.size() * sizeof(uint32_t))) return fail();
        // Each record once: the order must be a permutation before anything walks it.
        seen.assign(head.records, 0);
        for (const uint32_t id : ids) {
            if (id >= head.records || seen[id]) return fail();
            seen[id] = 1;
        }
        sorted.push_back({ix, flags[1] != 0, std::move(ids)});
    }
    // No order is taken in until whole() agrees.
    if (!whole()) return fail();
    // Taking an order in reads its records for the summaries: each order on its own.
    sideBySide(sorted.size(), [&](size_t i) {
        Sorted& s = sorted[i];
        s.ix->descending = s.descending;
        s.ix->order.assign(s.ids);
        s.ix->built = true;
    });
    // loadEnd sorts any named order for which the image held none, and marks the table as written.
    loadEnd();
    return true;
}

}  // namespace pelorin
