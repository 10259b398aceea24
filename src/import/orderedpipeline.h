#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pelorin {

// Runs jobs on a few worker threads and hands their results back in the order the jobs were
// given, so that what the results are written into ends up the same as with one thread.
// One thread gives jobs and takes results; `take` waits for the oldest job only.
template <typename Result>
class OrderedPipeline {
public:
    explicit OrderedPipeline(int workers) {
        if (workers < 1) workers = 1;
        for (int i = 0; i < workers; ++i) mThreads.emplace_back([this] { work(); });
    }
    ~OrderedPipeline() {
        {
            std::lock_guard lock(mMutex);
            mClosing = true;
        }
        mWake.notify_all();
        for (std::thread& t : mThreads) t.join();
    }
    OrderedPipeline(const OrderedPipeline&) = delete;
    OrderedPipeline& operator=(const OrderedPipeline&) = delete;

    void give(std::function<Result()> job) {
        auto slot = std::make_shared<Slot>();
        slot->job = std::move(job);
        {
            std::lock_guard lock(mMutex);
            mOrder.push_back(slot);
            mPending.push_back(slot);
        }
        mWake.notify_one();
    }

    [[nodiscard]] size_t inFlight() const {
        std::lock_guard lock(mMutex);
        return mOrder.size();
    }

    // The result of the oldest job not yet taken; waits for it, calling `idle` every
    // `idleMs` milliseconds meanwhile. Nothing when no job is left.
    std::optional<Result> take(const std::function<void()>& idle = {}, int idleMs = 50) {
        std::unique_lock lock(mMutex);
        if (mOrder.empty()) return std::nullopt;
        std::shared_ptr<Slot> slot = mOrder.front();
        while (!slot->done) {
            if (idle) {
                if (!mDone.wait_for(lock, std::chrono::milliseconds(idleMs), [&] { return slot->done; })) {
                    lock.unlock();
                    idle();
                    lock.lock();
                }
            } else {
                mDone.wait(lock, [&] { return slot->done; });
            }
        }
        mOrder.pop_front();
        return std::move(slot->result);
    }

private:
    struct Slot {
        std::function<Result()> job;
        std::optional<Result> result;
        bool done = false;
    };

    void work() {
        for (;;) {
            std::shared_ptr<Slot> slot;
            {
                std::unique_lock lock(mMutex);
                mWake.wait(lock, [&] { return mClosing || !mPending.empty(); });
                if (mPending.empty()) return;
                slot = mPending.front();
                mPending.pop_front();
            }
            std::optional<Result> r = slot->job();
            {
                std::lock_guard lock(mMutex);
                slot->result = std::move(r);
                slot->done = true;
                slot->job = nullptr;
            }
            mDone.notify_all();
        }
    }

    mutable std::mutex mMutex;
    std::condition_variable mWake, mDone;
    std::deque<std::shared_ptr<Slot>> mOrder, mPending;
    std::vector<std::thread> mThreads;
    bool mClosing = false;
};

}  // namespace pelorin
