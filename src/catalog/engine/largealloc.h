#pragma once

#include <cstddef>
#include <new>

namespace pelorin {

// Memory for large tables. A buffer of 2 MB or more is mapped on its own, aligned to and backed
// by transparent huge pages where the system offers them: one page fault per 2 MB instead of
// 512, and on a virtual machine those faults are most of what reading a million records costs.
// Freeing it unmaps it, so no huge page is left behind in the heap. Smaller buffers are plain
// heap memory. allocateLarge throws std::bad_alloc when there is no memory; freeLarge takes the
// size that was asked for.
void* allocateLarge(size_t bytes);
void freeLarge(void* p, size_t bytes) noexcept;

// For the std containers that hold one entry per record.
template <typename T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)
    T* allocate(size_t n) {
        if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(allocateLarge(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { freeLarge(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const LargeAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace pelorin
