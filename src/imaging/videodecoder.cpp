// A frame and the facts of a video with FFmpeg's libraries. The container is read through our
// own AVIOContext (over a QFile, so that names with odd bytes open as everywhere else, or over
// bytes in memory), the decoder starts at the keyframe before the target time and decodes
// forward to it, and swscale makes RGB no larger than the caller needs.
#include "imaging/videodecoder.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "common/platform/nativefs.h"
#include "imaging/decoders_p.h"

namespace pelorin {

namespace {

using namespace imaging;

constexpr int kIoBufferBytes = 64 * 1024;
// Enough for a long group of pictures between the keyframe and the target; a damaged stream that
// never yields a frame ends here instead of being read to its end.
constexpr int kMaxPackets = 5000;
// How much the format probe and the stream analysis may read: a hostile file cannot make them
// read for long.
constexpr int64_t kProbeBytes = 5 * 1000 * 1000;
constexpr int64_t kAnalyzeMicroseconds = 5 * 1000 * 1000;

void quietLibraries() {
    static std::once_flag once;
    // Damaged files are common here and reported by our own messages; FFmpeg's lines would only
    // fill the terminal of the command line tool.
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

QString failureText(const char* what) {
    return QStringLiteral("video: ") + QString::fromLatin1(what);
}

// The bytes FFmpeg reads: a file or memory, with the read and seek calls of an AVIOContext.
class Source {
public:
    virtual ~Source() = default;
    virtual int read(uint8_t* buf, int size) = 0;
    virtual int64_t seek(int64_t offset, int whence) = 0;

    static int readPacket(void* opaque, uint8_t* buf, int size) {
        const int n = static_cast<Source*>(opaque)->read(buf, size);
        return n > 0 ? n : AVERROR_EOF;
    }
    static int64_t seekTo(void* opaque, int64_t offset, int whence) {
        return static_cast<Source*>(opaque)->seek(offset, whence & ~AVSEEK_FORCE);
    }

protected:
    // The new position for a seek within `size` bytes from `at`; -1 when it is outside.
    static int64_t target(int64_t at, int64_t size, int64_t offset, int whence) {
        int64_t to = -1;
        switch (whence) {
            case SEEK_SET:
                to = offset;
                break;
            case SEEK_CUR:
                to = at + offset;
                break;
            case SEEK_END:
                to = size + offset;
                break;
            default:
                return -1;
        }
        return to < 0 || to > size ? -1 : to;
    }
};

class FileSource : public Source {
public:
    bool open(const QString& path, QString* error) { return openNative(mFile, nativeFromText(path), error); }
    [[nodiscard]] int64_t size() const { return mFile.size(); }
    int read(uint8_t* buf, int size) override {
        return static_cast<int>(mFile.read(reinterpret_cast<char*>(buf), size));
    }
    int64_t seek(int64_t offset, int whence) override {
        if (whence == AVSEEK_SIZE) return mFile.size();
        const int64_t to = target(mFile.pos(), mFile.size(), offset, whence);
        return to >= 0 && mFile.seek(to) ? to : -1;
    }

private:
    QFile mFile;
};

class MemorySource : public Source {
public:
    explicit MemorySource(const QByteArray& bytes) : mBytes(bytes) {}
    int read(uint8_t* buf, int size) override {
        const int64_t n = std::min<int64_t>(size, mBytes.size() - mAt);
        if (n <= 0) return 0;
        std::memcpy(buf, mBytes.constData() + mAt, static_cast<size_t>(n));
        mAt += n;
        return static_cast<int>(n);
    }
    int64_t seek(int64_t offset, int whence) override {
        if (whence == AVSEEK_SIZE) return mBytes.size();
        const int64_t to = target(mAt, mBytes.size(), offset, whence);
        if (to >= 0) mAt = to;
        return to;
    }

private:
    const QByteArray& mBytes;
    int64_t mAt = 0;
};

struct IoDeleter {
    void operator()(AVIOContext* io) const {
        av_freep(&io->buffer);  // FFmpeg may have replaced the buffer we gave it
        avio_context_free(&io);
    }
};
struct FormatDeleter {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScaleDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

using Format = std::unique_ptr<AVFormatContext, FormatDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;

// The stream's rotation, clockwise, in quarter turns (0-3): from its display matrix, else from
// its "rotate" tag.
int quarterTurns(const AVStream* st) {
    double clockwise = 0;
    if (const uint8_t* m = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, nullptr)) {
        const double ccw = av_display_rotation_get(reinterpret_cast<const int32_t*>(m));
        if (std::isnan(ccw)) return 0;
        clockwise = -ccw;
    } else if (const AVDictionaryEntry* e = av_dict_get(st->metadata, "rotate", nullptr, 0)) {
        bool ok = false;
        clockwise = QString::fromLatin1(e->value).toDouble(&ok);
        if (!ok) return 0;
    }
    const long turns = std::lround(clockwise / 90.0) % 4;
    return static_cast<int>(turns < 0 ? turns + 4 : turns);
}

Orientation orientationOf(int quarterTurns) {
    switch (quarterTurns) {
        case 1:
            return Orientation::Rotate90;
        case 2:
            return Orientation::Rotate180;
        case 3:
            return Orientation::Rotate270;
        default:
            return Orientation::Normal;
    }
}

// The stored size widened or narrowed by the pixel aspect, as a player shows the frame.
QSize shownSize(int width, int height, AVRational aspect) {
    if (aspect.num <= 0 || aspect.den <= 0 || aspect.num == aspect.den) return {width, height};
    const double w = std::round(static_cast<double>(width) * aspect.num / aspect.den);
    if (!(w >= 1 && w <= (1 << 30))) return {width, height};
    return {static_cast<int>(w), height};
}

QString tagText(const AVFormatContext* fmt, const AVStream* st, const char* key) {
    const AVDictionaryEntry* e = av_dict_get(fmt->metadata, key, nullptr, 0);
    if (!e && st) e = av_dict_get(st->metadata, key, nullptr, 0);
    return e ? QString::fromUtf8(e->value) : QString();
}

// "2024-05-01T12:30:00.000000Z" (or with a space for the T); the fraction and zone are left out,
// the time is UTC.
QDateTime creationTime(const QString& text) {
    QString t = text.trimmed().left(19);
    if (t.size() == 19 && t[10] == QLatin1Char(' ')) t[10] = QLatin1Char('T');
    const QDateTime read = QDateTime::fromString(t, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!read.isValid()) return {};
    const QDateTime dt(read.date(), read.time(), Qt::UTC);
    // A container written without a date holds 0: 1904 or 1970.
    if (dt.date().year() <= 1970) return {};
    return dt;
}

int videoStreamOf(const AVFormatContext* fmt) {
    int best = -1;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;  // cover art, not the video
        if (best < 0 || (st->disposition & AV_DISPOSITION_DEFAULT)) best = static_cast<int>(i);
    }
    return best;
}

VideoFacts factsOf(const AVFormatContext* fmt, int video) {
    VideoFacts f;
    const AVStream* vs = video >= 0 ? fmt->streams[video] : nullptr;
    f.created = creationTime(tagText(fmt, vs, "creation_time"));
    if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
        f.seconds = static_cast<double>(fmt->duration) / AV_TIME_BASE;
    else if (vs && vs->duration != AV_NOPTS_VALUE && vs->duration > 0)
        f.seconds = static_cast<double>(vs->duration) * av_q2d(vs->time_base);
    if (vs) {
        f.videoCodec = QString::fromLatin1(avcodec_get_name(vs->codecpar->codec_id));
        const AVCodecParameters* p = vs->codecpar;
        if (p->width > 0 && p->height > 0) {
            const AVRational aspect = av_guess_sample_aspect_ratio(const_cast<AVFormatContext*>(fmt),
                                                                   const_cast<AVStream*>(vs), nullptr);
            f.frameSize = shownSize(p->width, p->height, aspect);
            if (quarterTurns(vs) % 2 == 1) f.frameSize.transpose();
        }
    }
    const int audio =
        av_find_best_stream(const_cast<AVFormatContext*>(fmt), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audio >= 0)
        f.audioCodec = QString::fromLatin1(avcodec_get_name(fmt->streams[audio]->codecpar->codec_id));
    return f;
}

// The time of the frame to show, in seconds from the start.
double targetSeconds(double duration) {
    if (duration <= 0) return 1.0;
    return duration < 10.0 ? duration / 10.0 : 1.0;
}

// Decodes from the keyframe before the target forward to the first frame at or after it; the
// last frame decoded when the stream ends before it.
Frame frameAt(AVFormatContext* fmt, AVStream* st, AVCodecContext* codec, double seconds, QString* error) {
    const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    const int64_t wanted =
        start + av_rescale_q(static_cast<int64_t>(seconds * AV_TIME_BASE), AV_TIME_BASE_Q, st->time_base);
    // A file that cannot seek is decoded from where the analysis left it.
    if (wanted > start && av_seek_frame(fmt, st->index, wanted, AVSEEK_FLAG_BACKWARD) >= 0)
        avcodec_flush_buffers(codec);
    Frame frame(av_frame_alloc()), kept(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    if (!frame || !kept || !packet) {
        *error = failureText("out of memory");
        return nullptr;
    }
    bool have = false, ended = false;
    int sendError = 0;
    // Takes every frame the decoder has ready; true once one at or after the target is kept.
    auto drain = [&]() {
        for (;;) {
            const int rc = avcodec_receive_frame(codec, frame.get());
            if (rc < 0) return false;
            av_frame_unref(kept.get());
            av_frame_move_ref(kept.get(), frame.get());
            have = true;
            const int64_t pts = kept->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE || pts >= wanted) return true;
        }
    };
    for (int packets = 0; packets < kMaxPackets && !ended; ++packets) {
        const int rc = av_read_frame(fmt, packet.get());
        if (rc < 0) {
            ended = true;
            break;
        }
        if (packet->stream_index != st->index) {
            av_packet_unref(packet.get());
            continue;
        }
        // Frames before the target only lead up to it: the ones nothing refers to are skipped
        // and the others decoded without the loop filter, which costs the target frame little.
        const bool before =
            packet->pts != AV_NOPTS_VALUE && packet->pts + std::max<int64_t>(packet->duration, 0) < wanted;
        codec->skip_frame = before ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        codec->skip_loop_filter = before ? AVDISCARD_ALL : AVDISCARD_DEFAULT;
        sendError = avcodec_send_packet(codec, packet.get());
        av_packet_unref(packet.get());
        if (drain()) return kept;
    }
    if (ended && avcodec_send_packet(codec, nullptr) >= 0 && drain()) return kept;
    if (have) return kept;
    *error = sendError < 0 ? failureText("damaged video stream") : failureText("no frame could be decoded");
    return nullptr;
}

// The frame as an upright RGB888 bitmap no smaller than the caller needs.
DecodeResult toBitmap(const AVFrame* frame, AVRational aspect, int turns, const DecodeOptions& options) {
    const QSize shown = shownSize(frame->width, frame->height, aspect);
    const Orientation orientation = orientationOf(turns);
    const QSize full = uprightSize(shown, orientation);
    if (QString e = checkClaimedSize(full.width(), full.height(), options); !e.isEmpty())
        return failure(QStringLiteral("video: ") + e, full);
    const QSize out = uprightSize(reducedSize(full, options), orientation);  // as stored, before turning
    std::unique_ptr<SwsContext, ScaleDeleter> scale(
        sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), out.width(),
                       out.height(), AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scale) return failure(failureText("unsupported pixel format"), full);
    QImage bitmap = newBitmap(out.width(), out.height());
    if (bitmap.isNull()) return failure(failureText("out of memory"), full);
    uint8_t* planes[4] = {bitmap.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(bitmap.bytesPerLine()), 0, 0, 0};
    if (sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) !=
        out.height())
        return failure(failureText("the frame cannot be converted"), full);
    DecodeResult result;
    result.fullSize = full;
    result.image = orientation == Orientation::Normal ? bitmap : orientUpright(bitmap, orientation);
    if (result.image.isNull()) return failure(failureText("out of memory"), full);
    return result;
}

