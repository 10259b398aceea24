#include "common/platform/heap.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pelorin::platform {

void keepWorkingBuffers() {
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        // 32 MB is the largest block glibc will serve from its heaps; trimming only beyond twice
        // that keeps a picture's read, decode and resample buffers in place between pictures.
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
    });
#endif
}

}  // namespace pelorin::platform
