#include "catalog/engine/largealloc.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace pelorin {

namespace {
constexpr size_t kHugePage = size_t{2} << 20;

// Up to a whole number of huge pages.
uintptr_t roundUp(uintptr_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}
}  // namespace

void* allocateLarge(size_t bytes) {
    if (bytes < kHugePage) {
        if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
        throw std::bad_alloc();
    }
    if (bytes > static_cast<size_t>(-1) / 2) throw std::bad_alloc();
    const size_t size = roundUp(bytes);
    // Map a huge page more than needed and unmap the ends, so that the buffer starts on one.
    void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = roundUp(start);
    // What lies before the aligned start and after its end adds up to the one spare huge page.
    if (aligned > start) munmap(raw, aligned - start);
    if (const size_t tail = kHugePage - (aligned - start); tail > 0)
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    // Only advice: where huge pages are off or used up, the buffer gets ordinary pages.
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void freeLarge(void* p, size_t bytes) noexcept {
    if (!p) return;
    if (bytes < kHugePage)
        std::free(p);
    else
        munmap(p, roundUp(bytes));
}

}  // namespace pelorin
