// JPEG XL with libjxl, 8 bits per channel. libjxl applies the picture's own orientation, so the
// bitmap and the full size come out upright; an animation gives its first frame.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <jxl/decode.h>

#include "imaging/decoders_p.h"
#include "imaging/imageops.h"

namespace pelorin::imaging {

namespace {

// Lets unique_ptr destroy the decoder on every return path, including the early failures;
// jpegXlExif uses it too.
struct JxlDeleter {
    void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};

// A brotli-compressed box could unpack to any size; EXIF data is far smaller than this.
constexpr size_t kMaxExifBox = size_t{16} << 20;

}  // namespace

// Runs one libjxl decoder over the whole input. It subscribes to basic info and the full image,
// sizes and checks the picture on the first event, and hands over an output buffer when asked. It
// returns at the first finished frame or at the first failure.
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
    // With the input closed, libjxl knows it has the whole file, so a short file ends in
    // NEED_MORE_INPUT, which is reported as cut short.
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
                // Example: orientation 6 with xsize 4000 and ysize 3000 gives a full size of 3000
                // by 4000.
                const int64_t w = turned ? info.ysize : info.xsize, h = turned ? info.xsize : info.ysize;
                // The QSize is clamped so the int cast cannot wrap, while checkClaimedSize still
                // gets the unclamped sides.
                result.fullSize = QSize(static_cast<int>(std::min<int64_t>(w, INT32_MAX)),
                                        static_cast<int>(std::min<int64_t>(h, INT32_MAX)));
                if (QString e = checkClaimedSize(w, h, options); !e.isEmpty())
                    return failure(e, result.fullSize);
                // With alpha, the decoder writes tightly packed RGBA into a separate buffer, which
                // is later laid onto white in the RGB bitmap.
                if (info.alpha_bits > 0) format = {4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
                break;
            }
            case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
                // The bitmap takes the upright full size, because libjxl outputs pixels already
                // oriented.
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
                // Sizes must match exactly, so any difference between libjxl's row padding and the
                // bitmap's layout fails here instead of the decoder writing past the buffer.
                if (needed != outSize ||
                    JxlDecoderSetImageOutBuffer(dec.get(), &format, out, outSize) != JXL_DEC_SUCCESS)
                    return failure(QStringLiteral("JPEG XL: unexpected picture layout"), full);
                break;
            }
            case JXL_DEC_FULL_IMAGE:
                // A full image that arrives before any buffer was requested leaves the bitmap
                // null.
                if (result.image.isNull())
                    return failure(QStringLiteral("JPEG XL: damaged file"), result.fullSize);
                // The first frame is all a sample needs.
                if (format.num_channels == 4)
                    for (int y = 0; y < result.image.height(); ++y)
                        rgbaOnWhite(rgba.data() + static_cast<size_t>(y) * result.image.width() * 4,
                                    result.image.scanLine(y), result.image.width());
                // Returning here means later animation frames are never decoded.
                return result;
            case JXL_DEC_NEED_MORE_INPUT:
                return failure(QStringLiteral("JPEG XL: file cut short"), result.fullSize);
            // Success before any full image means the stream ended without a frame.
            case JXL_DEC_SUCCESS:
                return failure(QStringLiteral("JPEG XL: no picture in the file"), result.fullSize);
            case JXL_DEC_ERROR:
            default:
                return failure(QStringLiteral("JPEG XL: damaged file"), result.fullSize);
        }
    }
}

}  // namespace pelorin::imaging

namespace pelorin {

// Subscribes only to box events, with brotli boxes unpacked. It copies the first Exif box into a
// buffer that grows on demand, then drops the offset prefix to return the TIFF data.
QByteArray jpegXlExif(QByteArrayView bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto size = static_cast<size_t>(bytes.size());
    // A bare codestream has no boxes, so no EXIF.
    if (JxlSignatureCheck(data, size) != JXL_SIG_CONTAINER) return {};
    std::unique_ptr<JxlDecoder, imaging::JxlDeleter> dec(JxlDecoderCreate(nullptr));
    if (!dec || JxlDecoderSubscribeEvents(dec.get(), JXL_DEC_BOX) != JXL_DEC_SUCCESS ||
        JxlDecoderSetDecompressBoxes(dec.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(dec.get(), data, size) != JXL_DEC_SUCCESS)
        return {};
    JxlDecoderCloseInput(dec.get());

    std::vector<uint8_t> box;
    size_t filled = 0;
    bool inExif = false;
    // JxlDecoderReleaseBoxBuffer returns the bytes left unwritten, so this gives the bytes written
    // so far. Example: a 4096-byte buffer with 1000 unused gives filled = 3096.
    const auto release = [&] { filled = box.size() - JxlDecoderReleaseBoxBuffer(dec.get()); };
    for (bool more = true; more;) {
        switch (JxlDecoderProcessInput(dec.get())) {
            case JXL_DEC_BOX: {
                // The box before this one is complete.
                if (inExif) {
                    // The next box's event means every byte of the Exif box has been written.
                    release();
                    more = false;
                    break;
                }
                JxlBoxType type;
                if (JxlDecoderGetBoxType(dec.get(), type, JXL_TRUE) != JXL_DEC_SUCCESS) return {};
                // Passing JXL_TRUE to JxlDecoderGetBoxType reports the unpacked type, so a
                // compressed Exif box matches too.
                if (std::memcmp(type, "Exif", 4) != 0) break;
                box.resize(4096);
                if (JxlDecoderSetBoxBuffer(dec.get(), box.data(), box.size()) != JXL_DEC_SUCCESS) return {};
                inExif = true;
                break;
            }
            case JXL_DEC_BOX_NEED_MORE_OUTPUT:
                release();
                if (box.size() >= imaging::kMaxExifBox) return {};
                // The buffer doubles from 4096 up to kMaxExifBox. A further request at that size
                // returns nothing.
                box.resize(std::min(box.size() * 2, imaging::kMaxExifBox));
                // Output resumes at filled; resize keeps the bytes already written even if the
                // storage moves.
                if (JxlDecoderSetBoxBuffer(dec.get(), box.data() + filled, box.size() - filled) !=
                    JXL_DEC_SUCCESS)
                    return {};
                break;
            default:
                // The end, or damage: a box cut short still gives what it holds.
                if (inExif) release();
                more = false;
                break;
        }
    }
    // The box opens with the offset of the TIFF header from the end of that offset.
    if (filled < 4) return {};
    // Big-endian 32-bit offset: an offset of 0 puts the TIFF header at byte 4.
    const size_t offset = size_t{box[0]} << 24 | size_t{box[1]} << 16 | size_t{box[2]} << 8 | box[3];
    // Because filled is at least 4, filled - 4 cannot underflow. An offset equal to filled - 4
    // yields an empty array.
    if (offset > filled - 4) return {};
    const size_t at = 4 + offset;
    return QByteArray(reinterpret_cast<const char*>(box.data() + at), static_cast<qsizetype>(filled - at));
}

}  // namespace pelorin
