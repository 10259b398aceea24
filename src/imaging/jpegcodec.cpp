// JPEG decoding and encoding with libjpeg-turbo.
//
// libjpeg reports fatal errors through error_exit, which must not return: ours longjmps back to
// the setjmp of the phase that called the library. Each phase is a function of its own whose
// frame holds no C++ object with a destructor, since longjmp would skip it; everything such
// (QImage, std::function) lives in the caller.
#include <QtGlobal>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "imaging/decoders_p.h"
#include "imaging/imageops.h"

namespace pelorin {

namespace {

// A progressive file may hold any number of scans, each a pass over the whole picture; real
// ones have about ten. Hostile ones with thousands take minutes.
constexpr int kMaxScans = 200;
// libjpeg's own working memory (a progressive picture keeps all its coefficients).
constexpr long kMaxLibMemory = 1024L * 1024 * 1024;

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    int warnings;
    char message[JMSG_LENGTH_MAX];
    char firstWarning[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    longjmp(err->jump, 1);
}

void onMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace messages
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (err->warnings++ == 0) (*cinfo->err->format_message)(cinfo, err->firstWarning);
}

void onProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number <= kMaxScans) return;
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::snprintf(err->message, sizeof err->message, "more than %d scans", kMaxScans);
    longjmp(err->jump, 1);
}

void initErrors(ErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.emit_message = onMessage;
    err.warnings = 0;
    err.message[0] = 0;
    err.firstWarning[0] = 0;
}

struct Decoder {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_progress_mgr progress;
};

bool readHeader(Decoder& d, const uint8_t* data, size_t size) {
    if (setjmp(d.err.jump)) return false;
    jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d.cinfo, TRUE);
    return true;
}

bool start(Decoder& d, int num, int denom, bool rgb32) {
    if (setjmp(d.err.jump)) return false;
    d.cinfo.scale_num = static_cast<unsigned>(num);
    d.cinfo.scale_denom = static_cast<unsigned>(denom);
    // CMYK and YCCK come out as CMYK and are turned into RGB here; everything else as RGB, or
    // as QImage's RGB32 (B, G, R, 255 in memory on this little-endian platform).
    const bool cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
    d.cinfo.out_color_space = cmyk ? JCS_CMYK : rgb32 ? JCS_EXT_BGRX : JCS_EXT_RGB;
    jpeg_start_decompress(&d.cinfo);
    return true;
}

// Adobe writes CMYK inverted (0 is full ink), which is what nearly every CMYK JPEG holds.
void cmykToRgb(const uint8_t* in, uint8_t* out, JDIMENSION pixels) {
    for (JDIMENSION i = 0; i < pixels; ++i, in += 4, out += 3) {
        const unsigned k = in[3];
        out[0] = static_cast<uint8_t>(in[0] * k / 255);
        out[1] = static_cast<uint8_t>(in[1] * k / 255);
        out[2] = static_cast<uint8_t>(in[2] * k / 255);
    }
}

bool readRows(Decoder& d, uint8_t* bits, qsizetype bytesPerLine, uint8_t* cmykRow) {
    if (setjmp(d.err.jump)) return false;
    JSAMPROW rows[16];
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        const JDIMENSION y = d.cinfo.output_scanline;
        if (cmykRow) {
            rows[0] = cmykRow;
            if (jpeg_read_scanlines(&d.cinfo, rows, 1) != 1) return false;
            cmykToRgb(cmykRow, bits + y * bytesPerLine, d.cinfo.output_width);
            continue;
        }
        const JDIMENSION n = std::min<JDIMENSION>(16, d.cinfo.output_height - y);
        for (JDIMENSION i = 0; i < n; ++i) rows[i] = bits + (y + i) * bytesPerLine;
        if (jpeg_read_scanlines(&d.cinfo, rows, n) == 0) return false;
    }
    // The rest of the file (markers after the picture) is not needed.
    jpeg_abort_decompress(&d.cinfo);
    return true;
}

