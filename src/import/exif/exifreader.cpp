#include "import/exif/exifreader.h"

#include <QLoggingCategory>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <exception>
#include <exiv2/exiv2.hpp>
#include <mutex>
#include <optional>

#include "common/datetime.h"
#include "imaging/imageops.h"
#include "import/exif/heifexif.h"
#include "import/loaders.h"

namespace pelorin {

namespace {

Q_LOGGING_CATEGORY(lcExif, "pelorin.exif", QtWarningMsg)

// Field widths of the picture record.
constexpr int kModelWidth = 100;
constexpr int kTextWidth = 20;
constexpr int kDateTextWidth = 20;
// Caps on what hostile data can make us write into the description.
constexpr int kMaxValueChars = 1024;
constexpr int kMaxTagLines = 4096;
constexpr int kMaxCommentChars = 4096;

// Exiv2 0.27 is reentrant for Exif and IPTC, but reading a JPEG also decodes its XMP packet, and
// the XMP toolkit registers namespaces in global tables while it does (Exiv2 README, "Thread
// safety"; Exiv2 pull request 3011). So reads are serialised; they cost little next to decoding.
std::mutex gExiv2Mutex;

// The first error Exiv2 logs during the read on this thread becomes the description's status.
thread_local QString* tFirstError = nullptr;

void exiv2Log(int level, const char* message) {
    const QString text = QString::fromUtf8(message).trimmed();
    if (level >= Exiv2::LogMsg::error && tFirstError && tFirstError->isEmpty()) *tFirstError = text;
    qCDebug(lcExif) << text;
}

void setUpExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Exiv2 writes its warnings to stderr unless told otherwise.
        Exiv2::LogMsg::setHandler(exiv2Log);
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
        Exiv2::XmpParser::initialize();
        // Exiv2 reads HEIF, AVIF and CR3 only when asked to; for HEIF it is the fallback of our own
        // reader below.
        Exiv2::enableBMFF(true);
    });
}

// A text from the file: up to its first NUL, as UTF-8 when it is valid UTF-8, else as Latin-1.
QString fromFile(const std::string& s) {
    const QByteArray bytes(s.data(), static_cast<qsizetype>(std::min(s.find('\0'), s.size())));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    return text;
}

// One line's worth of a value: control characters become blanks and overlong values are cut.
QString oneLine(QString s, int maxChars = kMaxValueChars) {
    if (s.size() > maxChars) s = s.left(maxChars) + QStringLiteral("...");
    for (QChar& c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char(' ');
    return s;
}

const Exiv2::Exifdatum* findTag(const Exiv2::ExifData& data, const char* key) {
    const auto it = data.findKey(Exiv2::ExifKey(key));
    return it == data.end() || it->count() == 0 ? nullptr : &*it;
}

// The tag's value as Exiv2 renders it ("1/160 s", "Multi-segment"); empty when missing.
QString printed(const Exiv2::ExifData& data, const char* key) {
    try {
        const Exiv2::Exifdatum* d = findTag(data, key);
        return d ? fromFile(d->print(&data)).trimmed() : QString();
    } catch (...) {
        return {};
    }
}

// A text tag as written. A text stored under a byte type (damaged or odd files) is taken as its
// bytes, not as Exiv2's list of byte numbers.
QString asciiTag(const Exiv2::ExifData& data, const char* key) {
    try {
        const Exiv2::Exifdatum* d = findTag(data, key);
        if (!d) return {};
        const Exiv2::TypeId type = d->typeId();
        if (type == Exiv2::undefined || type == Exiv2::unsignedByte || type == Exiv2::signedByte) {
            std::string bytes(static_cast<size_t>(d->size()), '\0');
            if (!bytes.empty()) d->copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), Exiv2::littleEndian);
            return fromFile(bytes);
        }
        return fromFile(d->toString());
    } catch (...) {
        return {};
    }
}

