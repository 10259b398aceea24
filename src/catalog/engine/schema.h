#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace pelorin {

enum class FieldType : uint8_t { Text, Int16, Word, Int32, Int64, Bool, DateTime };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Int32;
    int size = 0;  // characters, for Text
    // Text whose values repeat across many records (a folder, a camera model): each distinct
    // value is kept once per table and the records hold its number.
    bool shared = false;
};

struct IndexDef {
    QString name;
    QStringList fields;
    int groupingLevel = 0;
    bool descending = false;
};

// The structure of one table: its fields in declared order, its named indexes and the index
// that is active when the table opens.
struct Schema {
    QString name;  // the table's own name, stored in its file to recognise it
    std::vector<FieldDef> fields;
    std::vector<IndexDef> indexes;
    QString activeIndex;

    [[nodiscard]] int fieldNo(QStringView fieldName) const;  // -1 when unknown (case-insensitive)
    [[nodiscard]] const IndexDef* index(QStringView indexName) const;
};

}  // namespace pelorin
