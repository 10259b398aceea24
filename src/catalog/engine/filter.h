#pragma once

#include <QString>
#include <memory>

#include "catalog/engine/record.h"

namespace pelorin {

// A compiled filter expression. The grammar: field names; integer literals; text literals in
// single quotes (a doubled quote stands for one); a text literal ending in "*" compared with =
// or <> matches by prefix; the comparisons = <> < <= > >=; a bare field as a boolean test;
// NOT, AND, OR and parentheses. Text comparison is exact. A null field satisfies no comparison
// and reads false as a boolean test.
class Filter {
public:
    // Compiles the expression against a table's fields; null with a message on a syntax error
    // or an unknown field.
    static std::unique_ptr<Filter> compile(const QString& expression, const Schema& schema,
                                           const RecordLayout& layout, QString* error = nullptr);
    ~Filter();

    [[nodiscard]] bool matches(const uint8_t* rec) const;

    struct Node;

private:
    Filter() = default;
    std::unique_ptr<Node> mRoot;
    const RecordLayout* mLayout = nullptr;
};

// Quotes a text for a filter literal: wraps it in single quotes and doubles the quotes inside.
QString filterLiteral(const QString& text);

}  // namespace pelorin
