#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "catalog/engine/indexorder.h"

namespace pelorin {
namespace {

// Every operation is checked against a plain vector doing the same, through enough inserts
// that blocks split and enough erases that blocks empty and go.
TEST(IndexOrder, FollowsAPlainVectorThroughSplitsAndEmptiedBlocks) {
    std::mt19937 random(7);
    IndexOrder order;
    std::vector<uint32_t> model;
    std::vector<uint32_t> start(3000);
    for (uint32_t i = 0; i < start.size(); ++i) start[i] = i * 2;
    order.assign(start);
    model = start;
    uint32_t next = 100000;
    const auto check = [&](const char* step) {
        ASSERT_EQ(order.size(), model.size()) << step;
        ASSERT_EQ(order.flat(), model) << step;
        for (size_t p = 0; p < model.size(); p += 97) ASSERT_EQ(order[p], model[p]) << step << " at " << p;
    };
    for (int round = 0; round < 6; ++round) {
        // Crowd one spot, so that a block overflows and splits, and scatter some more.
        for (int i = 0; i < 5000; ++i) {
            const size_t pos = i % 3 == 0 ? std::uniform_int_distribution<size_t>(0, model.size())(random)
                                          : std::min<size_t>(model.size(), 1500);
            order.insert(pos, next);
            model.insert(model.begin() + static_cast<ptrdiff_t>(pos), next);
            ++next;
        }
        check("insert");
        // Erase a run that spans whole blocks, then single ids here and there.
        for (int i = 0; i < 2500 && !model.empty(); ++i) {
            const size_t pos = std::min<size_t>(model.size() - 1, 200);
            order.erase(pos);
            model.erase(model.begin() + static_cast<ptrdiff_t>(pos));
        }
        for (int i = 0; i < 300 && !model.empty(); ++i) {
            const size_t pos = std::uniform_int_distribution<size_t>(0, model.size() - 1)(random);
            order.erase(pos);
            model.erase(model.begin() + static_cast<ptrdiff_t>(pos));
        }
        check("erase");
        order.eraseIf([&](uint32_t id) { return id % 7 == static_cast<uint32_t>(round); });
        std::erase_if(model, [&](uint32_t id) { return id % 7 == static_cast<uint32_t>(round); });
        check("eraseIf");
    }
    order.eraseIf([](uint32_t) { return true; });
    EXPECT_TRUE(order.empty());
    order.insert(0, 5);  // an emptied order takes ids again
    EXPECT_EQ(order.flat(), std::vector<uint32_t>{5});
}

TEST(IndexOrder, PartitionPointAndRangesMatchTheStandardOnes) {
    IndexOrder order;
    std::vector<uint32_t> sorted;
    for (uint32_t i = 0; i < 5000; ++i) sorted.push_back(i / 3);  // runs of equal values
    order.assign(sorted);
    for (uint32_t i = 0; i < 400; ++i) order.insert(order.size(), 5000 + i);  // grow the last block
    for (uint32_t i = 0; i < 400; ++i) sorted.push_back(5000 + i);
    for (const uint32_t key : {0u, 1u, 170u, 171u, 1666u, 1667u, 5000u, 5399u, 6000u}) {
        const auto lower = [key](uint32_t v) { return v < key; };
        const auto upToKey = [key](uint32_t v) { return v <= key; };
        const size_t expectLo =
            static_cast<size_t>(std::partition_point(sorted.begin(), sorted.end(), lower) - sorted.begin());
        const size_t expectHi =
            static_cast<size_t>(std::partition_point(sorted.begin(), sorted.end(), upToKey) - sorted.begin());
        EXPECT_EQ(order.partitionPoint(lower), expectLo) << key;
        for (const size_t from : {size_t{0}, expectLo, expectLo / 2 + 1, sorted.size()}) {
            if (from <= expectHi) {
                EXPECT_EQ(order.partitionPoint(upToKey, from), expectHi) << key << " from " << from;
            }
        }
        std::vector<uint32_t> seen;
        order.forRange(expectLo, expectHi, [&](size_t p, uint32_t id) {
            EXPECT_EQ(sorted[p], id);
            seen.push_back(id);
        });
        EXPECT_EQ(seen.size(), expectHi - expectLo) << key;
    }
}

}  // namespace
}  // namespace pelorin
