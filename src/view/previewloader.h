#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pelorin {

// What the preview shows for one picture: its sample in the image store and, when the user asks
// for originals and the disc is there, the original file.
struct PreviewSource {
    int fileId = 0;
    int64_t samplePos = -1;
    int64_t sampleSize = 0;
    QByteArray original;  // native path; empty: the sample only
    QString extension;    // of the original, upper case without the dot

    bool operator==(const PreviewSource&) const = default;
};

struct PreviewPicture {
    QImage image;    // null when neither the original nor the sample could be decoded
    QSize fullSize;  // the original's own size when it was shown, else the sample's
    bool original = false;
    QString error;  // why the sample could not be decoded (an original falls back silently)
};

// Decodes what the preview shows, ahead of the user on a worker thread: the neighbours of the
// current picture are decoded while the user looks at it, so a step finds its picture ready. An
// original is decoded at the smallest scale that still fills the area it is shown in, unless the
// full size is asked for.
class PreviewLoader {
public:
    explicit PreviewLoader(QString albumFolder, int cacheSize = 8);
    ~PreviewLoader();
    PreviewLoader(const PreviewLoader&) = delete;
    PreviewLoader& operator=(const PreviewLoader&) = delete;

    [[nodiscard]] const QString& albumFolder() const { return mAlbumFolder; }

    // The picture for this area (empty size: full size). Ready at once when it was decoded ahead;
    // waits for a decode that is under way; else decodes it on the calling thread.
    PreviewPicture load(const PreviewSource& source, QSize area);
    // The picture when it is decoded already; never waits.
    std::optional<PreviewPicture> ready(const PreviewSource& source, QSize area);
    // Decodes these ahead, in this order; what was queued before and is not among them is dropped.
    void prefetch(const std::vector<PreviewSource>& sources, QSize area);
    // Forgets what was decoded (the album's pictures changed).
    void clear();

    // Decodes one picture on the calling thread, without the cache.
    static PreviewPicture decode(const QString& albumFolder, const PreviewSource& source, QSize area);

    // Counts for tests: decodes done on the worker and on the caller's thread.
    [[nodiscard]] int decodedAhead() const;
    [[nodiscard]] int decodedOnDemand() const;

private:
    struct Job {
        PreviewSource source;
        QSize area;
        enum class State { Queued, Running, Done } state = State::Queued;
        PreviewPicture result;
    };
    using JobPtr = std::shared_ptr<Job>;

    JobPtr findLocked(const PreviewSource& source, QSize area) const;
    void keepLocked(const JobPtr& job);
    void work();

    const QString mAlbumFolder;
    const size_t mCacheSize;
    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mFinished;
    std::deque<JobPtr> mQueue;
    std::vector<JobPtr> mRunning;
    std::deque<JobPtr> mDone;  // most recent last
    bool mStopping = false;
    int mAhead = 0;
    int mOnDemand = 0;
    std::thread mWorker;
};

}  // namespace pelorin
