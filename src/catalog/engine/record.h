#pragma once

#include <QByteArrayView>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "catalog/engine/schema.h"
#include "catalog/engine/value.h"

namespace pelorin {

using RecordPtr = std::unique_ptr<uint8_t[]>;

// A record is one packed block, so that a million picture records stay a few hundred bytes each:
//   [u32 file row id][u16 block length][null bits][fixed-width fields][u16 end of each text][UTF-8]
class RecordLayout {
public:
    explicit RecordLayout(const Schema& schema);

    [[nodiscard]] int fieldCount() const { return static_cast<int>(mSlots.size()); }
    [[nodiscard]] FieldType type(int f) const { return mSlots[f].type; }
    [[nodiscard]] int maxChars(int f) const { return mSlots[f].maxChars; }

    static uint32_t rowId(const uint8_t* rec) { return load<uint32_t>(rec); }
    static void setRowId(uint8_t* rec, uint32_t id) { std::memcpy(rec, &id, 4); }
    static uint16_t length(const uint8_t* rec) { return load<uint16_t>(rec + 4); }

    [[nodiscard]] bool isNull(const uint8_t* rec, int f) const {
        return (rec[kHeader + f / 8] >> (f % 8)) & 1;
    }
    // Integer, bool and word fields; 0 for null. Inline: long passes read fields by the million.
    [[nodiscard]] int64_t intAt(const uint8_t* rec, int f) const {
        const Slot& s = mSlots[f];
        const uint8_t* p = rec + s.offset;
        switch (s.type) {
            case FieldType::Int16:
                return load<int16_t>(p);
            case FieldType::Word:
                return load<uint16_t>(p);
            case FieldType::Int32:
                return load<int32_t>(p);
            case FieldType::Int64:
                return load<int64_t>(p);
            case FieldType::Bool:
                return *p;
            case FieldType::DateTime:
                return static_cast<int64_t>(load<double>(p));
            case FieldType::Text:
                break;
        }
        return 0;
    }
    [[nodiscard]] double dateAt(const uint8_t* rec, int f) const {
        return load<double>(rec + mSlots[f].offset);
    }
    [[nodiscard]] QByteArrayView textAt(const uint8_t* rec, int f) const {
        const Slot& s = mSlots[f];
        const uint16_t end = load<uint16_t>(rec + s.offset);
        const uint16_t begin = s.textNo == 0 ? mTextBase : load<uint16_t>(rec + s.offset - 2);
        return QByteArrayView(reinterpret_cast<const char*>(rec) + begin, end - begin);
    }
    [[nodiscard]] Value value(const uint8_t* rec, int f) const;

    // Whether `size` bytes hold a record of this layout whose texts lie within it: a record read
    // back from a file is checked before any field of it is read.
    [[nodiscard]] bool wellFormed(const uint8_t* rec, size_t size) const;

    // The value as a field of this type stores it: texts cut to the width, integers to their size.
    [[nodiscard]] Value normalize(int f, const Value& v) const;

    // Three-way comparison of one field of two records: nulls first, texts by their bytes.
    [[nodiscard]] int compareField(const uint8_t* a, const uint8_t* b, int f) const;

private:
    friend class RecordBuilder;
    static constexpr int kHeader = 6;
    struct Slot {
        FieldType type;
        uint16_t offset;  // of the fixed value, or of the text's end marker
        int16_t textNo;   // -1 for fixed fields
        int maxChars;
    };
    template <typename T>
    static T load(const uint8_t* p) {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    std::vector<Slot> mSlots;
    int mNullBytes = 0;
    int mTextCount = 0;
    int mTextBase = 0;  // where the texts' bytes begin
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

    [[nodiscard]] RecordPtr pack(uint32_t rowId) const;
    [[nodiscard]] size_t packedSize() const;
    void packInto(uint8_t* rec, uint32_t rowId) const;  // packedSize() bytes

private:
    const RecordLayout& mLayout;
    std::vector<uint8_t> mFixed;             // null bits and fixed fields, as in the record
    std::vector<std::vector<char>> mTexts;  // by text number
};

// Cuts UTF-8 text to at most maxChars code points without splitting one.
QByteArrayView cutUtf8(QByteArrayView utf8, int maxChars);
// The same for text held as UTF-16: a surrogate pair counts as one character and stays whole.
QString cutText(const QString& text, int maxChars);

}  // namespace pelorin
