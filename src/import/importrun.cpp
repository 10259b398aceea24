#include "import/importrun.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <algorithm>
#include <deque>
#include <numeric>
#include <thread>
#include <unordered_map>

#include "catalog/engine/largealloc.h"
#include "catalog/engine/tablestate.h"
#include "catalog/sections/sectiontree.h"
#include "catalog/store/imagestore.h"
#include "catalog/tables.h"
#include "common/platform/heap.h"
#include "common/platform/nativefs.h"
#include "common/stoprequest.h"
#include "import/exif/exifreader.h"
#include "import/exif/keywordreader.h"
#include "import/exif/videoexif.h"
#include "import/filemask.h"
#include "import/keywordlinks.h"
#include "import/loaders.h"
#include "import/orderedpipeline.h"
#include "import/prepare.h"
#include "import/records.h"
#include "import/volumeset.h"
#include "import/walk.h"

namespace pelorin {

namespace {

struct Worked {
    PreparedPicture picture;
    ExifInfo exif;
    FileKeywords keywords;
};

// The worker's part of one file: everything that needs no table.
Worked work(const WalkEntry& e, const ImportSettings& settings) {
    Worked w;
    w.picture = prepareAnyFile(e.path, e.extension, settings);
    if (readsExif(e.extension) && !w.picture.fileHead.isEmpty())
        w.exif = ReadExif(w.picture.fileHead, e.extension, {e.name, e.size, e.modified});
    if (settings.readKeywords) w.keywords = readKeywords(e.nativePath, e.extension, w.picture.fileHead);
    if (w.picture.video.known()) w.exif = videoExif(w.picture.video, {e.name, e.size, e.modified});
    w.picture.fileHead.clear();  // the whole file: not to be kept while it waits for the writer
    return w;
}

// The picture records by file name without case, for the look-ups of the per-file import. Kept
// as sorted (hash of the upper-cased name, record) pairs made in one pass over the records'
// bytes, without a string per record: a run into an album of a million pictures starts at once.
class NameIndex {
public:
    explicit NameIndex(Table& pics) : mPics(pics), mField(pics.fieldNo(u"FileName")) {
        const RecordLayout& L = pics.layout();
        QByteArray upper;
        std::vector<Entry, LargeAllocator<Entry>> made;
        pics.forEachRecord([&](Table::Bookmark b, const uint8_t* rec) {
            if (L.isNull(rec, mField)) return;
            made.push_back({keyOf(L.textAt(rec, mField), upper), b});
        });
        // The hashes spread evenly: place each entry by its top bits, then sort the buckets,
        // which fit the cache. A bucket of many equal names is still sorted in n log n.
        constexpr int kShift = 64 - 16;
        std::vector<size_t> starts((size_t{1} << 16) + 1, 0);
        for (const Entry& e : made) ++starts[(e.key >> kShift) + 1];
        std::partial_sum(starts.begin(), starts.end(), starts.begin());
        mSorted.resize(made.size());
        std::vector<size_t> next(starts.begin(), starts.end() - 1);
        for (const Entry& e : made) mSorted[next[e.key >> kShift]++] = e;
        for (size_t b = 0; b + 1 < starts.size(); ++b)
            std::sort(mSorted.begin() + static_cast<ptrdiff_t>(starts[b]),
                      mSorted.begin() + static_cast<ptrdiff_t>(starts[b + 1]));
    }
    void add(const QString& fileName, Table::Bookmark b) {
        QByteArray upper;
        mAdded.emplace(keyOf(fileName.toUtf8(), upper), b);
    }
    // The records whose name is this one without regard to case, in the order they were made.
    [[nodiscard]] std::vector<Table::Bookmark> find(const QString& fileName) const {
        QByteArray wanted;
        const uint64_t key = keyOf(fileName.toUtf8(), wanted);
        std::vector<Table::Bookmark> found;
        const auto lo = std::lower_bound(mSorted.begin(), mSorted.end(), Entry{key, -1});
        for (auto it = lo; it != mSorted.end() && it->key == key; ++it) found.push_back(it->record);
        const auto [from, to] = mAdded.equal_range(key);
        for (auto it = from; it != to; ++it) found.push_back(it->second);
        std::sort(found.begin(), found.end());
        // A hash says nothing for sure: the names themselves decide.
        QByteArray upper;
        const RecordLayout& L = mPics.layout();
        std::erase_if(found, [&](Table::Bookmark b) {
            const uint8_t* rec = mPics.recordOf(b);
            return !rec || L.isNull(rec, mField) || (keyOf(L.textAt(rec, mField), upper), upper != wanted);
        });
        return found;
    }

private:
    struct Entry {
        uint64_t key;
        Table::Bookmark record;
        bool operator<(const Entry& o) const { return key != o.key ? key < o.key : record < o.record; }
    };
    // Upper-cases the name into `upper` (ASCII on the bytes, anything else as QString does) and
    // returns its hash.
    static uint64_t keyOf(QByteArrayView utf8, QByteArray& upper) {
        bool ascii = true;
        for (char c : utf8) ascii = ascii && static_cast<uint8_t>(c) < 0x80;
        if (ascii) {
            upper.resize(utf8.size());
            for (qsizetype i = 0; i < utf8.size(); ++i) {
                const char c = utf8[i];
                upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            }
        } else {
            upper = QString::fromUtf8(utf8).toUpper().toUtf8();
        }
        return qHash(QByteArrayView(upper), 0x5bd1e995);
    }

