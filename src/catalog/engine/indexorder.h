#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace pelorin {

// The record ids of an index in key order, kept in blocks of a few hundred, so that inserting or
// erasing one id moves one block and a few block starts rather than the whole order: appending to
// a table of a million records costs what it costs in an empty one.
class IndexOrder {
public:
    // Writes out[k] = the summary of ids[k * stride] for k < n: a number that never decreases
    // along the order. The summary of every step-th id is kept, block by block, so that a search
    // reads a few packed numbers where it would otherwise chase a record per step.
    using Summarize = std::function<void(const uint32_t* ids, size_t n, size_t stride, int32_t* out)>;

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

    // Keeps the summary of every step-th id from now on (recounting them all), or none when fn
    // is empty. A search ends among the ids between two samples, reading their records.
    void setSummarize(Summarize fn, size_t step);
    [[nodiscard]] bool summarized() const { return static_cast<bool>(mSummarize); }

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
        resample();
    }

    // As partitionPoint from the start, for a predicate that the summaries may settle:
    // side(summary) is negative when every id with that summary lies before, positive when none
    // does, and zero when only before(id) can tell. The search ends in a run of ids between two
    // samples, which ahead(ids, count) is first shown, so that it can ask for their data at once.
    template <typename Side, typename Before, typename Ahead>
    [[nodiscard]] size_t partitionPointBySummary(Side&& side, Before&& before, Ahead&& ahead) const {
        if (!mSummarize) return partitionPoint(before);
        if (mSize == 0) return 0;
        const auto holds = [&](int32_t sum, uint32_t id) {
            const int s = side(sum);
            return s != 0 ? s < 0 : before(id);
        };
        const size_t k = mStep;
        // Every level is a short run of packed summaries: of every kTopStep-th block's first id,
        // of the blocks' first ids, of a block's samples. The last one of each that lies before
        // leads to the next level's run.
        const size_t tops = prefixEnd(mTopSums.data(), 0, mTopSums.size(),
                                      [&](size_t t) { return holds(mTopSums[t], mFirstIds[t * kTopStep]); });
        if (tops == 0) return 0;
        const size_t b =
            prefixEnd(mFirstSums.data(), (tops - 1) * kTopStep + 1, std::min(tops * kTopStep, mBlocks.size()),
                      [&](size_t i) { return holds(mFirstSums[i], mFirstIds[i]); }) -
            1;
        const std::vector<uint32_t>& block = mBlocks[b];
        const std::vector<int32_t>& sums = mSums[b];
        const size_t j =
            prefixEnd(sums.data(), 1, sums.size(), [&](size_t i) { return holds(sums[i], block[i * k]); }) -
            1;
        // The id of the next sample (or the next block's first id) no longer lies before.
        const uint32_t* first = block.data() + j * k + 1;
        const uint32_t* last = block.data() + std::min(block.size(), (j + 1) * k);
        if (first < last) ahead(first, static_cast<size_t>(last - first));
        return mStarts[b] + static_cast<size_t>(std::partition_point(first, last, before) - block.data());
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
            if (before(mFirstIds[mid]))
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

    // Where holds(i), true on a prefix of [lo, hi), stops. A short sums[lo, hi) is asked for whole
    // first, so that the search waits for memory once rather than at each step.
    template <typename Holds>
    static size_t prefixEnd(const int32_t* sums, size_t lo, size_t hi, Holds&& holds) {
        if (lo < hi && hi - lo <= 512) {
            for (size_t i = lo; i < hi; i += 64 / sizeof(int32_t)) __builtin_prefetch(sums + i);
            __builtin_prefetch(sums + hi - 1);
        }
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (holds(mid))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
    [[nodiscard]] size_t blockOf(size_t pos) const {
        // The last block that starts at or before pos.
        const auto it = std::upper_bound(mStarts.begin(), mStarts.end(), pos);
        return static_cast<size_t>(it - mStarts.begin()) - 1;
    }
    void restart();                                // recounts the block starts and first ids
    void resample();                               // recounts the block starts and every summary
    void resampleBlock(size_t b, size_t fromPos);  // the summaries of ids at fromPos and after
    void retop();                                  // after blocks came or went

    std::vector<std::vector<uint32_t>> mBlocks;  // none empty
    std::vector<size_t> mStarts;                 // the position of each block's first id
    std::vector<uint32_t> mFirstIds;             // each block's first id, packed for the block search
    Summarize mSummarize;
    static constexpr size_t kTopStep = 16;
    size_t mStep = 16;
    std::vector<std::vector<int32_t>> mSums;  // per block, of its ids 0, mStep, 2 * mStep, ...
    std::vector<int32_t> mFirstSums;          // of each block's first id, packed for the block search
    std::vector<int32_t> mTopSums;            // of every kTopStep-th block's first id
    size_t mSize = 0;
    mutable std::atomic<size_t> mHint{0};
};

}  // namespace pelorin
