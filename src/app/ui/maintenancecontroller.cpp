/*
 * Adds the "Rebuild thumbnails" and "Compact images" commands to the File menu, each queued and
 * enabled only while the context allows action. Each one counts every picture and stops with a
 * message when there are none. It then runs its job through the task runner behind the shared
 * progress dialog, reports the result and up to ten problems, and ends with commandCompleted and
 * picturesRewritten. Both skip their messages when the program is closing.
 */
#include "app/ui/maintenancecontroller.h"

#include <QLocale>

#include "catalog/album.h"
#include "catalog/engine/tablestate.h"
#include "catalog/maintenance/compaction.h"
#include "catalog/maintenance/thumbrebuild.h"
#include "catalog/pictures/thumbcache.h"
#include "catalog/tables.h"
#include "common/prompts.h"
#include "common/stoprequest.h"
#include "common/ui/appcontext.h"
#include "common/ui/commandregistry.h"
#include "common/ui/progressdialog.h"
#include "common/ui/taskrunner.h"

#include <QLocale>

namespace pelorin {

namespace {
// A message lists at most this many pictures; the log has them all.
constexpr int kListedProblems = 10;

// What the user sees of a compaction: the store's length before and after.
QString compactionReport(const CompactionResult& r) {
    const QLocale locale;
    // Example: 1000000 bytes shrunk to 600000 reports 400000 freed, each number grouped in the
    // user's locale.
    return QStringLiteral("The image store was compacted from %1 to %2 bytes (%3 bytes freed).")
        .arg(locale.toString(static_cast<qlonglong>(r.oldSize)),
             locale.toString(static_cast<qlonglong>(r.newSize)),
             locale.toString(static_cast<qlonglong>(r.oldSize - r.newSize)));
}
}  // namespace

MaintenanceController::MaintenanceController(AppContext& context, QObject* parent)
    : QObject(parent), mContext(context) {
    const QStringList file{QStringLiteral("&File")};
    // After "Save databases", before "Exit".
    mContext.commands.add(
        {.id = QStringLiteral("aRebuildThumb"),
         .caption = QStringLiteral("Rebuild thumbnails"),
         .menus = {{file, 1, 30}},
         .delivery = Delivery::Queued},
        [this] { rebuildThumbnails(); }, [this] { return mContext.mayAct(); });
    mContext.commands.add(
        {.id = QStringLiteral("aCompact"),
         .caption = QStringLiteral("Compact images"),
         .hint = QStringLiteral("Compact image database"),
         .menus = {{file, 1, 40}},
         .delivery = Delivery::Queued},
        [this] { compactImages(); }, [this] { return mContext.mayAct(); });
}

// Every picture counts, whatever the filter shows.
int MaintenanceController::pictureCount() const {
    Table& pictures = mContext.album.catalog().pictureTable();
    // The guard is made before the filter and range are dropped, so the count covers every record
    // and not only the shown ones.
    TableStateGuard keep(pictures);
    pictures.setFiltered(false);
    pictures.cancelRange();
    return pictures.recordCount();
}

void MaintenanceController::showProblems(const QString& intro, const QStringList& problems) {
    if (problems.isEmpty()) return;
    QStringList lines = problems.mid(0, kListedProblems);
    // Example: 13 problems list the first 10 and then "... and 3 more".
    if (problems.size() > kListedProblems)
        lines << QStringLiteral("... and %1 more").arg(problems.size() - kListedProblems);
    mContext.prompts.message(intro + QLatin1Char('\n') + lines.join(QLatin1Char('\n')),
                             Prompts::Icon::Warning, Prompts::Ok);
}

void MaintenanceController::compactImages() {
    // Checked again here because the method can be called directly, bypassing the command's enable
    // check.
    if (!mContext.mayAct()) return;
    const int total = pictureCount();
    if (total == 0) {
        mContext.prompts.message(kCompactEmpty, Prompts::Icon::Information, Prompts::Ok);
        return;
    }
    CompactionOptions options;
    // Whether thumbnails are kept in the store comes from the album's settings, the same source
    // the rebuild reads.
    options.storeThumbnails = ThumbSettings::fromSettings(mContext.album.settings()).store;
    ProgressDialog* progress = mContext.tasks.progressDialog();
    CompactionResult result;
    // The lambda captures result and total by reference; result is read only after run returns.
    mContext.tasks.run(progress, [&] {
        mContext.tasks.stop().clear();
        progress->start(kCompactCaption, total, false);
        result = compactAlbum(mContext.album.catalog(), mContext.album.albumFolder(), options,
                              [progress](CompactionStep step, int position) {
                                  // Only the Copying step moves the bar; other steps leave it
                                  // where it is.
                                  if (step == CompactionStep::Copying) progress->setPosition(position);
                              });
        progress->hide();
    });
    // While the program is closing, no message boxes are raised and no follow-up runs.
    if (mContext.tasks.closing()) return;
    // A failure due to emptiness gets an information icon; any other failure gets an error icon.
    if (!result.ok)
        mContext.prompts.message(
            result.message, result.empty ? Prompts::Icon::Information : Prompts::Icon::Error, Prompts::Ok);
    else
        mContext.prompts.message(compactionReport(result), Prompts::Icon::Information, Prompts::Ok);
    // Missing pieces are listed even after a successful compaction.
    showProblems(
        QStringLiteral("These pieces were not found in the image store; their pictures have lost them:"),
        result.problems);
    // commandCompleted, when set, runs before picturesRewritten is emitted.
    if (mContext.commandCompleted) mContext.commandCompleted();
    emit picturesRewritten();
}

void MaintenanceController::rebuildThumbnails() {
    if (!mContext.mayAct()) return;
    const int total = pictureCount();
    if (total == 0) {
        mContext.prompts.message(kRebuildEmpty, Prompts::Icon::Information, Prompts::Ok);
        return;
    }
    const ThumbSettings settings = ThumbSettings::fromSettings(mContext.album.settings());
    ProgressDialog* progress = mContext.tasks.progressDialog();
    StopRequest& stop = mContext.tasks.stop();
    RebuildResult result;
    mContext.tasks.run(progress, [&] {
        // Cleared first so that a stop left over from an earlier task does not end this one at
        // once.
        stop.clear();
        progress->start(kRebuildCaption, total, true);
        result = pelorin::rebuildThumbnails(mContext.album.catalog(), mContext.album.albumFolder(), settings,
                                            [&](int position) {
                                                progress->setPosition(position);
                                                // Returning false asks the rebuild to stop; the
                                                // dialog was started with true here, unlike the
                                                // compaction.
                                                return !stop.requested();
                                            });
        progress->hide();
    });
    if (mContext.tasks.closing()) return;
    if (!result.ok)
        mContext.prompts.message(
            result.message, result.empty ? Prompts::Icon::Information : Prompts::Icon::Error, Prompts::Ok);
    showProblems(QStringLiteral("The thumbnails of these pictures could not be remade:"), result.problems);
    if (mContext.commandCompleted) mContext.commandCompleted();
    emit picturesRewritten();
}

}  // namespace pelorin
