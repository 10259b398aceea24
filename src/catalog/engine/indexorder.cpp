/*
 * Keeps a long order of record ids in blocks so that an insert or erase moves only one block's
 * ids. Beside the blocks it keeps each block's start position and first id and the total size;
 * restart rebuilds these after blocks are added or removed, while a single insert or erase patches
 * them. With a summarize function set, each block also keeps one value for every mStep-th id, the
 * first value of each block, and the first value of every kTopStep-th block; resample builds all
 * of them and resampleBlock redoes one block from a position. No block is ever left empty, which
 * the calls to front() rely on.
 */
#include "catalog/engine/indexorder.h"

namespace pelorin {

// A step of 0 becomes 1, so the sample counts never divide by zero; the samples are rebuilt at
// once, or just cleared when fn is empty.
void IndexOrder::setSummarize(Summarize fn, size_t step) {
    mSummarize = std::move(fn);
    mStep = std::max<size_t>(step, 1);
    resample();
}

// Clears the ids and everything derived from them; the summarize function and the step stay.
void IndexOrder::clear() {
    mBlocks.clear();
    mStarts.clear();
    mFirstIds.clear();
    mSums.clear();
    mFirstSums.clear();
    mTopSums.clear();
    mSize = 0;
}

// Cuts the ids into full blocks of kFill, the last one taking the remainder: 2.5 × kFill ids give
// three blocks, the third half full.
void IndexOrder::assign(std::span<const uint32_t> ids) {
    clear();
    mBlocks.reserve((ids.size() + kFill - 1) / kFill);
    for (size_t p = 0; p < ids.size(); p += kFill) {
        const size_t end = std::min(ids.size(), p + kFill);
        mBlocks.emplace_back(ids.begin() + static_cast<ptrdiff_t>(p),
                             ids.begin() + static_cast<ptrdiff_t>(end));
    }
    resample();
}

std::vector<uint32_t> IndexOrder::flat() const {
    std::vector<uint32_t> ids;
    ids.reserve(mSize);
    for (const auto& block : mBlocks) ids.insert(ids.end(), block.begin(), block.end());
    return ids;
}

// Recomputes start positions, first ids and the size from the blocks alone.
void IndexOrder::restart() {
    mStarts.resize(mBlocks.size());
    mFirstIds.resize(mBlocks.size());
    size_t at = 0;
    for (size_t b = 0; b < mBlocks.size(); ++b) {
        mStarts[b] = at;
        mFirstIds[b] = mBlocks[b].front();
        at += mBlocks[b].size();
    }
    mSize = at;
}

void IndexOrder::resample() {
    restart();
    mSums.clear();
    mFirstSums.clear();
    mTopSums.clear();
    if (!mSummarize) return;
    // Every sample in one call, so that reading their records runs ahead across blocks.
    std::vector<uint32_t> ids;
    // Each block adds at most one partial sample beyond mSize / mStep, so this bounds the count.
    ids.reserve(mSize / mStep + mBlocks.size());
    for (const auto& block : mBlocks)
        for (size_t i = 0; i < block.size(); i += mStep) ids.push_back(block[i]);
    std::vector<int32_t> all(ids.size());
    mSummarize(ids.data(), ids.size(), 1, all.data());
    mSums.resize(mBlocks.size());
    mFirstSums.resize(mBlocks.size());
    size_t at = 0;
    for (size_t b = 0; b < mBlocks.size(); ++b) {
        // Samples sit at block indexes 0, mStep, 2 × mStep and so on: a block of 10 ids with a
        // step of 4 has (10 + 3) / 4 = 3 of them, at 0, 4 and 8. all is cut back into blocks in
        // the order it was gathered.
        const size_t n = (mBlocks[b].size() + mStep - 1) / mStep;
        mSums[b].assign(all.begin() + static_cast<ptrdiff_t>(at),
                        all.begin() + static_cast<ptrdiff_t>(at + n));
        mFirstSums[b] = mSums[b].front();
        at += n;
    }
    retop();
}

// The first sum of blocks 0, kTopStep, 2 × kTopStep and so on.
void IndexOrder::retop() {
    mTopSums.clear();
    for (size_t b = 0; b < mFirstSums.size(); b += kTopStep) mTopSums.push_back(mFirstSums[b]);
}

// Recomputes block b's samples from the first one at or after fromPos; those before it still point
// at the same ids. With step 4 and fromPos 5, from = (5 + 3) / 4 = 2: samples 0 and 1 (ids at 0
// and 4) stay and the rest are read again, straight from the block with stride mStep. The min
// keeps from within a block that shrank.
void IndexOrder::resampleBlock(size_t b, size_t fromPos) {
    if (!mSummarize) return;
    const std::vector<uint32_t>& block = mBlocks[b];
    std::vector<int32_t>& sums = mSums[b];
    const size_t n = (block.size() + mStep - 1) / mStep;
    const size_t from = std::min((fromPos + mStep - 1) / mStep, n);
    sums.resize(n);
    if (from < n) mSummarize(block.data() + from * mStep, n - from, mStep, sums.data() + from);
    mFirstSums[b] = sums.front();
    // Only a block at a multiple of kTopStep has a top entry, and only when retop has made one for
    // it.
    if (b % kTopStep == 0 && b / kTopStep < mTopSums.size()) mTopSums[b / kTopStep] = sums.front();
}

void IndexOrder::insert(size_t pos, uint32_t id) {
    if (mBlocks.empty()) {
        mBlocks.push_back({id});
        resample();
        return;
    }
    // At the end of the order the id joins the last block.
    const size_t b = pos >= mSize ? mBlocks.size() - 1 : blockOf(pos);
    std::vector<uint32_t>& block = mBlocks[b];
    // Clamps a position past the end of the last block to that block's end.
    const size_t at = std::min(pos - mStarts[b], block.size());
    block.insert(block.begin() + static_cast<ptrdiff_t>(at), id);
    ++mSize;
    // A full block splits in half, the upper half becoming block b + 1; the split renumbers all
    // later blocks, so restart and retop run over everything, while only blocks b and b + 1 are
    // sampled again.
    if (block.size() >= kMaxFill) {
        std::vector<uint32_t> upper(block.begin() + static_cast<ptrdiff_t>(block.size() / 2), block.end());
        block.resize(block.size() / 2);
        block.shrink_to_fit();
        mBlocks.insert(mBlocks.begin() + static_cast<ptrdiff_t>(b) + 1, std::move(upper));
        restart();
        if (mSummarize) {
            // Placeholder entries keep mSums and mFirstSums aligned with mBlocks until
            // resampleBlock fills them; when at lies in the upper half, the min in resampleBlock
            // leaves block b's samples as they were and only trims them.
            mSums.insert(mSums.begin() + static_cast<ptrdiff_t>(b) + 1, std::vector<int32_t>{});
            mFirstSums.insert(mFirstSums.begin() + static_cast<ptrdiff_t>(b) + 1, 0);
            resampleBlock(b, at);
            resampleBlock(b + 1, 0);
            retop();
        }
        return;
    }
    // Without a split, later blocks just start one place further on, and the first id changes only
    // when at is 0.
    for (size_t i = b + 1; i < mStarts.size(); ++i) ++mStarts[i];
    mFirstIds[b] = block.front();
    // The ids after it moved up one place, so each later sample is now another id.
    resampleBlock(b, at);
}

void IndexOrder::erase(size_t pos) {
    // A position past the end is ignored.
    if (pos >= mSize) return;
    const size_t b = blockOf(pos);
    std::vector<uint32_t>& block = mBlocks[b];
    const size_t at = pos - mStarts[b];
    block.erase(block.begin() + static_cast<ptrdiff_t>(at));
    --mSize;
    // An emptied block is dropped rather than kept, so every block still has ids; its summaries go
    // with it.
    if (block.empty()) {
        mBlocks.erase(mBlocks.begin() + static_cast<ptrdiff_t>(b));
        restart();
        if (mSummarize) {
            mSums.erase(mSums.begin() + static_cast<ptrdiff_t>(b));
            mFirstSums.erase(mFirstSums.begin() + static_cast<ptrdiff_t>(b));
            retop();
        }
        return;
    }
    // Later blocks now start one place earlier.
    for (size_t i = b + 1; i < mStarts.size(); ++i) --mStarts[i];
    mFirstIds[b] = block.front();
    resampleBlock(b, at);
}

}  // namespace pelorin
