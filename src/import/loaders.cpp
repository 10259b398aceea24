#include "import/loaders.h"

#include <libraw/libraw.h>
#include <QFile>
#include <QStringList>
#include <cmath>
#include <memory>

#include "common/platform/nativefs.h"
#include "imaging/imageops.h"
#include "imaging/videodecoder.h"
#include "import/prepare.h"

namespace pelorin {

namespace {
constexpr qint64 kFirstMarker = 250;
constexpr qint64 kLastMarker = 99999;
constexpr qint64 kMaxFrameBytes = qint64{64} * 1024 * 1024;
constexpr int64_t kMaxRawPixels = int64_t{400} * 1000 * 1000;
constexpr qint64 kRawExifHeadBytes = qint64{4} * 1024 * 1024;

bool openFile(QFile& f, const QString& path, QString* error) { return openNative(f, nativeFromText(path), error); }
}  // namespace

bool isRawExtension(const QString& extension) {
    static const QStringList raw = {
        QStringLiteral("CRW"), QStringLiteral("DCR"), QStringLiteral("DIR"), QStringLiteral("MRW"),
        QStringLiteral("NEF"), QStringLiteral("ORF"), QStringLiteral("RAF"), QStringLiteral("SRF"),
        QStringLiteral("X3F"), QStringLiteral("CR2"), QStringLiteral("CR3"), QStringLiteral("NRW"),
        QStringLiteral("ARW"), QStringLiteral("SR2"), QStringLiteral("DNG"), QStringLiteral("RW2"),
        QStringLiteral("PEF"), QStringLiteral("SRW"), QStringLiteral("3FR"), QStringLiteral("IIQ")};
    return raw.contains(extension);
}

PreparedPicture loadMovieFrame(const QString& path, const ImportSettings& settings) {
    PreparedPicture out;
    out.path = path;
    out.extension = QStringLiteral("MOV");
    QFile f;
    if (!openFile(f, path, &out.error)) {
        out.failed = true;
        return out;
    }
    const QByteArray head = f.read(kLastMarker + 4);
    qint64 at = -1;
    for (qint64 i = kFirstMarker; i <= kLastMarker && i + 4 <= head.size(); ++i) {
        if (head.at(i) == 'm' && head.at(i + 1) == 'd' && head.at(i + 2) == 'a' && head.at(i + 3) == 't') {
            at = i;
            break;
        }
    }
    if (at < 0) return out;  // no frame: not handled, the icon stands in
    if (!f.seek(at + 4)) return out;
    const QByteArray frame = f.read(kMaxFrameBytes);
    DecodeOptions options;
    options.neededSize = [&settings](QSize full) { return sampleSizeFor(full, settings); };
    const DecodeResult decoded = decodeJpeg(frame.constData(), static_cast<size_t>(frame.size()), options);
    if (!decoded.ok()) return out;
    out.handled = true;
    makeSample(decoded.image, decoded.fullSize, settings, out);
    return out;
}

PreparedPicture loadVideo(const QString& path, const QString& extension, const ImportSettings& settings) {
    PreparedPicture out;
    out.path = path;
    out.extension = extension;
    DecodeOptions options;
    options.neededSize = [&settings](QSize full) { return sampleSizeFor(full, settings); };
    const DecodeResult decoded = decodeVideoFile(path, options, &out.video);
    if (!decoded.ok() && extension == QLatin1String("MOV")) {
        // Old cameras' QuickTime files hold a JPEG frame FFmpeg may not find.
        PreparedPicture old = loadMovieFrame(path, settings);
        if (old.handled || !out.video.known()) {
            old.video = out.video;
            return old;
        }
    }
    out.handled = true;
    if (!decoded.ok()) {
        out.failed = true;
        out.error = decoded.error;
        return out;
    }
    makeSample(decoded.image, decoded.fullSize, settings, out);
    return out;
}

namespace {

// LibRaw's flip (dcraw's code of the TIFF orientation) as the orientation it stands for.
Orientation orientationOfFlip(int flip) {
    switch (flip) {
        case 1:
            return Orientation::Mirror;
        case 2:
            return Orientation::Flip;
        case 3:
            return Orientation::Rotate180;
        case 4:
            return Orientation::Transpose;
        case 5:
            return Orientation::Rotate270;
        case 6:
            return Orientation::Rotate90;
        case 7:
            return Orientation::Transverse;
        default:
            return Orientation::Normal;
    }
}

// The camera's JPEG preview as the sample's source, when it is whole and at least as large as the
// sample. LibRaw picks the largest preview the file holds. Most cameras store it as the sensor
// lies, so the RAW's orientation turns it too.
bool samplePreview(LibRaw& raw, QSize upright, const ImportSettings& settings, PreparedPicture& out) {
    if (raw.unpack_thumb() != LIBRAW_SUCCESS) return false;
    const libraw_thumbnail_t& thumb = raw.imgdata.thumbnail;
    if (thumb.tformat != LIBRAW_THUMBNAIL_JPEG || !thumb.thumb || thumb.tlength == 0) return false;
    const Orientation orientation = orientationOfFlip(raw.imgdata.sizes.flip);
    const QSize need = uprightSize(sampleSizeFor(upright, settings), orientation);
    if (need.isEmpty()) return false;
    DecodeOptions options;
    options.neededSize = [need](QSize) { return need; };
    const DecodeResult d = decodeJpeg(thumb.thumb, thumb.tlength, options);
    // A preview cut short decodes with gray rows: the RAW data gives the better sample.
    if (!d.ok() || !d.warning.isEmpty()) return false;
    if (d.fullSize.width() < need.width() || d.fullSize.height() < need.height()) return false;
    // A preview of another shape (a 16:9 one of a 3:2 sensor) would be stretched to the RAW's.
    const QSize stored = uprightSize(upright, orientation);
    const double across = double(d.fullSize.width()) * stored.height();
    if (std::abs(across - double(d.fullSize.height()) * stored.width()) > 0.02 * across) return false;
    PreparedPicture made = out;
    makeSample(orientUpright(d.image, orientation), upright, settings, made);
    if (made.failed) return false;
    out = made;
    return true;
}

std::unique_ptr<LibRaw> newLibRaw() {
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPIONS_NO_DATAERR_CALLBACK);
    raw->imgdata.params.half_size = 1;  // a 640-pixel sample needs no more
    raw->imgdata.params.use_camera_wb = 1;
    raw->imgdata.params.output_bps = 8;
    return raw;
}

PreparedPicture fail(PreparedPicture& out, const QString& why) {
    out.failed = true;
    out.error = why;
    return out;
}

// The sample of a file LibRaw has opened: the preview when asked for and good enough, else the
// half-size decode.
PreparedPicture sampleOpened(LibRaw& raw, const ImportSettings& settings, PreparedPicture& out) {
    const QSize full(raw.imgdata.sizes.width, raw.imgdata.sizes.height);
    if (full.isEmpty() || int64_t{full.width()} * full.height() > kMaxRawPixels)
        return fail(out, QStringLiteral("the RAW picture has no usable size"));
    // LibRaw turns the decoded picture by the camera's orientation; its sizes are those of the sensor.
    const QSize upright = (raw.imgdata.sizes.flip & 4) != 0 ? full.transposed() : full;
    if (settings.useRawPreview && samplePreview(raw, upright, settings, out)) return out;
    if (raw.unpack() != LIBRAW_SUCCESS || raw.dcraw_process() != LIBRAW_SUCCESS)
        return fail(out, QStringLiteral("the RAW data cannot be decoded"));
    int rc = 0;
    libraw_processed_image_t* img = raw.dcraw_make_mem_image(&rc);
    if (!img || rc != LIBRAW_SUCCESS || img->type != LIBRAW_IMAGE_BITMAP || img->colors != 3 || img->bits != 8) {
        if (img) LibRaw::dcraw_clear_mem(img);
        return fail(out, QStringLiteral("the RAW data cannot be decoded"));
    }
    QImage picture(img->data, img->width, img->height, img->width * 3, QImage::Format_RGB888);
    picture = picture.copy();  // own the pixels before LibRaw frees them
    LibRaw::dcraw_clear_mem(img);
    makeSample(picture, upright, settings, out);
    return out;
}

}  // namespace

