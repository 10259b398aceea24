#include "catalog/engine/value.h"

#include <cmath>

namespace pelorin {

int64_t Value::toInt() const {
    switch (mKind) {
        case Kind::Int:
        case Kind::Bool: return mInt;
        case Kind::DateTime: return static_cast<int64_t>(std::trunc(mReal));
        case Kind::Text: {
            bool ok = false;
            const qlonglong v = mText.trimmed().toLongLong(&ok);
            return ok ? v : 0;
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
