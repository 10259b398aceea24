// Any bytes given to the video decoder must give a frame or an error, never a crash.
#include "decode_common.h"
#include "imaging/videodecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const pelorin::DecodeOptions options = pelorin::fuzz::smallPictures();
    pelorin::VideoFacts facts;
    const pelorin::DecodeResult r =
        pelorin::decodeVideoBytes(pelorin::fuzz::wrap(data, size), options, &facts);
    if (r.ok()) (void)pelorin::FitLongSide(r.image, r.fullSize, 64, 8);
    return 0;
}
