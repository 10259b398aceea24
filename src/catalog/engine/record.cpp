/*
 * Implements the packed record format: text cutting, the pool of shared texts, the layout that
 * places each field, a builder that packs records and a check for records read back. The
 * RecordLayout constructor gives each field a slot (a text index, an end index for texts kept in
 * the record, a number index, a bool bit) and fixes the byte offsets of each section.
 * RecordBuilder keeps field values unpacked until settle() interns shared texts into the layout's
 * pool and picks each number's width code. packInto then writes texts and numbers in slot order,
 * the same order RecordLayout::number sums widths in. wellFormed checks a record read back against
 * these same offsets.
 */
#include "catalog/engine/record.h"

#include <QString>
#include <algorithm>
#include <stdexcept>

namespace pelorin {

namespace {
template <typename T>
void store(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}
}  // namespace

QByteArrayView cutUtf8(QByteArrayView utf8, int maxChars) {
    // Each character takes at least one byte, so a text of no more bytes than maxChars is already
    // short enough. For "héllo" (6 bytes) and maxChars 4, the fifth start byte, at index 5, is
    // reached with chars == 4, giving "héll".
    if (maxChars <= 0 || utf8.size() <= maxChars) return utf8;
    int chars = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        // every byte that is not a continuation byte starts a character
        if ((static_cast<uint8_t>(utf8[i]) & 0xC0) != 0x80) {
            if (chars == maxChars) return utf8.first(i);
            ++chars;
        }
    }
    return utf8;
}

QString cutText(const QString& text, int maxChars) {
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The low half of a surrogate pair does not count, so the pair is one character and is
        // never split.
        if (text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()) continue;
        if (n == maxChars) return text.left(i);
        ++n;
    }
    return text;
}

// ---------------------------------------------------------------- pool

void TextPool::clear() {
    // Entry 0 is the empty text; it is never put in mIds, because intern returns 0 for an empty
    // text before any lookup.
    mEntries.assign(1, Entry{"", 0});
    mTexts.clear();
    mIds.clear();
    mIndexed = 1;
}

const char* TextPool::store(QByteArrayView text) {
    const auto n = static_cast<size_t>(text.size());
    // Empty texts take no arena space.
    if (n == 0) return "";
    auto* p = reinterpret_cast<char*>(mTexts.allocate(n));
    std::memcpy(p, text.data(), n);
    return p;
}

void TextPool::append(QByteArrayView text) {
    mEntries.push_back({store(text), static_cast<uint32_t>(text.size())});
}

uint32_t TextPool::intern(QByteArrayView text) {
    if (text.isEmpty()) return 0;
    // Entries appended from a file since the last intern are indexed now; emplace keeps the first
    // of two equal texts.
    for (; mIndexed < mEntries.size(); ++mIndexed)
        mIds.emplace(std::string_view(mEntries[mIndexed].data, mEntries[mIndexed].size), mIndexed);
    const std::string_view key(text.data(), static_cast<size_t>(text.size()));
    if (const auto it = mIds.find(key); it != mIds.end()) return it->second;
    // The new entry's index equals mIndexed, since the loop above left mIndexed at the entry
    // count; the key views the arena copy, which never moves.
    append(text);
    const Entry& e = mEntries.back();
    mIds.emplace(std::string_view(e.data, e.size), mIndexed);
    return mIndexed++;
}

// ---------------------------------------------------------------- layout

