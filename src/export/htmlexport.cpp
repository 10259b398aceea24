/*
 * Builds a web gallery from a template and a list of FileIDs. It first checks the options, reads
 * the template, clears earlier files if asked and writes the list of file names it is about to
 * create. Then, page by page, the calling thread reads batches of picture records and their stored
 * samples. While it reads, a maker thread and its helpers decode, resize, encode and write each
 * sample and its icon. Finished jobs are then turned in list order into template cells and rows,
 * and each page is written. Only the calling thread moves the pictures table's cursor; the makers
 * touch only their own jobs and the files they write.
 */
#include "export/htmlexport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "catalog/pictures/picturepath.h"
#include "catalog/pictures/pieces.h"
#include "catalog/store/imagestore.h"
#include "catalog/tables.h"
#include "common/datetime.h"
#include "common/platform/filesync.h"
#include "common/platform/nativefs.h"
#include "export/htmltemplate.h"
#include "imaging/imageops.h"

namespace pelorin {

// Maps a stored filter code back to its list position: code 10 gives item 4, and an unknown code
// such as 99 gives 0.
int resampleItemOfCode(int code) {
    const auto* found = std::find(std::begin(kResampleCodes), std::end(kResampleCodes), code);
    return found == std::end(kResampleCodes) ? 0 : static_cast<int>(found - std::begin(kResampleCodes));
}

namespace {

// A picture of the export list: what the reading thread hands the image makers, and what they
// give back.
struct ImageJob {
    int position = 0;  // in the export list
    int fileId = 0;
    QString fileName;
    // Taken from IconFullFill: chooses a square-filled icon (FillSquare) over one fitted by its
    // long side.
    bool fullFill = false;
    // Cleared once the sample file is written, so a finished job no longer holds the stored bytes.
    QByteArray sample;  // as stored
    TagValues tags;     // the record's fields; the sample's size goes in once it is made
    // Stays invalid for a damaged sample, which leaves the samplewidth and sampleheight tags
    // empty.
    QSize size;         // of the exported sample
    // Set by the reader or by makeImages; the picture still gets a cell.
    QString problem;    // the sample is damaged: no files
    QString error;      // a file could not be written: the export stops
};

// FileID 42 gives "Images/42.jpg"; isGalleryName accepts this form, so later clears can remove it.
QString sampleName(int fileId) {
    return QStringLiteral("Images/") + QString::number(fileId) + QStringLiteral(".jpg");
}
QString iconName(int fileId) {
    return QStringLiteral("Images/icon_") + QString::number(fileId) + QStringLiteral(".jpg");
}

// Writes a file of the gallery; empty when written, else the path and the reason.
QString writeGalleryFile(const QString& folder, const QString& relative, QByteArrayView bytes) {
    // `folder` ends with "/" as exportHtml builds it, so the relative name is simply appended.
    const QString path = folder + relative;
    QString why;
    if (writeFileReplacing(nativeFromText(path), bytes, &why)) return {};
    return QStringLiteral("cannot write %1: %2").arg(path, why);
}

// The size the decoder is asked for, so it can decode at a reduced scale. An unknown sizing value
// asks for the full size.
QSize neededSize(const HtmlExportOptions& o, QSize full) {
    switch (o.sizing) {
        case SampleSizing::LongSide:
            return fitLongSideSize(full, o.size);
        case SampleSizing::FixedBox:
            return fitBoxSize(full, o.fixedWidth, o.fixedHeight);
        case SampleSizing::KeepSquare:
            return keepAreaSize(full, o.flexWidth, o.flexHeight);
    }
    return full;
}

// Scales the decoded image by the chosen sizing rule with the sample resample filter; an unknown
// sizing value gives a null image.
QImage resized(const HtmlExportOptions& o, const QImage& image, QSize full) {
    switch (o.sizing) {
        case SampleSizing::LongSide:
            return FitLongSide(image, full, o.size, o.resample);
        case SampleSizing::FixedBox:
            return FitBox(image, full, o.fixedWidth, o.fixedHeight, o.resample);
        case SampleSizing::KeepSquare:
            return KeepArea(image, full, o.flexWidth, o.flexHeight, o.resample);
    }
    return {};
}

QSize iconNeeds(bool fullFill, int iconSize, QSize full) {
    return fullFill ? fillSquareScaledSize(full, iconSize) : fitLongSideSize(full, iconSize);
}

// Runs on a maker thread. A job already marked damaged by the reader is skipped. A damaged sample
// sets `problem` and writes nothing more. A write failure sets `error`, which stops the export.
void makeImages(ImageJob& job, const HtmlExportOptions& o, const QString& folder) {
    if (!job.problem.isEmpty()) return;
    const auto damaged = [&job](const QString& why) {
        job.problem = QStringLiteral("The sample of \"%1\" is damaged: %2").arg(job.fileName, why);
    };
    DecodeOptions decode;
    QImage sample;
    QSize full;
    // Without resizing, the stored bytes go out unchanged. The recorded size is the picture's full
    // size even though the decode may be reduced.
    if (!o.resize) {
        // Copied as stored: only the icon needs the pixels, and a reduced decode gives them.
        const QString why = checkJpeg(job.sample.constData(), static_cast<size_t>(job.sample.size()));
        if (!why.isEmpty()) return damaged(why);
        // The decode only has to be big enough for the icon, so it can be reduced far below the
        // full size.
        decode.neededSize = [&](QSize f) { return iconNeeds(job.fullFill, o.iconSize, f); };
        DecodeResult d = decodeJpeg(job.sample.constData(), static_cast<size_t>(job.sample.size()), decode);
        if (!d.ok()) return damaged(d.error);
        job.error = writeGalleryFile(folder, sampleName(job.fileId), job.sample);
        if (!job.error.isEmpty()) return;
        sample = std::move(d.image);
        full = d.fullSize;
        job.size = full;
    } else {
        decode.neededSize = [&](QSize f) { return neededSize(o, f); };
        decode.eighths = true;  // a 640 sample bound for 400 decodes at 5/8: nothing left to resample
        DecodeResult d = decodeJpeg(job.sample.constData(), static_cast<size_t>(job.sample.size()), decode);
        if (!d.ok()) return damaged(d.error);
        // The resize is told the full size, since the decoded image may already be scaled down.
        sample = resized(o, d.image, d.fullSize);
        const QByteArray jpeg = encodeJpeg(sample, o.quality);
        if (jpeg.isEmpty()) return damaged(QStringLiteral("it cannot be resized"));
        job.error = writeGalleryFile(folder, sampleName(job.fileId), jpeg);
        if (!job.error.isEmpty()) return;
        // The exported sample is the resized image, so its own size is the one reported and the
        // base for the icon.
        full = sample.size();
        job.size = full;
    }
    job.sample.clear();
    // The icon comes from the image in memory and is not decoded again; `full` is the size that
    // image stands for.
    const QImage icon = job.fullFill ? FillSquare(sample, full, o.iconSize, o.thumbnailFilter)
                                     : FitLongSide(sample, full, o.iconSize, o.thumbnailFilter);
    // Icons of unresized exports use a fixed quality of 90, because `quality` applies only when
    // resizing.
    const QByteArray jpeg = encodeJpeg(icon, o.resize ? o.quality : 90);
    if (jpeg.isEmpty()) return damaged(QStringLiteral("no icon can be made of it"));
    // An icon write failure is left in job.error; makeAll and exportHtml act on it.
    job.error = writeGalleryFile(folder, iconName(job.fileId), jpeg);
}

// The pictures of list positions from..to - 1 that have a record.
struct Batch {
    // The jobs hold only the positions that have a record, in rising position order; exportHtml
    // pairs them with positions by that order.
    int from = 0;
    int to = 0;
    std::vector<ImageJob> jobs;
};

// Makes the images of the jobs on `workers` threads; each job on one of them.
void makeAll(std::vector<ImageJob>& jobs, const HtmlExportOptions& o, const QString& folder) {
    // Each thread takes the next unstarted job from `next`. After a write error, `failed` keeps
    // threads from starting more jobs, but jobs already running finish.
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        for (size_t i; !failed && (i = next++) < jobs.size();) {
            makeImages(jobs[i], o, folder);
            if (!jobs[i].error.isEmpty()) failed = true;
        }
    };
    // The calling thread works too, so only threads - 1 helpers are started; there are never more
    // threads than jobs.
    const int threads = std::clamp(o.workers, 1, static_cast<int>(jobs.size()));
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers) t.join();
}

