/*
 * Checks IndexOrder, a sequence of uint32_t ids kept in blocks. Each test runs the same operations
 * on IndexOrder and on a plain sorted or unsorted vector and compares the results. The operations
 * are positional insert and erase, eraseIf, flat copies and indexing, partitionPoint with an
 * optional starting point, and forRange. A summarised search comes last: setSummarize gives a
 * callback that stores an int32_t summary for sampled ids, and partitionPointBySummary narrows the
 * search through those summaries before calling the per-id predicate.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <random>
#include <vector>

#include "catalog/engine/indexorder.h"

namespace pelorin {
namespace {

// Every operation is checked against a plain vector doing the same, through enough inserts
// that blocks split and enough erases that blocks empty and go.
TEST(IndexOrder, FollowsAPlainVectorThroughSplitsAndEmptiedBlocks) {
    // A fixed seed, so any failure repeats exactly.
    std::mt19937 random(7);
    IndexOrder order;
    std::vector<uint32_t> model;
    std::vector<uint32_t> start(3000);
    // Even ids 0 to 5998; inserted ids start at 100000, so no id repeats.
    for (uint32_t i = 0; i < start.size(); ++i) start[i] = i * 2;
    order.assign(start);
    model = start;
    uint32_t next = 100000;
    // Compares the whole flat sequence, then indexing at every 97th position, which reaches into
    // many blocks.
    const auto check = [&](const char* step) {
        ASSERT_EQ(order.size(), model.size()) << step;
        ASSERT_EQ(order.flat(), model) << step;
        for (size_t p = 0; p < model.size(); p += 97) ASSERT_EQ(order[p], model[p]) << step << " at " << p;
    };
    for (int round = 0; round < 6; ++round) {
        // Crowd one spot, so that a block overflows and splits, and scatter some more.
        for (int i = 0; i < 5000; ++i) {
            // One insert in three goes anywhere, the end included; the rest go to position 1500,
            // or the end if shorter, so one block overflows again and again.
            const size_t pos = i % 3 == 0 ? std::uniform_int_distribution<size_t>(0, model.size())(random)
                                          : std::min<size_t>(model.size(), 1500);
            order.insert(pos, next);
            model.insert(model.begin() + static_cast<ptrdiff_t>(pos), next);
            ++next;
        }
        check("insert");
        // Erase a run that spans whole blocks, then single ids here and there.
        for (int i = 0; i < 2500 && !model.empty(); ++i) {
            // Erasing position 200 over and over removes a contiguous run long enough to empty
            // whole blocks.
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
        // Each round removes a different residue mod 7, so most blocks lose ids scattered through
        // them.
        order.eraseIf([&](uint32_t id) { return id % 7 == static_cast<uint32_t>(round); });
        std::erase_if(model, [&](uint32_t id) { return id % 7 == static_cast<uint32_t>(round); });
        check("eraseIf");
    }
    order.eraseIf([](uint32_t) { return true; });
    EXPECT_TRUE(order.empty());
    // An order emptied by eraseIf must accept inserts again.
    order.insert(0, 5);  // an emptied order takes ids again
    EXPECT_EQ(order.flat(), std::vector<uint32_t>{5});
}

TEST(IndexOrder, PartitionPointAndRangesMatchTheStandardOnes) {
    IndexOrder order;
    std::vector<uint32_t> sorted;
    // Each value appears three times: positions 3v to 3v+2 hold v, for v from 0 to 1666.
    for (uint32_t i = 0; i < 5000; ++i) sorted.push_back(i / 3);  // runs of equal values
    order.assign(sorted);
    for (uint32_t i = 0; i < 400; ++i) order.insert(order.size(), 5000 + i);  // grow the last block
    for (uint32_t i = 0; i < 400; ++i) sorted.push_back(5000 + i);
    // Keys at the edges of runs, 1667 missing between runs, both ends of the appended values, and
    // 6000 past everything.
    for (const uint32_t key : {0u, 1u, 170u, 171u, 1666u, 1667u, 5000u, 5399u, 6000u}) {
        const auto lower = [key](uint32_t v) { return v < key; };
        const auto upToKey = [key](uint32_t v) { return v <= key; };
        // expectLo is the first position not below the key and expectHi the first above it; for
        // key 171 that is 513 and 516.
        const size_t expectLo =
            static_cast<size_t>(std::partition_point(sorted.begin(), sorted.end(), lower) - sorted.begin());
        const size_t expectHi =
            static_cast<size_t>(std::partition_point(sorted.begin(), sorted.end(), upToKey) - sorted.begin());
        EXPECT_EQ(order.partitionPoint(lower), expectLo) << key;
        // The starting positions checked all lie at or before the answer, because only those are
        // tried.
        for (const size_t from : {size_t{0}, expectLo, expectLo / 2 + 1, sorted.size()}) {
            if (from <= expectHi) {
                EXPECT_EQ(order.partitionPoint(upToKey, from), expectHi) << key << " from " << from;
            }
        }
        std::vector<uint32_t> seen;
        // forRange must give each position with the id found there, in order.
        order.forRange(expectLo, expectHi, [&](size_t p, uint32_t id) {
            EXPECT_EQ(sorted[p], id);
            seen.push_back(id);
        });
        EXPECT_EQ(seen.size(), expectHi - expectLo) << key;
    }
}

// Searches that consult the kept summaries give what a search of the records gives, through every
// change that moves ids or blocks: values tie, are null, or lie beyond what a summary holds.
TEST(IndexOrder, SummarisedSearchesMatchPlainOnesThroughEveryChange) {
    using Key = std::optional<int64_t>;  // null sorts first
    // Null maps to INT32_MIN and every value is clamped into [INT32_MIN + 1, INT32_MAX]. So
    // INT64_MIN, INT32_MIN - 5, INT32_MIN and INT32_MIN + 1 all share INT32_MIN + 1, and the top
    // three values share INT32_MAX.
    const auto summaryOf = [](const Key& k) {
        return k ? static_cast<int32_t>(std::clamp<int64_t>(*k, INT32_MIN + 1, INT32_MAX)) : INT32_MIN;
    };
    // A key is exact when its summary belongs to it alone: null, or strictly between the two
    // clamped bounds.
    const auto exact = [](const Key& k) { return !k || (*k > INT32_MIN + 1 && *k < INT32_MAX); };
    const Key palette[] = {std::nullopt,
                           INT64_MIN,
                           int64_t{INT32_MIN} - 5,
                           INT32_MIN,
                           INT32_MIN + 1,
                           INT32_MIN + 2,
                           -7,
                           0,
                           1,
                           2,
                           1999,
                           2004,
                           INT32_MAX - 1,
                           INT32_MAX,
                           int64_t{INT32_MAX} + 9,
                           INT64_MAX};
    for (const size_t step : {size_t{4}, size_t{16}}) {
        for (const bool summariseFirst : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "step " << step << (summariseFirst ? ", kept from the start" : ""));
            // Each combination gets its own seed.
            std::mt19937 random(static_cast<unsigned>(step) + summariseFirst);
            std::vector<Key> keyOf;  // by id
            const auto draw = [&] {
                // Mostly a few popular values, so that long runs of equal summaries span blocks.
                const size_t i = random() % 4 ? random() % 4 + 8 : random() % std::size(palette);
                keyOf.push_back(palette[i]);
                return static_cast<uint32_t>(keyOf.size() - 1);
            };
            // std::optional orders nullopt below every value.
            const auto less = [&](uint32_t a, uint32_t b) { return keyOf[a] < keyOf[b]; };
            IndexOrder order;
            const auto summarise = [&] {
                order.setSummarize(
                    [&](const uint32_t* ids, size_t n, size_t stride, int32_t* out) {
                        // The callback writes one summary for every stride-th id it is given.
                        for (size_t k = 0; k < n; ++k) out[k] = summaryOf(keyOf[ids[k * stride]]);
                    },
                    step);
            };
            std::vector<uint32_t> model;
            for (int i = 0; i < 9000; ++i) model.push_back(draw());
            std::stable_sort(model.begin(), model.end(), less);
            // Summaries set before or after assign must end in the same summarised state.
            if (summariseFirst) summarise();
            order.assign(model);
            if (!summariseFirst) summarise();
            ASSERT_TRUE(order.summarized());

            const auto check = [&](const char* when) {
                ASSERT_EQ(order.flat(), model) << when;
                std::vector<Key> keys(std::begin(palette), std::end(palette));
                // 2003 lies between the values 1999 and 2004 but is never stored.
                keys.push_back(2003);
                for (const Key& key : keys) {
                    for (const bool orEqual : {false, true}) {
                        const auto isBefore = [&](uint32_t id) {
                            return orEqual ? keyOf[id] <= key : keyOf[id] < key;
                        };
                        int asked = 0;
                        const auto before = [&](uint32_t id) {
                            ++asked;
                            return isBefore(id);
                        };
                        const int32_t than = summaryOf(key);
                        // For an exact key, an equal summary settles the side: before when equal
                        // keys count as before, after otherwise. For an inexact key, 0 leaves the
                        // answer to the predicate.
                        const int tie = exact(key) ? (orEqual ? -1 : 1) : 0;
                        // Below the key's summary means before (-1), above means after (1).
                        const auto side = [&](int32_t s) { return s == than ? tie : (s < than ? -1 : 1); };
                        std::vector<uint32_t> shown;
                        // Records the ids the search reports it is about to read.
                        const auto ahead = [&](const uint32_t* ids, size_t n) { shown.assign(ids, ids + n); };
                        const size_t want = static_cast<size_t>(
                            std::partition_point(model.begin(), model.end(), isBefore) - model.begin());
                        const size_t got = order.partitionPointBySummary(side, before, ahead);
                        ASSERT_EQ(got, want) << when << ", key " << key.value_or(-1) << (key ? "" : " (null)")
                                             << (orEqual ? ", or equal" : "");
                        ASSERT_EQ(order.partitionPoint(isBefore), want) << when << ", without the summaries";
                        // A key the summaries settle reads only the records of one run between samples,
                        // and that run is the one shown ahead: where the answer lies.
                        if (tie != 0) {
                            EXPECT_LE(asked, 4) << when;
                        }
                        // The shown ids must form a contiguous run of the model, and the answer
                        // must lie within or at the end of it.
                        if (!shown.empty()) {
                            const auto at =
                                std::search(model.begin(), model.end(), shown.begin(), shown.end());
                            ASSERT_NE(at, model.end()) << when;
                            const size_t first = static_cast<size_t>(at - model.begin());
                            EXPECT_GE(got, first) << when;
                            EXPECT_LE(got, first + shown.size()) << when;
                        }
                    }
                }
            };
            check("assigned");

            // Crowd one value, so that blocks overflow and split, and scatter others.
            for (int i = 0; i < 6000; ++i) {
                const uint32_t id =
                    i % 3 ? (keyOf.push_back(2004), static_cast<uint32_t>(keyOf.size() - 1)) : draw();
                // upper_bound puts the id after its equals, keeping the model sorted for
                // partition_point.
                const size_t pos = static_cast<size_t>(
                    std::upper_bound(model.begin(), model.end(), id, less) - model.begin());
                order.insert(pos, id);
                model.insert(model.begin() + static_cast<ptrdiff_t>(pos), id);
                if (i % 500 == 0) check("inserting");
            }
            check("inserted");
            // A run that empties whole blocks, then ids here and there, and the first ids one by
            // one: every block's first id changes some time.
            for (int i = 0; i < 3000; ++i) {
                // 3000 erases at position 1000 remove a run that spans whole blocks.
                order.erase(1000);
                model.erase(model.begin() + 1000);
            }
            for (int i = 0; i < 1000; ++i) {
                // Even steps erase position 0, so the first id of the first block keeps changing.
                const size_t pos = i % 2 ? random() % model.size() : 0;
                order.erase(pos);
                model.erase(model.begin() + static_cast<ptrdiff_t>(pos));
                if (i % 25 == 0) check("erasing");
            }
            check("erased");
            order.eraseIf([](uint32_t id) { return id % 5 == 0; });
            std::erase_if(model, [](uint32_t id) { return id % 5 == 0; });
            check("erased by a test");
            // Shrinks to three ids, leaving a single small block.
            while (model.size() > 3) {
                order.erase(0);
                model.erase(model.begin());
            }
            check("nearly emptied");
            order.eraseIf([](uint32_t) { return true; });
            model.clear();
            check("emptied");
            const uint32_t id = draw();
            order.insert(0, id);
            model.push_back(id);
            check("refilled");
        }
    }
}

}  // namespace
}  // namespace pelorin