RecordLayout::RecordLayout(const Schema& schema) {
    const int n = static_cast<int>(schema.fields.size());
    // One null bit per field, rounded up: 10 fields take 2 bytes.
    mNullBytes = (n + 7) / 8;
    int maxBytes = kHeader + mNullBytes;
    for (const FieldDef& fd : schema.fields) {
        Slot s{fd.type, fd.size};
        if (fd.type == FieldType::Text) {
            s.text = mTextCount++;
            if (!fd.shared) {
                s.end = mEndCount++;
                // The bound counts the u16 end plus at most 4 UTF-8 bytes per character, and at
                // least one character.
                maxBytes += 2 + 4 * std::max(s.maxChars, 1);
            }
        }
        if (fd.type == FieldType::Bool) {
            s.bit = mBoolCount++;
        } else if (s.end < 0) {
            s.wide = fd.type == FieldType::Int64 || fd.type == FieldType::DateTime;
            s.number = mNumberCount++;
            if (s.number >= kMaxNumbers)
                throw std::length_error("too many number fields for the table engine");
            s.shift = 2 * s.number;
            // For number 3, shift is 6 and before is 0x3F, the codes of numbers 0 to 2.
            s.before = (uint64_t{1} << s.shift) - 1;
            mCodeMask |= uint64_t{3} << s.shift;
            if (s.wide) mWideMask |= uint64_t{3} << s.shift;
            mNumberFields.push_back(static_cast<int>(mSlots.size()));
            maxBytes += s.wide ? 8 : 4;
        }
        mSlots.push_back(s);
    }
    mBoolsAt = kHeader + mNullBytes;
    mCodesAt = mBoolsAt + (mBoolCount + 7) / 8;
    mCodeBytes = (2 * mNumberCount + 7) / 8;
    mEndsAt = mCodesAt + mCodeBytes;
    mTextsAt = mEndsAt + 2 * mEndCount;
    // number() loads the code word as 8 bytes, so any record with numbers reaches at least
    // mCodesAt + 8.
    mMinLength = std::max(mTextsAt, mNumberCount > 0 ? mCodesAt + 8 : 0);
    maxBytes += (mBoolCount + 7) / 8 + mCodeBytes + 8;
    // Lengths and text ends are stored as u16.
    if (maxBytes > 0xFFFF) throw std::length_error("record too wide for the table engine");
}

Value RecordLayout::value(const uint8_t* rec, int f) const {
    if (isNull(rec, f)) return {};
    switch (mSlots[f].type) {
        case FieldType::Text: return Value(QString::fromUtf8(textAt(rec, f)));
        case FieldType::Bool: return Value(intAt(rec, f) != 0);
        case FieldType::DateTime: return Value::dateTime(dateAt(rec, f));
        default: return Value(static_cast<long long>(intAt(rec, f)));
    }
}

Value RecordLayout::normalize(int f, const Value& v) const {
    if (v.isNull()) return v;
    const FieldType t = mSlots[f].type;
    // The switch is skipped only for a text value given to a non-text field, which is parsed
    // below.
    if (v.kind() != Value::Kind::Text || t == FieldType::Text) switch (t) {
        case FieldType::Text: {
            if (v.kind() != Value::Kind::Text) return Value(v.toText());
            const QString s = v.toText();
            // size() counts UTF-16 units, never fewer than code points, so a text within the limit
            // needs no cut.
            if (s.size() <= mSlots[f].maxChars) return v;
            return Value(QString::fromUtf8(cutUtf8(s.toUtf8(), mSlots[f].maxChars)));
        }
        case FieldType::Bool: return Value(v.toBool());
        case FieldType::DateTime: return Value::dateTime(v.toDateTime());
        // Each cast wraps to the field's width: 70000 in an Int16 field becomes 4464.
        case FieldType::Int16: return Value(static_cast<int>(static_cast<int16_t>(v.toInt())));
        case FieldType::Word: return Value(static_cast<int>(static_cast<uint16_t>(v.toInt())));
        case FieldType::Int32: return Value(static_cast<int>(static_cast<int32_t>(v.toInt())));
        case FieldType::Int64: return Value(static_cast<long long>(v.toInt()));
        }
    // Texts for numbers and dates go through the record's own parsing.
    RecordBuilder b(*this);
    b.set(f, v);
    const RecordPtr one = b.pack(0);
    return value(one.get(), f);
}

