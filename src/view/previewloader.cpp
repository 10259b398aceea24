/*
 * Decodes preview pictures for the viewer and caches them. A picture comes from the original file
 * when that can be read and decoded whole, otherwise from the sample in the album's image store. A
 * worker thread takes the jobs that prefetch queues; load decodes on the caller's thread, or waits
 * when the same job is already running. Each job moves from mQueue (Queued) to mRunning (Running)
 * to mDone (Done), all under mMutex, and the decode itself runs with the lock released. mDone
 * keeps the most recently used results, at most mCacheSize of them.
 */
#include "view/previewloader.h"

#include <QFile>
#include <algorithm>
#include <cmath>

#include "catalog/store/imagestore.h"
#include "common/platform/nativefs.h"
#include "imaging/imageops.h"
#include "view/previewtexts.h"

namespace pelorin {

namespace {
// Larger originals are not read for a look at them: the sample stands in.
constexpr int64_t kLargestOriginal = int64_t{1} << 30;

// Any false result makes decode fall back to the sample. The bytes read must match the size stat
// gave, so a file that changes or shrinks while being read is refused.
bool decodeOriginal(const PreviewSource& source, QSize area, PreviewPicture* out) {
    const NativeStat st = statNative(source.original);
    if (!st.ok() || !st.isFile || st.size <= 0 || st.size > kLargestOriginal) return false;
    QFile file;
    if (!openNative(file, source.original)) return false;
    const QByteArray bytes = file.readAll();
    if (bytes.size() != st.size) return false;
    // The stored sample stands upright; the original is turned the same way.
    const Orientation orientation = exifOrientation(bytes);
    DecodeOptions options;
    options.forDisplay = true;
    if (!area.isEmpty())
        options.neededSize = [area, orientation](QSize stored) {
            return uprightSize(fittedSize(uprightSize(stored, orientation), area), orientation);
        };
    DecodeResult r = decodeBytes(bytes, source.extension, options);
    // A file cut short decodes partly; the sample shows the whole picture instead.
    if (!r.ok() || !r.warning.isEmpty()) return false;
    QImage image = orientUpright(r.image, orientation);
    r.image = QImage();
    // The scaled decode is at least as large as the area needs; the rest of the way here, off the
    // window's thread.
    if (!area.isEmpty()) {
        const QSize fitted = fittedSize(image.size(), area);
        if (fitted != image.size())
            image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    out->image = std::move(image);
    // fullSize is reported upright, like the image.
    out->fullSize = uprightSize(r.fullSize, orientation);
    out->original = true;
    return true;
}

// Needs a sample position of at least 0 and a positive length; open and read failures leave the
// store's reason in out.error. The sample is not scaled to any area.
PreviewPicture decodeSample(const QString& albumFolder, const PreviewSource& source) {
    PreviewPicture out;
    if (source.samplePos < 0 || source.sampleSize <= 0) {
        out.error = QStringLiteral("the picture has no sample in the image store");
        return out;
    }
    ImageStore store;
    QByteArray bytes;
    if (!store.open(albumFolder, ImageStore::Mode::ReadOnly, &out.error) ||
        !store.read(source.samplePos, source.sampleSize, &bytes, &out.error))
        return out;
    store.close();
    DecodeOptions options;
    options.forDisplay = true;
    DecodeResult r = decodeJpeg(bytes.constData(), static_cast<size_t>(bytes.size()), options);
    if (!r.ok()) {
        out.error = r.error.isEmpty() ? QStringLiteral("the sample could not be decoded") : r.error;
        return out;
    }
    out.image = std::move(r.image);
    out.fullSize = r.fullSize;
    return out;
}
}  // namespace

// Touches no member state, so both the worker and load call it without the lock.
PreviewPicture PreviewLoader::decode(const QString& albumFolder, const PreviewSource& source, QSize area) {
    PreviewPicture out;
    // An original that is gone, cut short or claims an absurd size falls back to the sample.
    if (!source.original.isEmpty() && decodeOriginal(source, area, &out)) return out;
    return decodeSample(albumFolder, source);
}

// A cacheSize below 1 becomes 1. The worker starts last, after the folder and cap are set.
PreviewLoader::PreviewLoader(QString albumFolder, int cacheSize)
    : mAlbumFolder(std::move(albumFolder)), mCacheSize(static_cast<size_t>(std::max(1, cacheSize))) {
    mWorker = std::thread([this] { work(); });
}

// The cleared queue keeps the worker from starting another job; a decode already running finishes
// before join returns.
PreviewLoader::~PreviewLoader() {
    {
        std::lock_guard lock(mMutex);
        mStopping = true;
        mQueue.clear();
    }
    mWake.notify_all();
    mWorker.join();
}

// Looks in Done, then Queued, then Running; a job matches only on the same source and the same
// area. The caller holds mMutex.
PreviewLoader::JobPtr PreviewLoader::findLocked(const PreviewSource& source, QSize area) const {
    auto same = [&](const JobPtr& j) { return j->source == source && j->area == area; };
    for (const auto* list : {&mDone, &mQueue})
        if (auto it = std::find_if(list->begin(), list->end(), same); it != list->end()) return *it;
    if (auto it = std::find_if(mRunning.begin(), mRunning.end(), same); it != mRunning.end()) return *it;
    return nullptr;
}

// Moves the job to the back as the most recent and drops the oldest from the front; with a cap of
// 3, keeping a fourth job evicts the first.
void PreviewLoader::keepLocked(const JobPtr& job) {
    std::erase(mDone, job);
    mDone.push_back(job);
    while (mDone.size() > mCacheSize) mDone.pop_front();
}

// A job running elsewhere is waited for; a queued or unknown job is taken from the queue and
// decoded here, counted in mOnDemand; a finished one is returned as it is. In every case it
// becomes the most recently used.
PreviewPicture PreviewLoader::load(const PreviewSource& source, QSize area) {
    std::unique_lock lock(mMutex);
    JobPtr job = findLocked(source, area);
    if (job && job->state == Job::State::Running) {
        mFinished.wait(lock, [&] { return job->state == Job::State::Done; });
    } else if (!job || job->state == Job::State::Queued) {
        // Not started yet: done here rather than waiting behind the queue.
        if (job) std::erase(mQueue, job);
        job = std::make_shared<Job>(Job{source, area, Job::State::Running, {}});
        mRunning.push_back(job);
        lock.unlock();
        PreviewPicture result = decode(mAlbumFolder, source, area);
        lock.lock();
        job->result = std::move(result);
        job->state = Job::State::Done;
        std::erase(mRunning, job);
        ++mOnDemand;
        mFinished.notify_all();
    }
    keepLocked(job);
    return job->result;
}

// Never waits: only finished results are returned.
std::optional<PreviewPicture> PreviewLoader::ready(const PreviewSource& source, QSize area) {
    std::lock_guard lock(mMutex);
    const JobPtr job = findLocked(source, area);
    if (!job || job->state != Job::State::Done) return std::nullopt;
    keepLocked(job);
    return job->result;
}

// Replaces the whole queue. Because the new jobs go into mQueue at once, a source listed twice is
// queued only once, and sources already running or done are skipped.
void PreviewLoader::prefetch(const std::vector<PreviewSource>& sources, QSize area) {
    {
        std::lock_guard lock(mMutex);
        mQueue.clear();
        for (const PreviewSource& s : sources) {
            if (findLocked(s, area)) continue;
            mQueue.push_back(std::make_shared<Job>(Job{s, area, Job::State::Queued, {}}));
        }
    }
    mWake.notify_one();
}

// Running jobs are left alone; their results still enter mDone when they finish.
void PreviewLoader::clear() {
    std::lock_guard lock(mMutex);
    mQueue.clear();
    mDone.clear();
}

int PreviewLoader::decodedAhead() const {
    std::lock_guard lock(mMutex);
    return mAhead;
}

int PreviewLoader::decodedOnDemand() const {
    std::lock_guard lock(mMutex);
    return mOnDemand;
}

// Stopping is checked before the queue, so jobs still queued at shutdown are dropped. Finished
// jobs are counted in mAhead and enter the cache like load's results.
void PreviewLoader::work() {
    std::unique_lock lock(mMutex);
    for (;;) {
        mWake.wait(lock, [&] { return mStopping || !mQueue.empty(); });
        if (mStopping) return;
        JobPtr job = mQueue.front();
        mQueue.pop_front();
        job->state = Job::State::Running;
        mRunning.push_back(job);
        lock.unlock();
        PreviewPicture result = decode(mAlbumFolder, job->source, job->area);
        lock.lock();
        job->result = std::move(result);
        job->state = Job::State::Done;
        std::erase(mRunning, job);
        ++mAhead;
        keepLocked(job);
        mFinished.notify_all();
    }
}

}  // namespace pelorin
