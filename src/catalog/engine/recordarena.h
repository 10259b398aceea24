#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pelorin {

// Records packed back to back in large blocks: no allocation, header or pointer of their own, and
// freed all at once. A record that is replaced or deleted leaves its bytes behind until the table
// is loaded again or compacts.
class RecordArena {
public:
    // Room for one record of `size` bytes.
    uint8_t* allocate(size_t size) {
        if (size > mLeft) newBlock(size);
        uint8_t* p = mFree;
        mFree += size;
        mLeft -= size;
        mUsed += size;
        return p;
    }
    // One block of exactly `size` bytes, for records read in one piece.
    uint8_t* allocateWhole(size_t size) {
        mBlocks.emplace_back(new uint8_t[size]);
        mUsed += size;
        return mBlocks.back().get();
    }
    void clear() {
        mBlocks.clear();
        mFree = nullptr;
        mLeft = 0;
        mUsed = 0;
    }
    [[nodiscard]] size_t used() const { return mUsed; }

private:
    static constexpr size_t kBlock = size_t{1} << 20;

    void newBlock(size_t atLeast) {
        const size_t size = atLeast > kBlock ? atLeast : kBlock;
        // Uninitialised: pages the records never reach cost no memory.
        mBlocks.emplace_back(new uint8_t[size]);
        mFree = mBlocks.back().get();
        mLeft = size;
    }

    std::vector<std::unique_ptr<uint8_t[]>> mBlocks;
    uint8_t* mFree = nullptr;
    size_t mLeft = 0;
    size_t mUsed = 0;
};

}  // namespace pelorin
