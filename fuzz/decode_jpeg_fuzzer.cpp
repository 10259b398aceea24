// Any bytes given to the JPEG decoder must give a picture or an error, never a crash. Half the
// inputs ask for a reduced DCT scale, as the import does.
#include "decode_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const pelorin::DecodeOptions full = pelorin::fuzz::smallPictures();
    static const pelorin::DecodeOptions reduced = [] {
        pelorin::DecodeOptions o = pelorin::fuzz::smallPictures();
        o.neededSize = [](QSize size) { return pelorin::fitLongSideSize(size, 64); };
        return o;
    }();
    const bool scaled = size > 0 && (data[size - 1] & 1);
    pelorin::fuzz::decodeAndSize(pelorin::fuzz::wrap(data, size), "JPG", scaled ? reduced : full);
    return 0;
}
