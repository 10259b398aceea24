/*
 * Gathers the categories, persons, rating, title and description of one picture from up to three
 * sources: the IPTC and XMP embedded in the file, then a "name.xmp" sidecar, then a "name.ext.xmp"
 * sidecar. Each source is read into a Found, and later sources are merged over earlier ones with
 * takeOver, so their single values win and their lists are appended. keywordsOf then cleans, cuts
 * and de-duplicates the merged result into a FileKeywords, together with the log lines gathered on
 * the way. Every Exiv2 call here runs under holdExiv2's lock, and XMP from outside the file is
 * checked for nesting depth before Exiv2 parses it.
 */
#include "import/exif/keywordreader.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <cmath>
#include <exiv2/exiv2.hpp>
#include <map>
#include <optional>

#include "catalog/engine/record.h"
#include "catalog/namedlinks.h"
#include "catalog/textwidths.h"
#include "common/platform/nativefs.h"
#include "import/exif/exifreader.h"

namespace pelorin {

namespace {

// Far beyond any real sidecar; a larger file is not read into memory.
constexpr qint64 kLargestSidecar = qint64(16) << 20;

// Namespaces of the properties read, by URI: the prefixes in a packet are the writer's choice.
constexpr const char* kNsDc = "http://purl.org/dc/elements/1.1/";
constexpr const char* kNsXmp = "http://ns.adobe.com/xap/1.0/";
constexpr const char* kNsLightroom = "http://ns.adobe.com/lightroom/1.0/";
constexpr const char* kNsDigiKam = "http://www.digikam.org/ns/1.0/";
constexpr const char* kNsMicrosoftPhoto = "http://ns.microsoft.com/photo/1.0/";
constexpr const char* kNsMicrosoftPhoto12 = "http://ns.microsoft.com/photo/1.2/";
constexpr const char* kNsMediaPro = "http://ns.iview-multimedia.com/mediapro/1.0/";
constexpr const char* kNsIptcExt = "http://iptc.org/std/Iptc4xmpExt/2008-02-29/";
constexpr const char* kNsRegions = "http://www.metadataworkinggroup.com/schemas/regions/";

// What one source (the IPTC, the file's XMP, one sidecar) says, before the sources are merged.
struct Found {
    // Each entry is one keyword's levels, root first, already cleaned and without empty levels by
    // levelsOf.
    QList<QStringList> paths;  // hierarchical keywords, split into levels
    // Plain keywords as the source wrote them; keywordsOf cleans them.
    QStringList flat;
    QStringList persons;
    // Unset when the source has no usable rating, so an absent value never overrides one from an
    // earlier source.
    std::optional<int> rating;
    std::optional<QString> title;
    std::optional<QString> description;

