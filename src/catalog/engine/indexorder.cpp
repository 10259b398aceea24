#include "catalog/engine/indexorder.h"

namespace pelorin {

void IndexOrder::clear() {
    mBlocks.clear();
    mStarts.clear();
    mSize = 0;
}

void IndexOrder::assign(std::span<const uint32_t> ids) {
    clear();
    mBlocks.reserve((ids.size() + kFill - 1) / kFill);
    for (size_t p = 0; p < ids.size(); p += kFill) {
        const size_t end = std::min(ids.size(), p + kFill);
        mBlocks.emplace_back(ids.begin() + static_cast<ptrdiff_t>(p),
                             ids.begin() + static_cast<ptrdiff_t>(end));
    }
    restart();
}

std::vector<uint32_t> IndexOrder::flat() const {
    std::vector<uint32_t> ids;
    ids.reserve(mSize);
    for (const auto& block : mBlocks) ids.insert(ids.end(), block.begin(), block.end());
    return ids;
}

void IndexOrder::restart() {
    mStarts.resize(mBlocks.size());
    size_t at = 0;
    for (size_t b = 0; b < mBlocks.size(); ++b) {
        mStarts[b] = at;
        at += mBlocks[b].size();
    }
    mSize = at;
}

void IndexOrder::insert(size_t pos, uint32_t id) {
    if (mBlocks.empty()) {
        mBlocks.push_back({id});
        mStarts.assign(1, 0);
        mSize = 1;
        return;
    }
    // At the end of the order the id joins the last block.
    const size_t b = pos >= mSize ? mBlocks.size() - 1 : blockOf(pos);
    std::vector<uint32_t>& block = mBlocks[b];
    block.insert(block.begin() + static_cast<ptrdiff_t>(std::min(pos - mStarts[b], block.size())), id);
    ++mSize;
    if (block.size() >= kMaxFill) {
        std::vector<uint32_t> upper(block.begin() + static_cast<ptrdiff_t>(block.size() / 2), block.end());
        block.resize(block.size() / 2);
        block.shrink_to_fit();
        mBlocks.insert(mBlocks.begin() + static_cast<ptrdiff_t>(b) + 1, std::move(upper));
        restart();
        return;
    }
    for (size_t i = b + 1; i < mStarts.size(); ++i) ++mStarts[i];
}

void IndexOrder::erase(size_t pos) {
    if (pos >= mSize) return;
    const size_t b = blockOf(pos);
    std::vector<uint32_t>& block = mBlocks[b];
    block.erase(block.begin() + static_cast<ptrdiff_t>(pos - mStarts[b]));
    --mSize;
    if (block.empty()) {
        mBlocks.erase(mBlocks.begin() + static_cast<ptrdiff_t>(b));
        restart();
        return;
    }
    for (size_t i = b + 1; i < mStarts.size(); ++i) --mStarts[i];
}

}  // namespace pelorin