// The largest of 1/8, 1/4, 1/2 that keeps both sides at least `need`; 1 otherwise. These four
// are the scales libjpeg-turbo decodes with SIMD code; 3/8 and the like are slower.
int chooseDenominator(QSize full, QSize need) {
    if (need.isEmpty()) return 1;
    for (int denom : {8, 4, 2}) {
        const int w = (full.width() + denom - 1) / denom;
        const int h = (full.height() + denom - 1) / denom;
        if (w >= need.width() && h >= need.height()) return denom;
    }
    return 1;
}

// The smallest scale n/8 whose output (rounded up, as the decoder does) is at least `need`.
int chooseEighths(QSize full, QSize need) {
    if (need.isEmpty()) return 8;
    for (int n = 1; n < 8; ++n) {
        const int64_t w = (int64_t{full.width()} * n + 7) / 8, h = (int64_t{full.height()} * n + 7) / 8;
        if (w >= need.width() && h >= need.height()) return n;
    }
    return 8;
}

QString libMessage(const ErrorManager& err) {
    return QStringLiteral("JPEG: ") + QString::fromLocal8Bit(err.message);
}

}  // namespace

DecodeResult decodeJpeg(const char* data, size_t size, const DecodeOptions& options) {
    using imaging::failure;
    if (!data || size < 4) return failure(QStringLiteral("JPEG: no data"));
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    if (bytes[0] != 0xFF || bytes[1] != 0xD8) return failure(QStringLiteral("JPEG: not a JPEG file"));

    Decoder d;
    d.cinfo.err = &d.err.pub;
    initErrors(d.err);
    jpeg_create_decompress(&d.cinfo);
    d.cinfo.mem->max_memory_to_use = kMaxLibMemory;
    d.progress.progress_monitor = onProgress;
    d.cinfo.progress = &d.progress;

    DecodeResult result;
    auto fail = [&](const QString& error) {
        jpeg_destroy_decompress(&d.cinfo);
        return failure(error, result.fullSize);
    };
    if (!readHeader(d, bytes, size)) return fail(libMessage(d.err));
    result.fullSize = QSize(static_cast<int>(d.cinfo.image_width), static_cast<int>(d.cinfo.image_height));
    if (QString e = imaging::checkClaimedSize(d.cinfo.image_width, d.cinfo.image_height, options);
        !e.isEmpty())
        return fail(e);
    const QSize need = options.neededSize ? options.neededSize(result.fullSize) : QSize();
    const bool scaled = options.eighths
                            ? start(d, chooseEighths(result.fullSize, need), 8, options.forDisplay)
                            : start(d, 1, chooseDenominator(result.fullSize, need), options.forDisplay);
    if (!scaled) return fail(libMessage(d.err));

    const int w = static_cast<int>(d.cinfo.output_width), h = static_cast<int>(d.cinfo.output_height);
    const bool cmyk = d.cinfo.out_color_space == JCS_CMYK;
    const bool rgb32 = d.cinfo.out_color_space == JCS_EXT_BGRX;
    if (d.cinfo.output_components != (cmyk || rgb32 ? 4 : 3))
        return fail(QStringLiteral("JPEG: unexpected components"));
    result.image = rgb32 ? QImage(w, h, QImage::Format_RGB32) : imaging::newBitmap(w, h);
    if (result.image.isNull()) return fail(QStringLiteral("JPEG: out of memory"));
    std::vector<uint8_t> cmykRow(cmyk ? static_cast<size_t>(w) * 4 : 0);
    if (!readRows(d, result.image.bits(), result.image.bytesPerLine(), cmyk ? cmykRow.data() : nullptr))
        return fail(libMessage(d.err));
    // Data cut short or damaged: libjpeg fills what is missing with gray and warns. The part
    // that arrived is worth more than the type icon, so that stays a picture.
    if (d.err.warnings > 0)
        result.warning = QStringLiteral("JPEG: ") + QString::fromLocal8Bit(d.err.firstWarning);
    jpeg_destroy_decompress(&d.cinfo);
    return result;
}