// The text of a field as the tags give it: dates in the locale's short form, none for "no date".
QString fieldText(const Value& v) {
    // A date of 0 stands for "no date" and gives empty text; other dates use the current locale's
    // short format.
    if (v.kind() != Value::Kind::DateTime) return v.toText();
    const double days = v.toDateTime();
    return days == 0 ? QString() : QLocale().toString(fromCatalogDate(days), QLocale::ShortFormat);
}

// The tag names of the table's fields, in its field order: the plain one, and for text fields
// the script one (empty for the others).
struct FieldTags {
    std::vector<std::pair<QString, QString>> names;
    // A text field "Subject" gives "subject" and "subjects"; a field of another type, such as
    // "Width", gives "width" and an empty script name.
    explicit FieldTags(const Schema& schema) {
        for (const FieldDef& def : schema.fields) {
            const QString name = def.name.toLower();
            names.emplace_back(name, def.type == FieldType::Text ? name + QLatin1Char('s') : QString());
        }
    }
};

// Reads the record under the table's cursor, so gotoPicture must have chosen it first. Every field
// gets an HTML-escaped value, and text fields also get a script-escaped one.
void readRecordTags(Table& pictures, const FieldTags& fields, TagValues& tags) {
    tags.reserve(static_cast<qsizetype>(fields.names.size() * 2));
    for (int f = 0; f < static_cast<int>(fields.names.size()); ++f) {
        const QString text = fieldText(pictures.field(f));
        tags.insert(fields.names[f].first, escapeHtml(text));
        if (!fields.names[f].second.isEmpty()) tags.insert(fields.names[f].second, escapeScript(text));
    }
}

