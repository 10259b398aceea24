#pragma once

namespace pelorin {

// Widths of the picture record's Subject and Comment; the engine cuts longer texts, so editors
// and the readers of other programs' captions stop at these.
inline constexpr int kSubjectMaxChars = 128;
inline constexpr int kCommentMaxChars = 256;

}  // namespace pelorin
