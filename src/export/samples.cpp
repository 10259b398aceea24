#include "export/samples.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "catalog/pictures/picturepath.h"
#include "catalog/pictures/pieces.h"
#include "catalog/store/imagestore.h"
#include "catalog/tables.h"
#include "common/platform/filesync.h"
#include "common/platform/nativefs.h"
#include "imaging/imageops.h"

namespace pelorin {

namespace {
// The extension starts at the last dot of the name's last part; a leading dot (".hidden") is
// part of the name.
qsizetype extensionDot(const QString& path) {
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > nameStart ? dot : -1;
}
}  // namespace

QString sampleFileName(const QString& fileName, int fileId) {
    const qsizetype dot = extensionDot(fileName);
    const QString base = dot < 0 ? fileName : fileName.left(dot);
    return base + QStringLiteral(" (") + QString::number(fileId) + QStringLiteral(").jpg");
}

QString withJpegExtension(const QString& path) {
    const qsizetype dot = extensionDot(path);
    return (dot < 0 ? path : path.left(dot)) + QStringLiteral(".jpg");
}

namespace {

// A sample read and checked, to be written under `path`.
struct ReadSample {
    QString path;
    QByteArray bytes;
};

SavedSample loadSample(Table& pictures, ImageStore& store, const QString& target, int listLength,
                       QByteArray* bytes) {
    SavedSample result;
    const QString name = pictures.field(u"FileName").toText();
    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    const bool namesFile = slash + 1 < target.size();
    result.path = listLength <= 1 && namesFile
                      ? target
                      : target.left(slash + 1) +
                            sampleFileName(name, static_cast<int>(pictures.field(u"FileID").toInt()));
    QString why;
    if (!readPiece(pictures, store, "StartPos", "Size", bytes, &why) ||
        !(why = checkJpeg(bytes->constData(), static_cast<size_t>(bytes->size()))).isEmpty())
        result.error = QStringLiteral("The sample of \"%1\" is damaged: %2").arg(name, why);
    return result;
}

QString writeSample(const ReadSample& sample) {
    QString why;
    // The names are the catalogue's text form: a file name whose bytes are not UTF-8 is written
    // with its own bytes.
    if (writeFileReplacing(nativeFromText(sample.path), sample.bytes, &why)) return {};
    return QStringLiteral("cannot write %1: %2").arg(sample.path, why);
}

// Writes the samples on a thread of its own, in the order they come, while the caller reads the
// next ones from the store: reading and writing then overlap. Stops at the first failure.
class SampleWriter {
public:
    SampleWriter() : mThread([this] { writeQueued(); }) {}
    ~SampleWriter() { finish(); }
    SampleWriter(const SampleWriter&) = delete;
    SampleWriter& operator=(const SampleWriter&) = delete;

    // Queues a sample, waiting while many are queued; false once a write has failed.
    bool add(ReadSample sample) {
        std::unique_lock lock(mMutex);
        mRoom.wait(lock, [this] { return mQueue.size() < kQueued || !mError.isEmpty(); });
        if (!mError.isEmpty()) return false;
        mQueue.push_back(std::move(sample));
        // Only a writer that found nothing to do waits.
        if (mQueue.size() == 1) mWork.notify_one();
        return true;
    }
    // Waits for the queued samples; the first failure, empty when every one was written.
    QString finish() {
        {
            std::lock_guard lock(mMutex);
            mFinishing = true;
        }
        mWork.notify_one();
        if (mThread.joinable()) mThread.join();
        return mError;
    }
    [[nodiscard]] int written() const { return mWritten; }

private:
    static constexpr size_t kQueued = 64;

    // Takes what is queued in one go: a hand-over per sample would cost more than its write.
    void writeQueued() {
        std::deque<ReadSample> batch;
        for (;;) {
            {
                std::unique_lock lock(mMutex);
                mWork.wait(lock, [this] { return !mQueue.empty() || mFinishing; });
                if (mQueue.empty()) return;
                batch.swap(mQueue);
            }
            mRoom.notify_one();
            for (const ReadSample& sample : batch) {
                const QString error = writeSample(sample);
                if (!error.isEmpty()) {
                    std::lock_guard lock(mMutex);
                    mError = error;
                    mQueue.clear();
                    mRoom.notify_all();
                    return;
                }
                ++mWritten;
            }
            batch.clear();
        }
    }

    std::mutex mMutex;
    std::condition_variable mWork;
    std::condition_variable mRoom;
    std::deque<ReadSample> mQueue;
    QString mError;
    std::atomic<int> mWritten{0};
    bool mFinishing = false;
    std::thread mThread;  // last: it starts once the rest is made
};

}  // namespace

SavedSample saveSample(Table& pictures, ImageStore& store, const QString& target, int listLength) {
    QByteArray bytes;
    SavedSample result = loadSample(pictures, store, target, listLength, &bytes);
    if (result.ok()) result.error = writeSample({result.path, bytes});
    return result;
}

QString exportSamples(Catalog& catalog, const QString& albumFolder, const QList<int>& fileIds,
                      const QString& target, SampleExport& run) {
    run.written = 0;
    ImageStore store;
    QString why;
    if (!store.open(albumFolder, ImageStore::Mode::ReadOnly, &why))
        return QStringLiteral("The image store cannot be read: ") + why;
    Table& pictures = catalog.pictureTable();
    const int listLength = static_cast<int>(fileIds.size());
    SampleWriter writer;
    QString error;
    for (qsizetype i = 0; i < fileIds.size(); ++i) {
        if (!gotoPicture(pictures, fileIds[i])) {
            if (run.missing) run.missing(fileIds[i]);
        } else {
            QByteArray bytes;
            const SavedSample read = loadSample(pictures, store, target, listLength, &bytes);
            if (!read.ok()) {
                error = read.error;
                break;
            }
            if (!writer.add({read.path, std::move(bytes)})) break;
        }
        if (run.progress && !run.progress(static_cast<int>(i + 1))) break;
    }
    // A failed write comes before a damaged sample met after it.
    const QString writeError = writer.finish();
    run.written = writer.written();
    return writeError.isEmpty() ? error : writeError;
}

}  // namespace pelorin