// A rational tag as a number; nothing when it is missing or divides by zero. Read from the text
// "num/den": Exiv2 0.27's toRational squeezes unsigned rationals into signed 32 bits.
std::optional<double> rationalTag(const Exiv2::ExifData& data, const char* key) {
    try {
        const Exiv2::Exifdatum* d = findTag(data, key);
        if (!d) return std::nullopt;
        const QString text = fromFile(d->toString(0)).trimmed();
        const qsizetype slash = text.indexOf(QLatin1Char('/'));
        bool ok = false, okDen = true;
        const double num = text.left(slash < 0 ? text.size() : slash).toDouble(&ok);
        const double den = slash < 0 ? 1.0 : text.mid(slash + 1).toDouble(&okDen);
        if (!ok || !okDen || den == 0) return std::nullopt;
        const double v = num / den;
        return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<long> integerTag(const Exiv2::ExifData& data, const char* key) {
    try {
        const Exiv2::Exifdatum* d = findTag(data, key);
        if (!d) return std::nullopt;
        return d->toLong(0);
    } catch (...) {
        return std::nullopt;
    }
}

// ExposureTime, else ShutterSpeedValue, with "sec" for Exiv2's "s".
QString exposureText(const Exiv2::ExifData& data) {
    for (const char* key : {"Exif.Photo.ExposureTime", "Exif.Photo.ShutterSpeedValue"}) {
        QString t = printed(data, key);
        if (t.isEmpty()) continue;
        if (t.endsWith(QLatin1String(" s"))) t.chop(2);
        return oneLine(t + QStringLiteral(" sec")).left(kTextWidth);
    }
    return {};
}

QString fNumberText(const Exiv2::ExifData& data) {
    const auto f = rationalTag(data, "Exif.Photo.FNumber");
    return f ? (QStringLiteral("F") + QString::number(*f, 'f', 1)).left(kTextWidth) : QString();
}

QString focalLengthText(const Exiv2::ExifData& data) {
    const auto f = rationalTag(data, "Exif.Photo.FocalLength");
    return f ? QString::asprintf("%5.2f mm", *f).left(kTextWidth) : QString();
}

int isoValue(const Exiv2::ExifData& data) {
    try {
        const Exiv2::Exifdatum* d = findTag(data, "Exif.Photo.ISOSpeedRatings");
        if (!d) return 0;
        bool ok = false;
        const int iso = fromFile(d->toString(0)).trimmed().toInt(&ok);
        return ok ? iso : 0;
    } catch (...) {
        return 0;
    }
}

// The photo's date-time text: DateTimeOriginal, or DateTime when the file has no DateTimeOriginal.
QString photoDateText(const Exiv2::ExifData& data) {
    try {
        const char* key = findTag(data, "Exif.Photo.DateTimeOriginal") ? "Exif.Photo.DateTimeOriginal"
                                                                       : "Exif.Image.DateTime";
        return oneLine(asciiTag(data, key)).left(kDateTextWidth);
    } catch (...) {
        return {};
    }
}

long dimension(const Exiv2::ExifData& data, const char* exifKey, const char* tiffKey) {
    auto v = integerTag(data, exifKey);
    if (!v) v = integerTag(data, tiffKey);
    return v.value_or(0);
}

QString meteringModeName(long mode) {
    static const char* const names[] = {"Unknown",   "Average",      "Center", "Spot",
                                        "MultiSpot", "MultiSegment", "Partial"};
    if (mode >= 0 && mode < 7) return QString::fromLatin1(names[mode]);
    return QString::number(mode);
}

// The lines of the description, each ended by CR LF when joined.
class Lines {
public:
    void add(const QString& line) { mText += line + QStringLiteral("\r\n"); }
    // A tag line: "description = value"; stops counting at the cap.
    void addTag(const Exiv2::Metadatum& d, const Exiv2::ExifData* exif) {
        if (mTagLines >= kMaxTagLines) return;
        ++mTagLines;
        QString label, value;
        try {
            label = fromFile(d.tagLabel());
            if (label.isEmpty()) label = fromFile(d.tagName());
            value = fromFile(exif ? d.print(exif) : d.print());
        } catch (...) {
            if (label.isEmpty()) label = QStringLiteral("?");
        }
        add(oneLine(label) + QStringLiteral(" = ") + oneLine(value));
    }
    [[nodiscard]] QByteArray latin1() const { return mText.toLatin1(); }

private:
    QString mText;
    int mTagLines = 0;
};

struct Found {
    std::vector<const Exiv2::Exifdatum*> main, maker, thumbnail;
};

Found sortTags(const Exiv2::ExifData& data) {
    Found f;
    for (const Exiv2::Exifdatum& d : data) {
        try {
            const std::string group = d.groupName();
            // Exiv2's own bookkeeping of where the maker note lay, not a tag of the camera's.
            if (group == "MakerNote") continue;
            if (group == "Thumbnail")
                f.thumbnail.push_back(&d);
            else if (Exiv2::ExifTags::isMakerGroup(group))
                f.maker.push_back(&d);
            else
                f.main.push_back(&d);
        } catch (...) {
        }
    }
    return f;
}

// What the description is made from: Exiv2's image, or EXIF data decoded from the bytes alone.
struct Metadata {
    const Exiv2::ExifData& exif;
    Exiv2::ByteOrder byteOrder = Exiv2::invalidByteOrder;
    std::string comment;
    const Exiv2::IptcData* iptc = nullptr;
};

QByteArray describe(const Metadata& meta, const ExifInfo& info, const ExifFileFacts& facts,
                    const QString& status) {
    const Exiv2::ExifData& data = meta.exif;
    const Found tags = sortTags(data);
    const QString make = oneLine(asciiTag(data, "Exif.Image.Make"));
    const QString model = oneLine(asciiTag(data, "Exif.Image.Model"));
    const long width = dimension(data, "Exif.Photo.PixelXDimension", "Exif.Image.ImageWidth");
    const long height = dimension(data, "Exif.Photo.PixelYDimension", "Exif.Image.ImageLength");
    const QString kb = QString::number(std::max<int64_t>(facts.size, 0) / 1024);
    const QString name = oneLine(facts.fileName);

    Lines out;
    out.add(QStringLiteral(" "));
    out.add(QStringLiteral("-- EXIF-Data -------------- "));
    out.add(QStringLiteral("ErrStr = ") + oneLine(status));
    out.add(meta.byteOrder == Exiv2::bigEndian ? QStringLiteral("Motorola Byte Order")
                                               : QStringLiteral("Intel Byte Order"));
    for (const auto* d : tags.main) out.addTag(*d, &data);
    if (!tags.maker.empty()) {
        out.add(QStringLiteral(" "));
        out.add(QStringLiteral(" -- Maker Specific Data ---- "));
        for (const auto* d : tags.maker) out.addTag(*d, &data);
    }

    const auto thumbStart = integerTag(data, "Exif.Thumbnail.JPEGInterchangeFormat").value_or(0);
    const auto thumbLength = integerTag(data, "Exif.Thumbnail.JPEGInterchangeFormatLength").value_or(0);
    if (thumbStart > 21 && thumbLength > 256) {
        out.add(QStringLiteral(" -- Thumbnail Data ---- "));
        out.add(QStringLiteral("Thumbnail Start = ") + QString::number(thumbStart));
        out.add(QStringLiteral("Thumbnail Length = ") + QString::number(thumbLength));
        for (const auto* d : tags.thumbnail) out.addTag(*d, &data);
    } else {
        out.add(QStringLiteral("No Thumbnail"));
    }

    QString comment = fromFile(meta.comment);
    if (!comment.isEmpty()) {
        out.add(QStringLiteral(" "));
        out.add(QStringLiteral(" Comment Segment Available"));
        comment = comment.left(kMaxCommentChars);
        comment.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'));
        for (const QString& line : comment.split(QLatin1Char('\n'))) out.add(oneLine(line, kMaxCommentChars));
    }

    if (meta.iptc && !meta.iptc->empty()) {
        out.add(QStringLiteral("\r\n IPTC Segment Available!\r\n"));
        for (const Exiv2::Iptcdatum& d : *meta.iptc) out.addTag(d, nullptr);
    }

    out.add(QStringLiteral(" "));
    out.add(QStringLiteral(" -- EXIF Summary -(short)--- "));
    out.add(name + QLatin1Char(' ') + kb + QStringLiteral("k ") + info.photoDateText.left(10) +
            QLatin1Char(' ') + QString::number(width) + QStringLiteral("w ") + QString::number(height) +
            QStringLiteral("h ") + (info.flash ? QStringLiteral(" Flash") : QString()));

    out.add(QStringLiteral(" "));
    out.add(QStringLiteral(" -- EXIF Summary -(long)---- "));
    out.add(QStringLiteral("File Name: ") + name);
    out.add(QStringLiteral("File Size: ") + kb + QLatin1Char('k'));
    out.add(QStringLiteral("File Date: ") + facts.modified.toString(QStringLiteral("yyyy:MM:dd hh:mm:ss")));
    out.add(QStringLiteral("Photo Date: ") + info.photoDateText);
    out.add(QStringLiteral("Make (Model): ") + make + QStringLiteral(" (") + model + QLatin1Char(')'));
    out.add(QStringLiteral("Dimensions: ") + QString::number(width) + QStringLiteral(" x ") +
            QString::number(height));
    if (!info.exposure.isEmpty()) out.add(QStringLiteral("Exposure Time: ") + info.exposure);
    if (!info.focalLength.isEmpty()) out.add(QStringLiteral("Focal Length: ") + info.focalLength);
    const QString focal35 = oneLine(printed(data, "Exif.Photo.FocalLengthIn35mmFilm"));
    if (!focal35.isEmpty()) out.add(QStringLiteral("Focal Length (35mm): ") + focal35);
    if (!info.fNumber.isEmpty()) out.add(QStringLiteral("FNumber: ") + info.fNumber);
    if (findTag(data, "Exif.Photo.ISOSpeedRatings"))
        out.add(QStringLiteral("ISO: ") + QString::number(info.iso));
    out.add(QStringLiteral("Flash: ") + (info.flash ? QStringLiteral("Yes") : QStringLiteral("No")));
    out.add(QString());

    const QString aperture = oneLine(printed(data, "Exif.Photo.MaxApertureValue"));
    if (!aperture.isEmpty()) out.add(QStringLiteral(" ** Widest Aperture is ") + aperture);
    const QString shutter = oneLine(printed(data, "Exif.Photo.ShutterSpeedValue"));
    if (!shutter.isEmpty()) out.add(QStringLiteral(" ** Response Time is ") + shutter);
    if (const auto mode = integerTag(data, "Exif.Photo.MeteringMode"))
        out.add(QStringLiteral(" ** Light Meter mode is ") + meteringModeName(*mode));
    return out.latin1();
}

// Fills the fields from the EXIF data; each field that fails keeps its empty value.
void readFields(const Exiv2::ExifData& data, ExifInfo& info) {
    info.photoDateText = photoDateText(data);
    info.photoDate = parseExifDateTime(info.photoDateText);
    const QString model = asciiTag(data, "Exif.Image.Model");
    const QString make = asciiTag(data, "Exif.Image.Make");
    info.model =
        oneLine(model + QStringLiteral(" (") + make + QLatin1Char(')'), kModelWidth).left(kModelWidth);
    info.exposure = exposureText(data);
    info.focalLength = focalLengthText(data);
    info.fNumber = fNumberText(data);
    info.iso = isoValue(data);
    info.flash = (integerTag(data, "Exif.Photo.Flash").value_or(0) & 1) != 0;
}

// Fills the fields and the description when there is EXIF data.
void fill(ExifInfo& info, const Metadata& meta, const ExifFileFacts& facts, const QString& firstError) {
    if (meta.exif.empty()) return;
    info.exists = true;
    readFields(meta.exif, info);
    const QString status = firstError.isEmpty() ? QStringLiteral("<none>") : firstError;
    info.description = describe(meta, info, facts, status);
}

bool isJpegXlContainer(QByteArrayView bytes) {
    static constexpr char kSignature[] = {0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', '\r', '\n', '\x87', '\n'};
    return bytes.startsWith(QByteArrayView(kSignature, sizeof kSignature));
}

// EXIF data found in the file by us, from its TIFF header on, decoded as Exiv2 decodes a JPEG's
// EXIF segment. Exiv2 0.27 does not know JPEG XL, and of HEIF it misses the EXIF of grid pictures
// (phone photos) and the byte order.
void readTiffStructure(const QByteArray& tiff, const ExifFileFacts& facts, QString& firstError,
                       ExifInfo& info) {
    if (tiff.isEmpty()) return;
    Exiv2::ExifData exif;
    Exiv2::ByteOrder order = Exiv2::invalidByteOrder;
    try {
        order = Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(tiff.constData()),
                                          static_cast<uint32_t>(tiff.size()));
    } catch (const std::exception& e) {
        if (firstError.isEmpty()) firstError = QString::fromUtf8(e.what()).trimmed();
    }
    // As Exiv2 does with a JPEG's segment: no byte order, nothing decoded.
    if (order == Exiv2::invalidByteOrder) exif.clear();
    fill(info, {exif, order, {}, nullptr}, facts, firstError);
}

}  // namespace

bool readsExif(const QString& extension) {
    const QString e = extension.toUpper();
    if (e == QLatin1String("JPG") || e == QLatin1String("JPEG") || e == QLatin1String("TIFF")) return true;
    // Today's still-picture kinds.
    if (e == QLatin1String("HEIC") || e == QLatin1String("HEIF") || e == QLatin1String("AVIF") ||
        e == QLatin1String("WEBP") || e == QLatin1String("JXL"))
        return true;
    // Camera RAW: TIFF-based files, and CR3 in BMFF; the RAW loader hands over the whole file.
    return isRawExtension(e);
}

double parseExifDateTime(const QString& text) {
    const QStringList parts = text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 2) return 0;
    auto numbers = [](const QString& s, int minCount) {
        std::vector<int> out;
        for (const QString& p : s.split(QLatin1Char(':'))) {
            bool ok = p.size() >= 1 && p.size() <= 4;
            for (QChar c : p) ok = ok && c.isDigit() && c.unicode() < 0x80;
            if (!ok) return std::vector<int>{};
            out.push_back(p.toInt());
        }
        return static_cast<int>(out.size()) >= minCount && out.size() <= 3 ? out : std::vector<int>{};
    };
    const std::vector<int> d = numbers(parts[0], 3);
    if (d.empty()) return 0;
    const QDate date(d[0], d[1], d[2]);
    if (!date.isValid() || d[0] < 1) return 0;
    QTime time(0, 0);
    if (parts.size() == 2) {
        const std::vector<int> t = numbers(parts[1], 2);
        if (t.empty()) return 0;
        time = QTime(t[0], t[1], t.size() > 2 ? t[2] : 0);
        if (!time.isValid()) return 0;
    }
    // UTC only so that no daylight-saving gap shifts the wall-clock time.
    return toCatalogDate(QDateTime(date, time, Qt::UTC));
}

