// JPEG XL with libjxl, 8 bits per channel. libjxl applies the picture's own orientation, so the
// bitmap and the full size come out upright; an animation gives its first frame.
#include <algorithm>
#include <memory>
#include <vector>

#include <jxl/decode.h>

#include "imaging/decoders_p.h"

namespace pelorin::imaging {

namespace {

struct JxlDeleter {
    void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};

}  // namespace

DecodeResult decodeJxl(const uint8_t* data, size_t size, const DecodeOptions& options) {
    const JxlSignature signature = JxlSignatureCheck(data, size);
    if (signature != JXL_SIG_CODESTREAM && signature != JXL_SIG_CONTAINER)
        return failure(QStringLiteral("JPEG XL: not a JPEG XL file"));
    std::unique_ptr<JxlDecoder, JxlDeleter> dec(JxlDecoderCreate(nullptr));
    if (!dec) return failure(QStringLiteral("JPEG XL: out of memory"));
    if (JxlDecoderSubscribeEvents(dec.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetUnpremultiplyAlpha(dec.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(dec.get(), data, size) != JXL_DEC_SUCCESS)
        return failure(QStringLiteral("JPEG XL: cannot start the decoder"));
    JxlDecoderCloseInput(dec.get());

    DecodeResult result;
    JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 4};  // RGB888 rows are 4-byte aligned
    std::vector<uint8_t> rgba;
    for (;;) {
        switch (JxlDecoderProcessInput(dec.get())) {
            case JXL_DEC_BASIC_INFO: {
                JxlBasicInfo info;
                if (JxlDecoderGetBasicInfo(dec.get(), &info) != JXL_DEC_SUCCESS)
                    return failure(QStringLiteral("JPEG XL: damaged header"));
                // Orientations 5 to 8 turn the picture by a quarter.
                const bool turned = info.orientation >= JXL_ORIENT_TRANSPOSE;
                const int64_t w = turned ? info.ysize : info.xsize, h = turned ? info.xsize : info.ysize;
                result.fullSize = QSize(static_cast<int>(std::min<int64_t>(w, INT32_MAX)),
                                        static_cast<int>(std::min<int64_t>(h, INT32_MAX)));
                if (QString e = checkClaimedSize(w, h, options); !e.isEmpty())
                    return failure(e, result.fullSize);
                if (info.alpha_bits > 0) format = {4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
                break;
            }
            case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
                const QSize full = result.fullSize;
                size_t needed = 0;
                if (JxlDecoderImageOutBufferSize(dec.get(), &format, &needed) != JXL_DEC_SUCCESS)
                    return failure(QStringLiteral("JPEG XL: damaged header"), full);
                result.image = newBitmap(full.width(), full.height());
                if (result.image.isNull()) return failure(QStringLiteral("JPEG XL: out of memory"), full);
                void* out = result.image.bits();
                size_t outSize = static_cast<size_t>(result.image.sizeInBytes());
                if (format.num_channels == 4) {
                    rgba.resize(static_cast<size_t>(full.width()) * full.height() * 4);
                    out = rgba.data();
                    outSize = rgba.size();
                }
                if (needed != outSize ||
                    JxlDecoderSetImageOutBuffer(dec.get(), &format, out, outSize) != JXL_DEC_SUCCESS)
                    return failure(QStringLiteral("JPEG XL: unexpected picture layout"), full);
                break;
            }
            case JXL_DEC_FULL_IMAGE:
                if (result.image.isNull())
                    return failure(QStringLiteral("JPEG XL: damaged file"), result.fullSize);
                // The first frame is all a sample needs.
                if (format.num_channels == 4)
                    for (int y = 0; y < result.image.height(); ++y)
                        rgbaOnWhite(rgba.data() + static_cast<size_t>(y) * result.image.width() * 4,
                                    result.image.scanLine(y), result.image.width());
                return result;
            case JXL_DEC_NEED_MORE_INPUT:
                return failure(QStringLiteral("JPEG XL: file cut short"), result.fullSize);
            case JXL_DEC_SUCCESS:
                return failure(QStringLiteral("JPEG XL: no picture in the file"), result.fullSize);
            case JXL_DEC_ERROR:
            default:
                return failure(QStringLiteral("JPEG XL: damaged file"), result.fullSize);
        }
    }
}

}  // namespace pelorin::imaging