void addImageTags(ImageJob& job) {
    TagValues& t = job.tags;
    const QString sample = sampleName(job.fileId);
    const QString icon = iconName(job.fileId);
    t.insert(QStringLiteral("samplefilepath"), escapeHtml(sample));
    t.insert(QStringLiteral("samplefilepaths"), escapeScript(sample));
    t.insert(QStringLiteral("iconfilepath"), escapeHtml(icon));
    t.insert(QStringLiteral("iconfilepaths"), escapeScript(icon));
    // The 1-based position in the export list, so a skipped FileID leaves a gap in the numbering.
    t.insert(QStringLiteral("imagecount"), QString::number(job.position + 1));
    t.insert(QStringLiteral("samplewidth"),
             job.size.isValid() ? QString::number(job.size.width()) : QString());
    t.insert(QStringLiteral("sampleheight"),
             job.size.isValid() ? QString::number(job.size.height()) : QString());
}

// The names an export may have put into the folder: pages beside the list, pictures in Images.
bool isGalleryName(const QString& name) {
    // Only sample and icon names inside Images pass this test. Any other entry must be a plain
    // name directly in the folder. A leading dot (which excludes the list file itself) or any
    // separator drops it.
    static const QRegularExpression image(QStringLiteral("^Images/(icon_)?[0-9]+\\.jpg$"));
    if (image.match(name).hasMatch()) return true;
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\'));
}

// A missing or unreadable list gives no names. Trimming removes a trailing CR, so lines ending in
// CR LF read the same as LF.
QStringList readWrittenList(const QString& folder) {
    QFile file(folder + QLatin1String(kWrittenListName));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList names;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString name = QString::fromUtf8(line.trimmed());
        if (isGalleryName(name)) names << name;
    }
    return names;
}

// Removes the files earlier exports wrote into the folder, and "Images" when that leaves it
// empty; what else the folder holds stays.
QString clearWritten(const QString& folder) {
    // Entries that are not files or links (folders, names already gone) are skipped. The first
    // failed removal stops the clear and names the file.
    for (const QString& name : readWrittenList(folder)) {
        const QString path = folder + name;
        const QFileInfo info(path);
        if (!info.isFile() && !info.isSymLink()) continue;
        QFile file(path);
        if (!file.remove()) return QStringLiteral("cannot remove %1: %2").arg(path, file.errorString());
    }
    // rmdir only removes an empty folder; its result is ignored, so an Images folder that still
    // holds other files stays.
    QDir(folder).rmdir(QStringLiteral("Images"));
    return {};
}

// Page 0 keeps the name as given. Later pages put the number before the last dot: "index.html"
// page 2 gives "index2.html". With no dot, or a leading dot only, the number is appended:
// "gallery" gives "gallery2".
QString pageFileName(const QString& first, int page) {
    if (page == 0) return first;
    const qsizetype dot = first.lastIndexOf(QLatin1Char('.'));
    const QString number = QString::number(page);
    return dot <= 0 ? first + number : first.left(dot) + number + first.mid(dot);
}

