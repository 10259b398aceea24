#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "catalog/engine/largealloc.h"
#include "catalog/engine/recordarena.h"

namespace pelorin {
namespace {

// A container grows from heap memory into mapped buffers and back down: every step frees what it
// was given with the size it asked for, so a wrong size would unmap live memory or leak.
TEST(LargeAlloc, ContainersCrossTheMappedSizeBothWaysWithTheirValues) {
    std::vector<uint32_t, LargeAllocator<uint32_t>> ids;
    for (uint32_t i = 0; i < 3'000'000; ++i) ids.push_back(i * 7);  // 12 MB at the end
    for (uint32_t i = 0; i < ids.size(); i += 4099) ASSERT_EQ(ids[i], i * 7);
    ids.resize(1000);
    ids.shrink_to_fit();  // back into the heap
    for (uint32_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], i * 7);

    // Mapped buffers start on a huge page and hold every byte asked for, up to the last.
    for (const size_t size : {size_t{2} << 20, (size_t{5} << 20) + 3}) {
        auto* p = static_cast<uint8_t*>(allocateLarge(size));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (size_t{2} << 20), 0u) << size;
        p[0] = 1;
        p[size - 1] = 2;
        EXPECT_EQ(p[0] + p[size - 1], 3);
        freeLarge(p, size);
    }

    RecordArena arena;
    uint8_t* whole = arena.allocateWhole(size_t{3} << 20);
    whole[(size_t{3} << 20) - 1] = 9;
    uint8_t* small = arena.allocate(40);
    small[39] = 8;
    EXPECT_EQ(whole[(size_t{3} << 20) - 1] + small[39], 17);
    arena.clear();
}

}  // namespace
}  // namespace pelorin
