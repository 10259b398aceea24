// PNG with libpng. libpng ends fatal errors with longjmp to png_jmpbuf: as for JPEG, each phase
// that calls it is a function whose frame holds nothing with a destructor.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>

#include "imaging/decoders_p.h"

namespace pelorin::imaging {

namespace {

// Cursor over the in-memory file that onRead advances; onRead checks each request before copying,
// so pos never passes size.
struct Source {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// Everything the error handler and the setjmp phases share, passed by reference so that no phase
// frame holds an object with a destructor; onError fills message just before it jumps.
struct State {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Source src{};
    char message[256] = {};
    png_uint_32 width = 0, height = 0;
    int channels = 0;  // 3 or 4 after the transformations
    bool interlaced = false;
};

void onRead(png_structp png, png_bytep out, png_size_t n) {
    auto* src = static_cast<Source*>(png_get_io_ptr(png));
    // Written as size - pos because pos <= size, so the subtraction cannot wrap; png_error goes to
    // onError, which jumps back to the setjmp of whichever phase was reading.
    if (n > src->size - src->pos) png_error(png, "file cut short");
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
}

void onError(png_structp png, png_const_charp msg) {
    auto* s = static_cast<State*>(png_get_error_ptr(png));
    // The text is truncated to 255 bytes plus the terminator, and it stays readable after the jump
    // because it lives in State.
    std::snprintf(s->message, sizeof s->message, "%s", msg);
    png_longjmp(png, 1);
}

// Warnings, including those from CRC-discarded ancillary chunks, are dropped.
void onWarning(png_structp, png_const_charp) {}

bool readInfo(State& s) {
    // setjmp returns nonzero when onError jumps back here; the phase then reports false and leaves
    // the reason in s.message.
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_set_read_fn(s.png, &s.src, onRead);
    // Damaged ancillary chunks are dropped rather than failing the picture.
    png_set_benign_errors(s.png, 1);
    // A bad CRC on a critical chunk keeps libpng's default handling; on an ancillary chunk it only
    // warns and drops the chunk.
    png_set_crc_action(s.png, PNG_CRC_DEFAULT, PNG_CRC_WARN_DISCARD);
    png_read_info(s.png, s.info);
    s.width = png_get_image_width(s.png, s.info);
    s.height = png_get_image_height(s.png, s.info);
    return true;
}

bool setTransforms(State& s) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    const int type = png_get_color_type(s.png, s.info);
    png_set_expand(s.png);  // palette to RGB, gray below 8 bits to 8, tRNS to alpha
    // Together with the expansion above, every sample comes out as one byte.
    png_set_scale_16(s.png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(s.png);
    // libpng returns the number of passes, which is 7 for Adam7 and 1 for a non-interlaced file.
    s.interlaced = png_set_interlace_handling(s.png) > 1;
    // The transforms take effect here, so png_get_channels below counts the channels after them.
    png_read_update_info(s.png, s.info);
    s.channels = png_get_channels(s.png, s.info);
    return true;
}

bool readAll(State& s, png_bytepp rows) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_read_image(s.png, rows);
    return true;
}

bool readOne(State& s, png_bytep row) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_read_row(s.png, row, nullptr);
    return true;
}

}  // namespace

// Order matters: signature, structs, header, size limit, transforms, bitmap, rows. Every failure
// after the read struct exists goes through fail, so the libpng structs are freed.
DecodeResult decodePng(const uint8_t* data, size_t size, const DecodeOptions& options) {
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return failure(QStringLiteral("PNG: not a PNG file"));
    State s;
    s.src = {data, size, 0};
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, onError, onWarning);
    if (!s.png) return failure(QStringLiteral("PNG: out of memory"));
    s.info = png_create_info_struct(s.png);
    DecodeResult result;
    auto fail = [&](const QString& e) {
        // s.info can be null when png_create_info_struct failed, and then only the read struct is
        // freed.
        png_destroy_read_struct(&s.png, s.info ? &s.info : nullptr, nullptr);
        // result.fullSize is still empty if the header was never read.
        return failure(e, result.fullSize);
    };
    auto libError = [&] { return QStringLiteral("PNG: ") + QString::fromLocal8Bit(s.message); };
    if (!s.info || !readInfo(s)) return fail(libError());
    // Width and height are unsigned 32-bit, so they are clamped before becoming int.
    result.fullSize = QSize(static_cast<int>(std::min<png_uint_32>(s.width, INT32_MAX)),
                            static_cast<int>(std::min<png_uint_32>(s.height, INT32_MAX)));
    // The claimed size is checked before any pixel memory is allocated.
    if (QString e = checkClaimedSize(s.width, s.height, options); !e.isEmpty()) return fail(e);
    if (!setTransforms(s)) return fail(libError());
    if (s.channels != 3 && s.channels != 4) return fail(QStringLiteral("PNG: unexpected channels"));

    const int w = static_cast<int>(s.width), h = static_cast<int>(s.height);
    result.image = newBitmap(w, h);
    if (result.image.isNull()) return fail(QStringLiteral("PNG: out of memory"));
    const bool alpha = s.channels == 4;
    if (s.interlaced) {
        // Every pass touches every row: the whole picture is read at once.
        const size_t rowBytes = static_cast<size_t>(w) * s.channels;
        std::vector<uint8_t> buffer;
        // RGB rows point straight at the bitmap's scan lines so libpng writes in place; RGBA needs
        // a staging buffer, for example 400 bytes per row when w is 100.
        if (alpha) buffer.resize(rowBytes * h);
        std::vector<png_bytep> rows(h);
        for (int y = 0; y < h; ++y) rows[y] = alpha ? buffer.data() + rowBytes * y : result.image.scanLine(y);
        if (!readAll(s, rows.data())) return fail(libError());
        if (alpha)
            for (int y = 0; y < h; ++y) rgbaOnWhite(rows[y], result.image.scanLine(y), w);
    } else {
        // One reused row buffer is enough because rows arrive in order.
        std::vector<uint8_t> rgba(alpha ? static_cast<size_t>(w) * 4 : 0);
        for (int y = 0; y < h; ++y) {
            if (!readOne(s, alpha ? rgba.data() : result.image.scanLine(y))) return fail(libError());
            if (alpha) rgbaOnWhite(rgba.data(), result.image.scanLine(y), w);
        }
    }
    // This is the success path, which frees the same structs that fail frees.
    png_destroy_read_struct(&s.png, &s.info, nullptr);
    return result;
}

}  // namespace pelorin::imaging
