/*
 * Turns what the video decoder learned about a container into the EXIF reader's result: the
 * creation time becomes the photo date, and a block of "Name: value" lines, each ending in CR LF,
 * becomes the description as Latin-1 bytes. durationText gives the duration line. Names taken from
 * the container pass through printable first, so the final toLatin1 only ever meets characters it
 * can hold.
 */
#include "import/exif/videoexif.h"

#include <cmath>

namespace pelorin {

namespace {

// Names come from the container; only printable single-byte characters go into the text.
QString printable(const QString& text) {
    // At most 100 characters are kept, and every code below 0x20 or from 0x7f up becomes '?'.
    QString out = text.left(100);
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c.unicode() >= 0x7f) c = QLatin1Char('?');
    return out;
}

}  // namespace

QString durationText(double seconds) {
    // The negated test also catches NaN, so zero, negative, NaN and anything over 1e7 seconds all
    // give the zero text.
    if (!(seconds > 0) || seconds > 1e7) return QStringLiteral("0:00:00.00");
    // Rounding once to hundredths lets any carry reach the seconds: 59.996 s gives 6000
    // hundredths, whole 60, shown as "0:01:00.00". Hours are not padded.
    const auto hundredths = static_cast<int64_t>(std::llround(seconds * 100));
    const int64_t whole = hundredths / 100;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(whole / 3600)
        .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'))
        .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

ExifInfo videoExif(const VideoFacts& video, const ExifFileFacts& facts) {
    ExifInfo info;
    // An unknown video leaves exists false and the description empty.
    if (!video.known()) return info;
    info.exists = true;
    if (video.created.isValid()) {
        // The text is made first and then parsed back, so photoDate always agrees with the date
        // that is shown.
        info.photoDateText = video.created.toLocalTime().toString(QStringLiteral("yyyy:MM:dd hh:mm:ss"));
        info.photoDate = parseExifDateTime(info.photoDateText);
    }
    QString text;
    const auto add = [&text](const QString& line) { text += line + QStringLiteral("\r\n"); };
    add(QStringLiteral(" "));
    add(QStringLiteral("-- Video ------------------ "));
    add(QStringLiteral("File Name: ") + printable(facts.fileName));
    // A negative size is shown as 0, and the division by 1024 rounds down.
    add(QStringLiteral("File Size: ") + QString::number(std::max<int64_t>(facts.size, 0) / 1024) +
        QLatin1Char('k'));
    add(QStringLiteral("Creation Time: ") +
        (info.photoDateText.isEmpty() ? QStringLiteral("none") : info.photoDateText));
    add(QStringLiteral("Duration: ") + durationText(video.seconds));
    if (video.frameSize.isValid())
        add(QStringLiteral("Frame Size: ") + QString::number(video.frameSize.width()) +
            QStringLiteral(" x ") + QString::number(video.frameSize.height()));
    add(QStringLiteral("Video Codec: ") +
        (video.videoCodec.isEmpty() ? QStringLiteral("none") : printable(video.videoCodec)));
    add(QStringLiteral("Audio Codec: ") +
        (video.audioCodec.isEmpty() ? QStringLiteral("none") : printable(video.audioCodec)));
    info.description = text.toLatin1();
    return info;
}

}  // namespace pelorin