DecodeResult decode(Source& source, const DecodeOptions& options, VideoFacts* facts) {
    quietLibraries();
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    if (!buffer) return failure(failureText("out of memory"));
    std::unique_ptr<AVIOContext, IoDeleter> io(avio_alloc_context(
        buffer, kIoBufferBytes, 0, &source, &Source::readPacket, nullptr, &Source::seekTo));
    if (!io) {
        av_free(buffer);
        return failure(failureText("out of memory"));
    }
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) return failure(failureText("out of memory"));
    raw->pb = io.get();
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    raw->probesize = kProbeBytes;
    raw->max_analyze_duration = kAnalyzeMicroseconds;
    // A guess FFmpeg itself calls a possible misdetection (a JPEG somewhere in unknown bytes) is
    // no video: such a MOV goes to the old frame search instead.
    const AVInputFormat* format = nullptr;
    const int score = av_probe_input_buffer2(io.get(), &format, "", nullptr, 0, kProbeBytes);
    if (score <= AVPROBE_SCORE_RETRY || !format) {
        avformat_free_context(raw);
        return failure(failureText("not a video FFmpeg can read"));
    }
    // Closes raw itself when it fails.
    if (avformat_open_input(&raw, "", format, nullptr) < 0)
        return failure(failureText("not a video FFmpeg can read"));
    Format fmt(raw);
    const int early = videoStreamOf(fmt.get());
    // Refused before the analysis decodes anything at the claimed size.
    if (early >= 0) {
        const AVCodecParameters* p = fmt->streams[early]->codecpar;
        if (p->width > 0 || p->height > 0)
            if (QString e = checkClaimedSize(p->width, p->height, options); !e.isEmpty())
                return failure(QStringLiteral("video: ") + e);
    }
    // The analysis decodes the first frames of every stream; a container whose header already
    // names the codec, the frame size and the length (MP4, MOV, Matroska, AVI) does without it.
    const bool described = early >= 0 && fmt->streams[early]->codecpar->codec_id != AV_CODEC_ID_NONE &&
                           fmt->streams[early]->codecpar->width > 0 &&
                           fmt->streams[early]->codecpar->height > 0 && fmt->duration != AV_NOPTS_VALUE &&
                           fmt->duration > 0;
    if (!described && avformat_find_stream_info(fmt.get(), nullptr) < 0)
        return failure(failureText("damaged container"));
    const int video = videoStreamOf(fmt.get());
    if (facts) *facts = factsOf(fmt.get(), video);
    if (video < 0) return failure(failureText("no video stream"));
    AVStream* st = fmt->streams[video];
    const AVCodecParameters* par = st->codecpar;
    if (QString e = checkClaimedSize(par->width, par->height, options); !e.isEmpty())
        return failure(QStringLiteral("video: ") + e);
    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    if (!decoder)
        return failure(QStringLiteral("video: no decoder for the video stream (codec \"%1\")")
                           .arg(QString::fromLatin1(avcodec_get_name(par->codec_id))));
    std::unique_ptr<AVCodecContext, CodecDeleter> codec(avcodec_alloc_context3(decoder));
    if (!codec) return failure(failureText("out of memory"));
    if (avcodec_parameters_to_context(codec.get(), par) < 0)
        return failure(failureText("damaged video stream"));
    // The import decodes a file per core already.
    codec->thread_count = 1;
    codec->max_pixels = options.maxPixels;
    codec->pkt_timebase = st->time_base;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return failure(QStringLiteral("video: the decoder for \"%1\" refuses the stream")
                           .arg(QString::fromLatin1(avcodec_get_name(par->codec_id))));
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (static_cast<int>(i) != video) fmt->streams[i]->discard = AVDISCARD_ALL;
    const double seconds = facts ? facts->seconds : factsOf(fmt.get(), video).seconds;
    QString error;
    const Frame frame = frameAt(fmt.get(), st, codec.get(), targetSeconds(seconds), &error);
    if (!frame) return failure(error);
    const AVRational aspect = av_guess_sample_aspect_ratio(fmt.get(), st, frame.get());
    return toBitmap(frame.get(), aspect, quarterTurns(st), options);
}

}  // namespace

DecodeResult decodeVideoFile(const QString& path, const DecodeOptions& options, VideoFacts* facts) {
    if (facts) *facts = {};
    FileSource source;
    QString why;
    if (!source.open(path, &why)) return failure(QStringLiteral("cannot open: ") + why);
    if (source.size() == 0) return failure(QStringLiteral("empty file"));
    return decode(source, options, facts);
}

DecodeResult decodeVideoBytes(const QByteArray& bytes, const DecodeOptions& options, VideoFacts* facts) {
    if (facts) *facts = {};
    if (bytes.isEmpty()) return failure(QStringLiteral("empty file"));
    MemorySource source(bytes);
    return decode(source, options, facts);
}

bool isVideoExtension(const QString& extension) {
    static const QStringList video = {QStringLiteral("MP4"), QStringLiteral("MOV"),  QStringLiteral("M4V"),
                                      QStringLiteral("3GP"), QStringLiteral("MKV"),  QStringLiteral("AVI"),
                                      QStringLiteral("MTS"), QStringLiteral("M2TS"), QStringLiteral("WEBM"),
                                      QStringLiteral("MPG")};
    return video.contains(extension);
}

}  // namespace pelorin
