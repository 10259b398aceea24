#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace pelorin {

class Catalog;

// How a resized sample is sized, in the order of the option's radio buttons (stored as 0, 1, 2).
enum class SampleSizing { LongSide, FixedBox, KeepSquare };

// The resample algorithm items in list order ("Simple (fastest)", "Linear", "Triangle", "Nearest",
// "Bilinear", "BSpline", "Bicubic") and the filter code each one stores.
inline constexpr int kResampleCodes[] = {0, 8, 1, 7, 10, 4, 11};
// The item of a stored code; a code not in the list selects "Simple (fastest)".
int resampleItemOfCode(int code);

struct HtmlExportOptions {
    QString templatePath;
    QString pagePath;  // the first page, ".../index.html": its folder takes the gallery
    QString title;
    int iconSize = 100;
    int imagesPerPage = 0;  // 0: all on one page
    bool clearPrevious = false;
    bool resize = false;
    SampleSizing sizing = SampleSizing::LongSide;
    int size = 640;
    int fixedWidth = 640;
    int fixedHeight = 480;
    int flexWidth = 640;
    int flexHeight = 480;
    int resample = 8;         // the filter code of the resized samples
    int quality = 70;         // of the resized samples and their icons
    int thumbnailFilter = 8;  // of the icons ([Thumbnail] Resample)
    int workers = 2;          // threads making the images
};

struct HtmlExportResult {
    QString error;         // why the export stopped; empty when it ran to the end
    QStringList problems;  // pictures whose sample is damaged: their cells are filled, their files missing
    QStringList pages;     // the pages written, in order
    int exported = 0;      // pictures given a cell
    [[nodiscard]] bool ok() const { return error.isEmpty(); }
};

// The file that lists, relative to the gallery folder, the files exports have written there:
// "Clear previous files" removes those and nothing else.
inline constexpr const char* kWrittenListName = ".pelorin-export";

// Makes the web gallery of the pictures with these FileIDs (the export list, in order) from the
// template: the samples and icons in the folder "Images" beside the first page, the pages
// index.html, index1.html, ... with CR LF line ends. A FileID without a picture record is
// skipped and takes no cell. `progress` is told the count of list positions handled after each
// one and may stop the run by returning false. Every file is written under a temporary name and
// renamed once complete, so a failure (a full disk) leaves no part of a file behind; the
// export then stops with a message naming the file and the reason.
HtmlExportResult exportHtml(Catalog& catalog, const QString& albumFolder, const QList<int>& fileIds,
                            const HtmlExportOptions& options,
                            const std::function<bool(int handled)>& progress = {});

}  // namespace pelorin
