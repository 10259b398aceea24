/*
 * Tests OrderedPipeline, which runs jobs on a set number of worker threads and hands their results
 * back in the order the jobs were given, however the random delays make them finish.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <random>

#include "import/orderedpipeline.h"

namespace pelorin {
namespace {

TEST(OrderedPipeline, ResultsComeInTheOrderOfTheJobs) {
    for (int workers : {1, 2, 4}) {
        OrderedPipeline<int> pipe(workers);
        std::mt19937 rng(workers);
        // running counts jobs in flight; most keeps the highest count seen, and the
        // compare-exchange loop retries until it holds a value at least as high as now.
        std::atomic<int> running{0}, most{0};
        for (int i = 0; i < 200; ++i) {
            const int delay = static_cast<int>(rng() % 300);
            pipe.give([i, delay, &running, &most] {
                const int now = ++running;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::sleep_for(std::chrono::microseconds(delay));
                --running;
                return i;
            });
        }
        int idles = 0;
        for (int i = 0; i < 200; ++i) {
            const std::optional<int> r = pipe.take([&] { ++idles; }, 1);
            ASSERT_TRUE(r.has_value());
            EXPECT_EQ(*r, i);
        }
        // Once all 200 results are taken, take with no arguments gives no value.
        EXPECT_FALSE(pipe.take().has_value());
        EXPECT_LE(most.load(), workers);
        if (workers > 1) {
            EXPECT_GT(most.load(), 1) << "jobs never ran side by side";
        }
    }
}

TEST(OrderedPipeline, ClosesWithJobsLeft) {
    OrderedPipeline<int> pipe(2);
    for (int i = 0; i < 50; ++i) pipe.give([i] { return i; });
    EXPECT_EQ(pipe.take().value_or(-1), 0);
    // the destructor joins the workers with jobs still queued and results not taken
}

}  // namespace
}  // namespace pelorin