PreparedPicture loadRawBytes(const QByteArray& bytes, const ImportSettings& settings, PreparedPicture out) {
    out.handled = true;
    if (bytes.isEmpty()) return fail(out, QStringLiteral("the file is empty"));
    auto raw = newLibRaw();
    if (raw->open_buffer(const_cast<char*>(bytes.constData()), static_cast<size_t>(bytes.size())) !=
        LIBRAW_SUCCESS)
        return fail(out, QStringLiteral("not a RAW file LibRaw reads"));
    return sampleOpened(*raw, settings, out);
}

PreparedPicture loadRaw(const QString& path, const ImportSettings& settings) {
    PreparedPicture out;
    out.path = path;
    out.handled = true;
    const QByteArray native = nativeFromText(path);
    QFile f;
    if (!openNative(f, native, &out.error)) return fail(out, out.error);
    // The camera values lie near the start, before the picture data; the preview path reads only
    // the parts LibRaw asks for, not the whole file.
    out.fileHead = f.read(kRawExifHeadBytes);
    f.close();
    if (out.fileHead.isEmpty()) return fail(out, QStringLiteral("the file is empty"));
    auto raw = newLibRaw();
    if (raw->open_file(native.constData()) != LIBRAW_SUCCESS)
        return fail(out, QStringLiteral("not a RAW file LibRaw reads"));
    return sampleOpened(*raw, settings, out);
}

PreparedPicture prepareAnyFile(const QString& path, const QString& extension, const ImportSettings& settings) {
    if (isVideoExtension(extension)) return loadVideo(path, extension, settings);
    if (isRawExtension(extension)) return loadRaw(path, settings);
    return prepareFile(path, extension, settings);
}

}  // namespace pelorin