// CR LF and lone CR are first turned into LF, so the last step never doubles a CR: "a\r\nb\rc"
// becomes "a\r\nb\r\nc".
QString withCrLf(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

QString checkOptions(const HtmlExportOptions& o) {
    if (o.imagesPerPage < 0)
        return QStringLiteral("The number of images per page must be 0 (all on one page) or more, not %1.")
            .arg(o.imagesPerPage);
    if (o.iconSize < 1)
        return QStringLiteral("The icon size must be at least 1 pixel, not %1.").arg(o.iconSize);
    // The sample dimensions are only checked when resizing, since otherwise the stored sample is
    // copied as it is.
    if (o.resize) {
        const bool sized = o.sizing == SampleSizing::LongSide   ? o.size > 0
                           : o.sizing == SampleSizing::FixedBox ? o.fixedWidth > 0 && o.fixedHeight > 0
                                                                : o.flexWidth > 0 && o.flexHeight > 0;
        if (!sized) return QStringLiteral("The sample size must be at least 1 pixel.");
    }
    // A page path that ends in a folder separator has no file name to write the first page under.
    if (QFileInfo(o.pagePath).fileName().isEmpty())
        return QStringLiteral("No page file name in \"%1\".").arg(o.pagePath);
    return {};
}

// A folder is refused before opening. A file that is only whitespace counts as empty, and one
// holding a NUL byte is refused. The rest is read as UTF-8.
QString readTemplate(const QString& path, QString* text) {
    QFile file(path);
    if (QFileInfo(path).isDir())
        return QStringLiteral("The template \"%1\" cannot be read: it is a folder.").arg(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The template \"%1\" cannot be read: %2.").arg(path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("The template \"%1\" cannot be read: %2.").arg(path, file.errorString());
    if (bytes.trimmed().isEmpty()) return QStringLiteral("The template \"%1\" is empty.").arg(path);
    if (bytes.contains('\0')) return QStringLiteral("The template \"%1\" is not a text file.").arg(path);
    *text = QString::fromUtf8(bytes);
    return {};
}

}  // namespace

HtmlExportResult exportHtml(Catalog& catalog, const QString& albumFolder, const QList<int>& fileIds,
                            const HtmlExportOptions& o, const std::function<bool(int handled)>& progress) {
    HtmlExportResult result;
    if (!(result.error = checkOptions(o)).isEmpty()) return result;
    QString templateText;
    if (!(result.error = readTemplate(o.templatePath, &templateText)).isEmpty()) return result;
    const HtmlTemplate page(std::move(templateText));

    const QFileInfo pageInfo(o.pagePath);
    const QString folder = pageInfo.absolutePath() + QLatin1Char('/');
    const QString firstPage = pageInfo.fileName();
    const int count = static_cast<int>(fileIds.size());
    // 0 per page puts all pictures on one page. max(count, 1) keeps the division below from being
    // by zero, and an empty list gives 0 pages. With 25 pictures and 10 per page: (25 + 9) / 10 =
    // 3 pages.
    const int perPage = o.imagesPerPage == 0 ? std::max(count, 1) : o.imagesPerPage;
    const int pageCount = (count + perPage - 1) / perPage;

    // Clearing comes before mkpath, so an Images folder that the clear empties is removed and then
    // made fresh.
    if (o.clearPrevious && !(result.error = clearWritten(folder)).isEmpty()) return result;
    const QString images = folder + QStringLiteral("Images");
    if (!QDir().mkpath(images) || !QFileInfo(images).isDir())
        return result.error = QStringLiteral("The folder \"%1\" cannot be created.").arg(images), result;

    // Listed before they are written: a run cut short leaves nothing that a clear would miss.
    QStringList written = o.clearPrevious ? QStringList() : readWrittenList(folder);
    for (int p = 0; p < pageCount; ++p) written << pageFileName(firstPage, p);
    for (int id : fileIds) written << sampleName(id) << iconName(id);
    // Sorting before removeDuplicates merges the entries kept from earlier exports with the new
    // ones, each name once.
    written.sort();
    written.removeDuplicates();
    if (!(result.error = writeGalleryFile(folder, QLatin1String(kWrittenListName),
                                          (written.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()))
             .isEmpty())
        return result;

    ImageStore store;
    QString why;
    if (!store.open(albumFolder, ImageStore::Mode::ReadOnly, &why))
        return result.error = QStringLiteral("The image store cannot be read: ") + why, result;
    Table& pictures = catalog.pictureTable();
    // Enough pictures at a time to keep the threads busy, few enough to hold their samples.
    const int batch = std::max(1, o.workers) * 16;
    const FieldTags fieldTags(pictures.schema());
    // Runs only on the calling thread, because it moves the pictures table's cursor. FileIDs
    // without a record get no job. A sample that cannot be read is marked damaged here, so
    // makeImages skips it.
    const auto readBatch = [&](int from, int to) {
        Batch b{from, to, {}};
        for (int n = from; n < to; ++n) {
            if (!gotoPicture(pictures, fileIds[n])) continue;
            ImageJob job;
            job.position = n;
            job.fileId = fileIds[n];
            job.fileName = pictures.field(u"FileName").toText();
            job.fullFill = pictures.field(u"IconFullFill").toBool();
            readRecordTags(pictures, fieldTags, job.tags);
            QString error;
            if (!readPiece(pictures, store, "StartPos", "Size", &job.sample, &error))
                job.problem = QStringLiteral("The sample of \"%1\" is damaged: %2").arg(job.fileName, error);
            b.jobs.push_back(std::move(job));
        }
        return b;
    };

    for (int p = 0; p < pageCount; ++p) {
        TagValues pageTags;
        pageTags.insert(QStringLiteral("foldername"), escapeHtml(o.title));
        pageTags.insert(QStringLiteral("foldernames"), escapeScript(o.title));
        pageTags.insert(QStringLiteral("imagescount"), QString::number(count));
        pageTags.insert(QStringLiteral("pagenumber"), QString::number(p + 1));
        pageTags.insert(QStringLiteral("pagefilename"), escapeHtml(firstPage));
        pageTags.insert(QStringLiteral("imagesperpage"), QString::number(perPage));
        pageTags.insert(QStringLiteral("iconsize"), QString::number(o.iconSize));
        pageTags.insert(QStringLiteral("pagecount"), QString::number(pageCount));
        // Beyond the designed tags: the neighbouring pages, empty at either end.
        const QString previous = p > 0 ? pageFileName(firstPage, p - 1) : QString();
        const QString next = p + 1 < pageCount ? pageFileName(firstPage, p + 1) : QString();
        pageTags.insert(QStringLiteral("previouspagefilename"), escapeHtml(previous));
        pageTags.insert(QStringLiteral("previouspagefilenames"), escapeScript(previous));
        pageTags.insert(QStringLiteral("nextpagefilename"), escapeHtml(next));
        pageTags.insert(QStringLiteral("nextpagefilenames"), escapeScript(next));

        QString rows;
        std::vector<TagValues> cells;
        // One past the last list position on this page. Batches never cross it, so each page's
        // pictures stay on that page.
        const int last = std::min((p + 1) * perPage, count);
        Batch current = readBatch(p * perPage, std::min(p * perPage + batch, last));
        while (current.from < current.to) {
            // The next pictures are read from the store while the images of these are made.
            std::thread makers([&] { makeAll(current.jobs, o, folder); });
            Batch next = readBatch(current.to, std::min(current.to + batch, last));
            makers.join();
            // `j` walks the jobs in step with the positions. A position without a job had no
            // record: it takes no cell but is still reported as handled.
            size_t j = 0;
            for (int n = current.from; n < current.to; ++n) {
                if (j < current.jobs.size() && current.jobs[j].position == n) {
                    ImageJob& job = current.jobs[j++];
                    // The makers have already been joined, so returning here leaves no thread
                    // running on the batch.
                    if (!job.error.isEmpty()) return result.error = job.error, result;
                    if (!job.problem.isEmpty()) result.problems << job.problem;
                    addImageTags(job);
                    ++result.exported;
                    // A template without cells keeps no cell tags, but its pictures are still
                    // counted as exported.
                    if (page.cellCount() > 0) {
                        // A row is only appended when the next picture finds it full. The last,
                        // possibly partial, row waits for the end of the page.
                        if (static_cast<int>(cells.size()) == page.cellCount()) {
                            page.appendRow(rows, pageTags, cells);
                            cells.clear();
                        }
                        cells.push_back(std::move(job.tags));
                    }
                }
                if (progress && !progress(n + 1)) return result.error = QStringLiteral("Stopped."), result;
            }
            current = std::move(next);
        }
        // Appends the last row even when `cells` is empty. Its unfilled cells are removed, so a
        // page without pictures still gets one row of the row text outside the cells.
        if (page.hasRecordBlock()) page.appendRow(rows, pageTags, cells);

        const QString name = pageFileName(firstPage, p);
        // The line ends are converted after the values are in, so line breaks inside field values
        // become CR LF too.
        const QString text = withCrLf(page.page(pageTags, rows));
        if (!(result.error = writeGalleryFile(folder, name, text.toUtf8())).isEmpty()) return result;
        result.pages << folder + name;
    }
    return result;
}

}  // namespace pelorin
