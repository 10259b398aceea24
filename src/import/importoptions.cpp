/*
 * Keeps the Add images dialog's list of file kinds, turns its item texts into "*.EXT" masks, and
 * reads and writes the two list files beside the program. It also loads and saves the dialog's
 * [Sample] settings. numberOr and sampleSettings turn the sizes typed into the dialog into
 * numbers, with fallbacks.
 */
#include "import/importoptions.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>
#include <algorithm>

#include "common/settings.h"

namespace pelorin {

namespace {
// Kept with the dialog's other [Sample] options.
constexpr BoolKey kReadKeywords{"Sample", "ReadKeywords", false};
}  // namespace

// The list is built once. A position in it is also the position in AddImagesOptions::processed,
// and the texts are written to process.lst as they stand and compared when it is read back. A
// changed text therefore no longer matches an old file, and that item is read as unchecked.
const QStringList& processedItemTexts() {
    static const QStringList items = {
        QStringLiteral("JPEG images (*.jpg, *.jpeg)"),
        QStringLiteral("Windows bitmap (*.bmp)"),
        QStringLiteral("TIFF images (*.tif, *.tiff)"),
        QStringLiteral("GFI fax images (*.fax)"),
        QStringLiteral("SGI images (*.bw, *.rgb, *.rgba, *.sgi)"),
        QStringLiteral("Autodesk images files (*.cel, *.pic)"),
        QStringLiteral("Truevision images (*.tga; *.vst, *.icb, *.vda, *.win)"),
        QStringLiteral("ZSoft Paintbrush images (*.pcx, *.pcc)"),
        QStringLiteral("Word 5.x screen capture files (*.scr)"),
        QStringLiteral("Kodak Photo-CD images (*.pcd)"),
        QStringLiteral("Dr. Halo images (*.cut, *.pal)"),
        QStringLiteral("CompuServe images (*.gif)"),
        QStringLiteral("SGI Wavefront images (*.rla, *.rpf)"),
        QStringLiteral("Photoshop images (*.psd, *.pdd)"),
        QStringLiteral("Paintshop Pro images (*.psp)"),
        QStringLiteral("Portable network graphic images (*.png)"),
        QStringLiteral("QuickTime movie (*.mov)"),
        QStringLiteral("Canon RAW (*.crw)"),
        QStringLiteral("Olympus RAW (*.orf)"),
        QStringLiteral("Kodak RAW DCR (*.dcr, *.dir) "),
        QStringLiteral("Minolta DiMAGE RAW (*.mrw) "),
        QStringLiteral("Nikon RAW (*.nef) "),
        QStringLiteral("Fuji RAW (*.raf)"),
        QStringLiteral("Sony RAW (*.srf)"),
        QStringLiteral("Foveon X3 RAW (*.x3f) "),
        QStringLiteral("WebP (*.webp)"),
        QStringLiteral("JPEG XL (*.jxl)"),
        QStringLiteral("Canon RAW CR2, CR3 (*.cr2, *.cr3)"),
        QStringLiteral("Nikon RAW NRW (*.nrw)"),
        QStringLiteral("Sony RAW ARW, SR2 (*.arw, *.sr2)"),
        QStringLiteral("Adobe Digital Negative RAW (*.dng)"),
        QStringLiteral("Panasonic RAW (*.rw2)"),
        QStringLiteral("Pentax RAW (*.pef)"),
        QStringLiteral("Samsung RAW (*.srw)"),
        QStringLiteral("Hasselblad RAW (*.3fr)"),
        QStringLiteral("Phase One RAW (*.iiq)"),
        QStringLiteral("HEIF images (*.heic; *.heif)"),
        QStringLiteral("AVIF (*.avif)"),
        QStringLiteral("Videos (*.mp4; *.mov; *.m4v; *.3gp; *.mkv; *.avi; *.mts; *.m2ts; *.webm; *.mpg)"),
    };
    return items;
}

QStringList masksOfItem(const QString& itemText) {
    QStringList masks;
    // Only the first pair of parentheses is read. With no "(" there are no masks, and with no ")"
    // the rest of the text is used.
    const qsizetype open = itemText.indexOf(QLatin1Char('('));
    if (open < 0) return masks;
    const qsizetype close = itemText.indexOf(QLatin1Char(')'), open);
    const QString inner = itemText.mid(open + 1, close < 0 ? -1 : close - open - 1);
    qsizetype at = 0;
    for (;;) {
        const qsizetype star = inner.indexOf(QLatin1Char('*'), at);
        if (star < 0) break;
        // The extension ends at a comma, a semicolon or a blank: in "*.tga; *.vst" the first star
        // gives TGA and the search goes on from the ";".
        qsizetype i = star + 2;  // past "*" and the "."
        qsizetype end = i;
        while (end < inner.size() && inner[end] != QLatin1Char(',') && inner[end] != QLatin1Char(';') &&
               inner[end] != QLatin1Char(' '))
            ++end;
        // A "*" with nothing after its dot gives no mask.
        if (end > i) masks << QStringLiteral("*.") + inner.mid(i, end - i).toUpper();
        at = end;
    }
    return masks;
}

QStringList processMasks(const QStringList& checkedItems, AdditType mode, const QStringList& maskRows) {
    QStringList masks;
    for (const QString& item : checkedItems) masks << masksOfItem(item);
    // Mask rows count only in SelectedByMask mode; in any other mode they are ignored.
    if (mode == AdditType::SelectedByMask) masks << maskRows;
    // The sort is case-sensitive. Masks from items are upper-cased, while typed mask rows keep
    // their case.
    masks.sort();
    masks.removeDuplicates();  // *.mov is both a QuickTime movie and a video
    return masks;
}

namespace {
QStringList readLines(const QString& path) {
    QFile f(path);
    QStringList lines;
    if (!f.open(QIODevice::ReadOnly)) return lines;
    // Splitting on LF and chopping one CR reads both LF and CR LF files; each line is decoded as
    // UTF-8.
    for (QByteArray line : f.readAll().split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        lines << QString::fromUtf8(line);
    }
    // The final newline leaves an empty last piece, which is dropped here.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

bool writeLines(const QString& path, const QStringList& lines) {
    // QSaveFile replaces the target only on commit, so a failed write leaves the old list in
    // place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    for (const QString& l : lines) f.write(l.toUtf8() + '\n');
    return f.commit();
}
}  // namespace

std::vector<bool> readProcessList(const QString& path) {
    const QStringList lines = readLines(path);
    const QStringList& items = processedItemTexts();
    std::vector<bool> checked(items.size(), true);
    // A file that holds only blank lines counts as missing, so every item is checked.
    const bool any = std::any_of(lines.begin(), lines.end(), [](const QString& l) { return !l.isEmpty(); });
    if (!any) return checked;
    for (qsizetype i = 0; i < items.size(); ++i)
        checked[i] = lines.contains(items[i], Qt::CaseInsensitive);
    return checked;
}

bool writeProcessList(const QString& path, const QStringList& checkedItems) { return writeLines(path, checkedItems); }

QStringList readAdditMasks(const QString& path) {
    const QStringList lines = readLines(path);
    QStringList masks;
    for (qsizetype i = 0; i < lines.size(); i += 2)
        if (!lines[i].isEmpty()) masks << lines[i];
    return masks;
}

bool writeAdditList(const QString& path, const std::vector<std::pair<QString, QString>>& rows) {
    QStringList lines;
    // Each row becomes two lines, the layout readAdditMasks expects.
    for (const auto& [mask, type] : rows) lines << mask << type;
    return writeLines(path, lines);
}

bool savedReadKeywords(const Settings& settings) {
    return settings.read(kReadKeywords);
}

AddImagesOptions loadAddImagesOptions(const Settings& settings, const QString& programFolder) {
    AddImagesOptions o;
    o.sizeType = settings.read(keys::SampleSizeType);
    o.size = settings.read(keys::SampleSize);
    o.fixedWidth = settings.read(keys::SampleFixedWidth);
    o.fixedHeight = settings.read(keys::SampleFixedHeight);
    o.flexWidth = settings.read(keys::SampleFlexWidth);
    o.flexHeight = settings.read(keys::SampleFlexHeight);
    o.resample = settings.read(keys::SampleResample);
    o.quality = settings.read(keys::SampleCompressQuality);
    o.replacePath = settings.read(keys::ReplacePath);
    o.rescanImages = settings.read(keys::RescanImages);
    o.useRawPreview = settings.read(keys::UseRawPreview);
    o.additType = settings.read(keys::AdditType);
    o.readKeywords = savedReadKeywords(settings);
    const QDir folder(programFolder);
    o.processed = readProcessList(folder.filePath(QLatin1String(kProcessListFileName)));
    for (const QString& mask : readAdditMasks(folder.filePath(QLatin1String(kAdditListFileName))))
        o.maskRows.emplace_back(mask, QString());
    return o;
}

bool saveAddImagesOptions(Settings& settings, const QString& programFolder, const AddImagesOptions& o) {
    // Texts are normalised before they are saved: "abc" or "-5" is stored as "640".
    settings.write(keys::SampleSize, QString::number(numberOr(o.size, 640)));
    settings.write(keys::SampleFixedWidth, QString::number(numberOr(o.fixedWidth, 640)));
    settings.write(keys::SampleFixedHeight, QString::number(numberOr(o.fixedHeight, 480)));
    settings.write(keys::SampleFlexWidth, QString::number(numberOr(o.flexWidth, 640)));
    settings.write(keys::SampleFlexHeight, QString::number(numberOr(o.flexHeight, 480)));
    settings.write(keys::SampleResample, o.resample);
    settings.write(keys::SampleCompressQuality, QString::number(numberOr(o.quality, 70)));
    settings.write(keys::ReplacePath, o.replacePath);
    settings.write(keys::RescanImages, o.rescanImages);
    settings.write(keys::UseRawPreview, o.useRawPreview);
    settings.write(keys::SampleSizeType, o.sizeType);
    settings.write(keys::AdditType, o.additType);
    settings.write(kReadKeywords, o.readKeywords);
    QStringList checked;
    const QStringList& items = processedItemTexts();
    // Items beyond the end of processed count as unchecked.
    for (int i = 0; i < items.size(); ++i)
        if (i < static_cast<int>(o.processed.size()) && o.processed[i]) checked << items[i];
    const QDir folder(programFolder);
    // The result is kept so that addit.lst is still written when process.lst fails; the function
    // returns false if either write fails.
    const bool listed = writeProcessList(folder.filePath(QLatin1String(kProcessListFileName)), checked);
    return writeAdditList(folder.filePath(QLatin1String(kAdditListFileName)), o.maskRows) && listed;
}

int numberOr(const QString& text, int fallback) {
    bool ok = false;
    // The text is trimmed first, so " 800 " gives 800.
    const int v = text.trimmed().toInt(&ok);
    // A size of 0 or less would leave every picture without a sample.
    return ok && v > 0 ? v : fallback;
}

ImportSettings sampleSettings(int sizeType, const QString& longSide, const QString& fixedW, const QString& fixedH,
                              const QString& flexW, const QString& flexH, int quality, int filter) {
    ImportSettings s;
    // Out-of-range types are clamped: 5 becomes 2 and -1 becomes 0.
    s.sizeType = std::clamp(sizeType, 0, 2);
    // The longer side is always set, but box sizes only for types 1 and 2; type 0 keeps whatever
    // ImportSettings starts with.
    s.longSide = numberOr(longSide, 640);
    if (s.sizeType == 1) {
        s.boxWidth = numberOr(fixedW, 640);
        s.boxHeight = numberOr(fixedH, 480);
    } else if (s.sizeType == 2) {
        s.boxWidth = numberOr(flexW, 640);
        s.boxHeight = numberOr(flexH, 480);
    }
    // Quality is clamped to 1..100, while the filter number is passed on unchecked.
    s.quality = std::clamp(quality, 1, 100);
    s.filter = filter;
    return s;
}

}  // namespace pelorin
