#pragma once

#include <QString>
#include <cstdint>

namespace pelorin {

// A field value as the table engine hands it out: null, an integer (every integer width),
// a text, a bool or a catalog date-time (days since 30 December 1899).
class Value {
public:
    enum class Kind : uint8_t { Null, Int, Text, Bool, DateTime };

    Value() = default;
    Value(int v) : mKind(Kind::Int), mInt(v) {}
    Value(unsigned v) : mKind(Kind::Int), mInt(v) {}
    Value(long v) : mKind(Kind::Int), mInt(v) {}
    Value(long long v) : mKind(Kind::Int), mInt(v) {}
    Value(bool v) : mKind(Kind::Bool), mInt(v ? 1 : 0) {}
    Value(const QString& v) : mKind(Kind::Text), mText(v) {}
    Value(const char* v) : mKind(Kind::Text), mText(QString::fromUtf8(v)) {}
    static Value dateTime(double days) {
        Value v;
        v.mKind = Kind::DateTime;
        v.mReal = days;
        return v;
    }

    [[nodiscard]] Kind kind() const { return mKind; }
    [[nodiscard]] bool isNull() const { return mKind == Kind::Null; }
    // Conversions as a field reads "as integer", "as text" and so on; null reads 0, "" or false.
    [[nodiscard]] int64_t toInt() const;
    [[nodiscard]] double toDateTime() const;
    [[nodiscard]] bool toBool() const;
    [[nodiscard]] QString toText() const;

    friend bool operator==(const Value& a, const Value& b);

private:
    Kind mKind = Kind::Null;
    int64_t mInt = 0;
    double mReal = 0;
    QString mText;
};

}  // namespace pelorin
