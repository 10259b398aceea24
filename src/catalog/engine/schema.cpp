#include "catalog/engine/schema.h"

namespace pelorin {

int Schema::fieldNo(QStringView fieldName) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fieldName.compare(fields[i].name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

const IndexDef* Schema::index(QStringView indexName) const {
    for (const IndexDef& ix : indexes)
        if (indexName.compare(ix.name, Qt::CaseInsensitive) == 0) return &ix;
    return nullptr;
}

}  // namespace pelorin
