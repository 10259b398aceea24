#pragma once

#include <cstdint>
#include <vector>

namespace pelorin {

// A set of 32-bit IDs in one flat block: tested once per picture in a pass over a million, where
// a node-based set's scattered look-ups would cost more than the test it guards.
class IdSet {
public:
    void insert(int32_t id) {
        if ((mCount + 1) * 2 > mSlots.size()) grow();
        if (place(mSlots, id)) ++mCount;
    }
    [[nodiscard]] bool contains(int32_t id) const {
        if (mCount == 0) return false;
        const size_t mask = mSlots.size() - 1;
        for (size_t i = slotOf(id, mask);; i = (i + 1) & mask) {
            if (!mSlots[i].used) return false;
            if (mSlots[i].id == id) return true;
        }
    }
    [[nodiscard]] bool empty() const { return mCount == 0; }
    [[nodiscard]] size_t size() const { return mCount; }
    template <typename Fn>
    void forEach(Fn&& fn) const {
        for (const Slot& s : mSlots)
            if (s.used) fn(s.id);
    }

private:
    struct Slot {
        int32_t id = 0;
        bool used = false;
    };
    static size_t slotOf(int32_t id, size_t mask) {
        return static_cast<size_t>((static_cast<uint32_t>(id) * 0x9E3779B1u) >> 7) & mask;
    }
    static bool place(std::vector<Slot>& table, int32_t id) {
        const size_t mask = table.size() - 1;
        for (size_t i = slotOf(id, mask);; i = (i + 1) & mask) {
            if (!table[i].used) {
                table[i] = {id, true};
                return true;
            }
            if (table[i].id == id) return false;
        }
    }
    void grow() {
        std::vector<Slot> bigger(mSlots.empty() ? 64 : mSlots.size() * 2);
        for (const Slot& s : mSlots)
            if (s.used) place(bigger, s.id);
        mSlots.swap(bigger);
    }

    std::vector<Slot> mSlots;
    size_t mCount = 0;
};

}  // namespace pelorin