QString checkJpeg(const char* data, size_t size) {
    if (!data || size < 4) return QStringLiteral("JPEG: no data");
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    if (bytes[0] != 0xFF || bytes[1] != 0xD8) return QStringLiteral("JPEG: not a JPEG file");
    size_t end = size;
    while (end > 2 && bytes[end - 1] == 0) --end;
    if (end < 4 || bytes[end - 2] != 0xFF || bytes[end - 1] != 0xD9)
        return QStringLiteral("JPEG: the data is cut short (no end marker)");
    Decoder d;
    d.cinfo.err = &d.err.pub;
    initErrors(d.err);
    jpeg_create_decompress(&d.cinfo);
    const bool ok = readHeader(d, bytes, size);
    jpeg_destroy_decompress(&d.cinfo);
    return ok ? QString() : libMessage(d.err);
}

namespace {

// Writes into a growing buffer owned by the caller; only libjpeg's own frames lie between this
// and the setjmp, so the buffer may be a plain vector resized here.
struct Destination {
    jpeg_destination_mgr pub;
    std::vector<uint8_t>* out;
};

void destInit(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    dest->pub.next_output_byte = dest->out->data();
    dest->pub.free_in_buffer = dest->out->size();
}

boolean destEmpty(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    const size_t used = dest->out->size();
    bool grown = true;
    try {
        dest->out->resize(used * 2);
    } catch (const std::bad_alloc&) {
        grown = false;  // no exception may cross libjpeg's C frames
    }
    if (!grown) {
        cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
        (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
    }
    dest->pub.next_output_byte = dest->out->data() + used;
    dest->pub.free_in_buffer = dest->out->size() - used;
    return TRUE;
}

void destTerm(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    dest->out->resize(dest->out->size() - dest->pub.free_in_buffer);
}

struct Encoder {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    Destination dest;
};

bool compress(Encoder& e, const QImage& image, int quality) {
    if (setjmp(e.err.jump)) return false;
    e.cinfo.dest = &e.dest.pub;
    e.cinfo.image_width = static_cast<JDIMENSION>(image.width());
    e.cinfo.image_height = static_cast<JDIMENSION>(image.height());
    e.cinfo.input_components = 3;
    e.cinfo.in_color_space = JCS_EXT_RGB;
    jpeg_set_defaults(&e.cinfo);  // baseline, 4:2:0, Huffman tables not optimised
    jpeg_set_quality(&e.cinfo, quality, TRUE);
    jpeg_start_compress(&e.cinfo, TRUE);
    const uint8_t* bits = image.constBits();
    const qsizetype bpl = image.bytesPerLine();
    while (e.cinfo.next_scanline < e.cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(bits + e.cinfo.next_scanline * bpl);
        jpeg_write_scanlines(&e.cinfo, &row, 1);
    }
    jpeg_finish_compress(&e.cinfo);
    return true;
}

}  // namespace

QByteArray encodeJpeg(const QImage& image, int quality) {
    if (image.isNull() || image.width() > JPEG_MAX_DIMENSION || image.height() > JPEG_MAX_DIMENSION)
        return {};
    const QImage rgb = to24Bits(image);
    if (rgb.isNull()) return {};
    // A first guess of the size: about a byte per pixel at high quality, less below.
    std::vector<uint8_t> out(std::max<size_t>(4096, static_cast<size_t>(rgb.width()) * rgb.height() / 2));

    Encoder e;
    e.cinfo.err = &e.err.pub;
    initErrors(e.err);
    jpeg_create_compress(&e.cinfo);
    e.dest.pub.init_destination = destInit;
    e.dest.pub.empty_output_buffer = destEmpty;
    e.dest.pub.term_destination = destTerm;
    e.dest.out = &out;
    const bool ok = compress(e, rgb, std::clamp(quality, 1, 100));
    jpeg_destroy_compress(&e.cinfo);
    if (!ok) return {};
    return QByteArray(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(out.size()));
}

}  // namespace pelorin
