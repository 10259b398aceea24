// Any bytes given to the RAW loader must give a sample or a failure, never a crash: LibRaw's
// parsers and our use of the embedded preview both. The first byte picks whether the preview is
// tried, so one corpus reaches both paths.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "import/loaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    pelorin::ImportSettings settings;
    settings.longSide = 64;
    settings.thumbSize = 32;
    settings.useRawPreview = (data[0] & 1) != 0;
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const pelorin::PreparedPicture p = pelorin::loadRawBytes(bytes, settings);
    if (p.failed == p.error.isEmpty()) __builtin_trap();
    if (!p.failed && (p.sample.isEmpty() || p.realSize.isEmpty())) __builtin_trap();
    return 0;
}