int RecordLayout::compareField(const uint8_t* a, const uint8_t* b, int f) const {
    const bool na = isNull(a, f), nb = isNull(b, f);
    // A null sorts before any value; two nulls are equal.
    if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
    switch (mSlots[f].type) {
        case FieldType::Text: {
            // Equal pool numbers mean equal texts, so the bytes need not be read.
            if (isShared(f) && sharedAt(a, f) == sharedAt(b, f)) return 0;
            const QByteArrayView ta = textAt(a, f), tb = textAt(b, f);
            // Byte order of UTF-8 is code point order; on a common prefix the shorter text comes
            // first.
            const int c = std::memcmp(ta.data(), tb.data(), std::min(ta.size(), tb.size()));
            if (c != 0) return c < 0 ? -1 : 1;
            return ta.size() == tb.size() ? 0 : (ta.size() < tb.size() ? -1 : 1);
        }
        case FieldType::DateTime: {
            const double da = dateAt(a, f), db = dateAt(b, f);
            return da < db ? -1 : (da > db ? 1 : 0);
        }
        default: {
            const int64_t ia = intAt(a, f), ib = intAt(b, f);
            return ia < ib ? -1 : (ia > ib ? 1 : 0);
        }
    }
}

// ---------------------------------------------------------------- builder

RecordBuilder::RecordBuilder(const RecordLayout& layout)
    : mLayout(layout),
      mNulls(layout.mNullBytes),
      mBools((layout.mBoolCount + 7) / 8),
      mNumbers(layout.mNumberCount),
      mTexts(layout.mTextCount),
      mCodes(layout.mNumberCount) {
    // Every null bit is set, including the padding bits after the last field.
    clear();
}

void RecordBuilder::clear() {
    std::fill(mNulls.begin(), mNulls.end(), 0xFF);
    std::fill(mBools.begin(), mBools.end(), 0);
    std::fill(mNumbers.begin(), mNumbers.end(), 0);
    for (auto& t : mTexts) t.clear();
    mSettled = false;
}

void RecordBuilder::setNull(int f) {
    // The stored value is reset as well, so a null field packs the same whatever it held before.
    mNulls[f / 8] |= static_cast<uint8_t>(1u << (f % 8));
    const auto& s = mLayout.mSlots[f];
    if (s.text >= 0) mTexts[s.text].clear();
    if (s.number >= 0) mNumbers[s.number] = 0;
    if (s.bit >= 0) mBools[s.bit / 8] &= static_cast<uint8_t>(~(1u << (s.bit % 8)));
    mSettled = false;
}

void RecordBuilder::setNumber(int f, int64_t raw) {
    mNulls[f / 8] &= static_cast<uint8_t>(~(1u << (f % 8)));
    mNumbers[mLayout.mSlots[f].number] = raw;
    mSettled = false;
}

