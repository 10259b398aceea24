#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "catalog/engine/record.h"

namespace pelorin {

// A compiled filter expression. The grammar: field names; integer literals; text literals in
// single quotes (a doubled quote stands for one); a text literal ending in "*" compared with =
// or <> matches by prefix; the comparisons = <> < <= > >=; a bare field as a boolean test;
// NOT, AND, OR and parentheses. Text comparison is exact. A null field satisfies no comparison
// and reads false as a boolean test.
// Small integer fields copied out of the records into one array each, so that a filter over a
// million records reads a few megabytes in place of every record.
struct Column {
    std::vector<int32_t> values;  // by record id
    std::vector<uint8_t> nulls;
};
// Whether a field of this type can be held in a Column.
bool columnar(FieldType t);

class Filter {
public:
    // Compiles the expression against a table's fields; null with a message on a syntax error
    // or an unknown field.
    static std::unique_ptr<Filter> compile(const QString& expression, const Schema& schema,
                                           const RecordLayout& layout, QString* error = nullptr);
    ~Filter();

    [[nodiscard]] bool matches(const uint8_t* rec) const;
    // The same, reading the fields that have a column from it; `rec` may be null when every
    // field the filter names has one.
    [[nodiscard]] bool matches(const uint8_t* rec, uint32_t id, const std::vector<const Column*>& columns) const;
    // Tests records 0 .. count-1 at once, one bit each, when every field the filter names has a
    // column; false (and nothing done) otherwise.
    bool matchColumns(const std::vector<const Column*>& columns, size_t count, std::vector<uint64_t>& bits) const;
    // The fields the expression names.
    [[nodiscard]] const std::vector<int>& fields() const { return mFields; }

    struct Node;

private:
    Filter() = default;
    std::unique_ptr<Node> mRoot;
    const RecordLayout* mLayout = nullptr;
    std::vector<int> mFields;
};

// Quotes a text for a filter literal: wraps it in single quotes and doubles the quotes inside.
QString filterLiteral(const QString& text);

}  // namespace pelorin
