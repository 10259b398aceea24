#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pelorin {

// The record ids of an index in key order, kept in blocks of a few hundred, so that inserting or
// erasing one id moves one block and a few block starts rather than the whole order: appending to
// a table of a million records costs what it costs in an empty one.
class IndexOrder {
public:
    [[nodiscard]] size_t size() const { return mSize; }
    [[nodiscard]] bool empty() const { return mSize == 0; }
    [[nodiscard]] uint32_t operator[](size_t pos) const {
        // A cursor walks the order step by step: try the block of the last look-up and the one
        // after it before searching. The hint is only a guess, checked before it is used.
        size_t b = mHint.load(std::memory_order_relaxed);
        if (!(b < mBlocks.size() && pos >= mStarts[b] && pos - mStarts[b] < mBlocks[b].size())) {
            ++b;
            if (!(b < mBlocks.size() && pos >= mStarts[b] && pos - mStarts[b] < mBlocks[b].size()))
                b = blockOf(pos);
            mHint.store(b, std::memory_order_relaxed);
        }
        return mBlocks[b][pos - mStarts[b]];
    }

    void clear();
    void assign(std::span<const uint32_t> ids);
    [[nodiscard]] std::vector<uint32_t> flat() const;
    void insert(size_t pos, uint32_t id);
    void erase(size_t pos);
    // Drops every id for which gone(id) holds, in one pass.
    template <typename Gone>
    void eraseIf(Gone&& gone) {
        for (auto& block : mBlocks) std::erase_if(block, gone);
        std::erase_if(mBlocks, [](const std::vector<uint32_t>& block) { return block.empty(); });
        restart();
    }

    // The first position whose id fails before(id), for a predicate that holds on a prefix of the
    // order (as std::partition_point), starting the search at `from`.
    template <typename Before>
    [[nodiscard]] size_t partitionPoint(Before&& before, size_t from = 0) const {
        if (from >= mSize) return mSize;
        const size_t start = blockOf(from);
        if (!before(mBlocks[start][from - mStarts[start]])) return from;
        // The last block whose first id (or `from`) still lies before, then within it.
        size_t lo = start + 1, hi = mBlocks.size();
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (before(mBlocks[mid].front()))
                lo = mid + 1;
            else
                hi = mid;
        }
        const size_t b = lo - 1;
        const std::vector<uint32_t>& block = mBlocks[b];
        const size_t first = b == start ? from - mStarts[b] : 0;
        const auto it =
            std::partition_point(block.begin() + static_cast<ptrdiff_t>(first), block.end(), before);
        return mStarts[b] + static_cast<size_t>(it - block.begin());
    }

    // Calls fn(pos, id) for the positions [lo, hi) in order.
    template <typename Fn>
    void forRange(size_t lo, size_t hi, Fn&& fn) const {
        size_t p = lo;
        forSpans(lo, hi, [&](const uint32_t* ids, size_t n) {
            for (size_t i = 0; i < n; ++i) fn(p++, ids[i]);
        });
    }

    // Calls fn(ids, count) for the runs of consecutive ids that make up the positions [lo, hi).
    template <typename Fn>
    void forSpans(size_t lo, size_t hi, Fn&& fn) const {
        if (lo >= hi) return;
        size_t b = blockOf(lo);
        size_t i = lo - mStarts[b];
        for (size_t p = lo; p < hi; ++b, i = 0) {
            const std::vector<uint32_t>& block = mBlocks[b];
            const size_t n = std::min(block.size() - i, hi - p);
            fn(block.data() + i, n);
            p += n;
        }
    }

private:
    static constexpr size_t kFill = 512;      // ids per block when the order is made whole
    static constexpr size_t kMaxFill = 2048;  // a block this full is split in two

    [[nodiscard]] size_t blockOf(size_t pos) const {
        // The last block that starts at or before pos.
        const auto it = std::upper_bound(mStarts.begin(), mStarts.end(), pos);
        return static_cast<size_t>(it - mStarts.begin()) - 1;
    }
    void restart();  // recounts the block starts

    std::vector<std::vector<uint32_t>> mBlocks;  // none empty
    std::vector<size_t> mStarts;                 // the position of each block's first id
    size_t mSize = 0;
    mutable std::atomic<size_t> mHint{0};
};

}  // namespace pelorin
