#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "catalog/engine/largealloc.h"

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
        mBlocks.push_back(newBytes(size));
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
        mBlocks.push_back(newBytes(size));
        mFree = mBlocks.back().get();
        mLeft = size;
    }

    struct Free {
        size_t size;
        void operator()(uint8_t* p) const noexcept { freeLarge(p, size); }
    };
    using Block = std::unique_ptr<uint8_t[], Free>;
    static Block newBytes(size_t size) {
        return Block(static_cast<uint8_t*>(allocateLarge(size)), Free{size});
    }

    std::vector<Block> mBlocks;
    uint8_t* mFree = nullptr;
    size_t mLeft = 0;
    size_t mUsed = 0;
};

}  // namespace pelorin
