/*
 * Declares every setting as a typed constant made of section, name and default, so that the
 * overloaded Settings::read and write choose the value type from the key alone. It also declares
 * the names of the files kept beside the settings file and the table of resampling filters with
 * their stored codes. Two keys whose defaults are computed are bare names and need their own
 * reader.
 */
#pragma once

#include <QString>

#include "common/inifile.h"

namespace pelorin {

// All three fields point at string literals with static lifetime; `def` is handed to IniFile as
// the fallback value.
struct TextKey {
    const char* section;
    const char* key;
    const char* def;
};
// `def` is the integer handed to IniFile's reader as the fallback.
struct IntKey {
    const char* section;
    const char* key;
    int def;
};
// `def` is the value read(BoolKey) passes on as the fallback.
struct BoolKey {
    const char* section;
    const char* key;
    bool def;
};

// Every key of the settings file with its default. Two defaults depend on other values and are
// given by the reader: Interface/LastNumPerPage (the value of Thumbnail/NumPerPage) and
// HTML/LastHTMLTemplate (the program folder's "Templates\simple.tml").
namespace keys {
// Its empty default makes an unset version read as an empty string.
inline constexpr TextKey DBVersion{"Basic", "DBVersion", ""};
inline constexpr TextKey CurAlbum{"Basic", "CurAlbum", "Main"};
inline constexpr IntKey Index{"Basic", "Index", 0};
inline constexpr IntKey ThumbMode{"Basic", "ThumbMode", 0};
inline constexpr BoolKey Clip{"Basic", "Clip", true};
inline constexpr BoolKey SortDescendDate{"Basic", "SortDescendDate", false};
inline constexpr BoolKey SortDescendCat{"Basic", "SortDescendCat", false};
inline constexpr IntKey SectionShow{"Basic", "SectionShow", 0};
inline constexpr BoolKey CategoriesNested{"Basic", "CategoriesNested", true};
inline constexpr BoolKey PersonsNested{"Basic", "PersonsNested", true};
inline constexpr TextKey EditorPath{"Basic", "EditorPath", ""};
inline constexpr TextKey EditorParam{"Basic", "EditorParam", ""};

inline constexpr IntKey Height{"Interface", "Height", 700};
inline constexpr IntKey Width{"Interface", "Width", 788};
inline constexpr IntKey WindowState{"Interface", "WindowState", 0};
// A bare name rather than an IntKey, so no read or write overload accepts it;
// Settings::lastNumPerPage supplies the Interface section and the computed default.
inline constexpr const char* LastNumPerPage = "LastNumPerPage";
inline constexpr IntKey NavPanToolsInBar{"Interface", "NavPanToolsInBar", 3};
inline constexpr IntKey NavPanSelectionIndex{"Interface", "NavPanSelectionIndex", 0};
inline constexpr IntKey NavPanImageIndex{"Interface", "NavPanImageIndex", 1};
inline constexpr IntKey NavPanSearchIndex{"Interface", "NavPanSearchIndex", 2};
inline constexpr BoolKey IsCatDock{"Interface", "IsCatDock", false};
// The control panel's width as the user left it; 0: the width that shows the section tabs whole.
inline constexpr IntKey PanelWidth{"Interface", "PanelWidth", 0};

// Thumbnail/Size and Sample/Size share a key name but are separate settings because their sections
// differ.
inline constexpr IntKey ThumbSize{"Thumbnail", "Size", 100};
// Default 8 is the code of "Linear" in kFilterChoices; the Preview, Sample and HTML Resample keys
// use the same default.
inline constexpr IntKey ThumbResample{"Thumbnail", "Resample", 8};
inline constexpr BoolKey ThumbStore{"Thumbnail", "Store", true};
inline constexpr BoolKey FitToScreen{"Thumbnail", "FitToScreen", true};
inline constexpr IntKey NumPerPage{"Thumbnail", "NumPerPage", 30};
inline constexpr BoolKey ShowInfo{"Thumbnail", "ShowInfo", true};
inline constexpr BoolKey FullFill{"Thumbnail", "FullFill", false};
inline constexpr BoolKey ViewRealFile{"Thumbnail", "ViewRealFile", false};

inline constexpr IntKey PreviewResample{"Preview", "Resample", 8};
inline constexpr BoolKey ShowSubject{"Preview", "ShowSubject", true};
inline constexpr BoolKey ShowDayEvent{"Preview", "ShowDayEvent", true};
inline constexpr BoolKey ShowProperties{"Preview", "ShowProperties", false};
inline constexpr BoolKey ShowEXIF{"Preview", "ShowEXIF", false};
inline constexpr BoolKey Stretch{"Preview", "Stretch", false};

inline constexpr IntKey SampleSizeType{"Sample", "SizeType", 0};
// Numeric values stored as text: they are read through read(TextKey), and callers convert the
// result to a number.
inline constexpr TextKey SampleSize{"Sample", "Size", "640"};
inline constexpr TextKey SampleFixedWidth{"Sample", "FixedWidth", "640"};
inline constexpr TextKey SampleFixedHeight{"Sample", "FixedHeight", "480"};
inline constexpr TextKey SampleFlexWidth{"Sample", "FlexWidth", "640"};
inline constexpr TextKey SampleFlexHeight{"Sample", "FlexHeight", "480"};
inline constexpr IntKey SampleResample{"Sample", "Resample", 8};
// A text key, like the sizes, so its default "70" comes back as a string.
inline constexpr TextKey SampleCompressQuality{"Sample", "CompressQuality", "70"};
inline constexpr BoolKey ReplacePath{"Sample", "ReplacePath", true};
inline constexpr BoolKey RescanImages{"Sample", "RescanImages", false};
inline constexpr IntKey AdditType{"Sample", "AdditType", 0};

// Like LastNumPerPage, a bare name with no key struct; the typed read and write overloads cannot
// take it.
inline constexpr const char* LastHTMLTemplate = "LastHTMLTemplate";
inline constexpr BoolKey HtmlIsMultiPage{"HTML", "IsMultiPage", false};
inline constexpr BoolKey HtmlIsResize{"HTML", "IsResize", false};
inline constexpr IntKey HtmlSizeType{"HTML", "SizeType", 0};
inline constexpr TextKey HtmlSize{"HTML", "Size", "640"};
inline constexpr TextKey HtmlFixedWidth{"HTML", "FixedWidth", "640"};
inline constexpr TextKey HtmlFixedHeight{"HTML", "FixedHeight", "480"};
inline constexpr TextKey HtmlFlexWidth{"HTML", "FlexWidth", "640"};
inline constexpr TextKey HtmlFlexHeight{"HTML", "FlexHeight", "480"};
inline constexpr IntKey HtmlResample{"HTML", "Resample", 8};
inline constexpr TextKey HtmlCompressQuality{"HTML", "CompressQuality", "70"};
}  // namespace keys

// File names beside the settings file.
inline constexpr const char* kSettingsFileName = "pelorin.ini";
// Each name is relative: it denotes a file in the same folder as kSettingsFileName.
inline constexpr const char* kToolbarLayoutFileName = "peltb.ini";
inline constexpr const char* kProcessListFileName = "process.lst";
inline constexpr const char* kAdditListFileName = "addit.lst";
inline constexpr const char* kStartLogoFileName = "startlogo.jpg";

// The program's settings: one file shared by all albums, open for the whole run.
class Settings : public IniFile {
public:
    using IniFile::IniFile;

