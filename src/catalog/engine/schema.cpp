#include "catalog/engine/schema.h"

namespace pelorin {

int Schema::fieldNo(QStringView fieldName) const {
    // Asked for every field read by name: names of another length are passed over unfolded.
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.size() == fieldName.size() && fieldName.compare(fields[i].name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

const IndexDef* Schema::index(QStringView indexName) const {
    for (const IndexDef& ix : indexes)
        if (indexName.compare(ix.name, Qt::CaseInsensitive) == 0) return &ix;
    return nullptr;
}

}  // namespace pelorin
