// Any bytes given to the HEIF/AVIF decoder must give a picture or an error, never a crash.
#include "decode_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const pelorin::DecodeOptions options = pelorin::fuzz::smallPictures();
    pelorin::fuzz::decodeAndSize(pelorin::fuzz::wrap(data, size), "HEIC", options);
    return 0;
}
