#include "catalog/engine/record.h"

#include <QString>
#include <algorithm>
#include <stdexcept>

namespace pelorin {

namespace {
int fixedWidth(FieldType t) {
    switch (t) {
        case FieldType::Int16:
        case FieldType::Word: return 2;
        case FieldType::Int32: return 4;
        case FieldType::Int64:
        case FieldType::DateTime: return 8;
        case FieldType::Bool: return 1;
        case FieldType::Text: return 0;
    }
    return 0;
}

template <typename T>
void store(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}
}  // namespace

QByteArrayView cutUtf8(QByteArrayView utf8, int maxChars) {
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
        if (text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()) continue;
        if (n == maxChars) return text.left(i);
        ++n;
    }
    return text;
}

RecordLayout::RecordLayout(const Schema& schema) {
    const int n = static_cast<int>(schema.fields.size());
    mNullBytes = (n + 7) / 8;
    int offset = kHeader + mNullBytes;
    for (const FieldDef& fd : schema.fields) {
        Slot s{fd.type, 0, -1, fd.size};
        if (fd.type != FieldType::Text) {
            s.offset = static_cast<uint16_t>(offset);
            offset += fixedWidth(fd.type);
        }
        mSlots.push_back(s);
    }
    int maxBytes = offset;
    for (Slot& s : mSlots) {
        if (s.type != FieldType::Text) continue;
        s.textNo = static_cast<int16_t>(mTextCount++);
        s.offset = static_cast<uint16_t>(offset);
        offset += 2;
        maxBytes += 2 + 4 * std::max(s.maxChars, 1);
    }
    mTextBase = offset;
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
    if (v.kind() != Value::Kind::Text || t == FieldType::Text) switch (t) {
        case FieldType::Text: {
            if (v.kind() != Value::Kind::Text) return Value(v.toText());
            const QString s = v.toText();
            if (s.size() <= mSlots[f].maxChars) return v;
            return Value(QString::fromUtf8(cutUtf8(s.toUtf8(), mSlots[f].maxChars)));
        }
        case FieldType::Bool: return Value(v.toBool());
        case FieldType::DateTime: return Value::dateTime(v.toDateTime());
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
    if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
    switch (mSlots[f].type) {
        case FieldType::Text: {
            const QByteArrayView ta = textAt(a, f), tb = textAt(b, f);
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

RecordBuilder::RecordBuilder(const RecordLayout& layout)
    : mLayout(layout), mFixed(layout.mTextBase), mTexts(layout.mTextCount) {
    clear();
}

void RecordBuilder::clear() {
    std::fill(mFixed.begin(), mFixed.end(), 0);
    std::fill(mFixed.begin() + RecordLayout::kHeader,
              mFixed.begin() + RecordLayout::kHeader + mLayout.mNullBytes, 0xFF);
    for (auto& t : mTexts) t.clear();
}

void RecordBuilder::setNull(int f) {
    mFixed[RecordLayout::kHeader + f / 8] |= static_cast<uint8_t>(1u << (f % 8));
    const auto& s = mLayout.mSlots[f];
    if (s.type == FieldType::Text) mTexts[s.textNo].clear();
}

void RecordBuilder::setInt(int f, int64_t v) {
    const auto& s = mLayout.mSlots[f];
    mFixed[RecordLayout::kHeader + f / 8] &= static_cast<uint8_t>(~(1u << (f % 8)));
    uint8_t* p = mFixed.data() + s.offset;
    switch (s.type) {
        case FieldType::Int16: store<int16_t>(p, static_cast<int16_t>(v)); break;
        case FieldType::Word: store<uint16_t>(p, static_cast<uint16_t>(v)); break;
        case FieldType::Int32: store<int32_t>(p, static_cast<int32_t>(v)); break;
        case FieldType::Int64: store<int64_t>(p, v); break;
        case FieldType::Bool: *p = v != 0; break;
        case FieldType::DateTime: store<double>(p, static_cast<double>(v)); break;
        case FieldType::Text: setText(f, QByteArray::number(static_cast<qlonglong>(v))); break;
    }
}

void RecordBuilder::setDate(int f, double days) {
    const auto& s = mLayout.mSlots[f];
    if (s.type != FieldType::DateTime) return setInt(f, static_cast<int64_t>(days));
    mFixed[RecordLayout::kHeader + f / 8] &= static_cast<uint8_t>(~(1u << (f % 8)));
    store<double>(mFixed.data() + s.offset, days);
}

void RecordBuilder::setText(int f, QByteArrayView utf8) {
    const auto& s = mLayout.mSlots[f];
    if (s.type != FieldType::Text) {
        bool ok = false;
        const QByteArray t = utf8.toByteArray().trimmed();
        if (s.type == FieldType::DateTime) {
            const double d = t.toDouble(&ok);
            return ok ? setDate(f, d) : setNull(f);
        }
        const qlonglong v = t.toLongLong(&ok);
        return ok ? setInt(f, v) : setNull(f);
    }
    mFixed[RecordLayout::kHeader + f / 8] &= static_cast<uint8_t>(~(1u << (f % 8)));
    const QByteArrayView cut = cutUtf8(utf8, s.maxChars);
    mTexts[s.textNo].assign(cut.begin(), cut.end());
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
    std::memcpy(mFixed.data(), rec, mFixed.size());
    for (int f = 0; f < mLayout.fieldCount(); ++f) {
        const auto& s = mLayout.mSlots[f];
        if (s.type != FieldType::Text) continue;
        const QByteArrayView t = mLayout.textAt(rec, f);
        mTexts[s.textNo].assign(t.begin(), t.end());
    }
}

size_t RecordBuilder::packedSize() const {
    size_t len = mFixed.size();
    for (const auto& t : mTexts) len += t.size();
    return len;
}

void RecordBuilder::packInto(uint8_t* rec, uint32_t rowId) const {
    const size_t len = packedSize();
    std::memcpy(rec, mFixed.data(), mFixed.size());
    RecordLayout::setRowId(rec, rowId);
    store<uint16_t>(rec + 4, static_cast<uint16_t>(len));
    size_t at = mFixed.size();
    for (const auto& s : mLayout.mSlots) {
        if (s.type != FieldType::Text) continue;
        const auto& t = mTexts[s.textNo];
        if (!t.empty()) std::memcpy(rec + at, t.data(), t.size());
        at += t.size();
        store<uint16_t>(rec + s.offset, static_cast<uint16_t>(at));
    }
}

RecordPtr RecordBuilder::pack(uint32_t rowId) const {
    RecordPtr rec(new uint8_t[packedSize()]);
    packInto(rec.get(), rowId);
    return rec;
}

bool RecordLayout::wellFormed(const uint8_t* rec, size_t size) const {
    if (size < static_cast<size_t>(mTextBase) || length(rec) != size) return false;
    size_t at = static_cast<size_t>(mTextBase);
    for (const Slot& s : mSlots) {
        if (s.type != FieldType::Text) continue;
        const uint16_t end = load<uint16_t>(rec + s.offset);
        if (end < at || end > size) return false;
        at = end;
    }
    return at == size;
}

}  // namespace pelorin