void RecordBuilder::setBool(int f, bool v) {
    mNulls[f / 8] &= static_cast<uint8_t>(~(1u << (f % 8)));
    const int bit = mLayout.mSlots[f].bit;
    if (v)
        mBools[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    else
        mBools[bit / 8] &= static_cast<uint8_t>(~(1u << (bit % 8)));
}

void RecordBuilder::setInt(int f, int64_t v) {
    switch (mLayout.mSlots[f].type) {
        case FieldType::Int16:
            // Values wrap to the field's width before being kept: Word keeps 0 to 65535.
            return setNumber(f, static_cast<int16_t>(v));
        case FieldType::Word:
            return setNumber(f, static_cast<uint16_t>(v));
        case FieldType::Int32:
            return setNumber(f, static_cast<int32_t>(v));
        case FieldType::Int64:
            return setNumber(f, v);
        case FieldType::Bool:
            return setBool(f, v != 0);
        case FieldType::DateTime:
            return setDate(f, static_cast<double>(v));
        case FieldType::Text:
            return setText(f, QByteArray::number(static_cast<qlonglong>(v)));
    }
}

void RecordBuilder::setDate(int f, double days) {
    // On a field that is not a date, days are truncated and stored as an integer.
    if (mLayout.mSlots[f].type != FieldType::DateTime) return setInt(f, static_cast<int64_t>(days));
    int64_t bits;
    // The double's bits are the raw number; settle gives a date code 3, so it takes 8 bytes.
    std::memcpy(&bits, &days, sizeof bits);
    setNumber(f, bits);
}

void RecordBuilder::setText(int f, QByteArrayView utf8) {
    const auto& s = mLayout.mSlots[f];
    if (s.type != FieldType::Text) {
        bool ok = false;
        // Text for a number or date field is parsed after trimming, so " 42 " stores 42; text that
        // does not parse makes the field null.
        const QByteArray t = utf8.toByteArray().trimmed();
        if (s.type == FieldType::DateTime) {
            const double d = t.toDouble(&ok);
            return ok ? setDate(f, d) : setNull(f);
        }
        const qlonglong v = t.toLongLong(&ok);
        return ok ? setInt(f, v) : setNull(f);
    }
    mNulls[f / 8] &= static_cast<uint8_t>(~(1u << (f % 8)));
    // cutUtf8 returns the text whole when maxChars is 0 or less.
    const QByteArrayView cut = cutUtf8(utf8, s.maxChars);
    mTexts[s.text].assign(cut.begin(), cut.end());
    mSettled = false;
}

void RecordBuilder::set(int f, const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Null: setNull(f); break;
        case Value::Kind::Int:
        case Value::Kind::Bool: setInt(f, v.toInt()); break;
        case Value::Kind::DateTime: setDate(f, v.toDateTime()); break;
        case Value::Kind::Text: setText(f, v.toText().toUtf8()); break;
    }
}

void RecordBuilder::setFrom(const uint8_t* rec) {
    // Null and bool bytes are copied raw; shared texts are copied as their bytes and numbered
    // again at settle.
    std::memcpy(mNulls.data(), rec + RecordLayout::kHeader, mNulls.size());
    if (!mBools.empty()) std::memcpy(mBools.data(), rec + mLayout.mBoolsAt, mBools.size());
    for (int f = 0; f < mLayout.fieldCount(); ++f) {
        const auto& s = mLayout.mSlots[f];
        if (s.text >= 0) {
            const QByteArrayView t = mLayout.textAt(rec, f);
            mTexts[s.text].assign(t.begin(), t.end());
        } else if (s.number >= 0) {
            mNumbers[s.number] = mLayout.number(rec, s);
        }
    }
    mSettled = false;
}

void RecordBuilder::settle() {
    if (mSettled) return;
    const RecordLayout& L = mLayout;
    // The size starts where the texts begin and adds each kept text and each number's coded width.
    size_t size = static_cast<size_t>(L.mTextsAt);
    for (const auto& s : L.mSlots) {
        if (s.end >= 0) size += mTexts[s.text].size();
        if (s.number < 0) continue;
        // Interning here may add a pool entry for a text first seen in this record.
        if (s.text >= 0) mNumbers[s.number] = L.mPool.intern(QByteArrayView(mTexts[s.text]));
        const int64_t v = mNumbers[s.number];
        uint8_t code;
        // Worked example: a narrow Int32 of 300 does not fit int8 but fits int16, giving code 2
        // and 2 bytes; a wide Int64 of 300 fits int16, giving code 1, which is also 2 bytes.
        if (v == 0)
            code = 0;
        else if (s.type == FieldType::DateTime)
            code = 3;
        else if (s.wide)
            code = v == static_cast<int16_t>(v) ? 1 : v == static_cast<int32_t>(v) ? 2 : 3;
        else
            code = v == static_cast<int8_t>(v) ? 1 : v == static_cast<int16_t>(v) ? 2 : 3;
        mCodes[s.number] = code;
        size += RecordLayout::codedWidth(code, s.wide);
    }
    // Short records are padded so the code word can still be read whole.
    mSize = std::max(size, static_cast<size_t>(L.mMinLength));
    mSettled = true;
}

size_t RecordBuilder::packedSize() {
    settle();
    return mSize;
}

