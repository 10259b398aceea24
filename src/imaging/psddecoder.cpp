// Photoshop PSD and PSB: the merged picture that Photoshop stores after the layers (the
// GraphicsMagick build at hand has no PSD coder). Layers themselves are not read.
#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/decoders_p.h"

namespace pelorin::imaging {

namespace {

// Reads big-endian numbers; every read is checked against the end of the data.
struct Reader {
    const uint8_t* data;
    uint64_t size;
    uint64_t pos = 0;
    // Once a read runs short, ok stays false and every later read returns 0 and moves nothing, so
    // callers test ok once after a series of reads.
    bool ok = true;

    uint64_t number(int bytes) {
        if (!ok || size - pos < static_cast<uint64_t>(bytes)) {
            ok = false;
            return 0;
        }
        uint64_t v = 0;
        // Big-endian: the bytes 0x01 0x02 give 258.
        for (int i = 0; i < bytes; ++i) v = (v << 8) | data[pos++];
        return v;
    }
    void skip(uint64_t n) {
        if (!ok || size - pos < n) {
            ok = false;
            return;
        }
        pos += n;
    }
};

enum Mode { Bitmap = 0, Gray = 1, Indexed = 2, Rgb = 3, Cmyk = 4, Multichannel = 7, Duotone = 8 };

// PackBits into exactly `out.size()` bytes; false when the data runs out first.
bool unpackBits(const uint8_t* in, uint64_t n, std::vector<uint8_t>& out) {
    // Header byte h, read as signed: 0..127 copies h + 1 literal bytes, -1..-127 repeats the next
    // byte 1 - h times (h = -3 gives 4 copies), and -128 is skipped.
    size_t o = 0;
    uint64_t i = 0;
    while (o < out.size()) {
        if (i >= n) return false;
        const int h = static_cast<int8_t>(in[i++]);
        if (h >= 0) {
            // Runs are clipped to the space left in out, but the input still advances by the full
            // literal length.
            const size_t count = std::min<size_t>(static_cast<size_t>(h) + 1, out.size() - o);
            if (n - i < count) return false;
            std::memcpy(out.data() + o, in + i, count);
            i += static_cast<uint64_t>(h) + 1;
            o += count;
        } else if (h != -128) {
            if (i >= n) return false;
            const size_t count = std::min<size_t>(static_cast<size_t>(1 - h), out.size() - o);
            std::memset(out.data() + o, in[i++], count);
            o += count;
        }
    }
    return true;
}

}  // namespace

DecodeResult decodePsd(const uint8_t* data, size_t size, const DecodeOptions& options) {
    Reader r{data, size};
    // 26 bytes is the fixed header: signature 4, version 2, reserved 6, channels 2, height 4,
    // width 4, depth 2, mode 2.
    if (size < 26 || std::memcmp(data, "8BPS", 4) != 0)
        return failure(QStringLiteral("PSD: not a Photoshop file"));
    r.skip(4);
    const auto version = r.number(2);
    r.skip(6);
    const auto channels = static_cast<int>(r.number(2));
    const auto height = r.number(4), width = r.number(4);
    const auto depth = static_cast<int>(r.number(2));
    const auto mode = static_cast<int>(r.number(2));
    // Version 2 widens the layer section length to 8 bytes and the packed row lengths to 4.
    if (version != 1 && version != 2) return failure(QStringLiteral("PSD: unknown version"));
    const QSize full(static_cast<int>(std::min<uint64_t>(width, INT32_MAX)),
                     static_cast<int>(std::min<uint64_t>(height, INT32_MAX)));
    if (QString e = checkClaimedSize(static_cast<int64_t>(width), static_cast<int64_t>(height), options);
        !e.isEmpty())
        return failure(e, full);
    // needed is the number of leading channels used to build a pixel; any channels after them are
    // read past but ignored. Bitmap mode is accepted only at depth 1.
    int needed = 0;
    switch (mode) {
        case Bitmap:
            needed = depth == 1 ? 1 : 0;
            break;
        case Gray:
        case Duotone:
        case Multichannel:
        case Indexed:
            needed = 1;
            break;
        case Rgb:
            needed = 3;
            break;
        case Cmyk:
            needed = 4;
            break;
        default:
            return failure(QStringLiteral("PSD: colour mode %1 not supported").arg(mode), full);
    }
    if (needed == 0 || channels < needed || channels > 56 || (depth != 1 && depth != 8 && depth != 16) ||
        (depth == 1 && mode != Bitmap))
        return failure(QStringLiteral("PSD: layout not supported"), full);

    // Its offset is kept for Indexed mode, whose table is planar: 256 reds, then 256 greens, then
    // 256 blues, hence 768 bytes at least.
    const uint64_t paletteLength = r.number(4);
    const uint64_t paletteAt = r.pos;
    r.skip(paletteLength);
    if (mode == Indexed && paletteLength < 768) return failure(QStringLiteral("PSD: no colour table"), full);
    r.skip(r.number(4));                     // image resources
    r.skip(r.number(version == 2 ? 8 : 4));  // layers and masks
    const auto compression = r.number(2);
    // This single check covers every header and section read above.
    if (!r.ok) return failure(QStringLiteral("PSD: file cut short"), full);
    if (compression > 1)
        return failure(QStringLiteral("PSD: compression %1 not supported").arg(compression), full);

    const int w = static_cast<int>(width), h = static_cast<int>(height);
    // For example, width 10 gives 2 bytes at depth 1 and 20 bytes at depth 16.
    const uint64_t rowBytes = (width * depth + 7) / 8;
    // Channels are stored planar: all rows of channel 0, then all rows of channel 1, and so on.
    const uint64_t rowCount = uint64_t{static_cast<uint64_t>(channels)} * height;
    // Where each row of each channel starts, and how long it is packed.
    std::vector<uint64_t> rowAt, rowLength;
    if (compression == 0) {
        // The check divides rather than multiplies, so a huge row count cannot overflow.
        if ((r.size - r.pos) / rowBytes < rowCount)
            return failure(QStringLiteral("PSD: file cut short"), full);
    } else {
        // Packed data starts with a table holding one length per row of every channel, followed by
        // the rows themselves.
        const int countBytes = version == 2 ? 4 : 2;
        if ((r.size - r.pos) / countBytes < rowCount)
            return failure(QStringLiteral("PSD: file cut short"), full);
        rowAt.resize(rowCount);
        rowLength.resize(rowCount);
        for (uint64_t i = 0; i < rowCount; ++i) rowLength[i] = r.number(countBytes);
        uint64_t at = r.pos;
        for (uint64_t i = 0; i < rowCount; ++i) {
            rowAt[i] = at;
            at += rowLength[i];
        }
        // The rows' end is computed from the claimed lengths and must lie within the file.
        if (at > r.size) return failure(QStringLiteral("PSD: file cut short"), full);
    }

    DecodeResult result;
    result.fullSize = full;
    result.image = newBitmap(w, h);
    if (result.image.isNull()) return failure(QStringLiteral("PSD: out of memory"), full);
    std::vector<std::vector<uint8_t>> rows(needed, std::vector<uint8_t>(rowBytes));
    std::vector<uint8_t> samples(static_cast<size_t>(w) * needed);
    const uint8_t* palette = data + paletteAt;
    for (int y = 0; y < h; ++y) {
        for (int c = 0; c < needed; ++c) {
            // This is the planar row number; with height 100, channel 2 at y 5 is row 205.
            const uint64_t index = uint64_t{static_cast<uint64_t>(c)} * height + y;
            if (compression == 0) {
                // For uncompressed data, r.pos is the first pixel byte right after the compression
                // field.
                std::memcpy(rows[c].data(), data + r.pos + index * rowBytes, rowBytes);
            } else if (!unpackBits(data + rowAt[index], rowLength[index], rows[c])) {
                return failure(QStringLiteral("PSD: damaged row data"), full);
            }
            for (int x = 0; x < w; ++x) {
                uint8_t v;
                if (depth == 1)
                    v = (rows[c][x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255;  // 1 is black
                else if (depth == 16)
                    v = rows[c][x * 2];  // the high byte
                else
                    v = rows[c][x];
                // Samples are interleaved per pixel so the conversion below reads one pixel's
                // channels together.
                samples[static_cast<size_t>(x) * needed + c] = v;
            }
        }
        uint8_t* out = result.image.scanLine(y);
        for (int x = 0; x < w; ++x, out += 3) {
            const uint8_t* s = samples.data() + static_cast<size_t>(x) * needed;
            if (mode == Indexed) {
                out[0] = palette[s[0]];
                out[1] = palette[256 + s[0]];
                out[2] = palette[512 + s[0]];
            } else if (needed == 1) {
                out[0] = out[1] = out[2] = s[0];
            } else if (mode == Cmyk) {  // stored inverted: 255 is no ink
                out[0] = static_cast<uint8_t>(s[0] * s[3] / 255);
                out[1] = static_cast<uint8_t>(s[1] * s[3] / 255);
                out[2] = static_cast<uint8_t>(s[2] * s[3] / 255);
            } else {
                std::memcpy(out, s, 3);
            }
        }
    }
    return result;
}

}  // namespace pelorin::imaging
