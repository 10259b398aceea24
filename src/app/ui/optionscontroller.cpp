/*
 * Registers the Options command and runs it: valuesInUse gathers the current settings and grid
 * settings, the OptionsDialog is filled with them and shown modally, and on acceptance apply
 * compares the chosen values with the grid and with the earlier values. apply writes every value
 * to the album settings, hands a new GridSettings to the grid in one call, reorders tables whose
 * sort direction changed, and then either asks about rebuilding all thumbnails or emits
 * viewOutdated. The dialog is made once and reused, so prepare refills its controls on each
 * showing.
 */
#include "app/ui/optionscontroller.h"

#include <QAction>
#include <QFile>
#include <QModelIndex>
#include <QStyle>
#include <QWidget>

#include "app/password.h"
#include "app/ui/optionsdialog.h"
#include "browse/ui/gridcontroller.h"
#include "browse/ui/sectiontreepanel.h"
#include "catalog/album.h"
#include "catalog/sections/sectiontree.h"
#include "catalog/tables.h"
#include "common/prompts.h"
#include "common/settings.h"
#include "common/ui/appcontext.h"
#include "common/ui/commandregistry.h"
#include "common/ui/statusbar.h"

namespace pelorin {

OptionsController::OptionsController(AppContext& context, GridController& grid, SectionTreePanel& trees,
                                     QObject* parent)
    : QObject(parent), mContext(context), mGrid(grid), mTrees(trees) {
    CommandSpec spec{.id = QStringLiteral("aOptions"),
                     .caption = QStringLiteral("Options"),
                     .hint = QStringLiteral("Show options"),
                     .menus = {{{QStringLiteral("&File")}, 1, 15}},
                     .tool = ToolPlace{2, -1}};
    // Without a main window there is no style to take the icon from, so the command gets none.
    if (mContext.window)
        spec.icon = mContext.window->style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    mCommand = mContext.commands.add(spec, [this] { showOptions(); });
}

OptionsDialog* OptionsController::dialog() {
    // The window is the parent, so the dialog lives as long as the window; QPointer turns null if
    // it is deleted, and the next call makes a new one.
    if (!mDialog) mDialog = new OptionsDialog(mContext.prompts, mContext.window);
    return mDialog;
}

OptionsValues OptionsController::valuesInUse() const {
    const Settings& s = mContext.album.settings();
    const GridSettings& grid = mGrid.settings();
    OptionsValues v;
    v.thumbSize = grid.size;
    // The per-page number comes from the stored setting, with the grid's value as the default,
    // while size, fit-to-screen and indicators come from the grid itself.
    v.numPerPage = s.readInt(QLatin1String(keys::NumPerPage.section), QLatin1String(keys::NumPerPage.key),
                             grid.numPerPage);
    v.fitToScreen = grid.fitToScreen;
    v.thumbResample = s.read(keys::ThumbResample);
    v.showInfo = grid.showInfo;
    v.store = s.read(keys::ThumbStore);
    v.fullFill = s.read(keys::FullFill);
    v.previewResample = s.read(keys::PreviewResample);
    v.viewRealFile = s.read(keys::ViewRealFile);
    v.sectionShow = s.read(keys::SectionShow);
    v.categoriesNested = s.read(keys::CategoriesNested);
    v.personsNested = s.read(keys::PersonsNested);
    v.sortDescendDate = s.read(keys::SortDescendDate);
    v.sortDescendCat = s.read(keys::SortDescendCat);
    v.editorPath = s.read(keys::EditorPath);
    v.editorParam = s.read(keys::EditorParam);
    return v;
}

void OptionsController::showOptions() {
    if (!mContext.mayAct()) return;
    OptionsDialog* d = dialog();
    // Taken before exec so apply can tell which sort orders the user changed.
    const OptionsValues before = valuesInUse();
    d->prepare(before, mContext.album.catalog().driveTable());
    // exec blocks until OK or Cancel; on Cancel nothing is applied.
    const bool accepted = d->exec() == QDialog::Accepted;
    if (accepted) apply(before, d->values());
    // A password set with "Set new password" stays, whichever button closed the dialog.
    if (mContext.commandCompleted) mContext.commandCompleted();
}

// In this order, with two marks: `refresh` (the shown thumbnails must be made again) and
// `noQuestion` (a change that re-pages or re-sorts the view, after which rebuilding every
// thumbnail is not offered).
void OptionsController::apply(const OptionsValues& before, const OptionsValues& chosen) {
    bool refresh = false;
    bool noQuestion = false;
    GridSettings grid = mGrid.settings();
    if (chosen.thumbSize != grid.size) {
        grid.size = chosen.thumbSize;
        refresh = true;
    }
    // A fixed number counts only while fit-to-screen is off; in fit mode the number is still
    // written to the settings but the grid's own number is left unchanged.
    if (!chosen.fitToScreen && chosen.numPerPage != grid.numPerPage) {
        grid.numPerPage = chosen.numPerPage;
        refresh = noQuestion = true;
    }
    if (chosen.showInfo != grid.showInfo) {
        // Indicators are shown or hidden on the grid at once and need no refresh.
        mGrid.showIndicators(chosen.showInfo);
        grid.showInfo = chosen.showInfo;
    }
    if (chosen.fitToScreen != grid.fitToScreen) {
        grid.fitToScreen = chosen.fitToScreen;
        refresh = noQuestion = true;
    }
    if (chosen.fullFill != grid.fullFill) {
        grid.fullFill = chosen.fullFill;
        refresh = true;
    }
    // Every value is written, changed or not.
    writeSettings(chosen);
    grid.store = chosen.store;
    applyProtection(mContext.album.catalog().driveTable(), chosen.passwordProtection);
    grid.resample = chosen.thumbResample;
    // The grid receives all thumbnail settings in one call, after every field has been set.
    mGrid.takeSettings(grid);

    Catalog& catalog = mContext.album.catalog();
    // Sort orders are compared with before, the stored settings, rather than with the grid.
    if (chosen.sortDescendCat != before.sortDescendCat) {
        reopenSorted(catalog.links, QStringLiteral("BySort"), chosen.sortDescendCat);
        refresh = noQuestion = true;
    }
    if (chosen.sortDescendDate != before.sortDescendDate) {
        reopenSorted(catalog.pictures, QStringLiteral("ByDate"), chosen.sortDescendDate);
        refresh = noQuestion = true;
        // The cached Date tree is deleted in every case, so a later visit builds it in the new
        // order.
        deleteTreeCache(mContext.album.albumFolder(), Section::Date);
        if (mTrees.section() == Section::Date) {
            rebuildDateTree();
            // When the Date tree is shown, its rebuild and reselection show the grid again, so
            // both marks are cleared, including any set by earlier changes, and nothing more
            // follows.
            refresh = noQuestion = false;
        }
    }
    if (!refresh) return;
    // Example: only the size changed and thumbnails are stored, so the question is asked; size and
    // fit-to-screen both changed, so viewOutdated is emitted without it.
    if (!noQuestion && grid.store)
        rebuildThumbnailsOrRefresh();
    else
        emit viewOutdated();
}

void OptionsController::writeSettings(const OptionsValues& v) {
    Settings& s = mContext.album.settings();
    s.write(keys::ThumbSize, v.thumbSize);
    s.write(keys::ShowInfo, v.showInfo);
    s.write(keys::FullFill, v.fullFill);
    s.write(keys::NumPerPage, v.numPerPage);
    s.write(keys::FitToScreen, v.fitToScreen);
    s.write(keys::ViewRealFile, v.viewRealFile);
    s.write(keys::CategoriesNested, v.categoriesNested);
    s.write(keys::PersonsNested, v.personsNested);
    s.write(keys::ThumbStore, v.store);
    s.write(keys::SortDescendDate, v.sortDescendDate);
    s.write(keys::SortDescendCat, v.sortDescendCat);
    s.write(keys::SectionShow, v.sectionShow);
    s.write(keys::EditorPath, v.editorPath);
    s.write(keys::EditorParam, v.editorParam);
    s.write(keys::ThumbResample, v.thumbResample);
    s.write(keys::PreviewResample, v.previewResample);
}

void OptionsController::reopenSorted(BoundTable& table, const QString& index, bool descending) {
    StatusBar& status = mContext.status;
    status.setText(kReopeningDatabase);
    // repaint draws the status text at once, before the blocking work below.
    status.repaint();
    table.table.commitPending();
    QString error;
    if (table.table.modified() && !table.write(&error))
        mContext.prompts.message(error, Prompts::Icon::Error, Prompts::Ok);
    table.table.setIndexDescending(index, descending);
    // Moves the table to its first record in the new order.
    table.table.first();
    status.setText(QString());
}

// The tree is built in the new order and its chosen node shown again, so the grid follows it.
void OptionsController::rebuildDateTree() {
    const QModelIndex chosen = mTrees.currentNode();
    // The key path is taken before buildTree, since the old model index no longer holds after the
    // rebuild.
    const QStringList keys = mTrees.keyPathOf(chosen);
    mTrees.buildTree();
    if (chosen.isValid()) mTrees.selectNodeAgain(keys);
}

// "Rebuild thumbnails" shows the view again itself; without that command the shown page is
// made again, its thumbnails remade one by one.
void OptionsController::rebuildThumbnailsOrRefresh() {
    const int answer =
        mContext.prompts.message(kRebuildThumbsQuestion, Prompts::Icon::Question, Prompts::Yes | Prompts::No);
    if (answer == Prompts::Yes) {
        QAction* rebuild = mContext.commands.action(QStringLiteral("aRebuildThumb"));
        // A missing or disabled rebuild command, like the answer No, falls through to
        // viewOutdated.
        if (rebuild && rebuild->isEnabled()) {
            rebuild->trigger();
            return;
        }
    }
    emit viewOutdated();
}

}  // namespace pelorin
