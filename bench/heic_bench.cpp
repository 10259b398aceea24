// The anchor of heic_bench.sh: libheif decoding HEIC files to 8-bit RGB rows in-process, on a given
// number of threads that take the files in turn. The files are read into memory first; only the
// decodes are timed. Prints the wall time in microseconds.
//
// Usage: heic_bench THREADS FILE...
#include <QByteArray>
#include <QFile>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <libheif/heif.h>

namespace {

// One decode as a viewer would ask for it, with libheif's own settings; false when it fails.
bool decode(const QByteArray& bytes) {
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    bool ok = heif_context_read_from_memory_without_copy(context, bytes.constData(),
                                                         static_cast<size_t>(bytes.size()), nullptr)
                      .code == heif_error_Ok &&
              heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok;
    if (ok) {
        heif_decoding_options* options = heif_decoding_options_alloc();
        options->convert_hdr_to_8bit = 1;
        ok = heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, options)
                 .code == heif_error_Ok;
        heif_decoding_options_free(options);
    }
    if (image) heif_image_release(image);
    if (handle) heif_image_handle_release(handle);
    heif_context_free(context);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: heic_bench THREADS FILE...\n");
        return 2;
    }
    const int threads = std::max(1, std::atoi(argv[1]));
    std::vector<QByteArray> files;
    for (int i = 2; i < argc; ++i) {
        QFile f(QString::fromLocal8Bit(argv[i]));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "heic_bench: cannot open %s\n", argv[i]);
            return 1;
        }
        files.push_back(f.readAll());
    }
    std::atomic<size_t> next{0};
    std::atomic<int> failed{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (size_t i = next++; i < files.size(); i = next++)
                if (!decode(files[i])) ++failed;
        });
    for (std::thread& w : workers) w.join();
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
            .count();
    if (failed) {
        std::fprintf(stderr, "heic_bench: %d files failed to decode\n", failed.load());
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(us));
    return 0;
}
