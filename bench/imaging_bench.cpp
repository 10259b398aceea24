// Import speed of one big JPEG: read + decode at the needed DCT scale + sample + thumbnail,
// beside libjpeg-turbo's own limit measured in the same run (decode at the same scale and the
// two encodes, no resizing). Prints milliseconds per picture and the ratio limit / ours.
//
// Usage: imaging_bench [width height [rounds]]   (default 6000 4000 15)
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "benchtime.h"
#include "imaging/imageops.h"
#include "import/prepare.h"

using namespace pelorin;
using bench::median;

namespace {

// A ramp with grain strong enough that q90 costs about 0.3 bytes per pixel, as camera photos do.
QImage photoLike(int w, int h) {
    QImage img(w, h, QImage::Format_RGB888);
    uint32_t s = 12345;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = img.scanLine(y);
        for (int x = 0; x < w * 3; ++x) {
            s = s * 1664525u + 1013904223u;
            const int grain = static_cast<int>((s >> 24) % 23) - 11;
            row[x] = static_cast<uint8_t>(std::clamp((x / 3 + y) / 24 % 200 + 30 + grain, 0, 255));
        }
    }
    return img;
}

double fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

}  // namespace

int main(int argc, char** argv) {
    const int w = argc > 2 ? std::atoi(argv[1]) : 6000, h = argc > 2 ? std::atoi(argv[2]) : 4000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 15;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.jpg"));
    const QByteArray jpeg = encodeJpeg(photoLike(w, h), 90);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(jpeg) != jpeg.size()) return 1;
    f.close();
    std::printf("picture %d x %d, %.2f MB (%.2f bytes per pixel)\n", w, h, jpeg.size() / 1e6,
                static_cast<double>(jpeg.size()) / (double(w) * h));

    const ImportSettings settings;
    std::vector<double> ours, limit, decodeOnly, resizeOnly;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        const PreparedPicture p = prepareFile(path, QStringLiteral("JPG"), settings);
        ours.push_back(t.nsecsElapsed() / 1e6);
        if (p.failed) {
            std::printf("failed: %s\n", qPrintable(p.error));
            return 1;
        }

        // The limit: decode at the same scale, encode the 640 and the 100 picture.
        DecodeOptions o;
        o.neededSize = [&](QSize full) { return sampleSizeFor(full, settings); };
        t.restart();
        const DecodeResult d = decodeJpeg(jpeg.constData(), static_cast<size_t>(jpeg.size()), o);
        const double dec = t.nsecsElapsed() / 1e6;
        const QImage sample = d.image.copy(0, 0, p.sampleSize.width(), p.sampleSize.height());
        const QImage thumb = sample.copy(0, 0, 100, 75);
        t.restart();
        const QByteArray a = encodeJpeg(sample, settings.quality), b = encodeJpeg(thumb, 60);
        const double enc = t.nsecsElapsed() / 1e6;
        limit.push_back(dec + enc);
        decodeOnly.push_back(dec);
        t.restart();
        const QImage resized = FitLongSide(d.image, d.fullSize, 640, settings.filter);
        resizeOnly.push_back(t.nsecsElapsed() / 1e6);
        if (a.isEmpty() || b.isEmpty() || resized.isNull()) return 1;
        if (r == 0)
            std::printf("decoded at %d x %d, sample %d x %d\n", d.image.width(), d.image.height(), p.sampleSize.width(),
                        p.sampleSize.height());
    }
    const double o = median(ours), l = median(limit);
    std::printf("ours (read, decode, sample, thumbnail, strip): %.2f ms/picture (%.1f/s)\n", o, 1000 / o);
    std::printf("limit (decode at scale + 2 encodes):          %.2f ms/picture (%.1f/s)\n", l, 1000 / l);
    std::printf("  of which decode %.2f ms; our resize to 640 alone %.2f ms (fastest %.2f)\n", median(decodeOnly),
                median(resizeOnly), fastest(resizeOnly));
    std::printf("ratio limit / ours: %.2f (goal >= 0.8)\n", l / o);
    return 0;
}
