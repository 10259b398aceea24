#pragma once

#include <QByteArrayView>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalog/engine/recordarena.h"
#include "catalog/engine/schema.h"
#include "catalog/engine/value.h"

namespace pelorin {

using RecordPtr = std::unique_ptr<uint8_t[]>;

// The distinct values of a table's shared text fields, each kept once and never moved, numbered
// from 1 in the order they came; 0 is the empty text.
class TextPool {
public:
    TextPool() { clear(); }
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;

    uint32_t intern(QByteArrayView text);
    [[nodiscard]] QByteArrayView at(uint32_t id) const {
        const Entry& e = mEntries[id];
        return {e.data, static_cast<qsizetype>(e.size)};
    }
    [[nodiscard]] uint32_t size() const { return static_cast<uint32_t>(mEntries.size()); }
    void clear();
    // Added as read back from a file, in order; no lookup is made until the next intern.
    void append(QByteArrayView text);
    // Frees the lookup table until the next intern: a loaded table may never take a new record.
    void dropLookups() {
        mIds = {};
        mIndexed = 1;
    }

private:
    struct Entry {
        const char* data;
        uint32_t size;
    };
    const char* store(QByteArrayView text);

    std::vector<Entry> mEntries;
    RecordArena mTexts;
    std::unordered_map<std::string_view, uint32_t> mIds;
    uint32_t mIndexed = 1;  // entries in mIds: those read back are added at the next intern
};

// A record is one packed block, so that a million picture records stay small:
//   [u32 file row id][u16 block length][null bits][bool bits][2-bit width codes]
//   [u16 end of each text][texts, UTF-8][numbers]
// Numbers, dates and shared texts (as their number in the pool) take the fewest bytes that hold
// them: none for zero, else 1, 2 or 4 bytes, or 2, 4 or 8 for 64-bit fields and dates. A field's
// place among the numbers is the sum of the widths coded before it, a few operations on one word.
class RecordLayout {
public:
    explicit RecordLayout(const Schema& schema);

    [[nodiscard]] int fieldCount() const { return static_cast<int>(mSlots.size()); }
    [[nodiscard]] FieldType type(int f) const { return mSlots[f].type; }
    [[nodiscard]] int maxChars(int f) const { return mSlots[f].maxChars; }
    [[nodiscard]] bool isShared(int f) const { return mSlots[f].text >= 0 && mSlots[f].number >= 0; }

    static uint32_t rowId(const uint8_t* rec) { return load<uint32_t>(rec); }
    static void setRowId(uint8_t* rec, uint32_t id) { std::memcpy(rec, &id, 4); }
    static uint16_t length(const uint8_t* rec) { return load<uint16_t>(rec + 4); }

