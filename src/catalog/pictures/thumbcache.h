#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>

namespace pelorin {

class ImageStore;
class Settings;
class Table;

// The [Thumbnail] settings that decide how a thumbnail looks.
struct ThumbSettings {
    int size = 100;         // Size: the longer side, or the side of the square
    bool fullFill = false;  // FullFill: fill a square, cropping the longer side
    int filter = 8;         // Resample
    bool store = true;      // Store: thumbnails are kept in the image store
    bool showInfo = true;   // ShowInfo: the thumbnail controls show their indicators

    static ThumbSettings fromSettings(const Settings& settings);
};

// JPEG quality of a thumbnail remade by the cache test.
inline constexpr int kRemadeThumbQuality = 80;

// Whether a picture's thumbnail is made in full-fill mode, from its `IconType`: 0 follows the
// global setting, 1 never, 2 always (other values act as 0).
bool thumbFillMode(int iconType, bool globalFullFill);

// Whether the stored thumbnail of the current picture record fits the settings: `IconMax` equals
// the size and `IconFullFill` is the fill mode its `IconType` asks for.
bool thumbInStep(Table& pictures, const ThumbSettings& settings);

// The thumbnail of a picture: `FillSquare` or `FitLongSide` of the decoded sample. Null when the
// sample gives no picture.
QImage makeThumbnail(const QImage& sample, int size, bool fullFill, int filter);

enum class IconCacheResult { InStep, Remade, Failed };

// Brings the stored thumbnail of the current picture record in step with the settings. When it is
// out of step, the sample is read and decoded, a thumbnail is made and appended (JPEG quality 80),
// and the record gets `IconMax`, `IconPos`, `IconSize` and `IconFullFill` anew and is posted.
// Failed, with the reason and the record unchanged, when the sample cannot be read or decoded, the
// append fails, or the table is editing a record (its pending edits are not ours to post).
// The store must be open for writing. Runs on the thread that owns the table.
IconCacheResult TestIconCache(Table& pictures, ImageStore& store, const ThumbSettings& settings,
                              QString* error = nullptr);

// What a thumbnail control shows for the current picture record.
struct ThumbView {
    QImage image;   // null when the thumbnail (or, without stored thumbnails, the sample) gave none
    int recNo = 0;  // the record's position number
    int32_t fileId = 0;
    QString caption;      // Subject when not empty, else FileName
    QString hint;         // Subject when not empty (then shown as the hint), else empty
    double dateTime = 0;  // as text: catalogDateText, made by whoever shows it
    QString comment;
    int catNum = 0;
    int persNum = 0;
    bool isPrivate = false;
    std::optional<int> rate;  // none when not rated
    int size = 100;           // the control's size: the thumbnail size setting
    bool showInfo = true;
    bool fullFill = false;  // the global setting, for the control's drawing
    QString error;          // set when the cache test failed: the caller reports it
};

// The core of the grid's thumbnail builder: with stored thumbnails, runs TestIconCache and decodes
// the stored thumbnail; without, makes one from the sample on the fly with the global fill mode.
// A thumbnail or sample that does not decode leaves the image null and no error. The store must be
// open for writing when thumbnails are stored.
ThumbView GetThumb(Table& pictures, ImageStore& store, const ThumbSettings& settings);

// A catalog date-time as the program shows it: the short date, and the time when it is not midnight.
QString catalogDateText(double days);

}  // namespace pelorin