    // `over` wins for the single values; the lists are joined.
    void takeOver(const Found& over) {
        // Lists are appended as they are; repeats are removed later in keywordsOf.
        paths += over.paths;
        flat += over.flat;
        persons += over.persons;
        if (over.rating) rating = over.rating;
        if (over.title) title = over.title;
        if (over.description) description = over.description;
    }
};

// A text from a file: up to its first NUL, UTF-8 when valid, else Latin-1 (older IPTC).
QString fromFile(const std::string& s) {
    // find gives npos when there is no NUL, so the min keeps the whole string.
    const QByteArray bytes(s.data(), static_cast<qsizetype>(std::min(s.find('\0'), s.size())));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // The stateless decoder reports any invalid sequence of this one call; a lone byte 0xE9,
    // Latin-1 "é", fails as UTF-8 and is decoded again as Latin-1.
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    return text;
}

// Control characters become blanks; line breaks and tabs stay where `keepLines`.
QString withoutControls(QString s, bool keepLines) {
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        if (keepLines && (u == '\n' || u == '\r' || u == '\t')) continue;
        // Only C0 controls and DEL are replaced, one character for one, so the length never
        // changes.
        if (u < 0x20 || u == 0x7f) c = QLatin1Char(' ');
    }
    return s;
}

// One level of a name: a "\" would nest it silently under a level of its own.
QString cleanLevel(const QString& text) {
    QString s = withoutControls(text, false);
    // Backslash joins the levels of a full name in fullNameOf, so a level keeping one would turn
    // into two levels.
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s.trimmed();
}

// Splits a path at the separator, cleaning each level and dropping empty ones: "Places| |Paris"
// split at '|' gives "Places" and "Paris".
QStringList levelsOf(const QString& path, QChar separator) {
    QStringList levels;
    for (const QString& part : path.split(separator)) {
        const QString level = cleanLevel(part);
        if (!level.isEmpty()) levels << level;
    }
    return levels;
}

// The values of an XMP property: the items of an array, the default text of an alternative.
QStringList xmpTexts(const Exiv2::Xmpdatum& d) {
    QStringList out;
    if (const auto* alt = dynamic_cast<const Exiv2::LangAltValue*>(&d.value())) {
        // An alternative with no languages gives no value at all.
        if (alt->value_.empty()) return out;
        const auto def = alt->value_.find("x-default");
        // Takes the x-default text, otherwise the first language in the map's order.
        out << fromFile(def != alt->value_.end() ? def->second : alt->value_.begin()->second);
        return out;
    }
    if (const auto* array = dynamic_cast<const Exiv2::XmpArrayValue*>(&d.value())) {
        for (long i = 0; i < array->count(); ++i) out << fromFile(array->toString(i));
        return out;
    }
    // Any other value counts as a single text.
    if (d.size() > 0) out << fromFile(d.toString());  // structs and arrays announce themselves empty
    return out;
}

// The namespace URI behind the datum's prefix, empty when Exiv2 throws for an unknown prefix, so
// such a datum matches no branch of foundInXmp.
std::string nsOf(const Exiv2::Xmpdatum& d) {
    try {
        return Exiv2::XmpProperties::ns(d.groupName());
    } catch (...) {
        return {};
    }
}

void addPerson(Found& f, const QString& name) {
    const QString n = cleanLevel(name);
    if (!n.isEmpty()) f.persons << n;
}

Found foundInXmp(const Exiv2::XmpData& xmp) {
    Found f;
    // Regions are listed property by property: their names wait for their types.
    std::map<int, QString> regionNames, regionTypes;
    // The index picks the region and the last group the field: a tag ending
    // "RegionList[2]/mwg-rs:Name" stores a name under index 2.
    static const QRegularExpression regionField(QStringLiteral("RegionList\\[(\\d+)\\]/[^/]*:(Name|Type)$"));
    static const QRegularExpression mpPerson(QStringLiteral("Regions\\[(\\d+)\\]/[^/]*:PersonDisplayName$"));
    for (const Exiv2::Xmpdatum& d : xmp) {
        const std::string ns = nsOf(d);
        const QString tag = QString::fromStdString(d.tagName());
        if (ns == kNsLightroom && tag == u"hierarchicalSubject") {
            for (const QString& t : xmpTexts(d)) f.paths << levelsOf(t, QLatin1Char('|'));
        } else if ((ns == kNsDigiKam && tag == u"TagsList") ||
                   (ns == kNsMicrosoftPhoto && tag == u"LastKeywordXMP")) {
            for (const QString& t : xmpTexts(d)) f.paths << levelsOf(t, QLatin1Char('/'));
        } else if (ns == kNsMediaPro && tag == u"CatalogSets") {
            // MediaPro itself writes "|"; other writers of the field use "/".
            for (const QString& t : xmpTexts(d))
                f.paths << levelsOf(t, t.contains(QLatin1Char('|')) ? QLatin1Char('|') : QLatin1Char('/'));
        } else if (ns == kNsDc && tag == u"subject") {
            for (const QString& t : xmpTexts(d)) f.flat << t;
        } else if (ns == kNsDc && tag == u"title") {
            const QStringList t = xmpTexts(d);
            if (!t.isEmpty()) f.title = t.front();
        } else if (ns == kNsDc && tag == u"description") {
            const QStringList t = xmpTexts(d);
            if (!t.isEmpty()) f.description = t.front();
        } else if (ns == kNsXmp && tag == u"Rating") {
            const QStringList t = xmpTexts(d);
            bool ok = false;
            // "4.6" rounds to 5; text that is no number, or is infinite, leaves the rating unset.
            // The 1 to 5 range is checked in keywordsOf.
            const double r = t.isEmpty() ? 0 : t.front().trimmed().toDouble(&ok);
            if (ok && std::isfinite(r)) f.rating = static_cast<int>(std::lround(r));
        } else if (ns == kNsIptcExt && tag == u"PersonInImage") {
            for (const QString& t : xmpTexts(d)) addPerson(f, t);
        } else if (ns == kNsRegions) {
            const QRegularExpressionMatch m = regionField.match(tag);
            if (!m.hasMatch()) continue;
            const QStringList t = xmpTexts(d);
            if (t.isEmpty()) continue;
            (m.captured(2) == u"Name" ? regionNames : regionTypes)[m.captured(1).toInt()] = t.front();
        } else if (ns == kNsMicrosoftPhoto12) {
            const QRegularExpressionMatch m = mpPerson.match(tag);
            if (m.hasMatch())
                for (const QString& t : xmpTexts(d)) addPerson(f, t);
        }
    }
    // Only a name whose region at the same index has the type "Face" becomes a person; a name
    // without a type is dropped.
    for (const auto& [index, name] : regionNames) {
        const auto type = regionTypes.find(index);
        if (type != regionTypes.end() && type->second.trimmed() == u"Face") addPerson(f, name);
    }
    return f;
}

// Every keyword is kept; for a repeated ObjectName or Caption the last one wins.
Found foundInIptc(const Exiv2::IptcData& iptc) {
    Found f;
    for (const Exiv2::Iptcdatum& d : iptc) {
        const std::string key = d.key();
        if (key == "Iptc.Application2.Keywords")
            f.flat << fromFile(d.toString());
        else if (key == "Iptc.Application2.ObjectName")
            f.title = fromFile(d.toString());
        else if (key == "Iptc.Application2.Caption")
            f.description = fromFile(d.toString());
    }
    return f;
}

QString shown(const QByteArray& nativePath) {
    return QDir::toNativeSeparators(textFromNative(nativePath));
}

// The XMP of a text, checked before Exiv2 parses it; nothing, with a log line, when refused.
std::optional<Found> foundInPacket(const QByteArray& packet, const QString& origin, QStringList& log) {
    // Refused before the lock is taken, so a deeply nested packet never reaches Exiv2's parser.
    if (xmlNestingDepth(packet) > kMaxXmpDepth) {
        log << QStringLiteral("XMP nested more than %1 levels deep, not read: %2")
                   .arg(kMaxXmpDepth)
                   .arg(origin);
        return std::nullopt;
    }
    try {
        // Held through parsing and through foundInXmp, whose namespace lookups also call into
        // Exiv2.
        const auto lock = holdExiv2();
        Exiv2::XmpData xmp;
        if (Exiv2::XmpParser::decode(
                xmp, std::string(packet.constData(), static_cast<size_t>(packet.size()))) != 0) {
            log << QStringLiteral("XMP not readable: ") + origin;
            return std::nullopt;
        }
        // A decode that throws is logged the same way as one that returns an error.
        return foundInXmp(xmp);
    } catch (...) {
        log << QStringLiteral("XMP not readable: ") + origin;
        return std::nullopt;
    }
}

// The file's own XMP and IPTC.
Found foundInFile(const QByteArray& nativePath, QByteArrayView bytes, QStringList& log) {
    Found f;
    try {
        const auto lock = holdExiv2();
        Exiv2::Image::AutoPtr image;
        // Bytes already in memory are preferred; an empty view means opening the file by its path.
        if (!bytes.isEmpty())
            image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()),
                                              static_cast<long>(bytes.size()));
        else
            image = Exiv2::ImageFactory::open(
                std::string(nativePath.constData(), static_cast<size_t>(nativePath.size())));
        if (!image.get()) return f;
        try {
            // Caught on its own so that the metadata read before the damage is still used below.
            image->readMetadata();
        } catch (const std::exception&) {
            // What was read before the damage still counts.
        }
        // IPTC first, then the XMP over it, so XMP's title and description win over IPTC's.
        f = foundInIptc(image->iptcData());
        if (!image->xmpData().empty())
            f.takeOver(foundInXmp(image->xmpData()));
        else if (!image->xmpPacket().empty())
            log << QStringLiteral("XMP not readable: ") + shown(nativePath);
    } catch (...) {
        // Not a kind Exiv2 knows, or too damaged to open: the file simply holds no keywords.
    }
    return f;
}

