// RAW files through the import's loader: the camera's embedded preview against the half-size
// decode of the same files, both timed in this process, the loader's sample and thumbnail
// included. The DNGs are made from photographs at their full size (a 16-bit RGGB mosaic and a
// JPEG preview of PREVIEW pixels on the longer side), as cameras write them.
//
//   raw_bench PHOTO_FOLDER WORK_FOLDER [--files N] [--runs N] [--preview N]

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <vector>

#include "benchtime.h"
#include "imaging/imageops.h"
#include "import/loaders.h"
#include "support/dngwriter.h"

using namespace pelorin;

namespace {

// One pass over every file; milliseconds, or -1 when a file gives no sample or not the way asked.
double loadAll(const QStringList& files, bool usePreview) {
    ImportSettings settings;
    settings.useRawPreview = usePreview;
    QElapsedTimer timer;
    timer.start();
    for (const QString& f : files) {
        const PreparedPicture p = loadRaw(f, settings);
        if (p.failed || p.sample.isEmpty()) {
            std::fprintf(stderr, "raw_bench: %s: %s\n", qPrintable(f), qPrintable(p.error));
            return -1;
        }
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: raw_bench PHOTO_FOLDER WORK_FOLDER [--files N] [--runs N] [--preview N]\n");
        return 2;
    }
    int count = 6, runs = 3, previewSide = 1920;
    for (int i = 3; i + 1 < argc; i += 2) {
        const QByteArray opt = argv[i];
        const int v = QByteArray(argv[i + 1]).toInt();
        if (opt == "--files")
            count = v;
        else if (opt == "--runs")
            runs = v;
        else if (opt == "--preview")
            previewSide = v;
    }
    const QDir photos(QString::fromLocal8Bit(argv[1]));
    const QDir work(QString::fromLocal8Bit(argv[2]));
    QStringList files;
    QSize sensor;
    for (const QString& name : photos.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name)) {
        if (files.size() >= count) break;
        const QString dng = work.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".dng"));
        if (!QFile::exists(dng)) {
            const DecodeResult photo = decodeFile(photos.filePath(name), QStringLiteral("JPG"));
            if (!photo.ok()) continue;
            test::DngContents c;
            c.mosaicFrom = photo.image.copy(0, 0, photo.image.width() & ~1, photo.image.height() & ~1);
            const QImage preview =
                photo.image.scaled(previewSide, previewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            c.preview = encodeJpeg(preview, 90);
            c.previewSize = preview.size();
            QFile out(dng);
            if (!out.open(QIODevice::WriteOnly) || out.write(test::makeDng(c)) < 0) {
                std::fprintf(stderr, "raw_bench: cannot write %s\n", qPrintable(dng));
                return 1;
            }
        }
        files << dng;
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "raw_bench: no photographs in %s\n", argv[1]);
        return 1;
    }
    sensor = QSize(loadRaw(files.front(), ImportSettings{}).realSize);

    std::vector<double> ours, anchor;
    for (int r = 0; r < runs; ++r) {
        const double a = loadAll(files, false), o = loadAll(files, true);
        if (a < 0 || o < 0) return 1;
        anchor.push_back(a);
        ours.push_back(o);
    }
    const double o = bench::median(ours), a = bench::median(anchor);
    std::printf("%-12s %12s %12s %8s   %s\n", "figure", "ours ms", "anchor ms", "ratio", "goal");
    std::printf(
        "%-12s %12.1f %12.1f %8.2f   >= 10 (%lld DNGs, the first %d x %d, %d-pixel previews; "
        "anchor: the half-size decode of the same files; medians of %d runs)\n",
        "raw-preview", o, a, a / o, static_cast<long long>(files.size()), sensor.width(), sensor.height(),
        previewSide, runs);
    return 0;
}
