#pragma once

#include <atomic>

namespace pelorin {

// The one stop request of the long passes: "Stop" in the import progress window or the progress
// dialog sets it; the pass that runs looks at it between items and clears it when it starts.
class StopRequest {
public:
    void request() { mRequested.store(true); }
    void clear() { mRequested.store(false); }
    [[nodiscard]] bool requested() const { return mRequested.load(); }

private:
    std::atomic<bool> mRequested{false};
};

}  // namespace pelorin
