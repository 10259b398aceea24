// The general reader and the GraphicsMagick coders: the first byte picks the extension, the rest
// is the file. A reduced DCT scale is asked for, as the import does.
#include <iterator>

#include "decode_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kExtensions[] = {"JPG", "BMP", "TGA", "PCX", "ICO", "PSD", "PPM", "SGI",
                                              "PCD", "RLA", "CUT", "FAX", "RLE", "EPS", "TIF", "PIC"};
    if (size < 1) return 0;
    static const pelorin::DecodeOptions options = [] {
        pelorin::DecodeOptions o = pelorin::fuzz::smallPictures();
        o.neededSize = [](QSize full) { return pelorin::fitLongSideSize(full, 64); };
        return o;
    }();
    const char* ext = kExtensions[data[0] % std::size(kExtensions)];
    pelorin::fuzz::decodeAndSize(pelorin::fuzz::wrap(data + 1, size - 1), ext, options);
    return 0;
}