    // Each overload turns the key's literals into QStrings and passes the default along, so an
    // unset key reads as its `def`.
    [[nodiscard]] QString read(const TextKey& k) const;
    [[nodiscard]] int read(const IntKey& k) const;
    [[nodiscard]] bool read(const BoolKey& k) const;
    // Returns whatever IniFile's writer reports; the stored value takes no part in this result.
    bool write(const TextKey& k, const QString& v);
    bool write(const IntKey& k, int v);
    bool write(const BoolKey& k, bool v);

    // Reads Interface/LastNumPerPage; when it is unset, returns read(keys::NumPerPage).
    [[nodiscard]] int lastNumPerPage() const;
};

// Resampling filter codes, in the order the dialogs list them.
struct FilterChoice {
    // The text a dialog lists for the filter.
    const char* caption;
    // The value stored in the Resample keys; it is unrelated to the position in the list.
    int code;
};
// Codes are out of list order, e.g. a stored 7 shows as item 3 ("Nearest") and 11 as item 6
// ("Bicubic").
inline constexpr FilterChoice kFilterChoices[] = {{"Simple (fastest)", 0}, {"Linear", 8},    {"Triangle", 1},
                                                  {"Nearest", 7},          {"Bilinear", 10}, {"BSpline", 4},
                                                  {"Bicubic", 11}};
// The list position that shows a stored code: only its low 7 bits count; unknown codes show as
// the first item.
int filterChoiceIndex(int code);

}  // namespace pelorin
