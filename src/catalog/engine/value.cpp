#include "catalog/engine/value.h"

#include <cmath>
#include <limits>

namespace pelorin {

namespace {
// A base-10 integer with an optional sign, read as QString::toLongLong reads one, without its
// locale machinery: range keys come through here on every click, and that machinery's first
// run alone costs more than a whole later click. Nothing when it is not one or does not fit.
bool parseDecimal(QStringView s, int64_t& out) {
    const bool negative = s.startsWith(u'-');
    if (negative || s.startsWith(u'+')) s = s.sliced(1);
    if (s.isEmpty()) return false;
    // Gathered as a negative number, whose range reaches one further.
    int64_t v = 0;
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u < u'0' || u > u'9') return false;
        const int d = u - u'0';
        if (v < (kMin + d) / 10) return false;
        v = v * 10 - d;
    }
    if (!negative && v == kMin) return false;
    out = negative ? v : -v;
    return true;
}
}  // namespace

int64_t Value::toInt() const {
    switch (mKind) {
        case Kind::Int:
        case Kind::Bool: return mInt;
        case Kind::DateTime: return static_cast<int64_t>(std::trunc(mReal));
        case Kind::Text: {
            int64_t v = 0;
            return parseDecimal(QStringView(mText).trimmed(), v) ? v : 0;
        }
        case Kind::Null: break;
    }
    return 0;
}

double Value::toDateTime() const {
    switch (mKind) {
        case Kind::DateTime: return mReal;
        case Kind::Int:
        case Kind::Bool: return static_cast<double>(mInt);
        default: return 0.0;
    }
}

bool Value::toBool() const {
    switch (mKind) {
        case Kind::Int:
        case Kind::Bool: return mInt != 0;
        case Kind::DateTime: return mReal != 0;
        case Kind::Text: return mText.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        case Kind::Null: break;
    }
    return false;
}

QString Value::toText() const {
    switch (mKind) {
        case Kind::Text: return mText;
        case Kind::Int: return QString::number(mInt);
        case Kind::Bool: return mInt ? QStringLiteral("True") : QStringLiteral("False");
        case Kind::DateTime: return QString::number(mReal, 'g', 17);
        case Kind::Null: break;
    }
    return {};
}

bool operator==(const Value& a, const Value& b) {
    if (a.mKind != b.mKind) return false;
    switch (a.mKind) {
        case Value::Kind::Null: return true;
        case Value::Kind::Int:
        case Value::Kind::Bool: return a.mInt == b.mInt;
        case Value::Kind::DateTime: return a.mReal == b.mReal;
        case Value::Kind::Text: return a.mText == b.mText;
    }
    return false;
}

}  // namespace pelorin
