// The web gallery export timed inside the process, and its in-process anchor.
//
//   html_export_bench ours ALBUM_DIR TEMPLATE PAGE [LONG_SIDE]
//       every picture of the album (in FileID order) on one page PAGE, icons of 100 pixels;
//       with LONG_SIDE the samples resized to it at quality 70, else copied as stored
//   html_export_bench anchor SAMPLES_DIR OUT_DIR LONG_SIDE
//       libjpeg-turbo on two threads doing the same decodes and encodes for each JPEG in
//       SAMPLES_DIR: decoded at the smallest DCT scale that keeps LONG_SIDE, cut down to
//       LONG_SIDE and to 100 pixels by picking pixels (no filter), both encoded at quality 70 and
//       written to OUT_DIR
//   html_export_bench floor SAMPLES_DIR
//       only the decodes an icon of 100 pixels needs (the smallest DCT scale that keeps 100), on
//       two threads, the samples read into memory beforehand: the time no export can undercut
//       while it decodes the samples for its icons
//
// Each prints the microseconds it took (the album's opening excluded, as in the window).

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "catalog/engine/table.h"
#include "catalog/tables.h"
#include "export/htmlexport.h"

using namespace pelorin;

namespace {

// Opens the album, collects every FileID in ByID order and times only the exportHtml call, so
// opening the album and walking the table are left out of the figure.
int ours(const QString& album, const QString& templatePath, const QString& page, int longSide) {
    Catalog catalog;
    if (!catalog.openAlbum(album).isEmpty()) {
        std::fprintf(stderr, "html_export_bench: no album in %s\n", qPrintable(album));
        return 1;
    }
    QList<int> ids;
    Table& pictures = catalog.pictureTable();
    pictures.setIndex(u"ByID");
    for (pictures.first(); !pictures.eof(); pictures.next())
        ids << static_cast<int>(pictures.field(u"FileID").toInt());
    HtmlExportOptions o;
    o.templatePath = templatePath;
    o.pagePath = page;
    o.title = QStringLiteral("Bench");
    o.iconSize = 100;
    // A LONG_SIDE of 0, which main passes when the argument is absent, turns resizing off and the
    // samples are copied as stored.
    o.resize = longSide > 0;
    o.size = longSide;
    o.quality = 70;
    QElapsedTimer timer;
    timer.start();
    const HtmlExportResult r = exportHtml(catalog, album, ids, o);
    const qint64 us = timer.nsecsElapsed() / 1000;
    // A short count or any listed problem also counts as failure, so a partly done export never
    // prints a time.
    if (!r.ok() || r.exported != ids.size() || !r.problems.isEmpty()) {
        std::fprintf(stderr, "html_export_bench: %s %s (%d of %lld)\n", qPrintable(r.error),
                     qPrintable(r.problems.join(QLatin1Char(' '))), r.exported,
                     static_cast<long long>(ids.size()));
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(us));
    return 0;
}

// Packed 8-bit RGB rows with no padding: rgb holds exactly w * h * 3 bytes.
struct Pixels {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
};

// Decodes at the largest libjpeg scale of 1/8, 1/4, 1/2 or 1/1 whose long side still reaches
// longSide. For a 4000-pixel long side and longSide 1024: 1/8 gives 500 and 1/4 gives 1000, both
// too small, so 1/2 (2000) is used. Only a header that fails to read returns false; out is resized
// on each call, so one Pixels can be reused.
bool decode(const QByteArray& bytes, int longSide, Pixels* out) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK) return jpeg_destroy_decompress(&d), false;
    const int full = static_cast<int>(std::max(d.image_width, d.image_height));
    int scale = 8;
    while (scale > 1 && (full + scale - 1) / scale < longSide) scale /= 2;
    d.scale_num = 1;
    d.scale_denom = static_cast<unsigned>(scale);
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    out->w = static_cast<int>(d.output_width);
    out->h = static_cast<int>(d.output_height);
    out->rgb.resize(static_cast<size_t>(out->w) * out->h * 3);
    while (d.output_scanline < d.output_height) {
        // Each scanline is decoded straight into its place in out->rgb, so no row copy is needed.
        unsigned char* row = out->rgb.data() + static_cast<size_t>(d.output_scanline) * out->w * 3;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return true;
}

// Nearest-pixel scaling with no filter: f brings the long side to longSide, each side rounded and
// at least 1. Each output row and column reads the source pixel at the integer-divided position;
// for 2000x1500 to 100, the output is 100x75 and output row 10 reads source row 10 * 1500 / 75 =
// 200.
Pixels pick(const Pixels& in, int longSide) {
    Pixels out;
    const double f = static_cast<double>(longSide) / std::max(in.w, in.h);
    out.w = std::max(1, static_cast<int>(in.w * f + 0.5));
    out.h = std::max(1, static_cast<int>(in.h * f + 0.5));
    out.rgb.resize(static_cast<size_t>(out.w) * out.h * 3);
    for (int y = 0; y < out.h; ++y) {
        const unsigned char* src = in.rgb.data() + static_cast<size_t>(y * in.h / out.h) * in.w * 3;
        unsigned char* dst = out.rgb.data() + static_cast<size_t>(y) * out.w * 3;
        for (int x = 0; x < out.w; ++x)
            std::copy_n(src + static_cast<size_t>(x * in.w / out.w) * 3, 3, dst + x * 3);
    }
    return out;
}

