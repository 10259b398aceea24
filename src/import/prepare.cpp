#include "import/prepare.h"

#include <QFile>

#include "common/platform/nativefs.h"

#include "imaging/imageops.h"

namespace pelorin {

namespace {

constexpr int kStripSide = 75;
constexpr int kThumbQuality = 60;
constexpr qint64 kMaxFileBytes = qint64{1} << 30;

bool keepsBytes(const QString& ext) {
    if (ext == QLatin1String("JPG") || ext == QLatin1String("JPEG") || ext == QLatin1String("JPE") ||
        ext == QLatin1String("JFIF") || ext == QLatin1String("TIF") || ext == QLatin1String("TIFF"))
        return true;
    // Their EXIF may lie anywhere in the file; a phone's HEIC is a few megabytes, already read.
    return ext == QLatin1String("HEIC") || ext == QLatin1String("HEIF") || ext == QLatin1String("AVIF") ||
           ext == QLatin1String("WEBP") || ext == QLatin1String("JXL");
}

// Whatever was made before the failure is dropped: the caller puts the icon sample in its place.
void fail(PreparedPicture& p, const QString& error) {
    p.failed = true;
    p.sample.clear();
    p.sampleSize = QSize();
    p.thumb.clear();
    p.iconMax = 0;
    p.strip = QImage();
    if (p.error.isEmpty()) p.error = error;
}

// Small pictures (icons) are kept at full quality.
bool isTiny(QSize s) {
    return s.width() <= 32 && s.height() <= 32;
}

QImage thumbLike(const QImage& sample, int v, const ImportSettings& settings) {
    return settings.fullFill ? FillSquare(sample, sample.size(), v, settings.thumbFilter)
                             : FitLongSide(sample, sample.size(), v, settings.thumbFilter);
}

}  // namespace

QSize sampleSizeFor(QSize full, const ImportSettings& settings) {
    switch (settings.sizeType) {
        case 1:
            return fitBoxSize(full, settings.boxWidth, settings.boxHeight);
        case 2:
            return keepAreaSize(full, settings.boxWidth, settings.boxHeight);
        default:
            return fitLongSideSize(full, settings.longSide);
    }
}

void makeSample(const QImage& picture, QSize full, const ImportSettings& settings, PreparedPicture& out) {
    out.realSize = full;
    const QSize size = sampleSizeFor(full, settings);
    if (picture.isNull() || size.isEmpty())
        return fail(
            out, QStringLiteral("no sample for a picture of %1 x %2").arg(full.width()).arg(full.height()));
    const QImage sample = resampleTo(picture, size.width(), size.height(), settings.filter);
    if (sample.isNull()) return fail(out, QStringLiteral("cannot resample"));
    out.sampleSize = sample.size();
    const bool tiny = isTiny(sample.size());
    out.sample = encodeJpeg(sample, tiny ? 100 : settings.quality);
    if (out.sample.isEmpty()) return fail(out, QStringLiteral("cannot encode the sample"));
    QImage thumb;
    if (settings.thumbStore) {
        thumb = thumbLike(sample, settings.thumbSize, settings);
        out.thumb = encodeJpeg(thumb, tiny ? 100 : kThumbQuality);
        if (out.thumb.isEmpty()) return fail(out, QStringLiteral("cannot encode the thumbnail"));
        out.iconMax = settings.thumbSize;
    }
    // The strip only shows progress: from a thumbnail at least as large it is made faster and
    // looks the same as from the sample.
    const bool fromThumb = !thumb.isNull() && settings.thumbSize >= kStripSide && !tiny;
    out.strip = fromThumb ? thumbLike(thumb, kStripSide, settings) : thumbLike(sample, kStripSide, settings);
}

PreparedPicture prepareFile(const QString& path, const QString& extension, const ImportSettings& settings) {
    PreparedPicture p;
    p.path = path;
    p.extension = extension.toUpper();
    if (!isPictureExtension(p.extension)) return p;
    p.handled = true;

    // The path is the walk's lossless text of the file's name bytes, which need not be UTF-8.
    QFile f;
    QString why;
    if (!openNative(f, nativeFromText(path), &why)) {
        fail(p, QStringLiteral("cannot open: ") + why);
        return p;
    }
    if (f.size() > kMaxFileBytes) {
        fail(p, QStringLiteral("file too large"));
        return p;
    }
    const QByteArray bytes = f.readAll();
    f.close();
    if (keepsBytes(p.extension)) p.fileHead = bytes;

    // The decoders give the rows as stored; the sample, the thumbnail and RealWidth x RealHeight
    // are those of the upright picture. Turning the reduced decode costs little.
    const Orientation orientation = exifOrientation(bytes);
    DecodeOptions options;
    options.neededSize = [&settings, orientation](QSize stored) {
        return uprightSize(sampleSizeFor(uprightSize(stored, orientation), settings), orientation);
    };
    const DecodeResult d = decodeBytes(bytes, p.extension, options);
    if (!d.ok()) {
        p.realSize = uprightSize(d.fullSize, orientation);
        fail(p, d.error);
        return p;
    }
    makeSample(orientUpright(d.image, orientation), uprightSize(d.fullSize, orientation), settings, p);
    return p;
}

PreparedPicture prepareIcon(const QString& path, const ImportSettings& settings) {
    PreparedPicture p;
    p.path = path;
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    p.extension =
        dot >= 0 && path.indexOf(QLatin1Char('/'), dot) < 0 ? path.mid(dot + 1).toUpper() : QString();
    const QImage icon = typeIcon(path);
    makeSample(icon, icon.size(), settings, p);
    return p;
}

}  // namespace pelorin
