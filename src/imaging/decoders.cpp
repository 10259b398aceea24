// Choosing the decoder: by extension, and for the general reader by the file's first bytes.
#include <QFile>

#include <QHash>
#include <algorithm>
#include <cstring>
#include "common/platform/nativefs.h"

#include "imaging/decoders_p.h"
#include "imaging/imageops.h"

namespace pelorin {

namespace {

using namespace imaging;

// decodeFile checks this limit against the file size before reading anything.
constexpr qint64 kMaxFileBytes = qint64{1} << 30;

// General means the format is decided from the contents by sniff. Unsupported always ends in an
// error.
enum class Route { General, Jpeg, Png, Gif, Tiff, Psd, Eps, Magick, Webp, Jxl, Heif, Unsupported };

struct Decoder {
    Route route;
    // This is read only for Route::Magick; every other route carries nullptr.
    const char* coder;  // GraphicsMagick coder for Route::Magick
};

// The picture extensions and the decoder that belongs to each. The Truevision family (TGA, WIN,
// VST, VDA, ICB), the PCX family (PCC, SCR) and the SGI family (RGB, RGBA, BW) share a coder.
const QHash<QString, Decoder>& decoderTable() {
    // Keys are upper case, and both lookups upper-case the extension first. The function-local
    // static is built once, and C++ makes that initialisation safe when several threads reach it.
    static const QHash<QString, Decoder> table = {
        {QStringLiteral("JPG"), {Route::General, nullptr}},
        {QStringLiteral("JPEG"), {Route::General, nullptr}},
        {QStringLiteral("JFIF"), {Route::Jpeg, nullptr}},
        {QStringLiteral("JPE"), {Route::Jpeg, nullptr}},
        {QStringLiteral("PNG"), {Route::Png, nullptr}},
        {QStringLiteral("GIF"), {Route::Gif, nullptr}},
        {QStringLiteral("TIF"), {Route::Tiff, nullptr}},
        {QStringLiteral("TIFF"), {Route::Tiff, nullptr}},
        {QStringLiteral("FAX"), {Route::Magick, "FAX"}},
        {QStringLiteral("BMP"), {Route::Magick, "BMP"}},
        {QStringLiteral("DIB"), {Route::Magick, "BMP"}},
        {QStringLiteral("RLE"), {Route::Magick, "BMP"}},
        {QStringLiteral("ICO"), {Route::Magick, "ICO"}},
        {QStringLiteral("TGA"), {Route::Magick, "TGA"}},
        {QStringLiteral("WIN"), {Route::Magick, "TGA"}},
        {QStringLiteral("VST"), {Route::Magick, "TGA"}},
        {QStringLiteral("VDA"), {Route::Magick, "TGA"}},
        {QStringLiteral("ICB"), {Route::Magick, "TGA"}},
        {QStringLiteral("PCX"), {Route::Magick, "PCX"}},
        {QStringLiteral("PCC"), {Route::Magick, "PCX"}},
        {QStringLiteral("SCR"), {Route::Magick, "PCX"}},
        {QStringLiteral("SGI"), {Route::Magick, "SGI"}},
        {QStringLiteral("RGB"), {Route::Magick, "SGI"}},
        {QStringLiteral("RGBA"), {Route::Magick, "SGI"}},
        {QStringLiteral("BW"), {Route::Magick, "SGI"}},
        {QStringLiteral("PPM"), {Route::Magick, "PNM"}},
        {QStringLiteral("PGM"), {Route::Magick, "PNM"}},
        {QStringLiteral("PBM"), {Route::Magick, "PNM"}},
        {QStringLiteral("PCD"), {Route::Magick, "PCD"}},
        {QStringLiteral("RLA"), {Route::Magick, "RLA"}},
        {QStringLiteral("RPF"), {Route::Magick, "RLA"}},
        {QStringLiteral("CUT"), {Route::Magick, "CUT"}},
        {QStringLiteral("PSD"), {Route::Psd, nullptr}},
        {QStringLiteral("PDD"), {Route::Psd, nullptr}},
        {QStringLiteral("EPS"), {Route::Eps, nullptr}},
        {QStringLiteral("WEBP"), {Route::Webp, nullptr}},
        {QStringLiteral("JXL"), {Route::Jxl, nullptr}},
        {QStringLiteral("HEIC"), {Route::Heif, nullptr}},
        {QStringLiteral("HEIF"), {Route::Heif, nullptr}},
        {QStringLiteral("AVIF"), {Route::Heif, nullptr}},
        // No decoder of their own: the contents may still be a format we know.
        {QStringLiteral("PIC"), {Route::General, nullptr}},
        {QStringLiteral("CEL"), {Route::General, nullptr}},
        {QStringLiteral("PSP"), {Route::General, nullptr}},
        {QStringLiteral("WMF"), {Route::Unsupported, nullptr}},
        {QStringLiteral("EMF"), {Route::Unsupported, nullptr}},
    };
    return table;
}

bool startsWith(const uint8_t* d, size_t n, const char* magic, size_t len) {
    // This returns false when the data is shorter than the magic, so no read goes past the end.
    // The length is passed explicitly because several magics contain zero bytes.
    return n >= len && std::memcmp(d, magic, len) == 0;
}

bool isTiff(const uint8_t* d, size_t n) {
    // The first two bytes give the byte order (II or MM), followed by 42 ('*') for classic TIFF or
    // 43 ('+') for BigTIFF.
    return startsWith(d, n, "II*\0", 4) || startsWith(d, n, "MM\0*", 4) || startsWith(d, n, "II+\0", 4) ||
           startsWith(d, n, "MM\0+", 4);
}

// An ISO media file whose brands say it holds HEIF or AVIF pictures. The compatible brands count
// too: many phones write "mif1" first. Videos (isom, mp42, qt) stay out.
bool isHeif(const uint8_t* d, size_t n) {
    if (n < 16 || std::memcmp(d + 4, "ftyp", 4) != 0) return false;
    // This is the big-endian box size from the first four bytes. Clamping it to n keeps a box that
    // claims more than the data from being read past the end.
    const size_t box = size_t{d[0]} << 24 | size_t{d[1]} << 16 | size_t{d[2]} << 8 | d[3];
    const size_t end = std::min(box, n);
    static const char* const brands[] = {"heic", "heix", "heim", "heis", "hevc",
                                         "hevx", "mif1", "msf1", "avif", "avis"};
    // Offset 8 is the major brand and offsets from 16 on are compatible brands. Only whole 4-byte
    // brands lying inside both the box and the data are compared.
    for (size_t at = 8; at + 4 <= end; at += 4) {
        if (at == 12) continue;  // the minor version
        for (const char* brand : brands)
            if (std::memcmp(d + at, brand, 4) == 0) return true;
    }
    return false;
}

// The decoder the contents call for; Route::Unsupported when they are of no known kind.
Decoder sniff(const uint8_t* d, size_t n) {
    // The checks run in order and the first match wins. The short, weak signatures (two to four
    // bytes) come after the longer ones.
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return {Route::Jpeg, nullptr};
    if (startsWith(d, n, "\x89PNG\r\n\x1a\n", 8)) return {Route::Png, nullptr};
    if (startsWith(d, n, "GIF87a", 6) || startsWith(d, n, "GIF89a", 6)) return {Route::Gif, nullptr};
    if (isTiff(d, n)) return {Route::Tiff, nullptr};
    if (startsWith(d, n, "8BPS", 4)) return {Route::Psd, nullptr};
    if (startsWith(d, n, "\xC5\xD0\xD3\xC6", 4)) return {Route::Eps, nullptr};
    if (n >= 12 && startsWith(d, n, "RIFF", 4) && std::memcmp(d + 8, "WEBP", 4) == 0)
        return {Route::Webp, nullptr};
    if (startsWith(d, n, "\xFF\x0A", 2) || startsWith(d, n, "\0\0\0\x0CJXL \r\n\x87\n", 12))
        return {Route::Jxl, nullptr};
    if (isHeif(d, n)) return {Route::Heif, nullptr};
    if (startsWith(d, n, "BM", 2)) return {Route::Magick, "BMP"};
    // A "P" followed by a digit from 1 to 6 and then whitespace.
    if (n >= 3 && d[0] == 'P' && d[1] >= '1' && d[1] <= '6' &&
        (d[2] == ' ' || d[2] == '\n' || d[2] == '\r' || d[2] == '\t'))
        return {Route::Magick, "PNM"};
    if (n >= 4 && d[0] == 0x01 && d[1] == 0xDA && d[2] <= 1) return {Route::Magick, "SGI"};
    if (n >= 6 && d[0] == 0 && d[1] == 0 && d[2] == 1 && d[3] == 0 && (d[4] | d[5]) != 0)
        return {Route::Magick, "ICO"};
    if (n >= 4 && d[0] == 0x0A && d[1] <= 5 && d[2] == 1) return {Route::Magick, "PCX"};
    if (n >= 2 && d[0] == 0x52 && d[1] == 0xCC) return {Route::Magick, "RLE"};
    // This signature lies 2048 bytes in, so only files of at least 2055 bytes can match it.
    if (n >= 2048 + 7 && std::memcmp(d + 2048, "PCD_IPI", 7) == 0) return {Route::Magick, "PCD"};
    return {Route::Unsupported, nullptr};
}

DecodeResult decodeEpsPreview(const uint8_t* d, size_t n, const DecodeOptions& options) {
    // The DOS EPS header: magic, then offsets and lengths of PostScript, WMF and TIFF parts.
    if (n < 30) return failure(QStringLiteral("EPS: file cut short"));
    // Reads a little-endian 32-bit value.
    auto u32 = [&](size_t at) {
        return uint64_t{d[at]} | uint64_t{d[at + 1]} << 8 | uint64_t{d[at + 2]} << 16 |
               uint64_t{d[at + 3]} << 24;
    };
    const uint64_t at = u32(20), length = u32(24);
    // The test `length > n - at` is written this way so that at + length is never summed and
    // cannot overflow. Example: n = 1000 and at = 900 leave 100 bytes, so a length of 200 is
    // refused.
    if (length == 0 || at > n || length > n - at)
        return failure(QStringLiteral("EPS: no TIFF preview (PostScript is not rendered)"));
    return decodeTiff(d + at, static_cast<size_t>(length), options);
}

// Declared ahead because general and run call each other. sniff never returns Route::General, so
// this recursion goes at most one level deep.
DecodeResult run(Decoder dec, const uint8_t* d, size_t n, const DecodeOptions& options);

// Recognises the format from the contents.
DecodeResult general(const uint8_t* d, size_t n, const DecodeOptions& options) {
    const Decoder dec = sniff(d, n);
    // Unrecognised contents stop here, before run is called.
    if (dec.route == Route::Unsupported) return failure(QStringLiteral("unknown picture format"));
    DecodeResult r = run(dec, d, n, options);
    // GraphicsMagick's TIFF coder knows layouts that libtiff's RGBA interface refuses.
    if (!r.ok() && dec.route == Route::Tiff) {
        DecodeResult second = decodeMagick(d, n, "TIFF", options);
        if (second.ok()) return second;
    }
    return r;
}

DecodeResult run(Decoder dec, const uint8_t* d, size_t n, const DecodeOptions& options) {
    switch (dec.route) {
        case Route::General:
            return general(d, n, options);
        case Route::Jpeg:
            // The JPEG decoder takes char data, unlike the others.
            return decodeJpeg(reinterpret_cast<const char*>(d), n, options);
        case Route::Png:
            return decodePng(d, n, options);
        case Route::Gif:
            return decodeGif(d, n, options);
        case Route::Tiff:
            return decodeTiff(d, n, options);
        case Route::Psd:
            return decodePsd(d, n, options);
        case Route::Eps:
            return decodeEpsPreview(d, n, options);
        case Route::Magick:
            return decodeMagick(d, n, dec.coder, options);
        case Route::Webp:
            return decodeWebp(d, n, options);
        case Route::Jxl:
            return decodeJxl(d, n, options);
        case Route::Heif:
            return decodeHeif(d, n, options);
        case Route::Unsupported:
            break;
    }
    // Reached only for Route::Unsupported.
    return failure(QStringLiteral("format not supported"));
}

}  // namespace

bool isPictureExtension(const QString& extension) {
    // Case-insensitive: "jpg" and "JPG" give the same answer.
    return decoderTable().contains(extension.toUpper());
}

DecodeResult decodeBytes(const QByteArray& data, const QString& extension, const DecodeOptions& options) {
    // Empty data is refused before its pointer is used.
    if (data.isEmpty()) return failure(QStringLiteral("empty file"));
    const auto* d = reinterpret_cast<const uint8_t*>(data.constData());
    const auto n = static_cast<size_t>(data.size());
    const QString ext = extension.toUpper();
    const auto it = decoderTable().constFind(ext);
    // An extension missing from the table is refused even when the contents would be recognised.
    if (it == decoderTable().constEnd())
        return failure(QStringLiteral("no decoder for extension \"%1\"").arg(ext));
    Decoder dec = *it;
    // A FAX file is mostly a TIFF with Group 3 data; GraphicsMagick's FAX coder reads raw Group 3.
    if (ext == QLatin1String("FAX") && isTiff(d, n)) dec = {Route::Tiff, nullptr};
    // RLE is a run-length Windows bitmap, or once in a while a Utah RLE file.
    if (ext == QLatin1String("RLE") && n >= 2 && d[0] == 0x52 && d[1] == 0xCC) dec = {Route::Magick, "RLE"};
    DecodeResult r = run(dec, d, n, options);
    // For TIFF-routed files, general then tries again by contents. A misnamed JPEG is decoded as
    // JPEG, and real TIFF contents get decodeTiff once more, followed by GraphicsMagick's TIFF
    // coder.
    if (!r.ok() && dec.route == Route::Tiff) {
        DecodeResult second = general(d, n, options);
        if (second.ok()) return second;
    }
    return r;
}

DecodeResult decodeFile(const QString& path, const QString& extension, const DecodeOptions& options) {
    QFile f;
    QString why;
    if (!openNative(f, nativeFromText(path), &why)) return failure(QStringLiteral("cannot open: ") + why);
    // The size is checked before readAll, so oversized files are never loaded. The extension comes
    // from the caller, not from the path.
    if (f.size() > kMaxFileBytes) return failure(QStringLiteral("file too large"));
    const QByteArray data = f.readAll();
    return decodeBytes(data, extension, options);
}

}  // namespace pelorin
