// GIF with giflib's record API: only the first image is read, so a file with many frames (or
// frames claiming huge sizes) costs no more than its first. DGifSlurp would read them all.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <gif_lib.h>

#include "imaging/decoders_p.h"

namespace pelorin::imaging {

namespace {

// The in-memory source that giflib reads from through onRead. pos only advances and never passes
// size.
struct Memory {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

int onRead(GifFileType* gif, GifByteType* out, int n) {
    auto* m = static_cast<Memory*>(gif->UserData);
    // A negative request is treated as zero. At the end of the data fewer bytes than asked are
    // copied, and that count is returned.
    const size_t take = std::min<size_t>(n < 0 ? 0 : static_cast<size_t>(n), m->size - m->pos);
    std::memcpy(out, m->data + m->pos, take);
    m->pos += take;
    return static_cast<int>(take);
}

struct GifCloser {
    void operator()(GifFileType* g) const {
        int err = 0;
        // The close error is ignored because nothing is left to report it to.
        DGifCloseFile(g, &err);
    }
};

QString gifError(int code) {
    // For codes without a text, the message falls back to "damaged file".
    const char* text = GifErrorString(code);
    return QStringLiteral("GIF: ") + QString::fromLatin1(text ? text : "damaged file");
}

}  // namespace

DecodeResult decodeGif(const uint8_t* data, size_t size, const DecodeOptions& options) {
    // The signature is checked before giflib is opened, so other formats fail with a clear
    // message.
    if (size < 6 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
        return failure(QStringLiteral("GIF: not a GIF file"));
    Memory mem{data, size, 0};
    int err = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&mem, onRead, &err));
    if (!gif) return failure(gifError(err));

    // This comes from the last graphics control extension seen before the first image. Indices run
    // from 0 to 255, so -1 matches no pixel.
    int transparent = -1;
    // Extension records are read and drained until the first image descriptor. A terminator
    // reached before any image is a failure.
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return failure(gifError(gif->Error));
        if (type == TERMINATE_RECORD_TYPE) return failure(QStringLiteral("GIF: no image in the file"));
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return failure(gifError(gif->Error));
            // block[0] is the sub-block length, and a graphics control block needs at least 4
            // bytes.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
                    transparent = gcb.TransparentColor;
            }
            // The remaining sub-blocks are drained so that the next DGifGetRecordType starts at a
            // record boundary.
            while (block) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                    return failure(gifError(gif->Error));
            }
            continue;
        }
        if (type == IMAGE_DESC_RECORD_TYPE) break;
    }
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return failure(gifError(gif->Error));
    const GifImageDesc& desc = gif->Image;
    // The canvas is the logical screen, grown to hold the frame when a broken encoder wrote a
    // smaller screen.
    const int64_t canvasW = std::max<int64_t>(gif->SWidth, int64_t{desc.Left} + desc.Width);
    const int64_t canvasH = std::max<int64_t>(gif->SHeight, int64_t{desc.Top} + desc.Height);
    const QSize full(static_cast<int>(canvasW), static_cast<int>(canvasH));
    if (QString e = checkClaimedSize(canvasW, canvasH, options); !e.isEmpty()) return failure(e, full);
    if (desc.Width <= 0 || desc.Height <= 0) return failure(QStringLiteral("GIF: picture of size 0"), full);
    // The frame's local colour table takes precedence over the global one.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || !map->Colors || map->ColorCount <= 0)
        return failure(QStringLiteral("GIF: no colour table"), full);

    DecodeResult result;
    result.fullSize = full;
    result.image = newBitmap(full.width(), full.height());
    if (result.image.isNull()) return failure(QStringLiteral("GIF: out of memory"), full);
    result.image.fill(Qt::white);  // transparent pixels and any part the frame leaves uncovered

    std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));
    // Interlaced rows arrive pass by pass. Example: rows 0, 8, 16..., then 4, 12..., then 2, 6,
    // 10..., then every odd row. y follows that order so each line lands on its own row.
    static constexpr int kOffsets[] = {0, 4, 2, 1}, kSteps[] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    int rowsRead = 0;
    for (int pass = 0; pass < passes; ++pass) {
        const int first = desc.Interlace ? kOffsets[pass] : 0, step = desc.Interlace ? kSteps[pass] : 1;
        for (int y = first; y < desc.Height; y += step) {
            if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) {
                // Cut short: keep the rows that arrived, as a damaged JPEG keeps its top.
                if (rowsRead == 0) return failure(gifError(gif->Error), full);
                result.warning = gifError(gif->Error);
                return result;
            }
            ++rowsRead;
            uint8_t* out = result.image.scanLine(desc.Top + y) + desc.Left * 3;
            for (int x = 0; x < desc.Width; ++x, out += 3) {
                const int index = line[x];
                // Transparent pixels and indices beyond the colour table are skipped, leaving
                // white.
                if (index == transparent || index >= map->ColorCount) continue;
                out[0] = map->Colors[index].Red;
                out[1] = map->Colors[index].Green;
                out[2] = map->Colors[index].Blue;
            }
        }
    }
    return result;
}

}  // namespace pelorin::imaging