// A sidecar beside the file: nothing when there is none.
std::optional<Found> foundInSidecar(const QByteArray& sidecar, QStringList& log) {
    const NativeStat st = statNative(sidecar);
    // A stat that fails and finds nothing counts as no sidecar and adds no log line.
    if (!st.isFile && !st.isFolder && st.error != 0) return std::nullopt;  // none there
    const QString origin = shown(sidecar);
    if (!st.isFile) {
        log << QStringLiteral("Sidecar is not a file, not read: ") + origin;
        return std::nullopt;
    }
    // Checked before opening; the capped read below still stops at the limit if the file grew
    // meanwhile.
    if (st.size > kLargestSidecar) {
        log << QStringLiteral("Sidecar too large, not read: ") + origin;
        return std::nullopt;
    }
    QFile file;
    QString why;
    if (!openNative(file, sidecar, &why)) {
        log << QStringLiteral("Cannot read sidecar %1: %2").arg(origin, why);
        return std::nullopt;
    }
    const QByteArray text = file.read(kLargestSidecar);
    if (file.error() != QFileDevice::NoError) {
        log << QStringLiteral("Cannot read sidecar %1: %2").arg(origin, file.errorString());
        return std::nullopt;
    }
    // A sidecar is parsed like any packet, so it gets the same depth check.
    return foundInPacket(text, origin, log);
}

