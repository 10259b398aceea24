#pragma once

namespace pelorin::platform {

// Keeps freed blocks of up to a few tens of megabytes in the process for the next picture, rather
// than giving them back to the system and taking page faults on every picture's fresh buffers.
// Larger blocks (a huge decode) still go back at once. Safe to call more than once.
void keepWorkingBuffers();

}  // namespace pelorin::platform