void RecordBuilder::packInto(uint8_t* rec, uint32_t rowId) {
    settle();
    const RecordLayout& L = mLayout;
    // Zeroing the fixed part first lets codes be ORed in below and keeps unused code bits clear,
    // which wellFormed requires.
    std::memset(rec, 0, static_cast<size_t>(L.mTextsAt));
    RecordLayout::setRowId(rec, rowId);
    store<uint16_t>(rec + 4, static_cast<uint16_t>(mSize));
    std::memcpy(rec + RecordLayout::kHeader, mNulls.data(), mNulls.size());
    if (!mBools.empty()) std::memcpy(rec + L.mBoolsAt, mBools.data(), mBools.size());
    size_t at = static_cast<size_t>(L.mTextsAt);
    for (const auto& s : L.mSlots) {
        if (s.end < 0) continue;
        const auto& t = mTexts[s.text];
        if (!t.empty()) std::memcpy(rec + at, t.data(), t.size());
        at += t.size();
        // Ends are offsets from the record's start; each text begins at the previous end.
        store<uint16_t>(rec + L.mEndsAt + 2 * s.end, static_cast<uint16_t>(at));
    }
    // Numbers are written in slot order, the order in which number() adds up the widths of earlier
    // codes.
    for (int no = 0; no < L.mNumberCount; ++no) {
        const uint8_t code = mCodes[no];
        if (code == 0) continue;
        // Four codes to a byte: number no uses bits 2 * (no % 4) of byte no / 4.
        rec[L.mCodesAt + no / 4] |= static_cast<uint8_t>(code << (2 * (no % 4)));
        const int64_t v = mNumbers[no];
        switch (RecordLayout::codedWidth(code, L.mSlots[L.mNumberFields[no]].wide)) {
            case 1:
                rec[at] = static_cast<uint8_t>(v);
                at += 1;
                break;
            case 2:
                store<int16_t>(rec + at, static_cast<int16_t>(v));
                at += 2;
                break;
            case 4:
                store<int32_t>(rec + at, static_cast<int32_t>(v));
                at += 4;
                break;
            default:
                store<int64_t>(rec + at, v);
                at += 8;
                break;
        }
    }
    // The padding up to mMinLength is zeroed.
    if (at < mSize) std::memset(rec + at, 0, mSize - at);
}

RecordPtr RecordBuilder::pack(uint32_t rowId) {
    RecordPtr rec(new uint8_t[packedSize()]);
    packInto(rec.get(), rowId);
    return rec;
}

bool RecordLayout::wellFormed(const uint8_t* rec, size_t size) const {
    // The stored length must match the bytes given.
    if (size < static_cast<size_t>(mMinLength) || length(rec) != size) return false;
    size_t at = static_cast<size_t>(mTextsAt);
    for (int e = 0; e < mEndCount; ++e) {
        const uint16_t end = load<uint16_t>(rec + mEndsAt + 2 * e);
        // Ends must not go backwards from the texts' start and must stay within the record.
        if (end < at || end > size) return false;
        at = end;
    }
    if (mNumberCount == 0) return at == size;
    // Unused code bits stay clear, so that a record has one form.
    uint64_t c = load<uint64_t>(rec + mCodesAt);
    // Only bits inside the code bytes are checked: with 3 numbers, mCodeBytes is 1 and mCodeMask
    // is 0x3F, so bits 6 and 7 must be clear.
    if ((c & ~mCodeMask & ((mCodeBytes == 8 ? 0 : uint64_t{1} << (8 * mCodeBytes)) - 1)) != 0) return false;
    c &= mCodeMask;
    // The numbers must end exactly at size, unless the record is only padded out to mMinLength.
    if (std::max(at + codedBytes(c), static_cast<size_t>(mMinLength)) != size) return false;
    for (const Slot& s : mSlots) {
        if (!(s.text >= 0 && s.number >= 0)) continue;
        const int64_t id = number(rec, s);
        // A pool number out of range would make textAt read past the pool's entries.
        if (id < 0 || id >= static_cast<int64_t>(mPool.size())) return false;
    }
    return true;
}

}  // namespace pelorin