// Cuts a text to `width` characters, with a log line when it was longer.
QString cutNoted(const QString& text, int width, const QString& what, const QString& origin,
                 QStringList& log) {
    const QString cut = cutText(text, width);
    // Logs only when cutText actually shortened the text.
    if (cut.size() < text.size())
        log << QStringLiteral("%1 cut to %2 characters: %3").arg(what).arg(width).arg(origin);
    return cut;
}

// A full name from its levels, cut to the longest a name may be: the level that crosses the
// limit is cut, those below it dropped.
QString fullNameOf(const QStringList& levels, const QString& origin, QStringList& log) {
    QString full;
    for (const QString& level : levels) {
        // Room left under kMaxFullName, counting the backslash that will join this level; with a
        // limit of 10 and "Places" already taken, the next level gets 3 characters.
        const qsizetype room = kMaxFullName - full.size() - (full.isEmpty() ? 0 : 1);
        QString part = level;
        const bool cut = part.size() > room;
        if (cut) {
            part = part.left(std::max<qsizetype>(room, 0));
            // A cut between the two surrogates of one character would leave half of it.
            if (!part.isEmpty() && part.back().isHighSurrogate()) part.chop(1);  // no half character
            part = part.trimmed();
            log << QStringLiteral("Name cut to %1 characters: %2").arg(kMaxFullName).arg(origin);
        }
        if (!part.isEmpty()) full = full.isEmpty() ? part : full + QLatin1Char('\\') + part;
        if (cut) break;
    }
    // Empty when validFullName refuses the result, and appendOnce then skips it.
    return validFullName(full) ? full : QString();
}

void appendOnce(QStringList& list, QSet<QString>& seen, const QString& name) {
    if (!name.isEmpty() && !seen.contains(name)) {
        seen.insert(name);
        list << name;
    }
}

// The log is taken by value, grown with the cut notes, and handed back in the result.
FileKeywords keywordsOf(const Found& f, const QString& origin, QStringList log) {
    FileKeywords k;
    QSet<QString> seen, leaves;
    for (const QStringList& levels : f.paths) {
        if (levels.isEmpty()) continue;
        // The last level of each path is noted so that a flat keyword naming the same word adds no
        // second, top-level category.
        leaves.insert(levels.back());
        appendOnce(k.categories, seen, fullNameOf(levels, origin, log));
    }
    for (const QString& keyword : f.flat) {
        const QString level = cleanLevel(keyword);
        if (level.isEmpty() || leaves.contains(level)) continue;
        appendOnce(k.categories, seen, fullNameOf({level}, origin, log));
    }
    QSet<QString> seenPersons;
    for (const QString& person : f.persons)
        appendOnce(k.persons, seenPersons, fullNameOf({person}, origin, log));
    // Ratings outside 1 to 5, zero and negatives included, leave the rate untouched.
    if (f.rating && *f.rating >= 1 && *f.rating <= 5) k.rate = *f.rating;
    if (f.title)
        k.subject = cutNoted(withoutControls(*f.title, false).trimmed(), kSubjectMaxChars,
                             QStringLiteral("Title"), origin, log);
    if (f.description)
        k.comment = cutNoted(withoutControls(*f.description, true).trimmed(), kCommentMaxChars,
                             QStringLiteral("Description"), origin, log);
    k.logLines = log;
    return k;
}