    [[nodiscard]] bool isNull(const uint8_t* rec, int f) const {
        return (rec[kHeader + f / 8] >> (f % 8)) & 1;
    }
    // Integer, bool and word fields; 0 for null. Inline: long passes read fields by the million.
    [[nodiscard]] int64_t intAt(const uint8_t* rec, int f) const {
        const Slot& s = mSlots[f];
        if (s.number >= 0 && s.text < 0) {
            if (s.type == FieldType::DateTime) return static_cast<int64_t>(dateAt(rec, f));
            return number(rec, s);
        }
        if (s.type == FieldType::Bool) return (rec[mBoolsAt + s.bit / 8] >> (s.bit % 8)) & 1;
        return 0;
    }
    [[nodiscard]] double dateAt(const uint8_t* rec, int f) const {
        const int64_t bits = number(rec, mSlots[f]);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    [[nodiscard]] QByteArrayView textAt(const uint8_t* rec, int f) const {
        const Slot& s = mSlots[f];
        if (s.end < 0) return mPool.at(static_cast<uint32_t>(number(rec, s)));
        const uint16_t end = load<uint16_t>(rec + mEndsAt + 2 * s.end);
        const uint16_t begin = s.end == 0 ? mTextsAt : load<uint16_t>(rec + mEndsAt + 2 * s.end - 2);
        return QByteArrayView(reinterpret_cast<const char*>(rec) + begin, end - begin);
    }
    // The pool number of a shared text field: equal numbers, equal texts.
    [[nodiscard]] uint32_t sharedAt(const uint8_t* rec, int f) const {
        return static_cast<uint32_t>(number(rec, mSlots[f]));
    }
    [[nodiscard]] Value value(const uint8_t* rec, int f) const;

    // Whether `size` bytes hold a record of this layout whose texts and numbers lie within it and
    // whose shared texts are in the pool: a record read back from a file is checked before any
    // field of it is read.
    [[nodiscard]] bool wellFormed(const uint8_t* rec, size_t size) const;

    // The value as a field of this type stores it: texts cut to the width, integers to their size.
    [[nodiscard]] Value normalize(int f, const Value& v) const;

    // Three-way comparison of one field of two records: nulls first, texts by their bytes.
    [[nodiscard]] int compareField(const uint8_t* a, const uint8_t* b, int f) const;

    // The shared texts the records refer to. Emptied only with the records.
    [[nodiscard]] TextPool& pool() const { return mPool; }

private:
    friend class RecordBuilder;
    static constexpr int kHeader = 6;
    static constexpr int kMaxNumbers = 32;  // one word of codes
    struct Slot {
        FieldType type;
        int maxChars;
        int text = -1;        // among all text fields, for the builder
        int end = -1;         // among the texts kept in the record
        int number = -1;      // among the numbers (and shared texts)
        int bit = -1;         // among the bools
        int shift = 0;        // of the number's code
        bool wide = false;    // 64-bit field or date
        uint64_t before = 0;  // mask of the codes before this one
    };
    template <typename T>
    static T load(const uint8_t* p) {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    // The bytes a number of this code takes: 0, 1, 2 or 4, twice that for a wide field.
    static unsigned codedWidth(unsigned code, bool wide) { return (code == 3 ? 4u : code) << wide; }
    // The bytes taken by the narrow numbers whose codes are in `codes`.
    static unsigned narrowBytes(uint64_t codes) {
        // Codes 0, 1, 2, 3 stand for 0, 1, 2 and 4 bytes: the sum of the codes, plus one per 3.
        constexpr uint64_t k2 = 0x3333333333333333ull, k1 = 0x5555555555555555ull;
        constexpr uint64_t k4 = 0x0F0F0F0F0F0F0F0Full, kOnes = 0x0101010101010101ull;
        const uint64_t threes = codes & (codes >> 1) & k1;
        uint64_t v = (codes & k2) + ((codes >> 2) & k2) + (threes & k2) + ((threes >> 2) & k2);
        v = (v & k4) + ((v >> 4) & k4);
        return static_cast<unsigned>((v * kOnes) >> 56);
    }
    // Wide numbers take twice what a narrow one of the same code does.
    [[nodiscard]] unsigned codedBytes(uint64_t codes) const {
        return narrowBytes(codes) + narrowBytes(codes & mWideMask);
    }
    [[nodiscard]] uint64_t codes(const uint8_t* rec) const {
        return load<uint64_t>(rec + mCodesAt) & mCodeMask;
    }
    [[nodiscard]] size_t numbersAt(const uint8_t* rec) const {
        return mEndCount == 0 ? mTextsAt : load<uint16_t>(rec + mEndsAt + 2 * mEndCount - 2);
    }
    // The raw number of a number slot: the integer, the date's bits or the pool number.
    [[nodiscard]] [[gnu::always_inline]] int64_t number(const uint8_t* rec, const Slot& s) const {
        const uint64_t c = codes(rec);
        const unsigned code = (c >> s.shift) & 3;
        if (code == 0) return 0;
        const uint8_t* p = rec + numbersAt(rec) + codedBytes(c & s.before);
        switch (codedWidth(code, s.wide)) {
            case 1:
                return static_cast<int8_t>(*p);
            case 2:
                return load<int16_t>(p);
            case 4:
                return load<int32_t>(p);
            default:
                return load<int64_t>(p);
        }
    }

    std::vector<Slot> mSlots;
    std::vector<int> mNumberFields;  // the field of each number slot
    int mNullBytes = 0;
    int mTextCount = 0;    // all text fields
    int mEndCount = 0;     // texts kept in the record
    int mNumberCount = 0;  // numbers and shared texts
    int mBoolCount = 0;
    int mCodeBytes = 0;
    int mBoolsAt = 0, mCodesAt = 0, mEndsAt = 0, mTextsAt = 0;
    int mMinLength = 0;  // so that the code word can be read whole
    uint64_t mCodeMask = 0;
    uint64_t mWideMask = 0;
    mutable TextPool mPool;
};

// Fills one record field by field and packs it. Text longer than the field's width is cut.
class RecordBuilder {
public:
    explicit RecordBuilder(const RecordLayout& layout);

    void clear();  // every field null
    void setNull(int f);
    void setInt(int f, int64_t v);
    void setDate(int f, double days);
    void setText(int f, QByteArrayView utf8);
    void set(int f, const Value& v);
    void setFrom(const uint8_t* rec);  // copy all fields of a packed record

    [[nodiscard]] RecordPtr pack(uint32_t rowId);
    [[nodiscard]] size_t packedSize();
    void packInto(uint8_t* rec, uint32_t rowId);  // packedSize() bytes

private:
    void setNumber(int f, int64_t raw);
    void setBool(int f, bool v);
    void settle();  // shared texts numbered, codes chosen

    const RecordLayout& mLayout;
    std::vector<uint8_t> mNulls;
    std::vector<uint8_t> mBools;
    std::vector<int64_t> mNumbers;          // by number slot
    std::vector<std::vector<char>> mTexts;  // by text number
    std::vector<uint8_t> mCodes;            // by number slot, once settled
    size_t mSize = 0;
    bool mSettled = false;
};

// Cuts UTF-8 text to at most maxChars code points without splitting one.
QByteArrayView cutUtf8(QByteArrayView utf8, int maxChars);
// The same for text held as UTF-16: a surrogate pair counts as one character and stays whole.
QString cutText(const QString& text, int maxChars);

}  // namespace pelorin