    Table& mPics;
    int mField;
    std::vector<Entry, LargeAllocator<Entry>> mSorted;
    std::unordered_multimap<uint64_t, Table::Bookmark> mAdded;  // records made by this run
};

enum class Action { Skip, Remake, Move, MoveAndRemake, Add };

struct Decision {
    Action action = Action::Skip;
    Table::Bookmark record = -1;
};

class Run {
public:
    Run(Catalog& c, const ImportJob& job, StopRequest& stop, ImportObserver& obs)
        : mCat(c),
          mPics(c.pictureTable()),
          mJob(job),
          mStop(stop),
          mObs(obs),
          mNames(c.pictureTable()),
          mVolumes(c.driveTable()),
          mPipe(job.workers > 0 ? job.workers : std::max(1u, std::thread::hardware_concurrency())) {}

    ImportOutcome run(const QString& albumFolder);

private:
    struct Item {
        WalkEntry entry;
        std::optional<FileLocation> location;
        QString placeError;
        bool worked = false;  // a worker job was given for it
    };

    Decision decide(const Item& item);
    void give(const WalkEntry& e);
    void finishOne();
    void finish(Item& item, std::optional<Worked> worked);
    void advance();
    void writeTables();

    Catalog& mCat;
    Table& mPics;
    const ImportJob& mJob;
    StopRequest& mStop;
    ImportObserver& mObs;
    NameIndex mNames;
    VolumeSet mVolumes;
    OrderedPipeline<Worked> mPipe;
    std::deque<Item> mItems;
    ImageStore mStore;
    ImportOutcome mOut;
    QDateTime mStart;
    int mSinceWrite = 0;
    bool mVolumeErrorShown = false;
    KeywordsWritten mKeywords;
};

Decision Run::decide(const Item& item) {
    const FileLocation& loc = *item.location;
    Decision d;
    const std::vector<Table::Bookmark> same = mNames.find(loc.fileName);
    if (!same.empty()) {
        for (Table::Bookmark b : same) {
            if (!mPics.gotoBookmark(b)) continue;
            if (mPics.field(u"Drive").toText() == loc.drive &&
                mPics.field(u"Path").toText().compare(loc.path, Qt::CaseInsensitive) == 0) {
                d.record = b;
                const bool changed = mPics.field(u"RealSize").toInt() != item.entry.size;
                d.action = mJob.rescanAll || changed ? Action::Remake : Action::Skip;
                return d;
            }
        }
        // The first in file-name order with the same size: a file that moved.
        Table::Bookmark best = -1;
        QByteArray bestName;
        for (Table::Bookmark b : same) {
            if (!mPics.gotoBookmark(b) || mPics.field(u"RealSize").toInt() != item.entry.size) continue;
            const QByteArray name = mPics.field(u"FileName").toText().toUtf8();
            if (best < 0 || name < bestName || (name == bestName && b < best)) best = b, bestName = name;
        }
        // Without "Replace path" the file in its new place is a picture of its own.
        if (best >= 0 && mJob.replacePath) {
            d.record = best;
            d.action = mJob.rescanAll ? Action::MoveAndRemake : Action::Move;
            return d;
        }
    }
    d.action = Action::Add;
    return d;
}

void Run::give(const WalkEntry& e) {
    Item item;
    item.entry = e;
    // Read beside their files, sidecars are no pictures of their own, not even in "All files".
    if (mJob.settings.readKeywords && e.extension == QLatin1String("XMP")) item.entry.taken = false;
    if (item.entry.taken) {
        item.location = mVolumes.place(e.nativeFolder, e.name, &item.placeError);
        // A guess made before the files ahead of it are written; checked again in order.
        if (item.location) {
            const Action a = decide(item).action;
            if (a == Action::Add || a == Action::Remake || a == Action::MoveAndRemake) {
                const ImportSettings settings = mJob.settings;
                mPipe.give([e, settings] { return work(e, settings); });
                item.worked = true;
            }
        }
    }
    mItems.push_back(std::move(item));
}

void Run::finishOne() {
    Item item = std::move(mItems.front());
    mItems.pop_front();
    std::optional<Worked> worked;
    if (item.worked) worked = mPipe.take([this] { mObs.idle(); });
    finish(item, std::move(worked));
    advance();
}

void Run::finish(Item& item, std::optional<Worked> worked) {
    if (!item.entry.taken || mOut.storeFailed) return;
    // Every line in walk order, as one thread would write them.
    mObs.logLine(QStringLiteral("Processing ") + item.entry.path + QStringLiteral("..."));
    if (!item.location) {
        mObs.logLine(item.placeError);
        return;
    }
    if (!item.location->volumeError.isEmpty() && !mVolumeErrorShown) {
        mVolumeErrorShown = true;  // once a run, not for every file of the volume
        mObs.problem(item.location->volumeError);
    }
    const Decision d = decide(item);
    if (d.action == Action::Skip) return;
    PictureFile file;
    file.fullPath = item.entry.path;
    file.drive = item.location->drive;
    file.folder = item.location->path;
    file.fileName = item.location->fileName;
    file.size = item.entry.size;
    file.modified = item.entry.modified;
    if (d.action == Action::Move || d.action == Action::MoveAndRemake) {
        mPics.gotoBookmark(d.record);
        mPics.edit();
        mPics.setField(u"Drive", file.drive);
        mPics.setField(u"Path", file.folder);
        mPics.post();
        ++mOut.moved;
        ++mSinceWrite;
        if (d.action == Action::Move) return;
    }
    if (!worked) worked = work(item.entry, mJob.settings);  // the guess said no decoding
    RecordOutcome r;
    if (d.action == Action::Add) {
        r = AddPictureRecord(mCat, mStore, file, worked->picture, worked->exif, mJob.settings);
        if (r.posted) {
            mNames.add(file.fileName, mPics.bookmark());
            ++mOut.added;
        }
    } else {
        mPics.gotoBookmark(d.record);
        r = RemakePictureRecord(mCat, mStore, file, worked->picture, worked->exif, mJob.settings);
        if (r.posted) ++mOut.remade;
    }
    if (!r.logLine.isEmpty()) mObs.logLine(r.logLine);
    if (r.logLine.startsWith(QLatin1String("Canceled "))) ++mOut.cancelled;
    if (r.posted && mJob.settings.readKeywords) {
        for (const QString& line : worked->keywords.logLines) mObs.logLine(line);
        if (!worked->keywords.isEmpty())
            writeKeywords(mCat, worked->keywords, d.action != Action::Add, mKeywords);
    }
    if (r.posted && !worked->picture.strip.isNull()) mObs.sampleMade(worked->picture.strip, file.fileName);
    if (r.storeFailed) {
        mOut.storeFailed = true;
        mStop.request();
        mObs.problem(r.error.isEmpty() ? QStringLiteral("The image store cannot be written.") : r.error);
    }
    if (r.posted && ++mSinceWrite >= mJob.writeEvery) writeTables();
}

void Run::advance() {
    ++mOut.processed;
    const double elapsed = mStart.msecsTo(QDateTime::currentDateTime()) / 1000.0;
    const double remaining = elapsed / mOut.processed * std::max(0, mOut.total - mOut.processed);
    mObs.progressed(mOut.processed, mOut.total, remaining);
}

// Samples first, then the records that point at them.
void Run::writeTables() {
    mSinceWrite = 0;
    QString err;
    if (!mStore.flush(&err)) {
        mObs.problem(err);
        return;
    }
    for (const QString& e : mCat.writeChanged()) mObs.problem(e);
}

ImportOutcome Run::run(const QString& albumFolder) {
    FolderWalk walk(nativeFromText(mJob.folder));
    walk.setSelection(MaskSet(mJob.masks), mJob.mode == AdditType::AllFiles);
    walk.setStopRequest([this] { return mStop.requested(); });
    walk.setProblemSink([this](const WalkProblem& p) {
        if (p.kind == WalkProblem::FolderFailed) mObs.problem(p.text);
        else mObs.logLine(p.text);
    });
    walk.setAfterEntry([this] { mObs.idle(); });
    mOut.total = mJob.files ? static_cast<int>(mJob.files->size()) : static_cast<int>(walk.count());
    mObs.counted(mOut.total);

    QString err;
    if (!mStore.open(albumFolder, ImageStore::Mode::Create, &err)) {
        mObs.problem(err);
        mOut.storeFailed = true;
        return mOut;
    }
    if (mJob.failAppendForTest > 0) mStore.failAppendForTest(mJob.failAppendForTest, 100);
    if (mJob.seed) mCat.random().seed(mJob.seed);
    else mCat.seedRandom();
    mStart = QDateTime::currentDateTime();
    // Enough files in flight to keep every worker busy while the writer waits for the oldest.
    const size_t window = 4 * std::max(1u, std::thread::hardware_concurrency()) + 2;
    const auto handOver = [&](const WalkEntry& e) {
        give(e);
        while (mItems.size() > window) finishOne();
        return true;
    };
    if (mJob.files) {
        for (const QByteArray& path : *mJob.files) {
            if (mStop.requested()) break;
            if (const std::optional<WalkEntry> e = FolderWalk::entryFor(path)) handOver(*e);
            mObs.idle();
        }
    } else {
        mOut.stopped = !walk.forEach(handOver);
    }
    while (!mItems.empty()) finishOne();
    if (mStop.requested()) mOut.stopped = true;
    if (mOut.storeFailed) mOut.stopped = false;  // the disk ended it, not the user
    mStore.flush();
    mStore.close();
    // As the annotation commands do when a tree gains a node or a node's pictures change.
    if (mKeywords.categoriesChanged) deleteTreeCache(albumFolder, Section::Categories);
    if (mKeywords.personsChanged) deleteTreeCache(albumFolder, Section::Persons);
    for (const QString& e : mKeywords.errors) mObs.problem(e);
    return mOut;
}

}  // namespace

ImportOutcome runImport(Catalog& catalog, const QString& albumFolder, const ImportJob& job, StopRequest& stop,
                        ImportObserver& observer) {
    platform::keepWorkingBuffers();
    stop.clear();
    Table& pics = catalog.pictureTable();
    // The cursor stays where the run leaves it; the order and the filter come back.
    const TableStateGuard keep(pics, TableStateGuard::Order | TableStateGuard::Filter);
    pics.setIndex(u"ByFilename");
    pics.cancelRange();
    pics.setFiltered(false);
    Run run(catalog, job, stop, observer);
    return run.run(albumFolder);
}

QString importReport(const ImportOutcome& o) {
    const QString text = QStringLiteral("%1 files from %2 has been processed").arg(o.processed).arg(o.total);
    return o.stopped ? QStringLiteral("Process stopped by user.\n") + text : text;
}

}  // namespace pelorin
