#pragma once

#include <QString>
#include <cstdint>

namespace pelorin {

// A byte count as the temporary list's summary shows it: whole megabytes above 1048575 bytes
// ("5 MB"), else whole kilobytes ("1023 KB"), both truncated. Negative counts read as 0 KB.
[[nodiscard]] QString sizeText(int64_t bytes);

}  // namespace pelorin
