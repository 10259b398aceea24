// Filter expressions come from code today, but names typed by users end up inside them: the
// parser must survive any text.
#include <cstddef>
#include <cstdint>

#include "catalog/engine/filter.h"
#include "catalog/tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const pelorin::Schema schema = pelorin::pictureSchema();
    static const pelorin::RecordLayout layout(schema);
    static pelorin::RecordPtr rec = [] {
        pelorin::RecordBuilder b(layout);
        b.setText(schema.fieldNo(u"Path"), "Photos\\2004");
        b.setInt(schema.fieldNo(u"Rate"), 3);
        return b.pack(1);
    }();
    const QString expr = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    auto f = pelorin::Filter::compile(expr, schema, layout);
    if (f) (void)f->matches(rec.get());
    return 0;
}