ExifInfo ReadExif(QByteArrayView bytes, const QString& extension, const ExifFileFacts& facts) {
    ExifInfo info;
    if (!readsExif(extension) || bytes.isEmpty()) return info;
    std::lock_guard lock(gExiv2Mutex);
    setUpExiv2();
    QString firstError;
    tFirstError = &firstError;
    try {
        QByteArray tiff;
        if (isJpegXlContainer(bytes)) {
            readTiffStructure(jpegXlExif(bytes), facts, firstError, info);
        } else if (tiff = heifExif(bytes); !tiff.isEmpty()) {
            readTiffStructure(tiff, facts, firstError, info);
        } else if (Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(
                       reinterpret_cast<const Exiv2::byte*>(bytes.data()), static_cast<long>(bytes.size()));
                   image.get()) {
            try {
                image->readMetadata();
            } catch (const std::exception& e) {
                // What was read before the damage still counts.
                if (firstError.isEmpty()) firstError = QString::fromUtf8(e.what()).trimmed();
            }
            std::string comment;
            try {
                comment = image->comment();
            } catch (...) {
            }
            fill(info, {image->exifData(), image->byteOrder(), comment, &image->iptcData()}, facts,
                 firstError);
        }
    } catch (const std::exception& e) {
        qCDebug(lcExif) << "EXIF not read:" << e.what();
    } catch (...) {
        qCDebug(lcExif) << "EXIF not read";
    }
    tFirstError = nullptr;
    // Fields without their description would break the record's promise: all or nothing.
    if (info.exists && info.description.isEmpty()) info = ExifInfo{};
    return info;
}

std::unique_lock<std::mutex> holdExiv2() {
    std::unique_lock lock(gExiv2Mutex);
    setUpExiv2();
    return lock;
}

}  // namespace pelorin
