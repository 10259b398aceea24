#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "import/prepared.h"

namespace pelorin {

// The kinds of image files the Add images dialog offers, as its list shows them (four texts end
// in a blank, as they always have: "process.lst" holds these texts).
const QStringList& processedItemTexts();

// One "*.EXT" mask per extension named in an item text's parentheses, in upper case:
// "Truevision images (*.tga; *.vst, *.icb, *.vda, *.win)" gives *.TGA *.VST *.ICB *.VDA *.WIN.
QStringList masksOfItem(const QString& itemText);

enum class AdditType { None = 0, AllFiles = 1, SelectedByMask = 2 };

// The masks of a run: those of the checked items, plus the mask rows in "Selected by mask"
// mode, sorted.
QStringList processMasks(const QStringList& checkedItems, AdditType mode, const QStringList& maskRows);

// "process.lst": which items are checked. A missing or empty file checks every item; otherwise
// an item is checked when its text (any case) is a line of the file.
std::vector<bool> readProcessList(const QString& path);
bool writeProcessList(const QString& path, const QStringList& checkedItems);
// "addit.lst": two lines per mask row, the mask and its type name. Reading keeps the masks only.
QStringList readAdditMasks(const QString& path);
bool writeAdditList(const QString& path, const std::vector<std::pair<QString, QString>>& rows);

class Settings;

// What the Add images dialog shows and "Save options" keeps: the [Sample] settings, the checked
// kinds of "process.lst" and the mask rows of "addit.lst", as they stand in those files.
struct AddImagesOptions {
    int sizeType = 0;
    QString size = QStringLiteral("640");
    QString fixedWidth = QStringLiteral("640"), fixedHeight = QStringLiteral("480");
    QString flexWidth = QStringLiteral("640"), flexHeight = QStringLiteral("480");
    int resample = 8;  // the stored filter code
    QString quality = QStringLiteral("70");
    bool replacePath = true;
    bool rescanImages = false;
    bool useRawPreview = true;
    int additType = 0;
    bool readKeywords = false;                          // "Read keywords, ratings and captions"
    std::vector<bool> processed;                        // by item of processedItemTexts()
    std::vector<std::pair<QString, QString>> maskRows;  // mask and type name; read back without names
};

// The options as the settings and the list files beside the program hold them.
AddImagesOptions loadAddImagesOptions(const Settings& settings, const QString& programFolder);
// Writes them back; false when a list file could not be written.
bool saveAddImagesOptions(Settings& settings, const QString& programFolder, const AddImagesOptions& options);

// "Read keywords, ratings and captions" as saved ([Sample] ReadKeywords, off unless chosen).
bool savedReadKeywords(const Settings& settings);

// A size typed into the dialog, or the fallback when it is not a number above 0.
int numberOr(const QString& text, int fallback);

// The run's sample settings from the dialog's texts: size type 0 longer side, 1 fixed box,
// 2 keep the area; widths and the longer side that are not numbers count as 640, heights as 480.
ImportSettings sampleSettings(int sizeType, const QString& longSide, const QString& fixedW, const QString& fixedH,
                              const QString& flexW, const QString& flexH, int quality, int filter);

}  // namespace pelorin
