#pragma once

namespace pelorin {

class Prompts;
class AppSession;

inline constexpr const char* kConverterFileName = "Converter10-11.exe";

// The start-up check for catalogs of the older structure. When the settings do not name the
// current structure and "Albums" holds a "picdata.db" of its own, asks whether to convert; on
// Yes runs the converter from the program folder (when it is there and can be started) and waits
// for it, keeping the windows painted. Returns false when the user declines: the program ends.
bool convertOldStructure(AppSession& shell, Prompts& prompts);

}  // namespace pelorin