// jpeg_mem_dest allocates the output buffer itself; its bytes are copied into the QByteArray and
// the buffer is then released with free.
QByteArray encode(const Pixels& p, int quality) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = static_cast<JDIMENSION>(p.w);
    c.image_height = static_cast<JDIMENSION>(p.h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // jpeg_write_scanlines takes non-const row pointers; the rows are only read.
        auto* row = const_cast<unsigned char*>(p.rgb.data() + static_cast<size_t>(c.next_scanline) * p.w * 3);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    QByteArray bytes(reinterpret_cast<const char*>(mem), static_cast<qsizetype>(size));
    free(mem);
    return bytes;
}

// True only when every byte of the buffer was written.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The calling thread and one helper thread take names from a shared counter. For each file: read,
// decode at the scale that keeps longSide, cut down to longSide, then cut that sample down to 100
// for the icon, and encode both at quality 70. File reads fall inside the timed span. A thread
// whose file fails to open or decode stops taking files while the other goes on; an empty folder
// also counts as failure.
int anchor(const QString& samples, const QString& outFolder, int longSide) {
    const QStringList names = QDir(samples).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    QElapsedTimer timer;
    timer.start();
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        // The post-increment on the atomic hands each index to exactly one thread.
        for (int i; (i = next++) < names.size();) {
            QFile in(samples + QLatin1Char('/') + names[i]);
            Pixels full;
            if (!in.open(QIODevice::ReadOnly) || !decode(in.readAll(), longSide, &full)) {
                failed = true;
                return;
            }
            const Pixels sample = pick(full, longSide);
            // The icon is cut from the sample, not from the full decode.
            const Pixels icon = pick(sample, 100);
            // Output names come from the index in the sorted list, so the two threads never write
            // the same file.
            const QString base = outFolder + QLatin1Char('/') + QString::number(i);
            if (!writeFile(base + QStringLiteral(".jpg"), encode(sample, 70)) ||
                !writeFile(base + QStringLiteral("_icon.jpg"), encode(icon, 70)))
                failed = true;
        }
    };
    std::thread helper(work);
    work();
    helper.join();
    const qint64 us = timer.nsecsElapsed() / 1000;
    if (failed || names.isEmpty()) {
        std::fprintf(stderr, "html_export_bench: the anchor failed in %s\n", qPrintable(samples));
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(us));
    return 0;
}

// Every sample is read into memory before the timer starts, so only the decodes at the scale that
// keeps 100 are timed. Each thread reuses one Pixels and discards the result; an unreadable file
// ends the run before any timing.
int decodeFloor(const QString& samples) {
    const QStringList names = QDir(samples).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    std::vector<QByteArray> bytes;
    for (const QString& name : names) {
        QFile in(samples + QLatin1Char('/') + name);
        if (!in.open(QIODevice::ReadOnly))
            return std::fprintf(stderr, "html_export_bench: %s unreadable\n", qPrintable(name)), 1;
        bytes.push_back(in.readAll());
    }
    QElapsedTimer timer;
    timer.start();
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        Pixels p;
        for (size_t i; (i = next++) < bytes.size();)
            if (!decode(bytes[i], 100, &p)) failed = true;
    };
    std::thread helper(work);
    work();
    helper.join();
    const qint64 us = timer.nsecsElapsed() / 1000;
    if (failed || bytes.empty()) {
        std::fprintf(stderr, "html_export_bench: the floor failed in %s\n", qPrintable(samples));
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(us));
    return 0;
}

}  // namespace

// Dispatches on the mode word and the exact argument count; any other combination prints the usage
// and returns 2. std::atoi turns a non-numeric LONG_SIDE into 0.
int main(int argc, char** argv) {
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("ours") && (argc == 5 || argc == 6))
        return ours(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                    QString::fromLocal8Bit(argv[4]), argc == 6 ? std::atoi(argv[5]) : 0);
    if (mode == QLatin1String("anchor") && argc == 5)
        return anchor(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
    if (mode == QLatin1String("floor") && argc == 3) return decodeFloor(QString::fromLocal8Bit(argv[2]));
    std::fprintf(stderr,
                 "usage: html_export_bench ours ALBUM_DIR TEMPLATE PAGE [LONG_SIDE]\n"
                 "       html_export_bench anchor SAMPLES_DIR OUT_DIR LONG_SIDE\n"
                 "       html_export_bench floor SAMPLES_DIR\n");
    return 2;
}