// call_once makes the switch once per process, however many threads import.
void setUpBmff() {
    static std::once_flag once;
    // HEIC, AVIF and CR3 are read only when asked for.
    std::call_once(once, [] { Exiv2::enableBMFF(true); });
}

}  // namespace

// Counts the deepest element nesting: an opening tag goes one down, a closing tag one up, while
// "<x/>", "<?...>" and "<!...>" leave the depth alone. "<a><b/><c></c></a>" gives 2. An unclosed
// tag, comment or CDATA ends the scan with the depth seen so far.
int xmlNestingDepth(QByteArrayView text) {
    int depth = 0, deepest = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != '<') continue;
        // Markup inside comments and character data is text, not elements.
        const QByteArrayView rest = text.sliced(i);
        const char* close = rest.startsWith("<!--") ? "-->" : rest.startsWith("<![CDATA[") ? "]]>" : nullptr;
        if (close) {
            const qsizetype after = text.indexOf(close, i);
            if (after < 0) break;
            // Lands on the terminator's '>', and the loop's ++i steps past it.
            i = after + 2;
            continue;
        }
        const qsizetype end = text.indexOf('>', i + 1);
        if (end < 0) break;
        const char first = i + 1 < n ? text[i + 1] : '\0';
        if (first == '/') {
            // Surplus closing tags never take the depth below zero.
            depth = std::max(0, depth - 1);
        } else if (first != '?' && first != '!' && text[end - 1] != '/') {
            deepest = std::max(deepest, ++depth);
        }
        i = end;
    }
    return deepest;
}

bool readsEmbeddedKeywords(const QString& extension) {
    static const QSet<QString> kinds = {
        QStringLiteral("JPG"),  QStringLiteral("JPEG"), QStringLiteral("JPE"),  QStringLiteral("JFIF"),
        QStringLiteral("TIF"),  QStringLiteral("TIFF"), QStringLiteral("PNG"),  QStringLiteral("WEBP"),
        QStringLiteral("HEIC"), QStringLiteral("HEIF"), QStringLiteral("AVIF"), QStringLiteral("JXL"),
        QStringLiteral("DNG"),  QStringLiteral("PSD")};
    // Compared in upper case, so "jpg" and "JPG" count alike.
    return kinds.contains(extension.toUpper());
}

FileKeywords keywordsOfXmp(const QByteArray& packet, const QString& origin) {
    QStringList log;
    const std::optional<Found> f = foundInPacket(packet, origin, log);
    // A refused packet still gives a result: no keywords, but the log line that says why.
    return keywordsOf(f.value_or(Found{}), origin, log);
}

FileKeywords readKeywords(const QByteArray& nativePath, const QString& extension, QByteArrayView fileBytes) {
    QStringList log;
    Found all;
    // The file is opened only when its bytes are given or its path is a regular file.
    if (readsEmbeddedKeywords(extension) && (!fileBytes.isEmpty() || statNative(nativePath).isFile)) {
        {
            // Released before foundInFile, which takes the same non-recursive std::mutex itself
            // and would otherwise block on its own thread.
            const auto lock = holdExiv2();
            setUpBmff();
        }
        all = foundInFile(nativePath, fileBytes, log);
    }
    // "name.xmp" first, so that "name.ext.xmp" wins.
    const qsizetype slash = nativePath.lastIndexOf('/');
    // The dot must follow the slash by more than one place: "/p/img.jpg" gives "/p/img.xmp" and
    // "/p/img.jpg.xmp", while "/p/.hidden" gives only "/p/.hidden.xmp".
    const qsizetype dot = nativePath.lastIndexOf('.');
    QList<QByteArray> sidecars;
    if (dot > slash + 1) sidecars << nativePath.left(dot) + ".xmp";
    sidecars << nativePath + ".xmp";
    // Each sidecar found is merged over what came before, so the later one's single values win.
    for (const QByteArray& sidecar : sidecars)
        if (const std::optional<Found> f = foundInSidecar(sidecar, log)) all.takeOver(*f);
    // Log lines name the picture by its path in native separators.
    return keywordsOf(all, shown(nativePath), log);
}

}  // namespace pelorin
