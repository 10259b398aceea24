/*
 * Drives the preview window: the "aPreview" command and the browse state's request open it, and
 * while it shows, each change of current picture puts that picture, its texts and its panels on
 * screen and queues the neighbours on a PreviewLoader. The window with its menu, and the loader,
 * are made on first use; the loader is made anew when the album folder changes and cleared when
 * the pictures change. mShown holds the source and area last painted, so a picture a step has
 * already painted is not decoded again, and mAhead maps picture ids to the sources last queued.
 */
#include "view/ui/previewcontroller.h"

#include <QAction>
#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include "browse/browsestate.h"
#include "catalog/album.h"
#include "catalog/catalogevents.h"
#include "catalog/pictures/picturepath.h"
#include "catalog/pictures/pieces.h"
#include "catalog/store/imagestore.h"
#include "catalog/tables.h"
#include "common/platform/volumes.h"
#include "common/prompts.h"
#include "common/settings.h"
#include "common/ui/appcontext.h"
#include "common/ui/commandregistry.h"
#include "view/previewloader.h"
#include "view/previewtexts.h"
#include "view/ui/pictureview.h"
#include "view/ui/previewwindow.h"

namespace pelorin {

namespace {
// Index-matched with each other and with PreviewWindow::Panel; index 3 is the EXIF panel, which
// showCurrentPicture and switchPanel treat apart.
const BoolKey kPanelKeys[] = {keys::ShowSubject, keys::ShowDayEvent, keys::ShowProperties, keys::ShowEXIF};
const char* const kPanelCaptions[] = {"Show subject/comment", "Show date", "Show properties", "Show EXIF"};
// Made ready ahead: this many pictures in the direction of the last step, one the other way.
constexpr int kAhead = 2;
}  // namespace

PreviewController::PreviewController(AppContext& context, QObject* parent)
    : QObject(parent), mContext(context) {
    connect(&mContext.events, &CatalogEvents::picturesChanged, this, [this] {
        // Decodes made before the pictures changed are forgotten, so none is returned for a
        // changed picture.
        if (mLoader) mLoader->clear();
    });
    // Enabled only while there is a current picture; it sits on the icon popup, as its default
    // action, and on the Image menu.
    mPreview = mContext.commands.add(
        {.id = QStringLiteral("aPreview"),
         .caption = QStringLiteral("Preview"),
         .menus = {{{QStringLiteral("IconMenu")}, 0, 0}, {{QStringLiteral("&Image")}, 0, 0}}},
        [this] { open(); }, [this] { return mContext.browse.currentPicture() > 0; });
    mContext.commands.popupMenu(QStringLiteral("IconMenu"))->setDefaultAction(mPreview);
    BrowseState& browse = mContext.browse;
    connect(&browse, &BrowseState::previewRequested, this, &PreviewController::open);
    // While it shows, the window follows the current picture, wherever the step came from.
    connect(&browse, &BrowseState::currentPictureChanged, this, [this] {
        if (mWindow && mWindow->isVisible()) showCurrentPicture();
    });
}

PreviewController::~PreviewController() = default;

PreviewWindow* PreviewController::window() {
    // The window's signals are connected, and the saved panel, resample and stretch settings
    // applied, only once, when it is made.
    if (!mWindow) {
        mWindow = new PreviewWindow(mContext.window);
        connect(mWindow, &PreviewWindow::nextRequested, this, [this] { step(1); });
        connect(mWindow, &PreviewWindow::previousRequested, this, [this] { step(-1); });
        connect(mWindow, &PreviewWindow::zoomRequested, this, &PreviewController::zoom);
        // An original is decoded for the area it fills: a larger area needs it again.
        connect(mWindow, &PreviewWindow::pictureAreaResized, this, [this] {
            // At actual size the original is decoded at full size whatever the area, so only a
            // fitted original is loaded again.
            if (mWindow->isVisible() && mWindow->showsOriginal() && !mWindow->actualSize())
                showCurrentPicture();
        });
        createMenu();
        Settings& s = mContext.album.settings();
        for (int i = 0; i < 4; ++i) {
            mPanelSwitches[i]->setChecked(s.read(kPanelKeys[i]));
            mWindow->setPanelShown(static_cast<PreviewWindow::Panel>(i), s.read(kPanelKeys[i]));
        }
        mWindow->setResampleFilter(s.read(keys::PreviewResample));
        mStretch->setChecked(s.read(keys::Stretch));
        mWindow->setStretched(s.read(keys::Stretch));
        emit windowCreated(mWindow);
    }
    return mWindow;
}

// "Next", "Previous"; "Stretch"; the four panel switches. The keys work on the window itself.
void PreviewController::createMenu() {
    QMenu* menu = mWindow->menu();
    // With a widget shortcut context the arrow keys show in the menu but act only while the menu
    // has the focus.
    mNext = menu->addAction(QStringLiteral("Next"), this, [this] { step(1); });
    mNext->setShortcut(Qt::Key_Right);
    mNext->setShortcutContext(Qt::WidgetShortcut);
    mPrevious = menu->addAction(QStringLiteral("Previous"), this, [this] { step(-1); });
    mPrevious->setShortcut(Qt::Key_Left);
    mPrevious->setShortcutContext(Qt::WidgetShortcut);
    menu->addSeparator();
    mStretch = menu->addAction(QStringLiteral("Stretch"));
    mStretch->setCheckable(true);
    connect(mStretch, &QAction::toggled, this, &PreviewController::setStretched);
    mFullScreen = menu->addAction(QStringLiteral("Full screen"));
    mFullScreen->setCheckable(true);
    connect(mFullScreen, &QAction::triggered, this, &PreviewController::setFullScreen);
    connect(mWindow, &PreviewWindow::fullScreenRequested, this,
            [this] { setFullScreen(!mWindow->fullScreen()); });
    // Maximising stretches, restoring does not.
    connect(mWindow, &PreviewWindow::maximisedChanged, mStretch, &QAction::setChecked);
    connect(mWindow, &PreviewWindow::closed, this, [this] {
        // Closing leaves full screen, and with it Stretch when full screen was on, then tells the
        // browse state the preview is closed.
        setFullScreen(false);
        mContext.browse.setPreviewOpen(false);
    });
    menu->addSeparator();
    for (int i = 0; i < 4; ++i) {
        mPanelSwitches[i] = menu->addAction(QLatin1String(kPanelCaptions[i]));
        mPanelSwitches[i]->setCheckable(true);
        connect(mPanelSwitches[i], &QAction::triggered, this, [this, i](bool on) { switchPanel(i, on); });
    }
    menu->addSeparator();
    QAction* copySample =
        menu->addAction(QStringLiteral("Copy sample"), this, &PreviewController::copySample);
    copySample->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    menu->addAction(QStringLiteral("Copy file path"), this, &PreviewController::copyFilePath);
    mAddToList = menu->addAction(QStringLiteral("Add to temp list"), this, &PreviewController::addToTempList);
    mAddToList->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    connect(menu, &QMenu::aboutToShow, this, [this] {
        // Worked out each time the menu opens: only the grid box with a current picture can add to
        // the temporary list.
        mAddToList->setEnabled(mContext.browse.activeBox() == BrowseState::Box::Grid &&
                               mContext.browse.currentPicture() > 0);
    });
    // Their keys work while the preview has the focus.
    for (QAction* a : {copySample, mAddToList}) {
        // Added to the window with this context, so Ctrl+C and Ctrl+Insert work anywhere inside
        // it, not only in the menu.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        mWindow->addAction(a);
    }
}

// Full screen and Stretch go together; the picture is loaded again for the new size.
void PreviewController::setFullScreen(bool on) {
    if (!mWindow) return;
    // The check is set before the early return, so the menu matches the state even when nothing
    // changes.
    mFullScreen->setChecked(on);
    if (on == mWindow->fullScreen()) return;
    mWindow->setFullScreen(on);
    // Checking Stretch fires its toggled signal, which saves the Stretch setting and stretches the
    // window.
    mStretch->setChecked(on);
    if (mWindow->isVisible()) showCurrentPicture();
}

void PreviewController::fitToSample() {
    if (!currentRecord()) return;
    Table& pictures = mContext.album.catalog().pictureTable();
    fitTo(static_cast<int>(pictures.field(u"SampleWidth").toInt()),
          static_cast<int>(pictures.field(u"SampleHeight").toInt()));
}

void PreviewController::checkStretch(bool on) {
    window();
    mStretch->setChecked(on);
}

void PreviewController::addAfterFullScreen(const QList<QAction*>& items) {
    QMenu* menu = window()->menu();
    const QList<QAction*> present = menu->actions();
    const qsizetype at = present.indexOf(mFullScreen);
    // The separator and items go just after Full screen; when Full screen is last or not found,
    // before is null and they are appended.
    QAction* before = at >= 0 && at + 1 < present.size() ? present[at + 1] : nullptr;
    menu->insertSeparator(before);
    menu->insertActions(before, items);
}

// The main window's commands do the copying; the window asks them while it is in front.
bool PreviewController::runCommand(const char* id) {
    QAction* command = mContext.commands.action(QLatin1String(id));
    if (!command) return false;
    // States are brought up to date before the enabled check; a missing or disabled command does
    // nothing and returns false, so copySample shows its message only after a copy ran.
    mContext.commands.updateStates();
    if (!command->isEnabled()) return false;
    command->trigger();
    return true;
}

void PreviewController::copySample() {
    if (mWindow && runCommand("aCopy")) mWindow->showMessage(QStringLiteral("Sample copied to clipboard"));
}

void PreviewController::copyFilePath() {
    runCommand("aCopyPath");
}

void PreviewController::addToTempList() {
    QAction* insert = mContext.commands.action(QStringLiteral("aInsertToTemp"));
    // Checked again here because Ctrl+Insert reaches this without the menu opening.
    if (!insert || mContext.browse.activeBox() != BrowseState::Box::Grid) return;
    insert->trigger();
    if (mWindow) mWindow->showMessage(QStringLiteral("Added to temporary list"));
}

bool PreviewController::currentRecord() {
    // Moves the pictures table to the current picture; false when there is none.
    return gotoPicture(mContext.album.catalog().pictureTable(), mContext.browse.currentPicture());
}

void PreviewController::open() {
    if (!mContext.mayAct() || !currentRecord()) return;
    PreviewWindow* w = window();
    // Only a hidden window is sized to the sample; a visible one keeps its frame.
    if (!w->isVisible()) {
        Table& pictures = mContext.album.catalog().pictureTable();
        fitTo(static_cast<int>(pictures.field(u"SampleWidth").toInt()),
              static_cast<int>(pictures.field(u"SampleHeight").toInt()));
    }
    mContext.browse.setPreviewOpen(true);
    showCurrentPicture();
    w->show();
    w->raise();
    w->activateWindow();
}

PreviewLoader& PreviewController::loader() {
    // mShown is reset with a new loader so the next show decodes anew.
    if (!mLoader || mLoader->albumFolder() != mContext.album.albumFolder()) {
        mLoader = std::make_unique<PreviewLoader>(mContext.album.albumFolder());
        mShown = {};
    }
    return *mLoader;
}

// The current record's sample and, when originals are asked for and the volume with the drive's
// serial is mounted, the original where it lies now.
PreviewSource PreviewController::currentSource(Volumes& volumes) {
    Catalog& catalog = mContext.album.catalog();
    Table& pictures = catalog.pictureTable();
    PreviewSource source;
    source.fileId = static_cast<int>(pictures.field(u"FileID").toInt());
    const Value pos = pictures.field(u"StartPos");
    const Value size = pictures.field(u"Size");
    // Either field null leaves the sample position -1 and size 0.
    if (!pos.isNull() && !size.isNull()) {
        source.samplePos = pos.toInt();
        source.sampleSize = size.toInt();
    }
    if (!mContext.album.settings().read(keys::ViewRealFile)) return source;
    if (std::optional<QByteArray> original = originalLocation(catalog, volumes)) {
        source.original = std::move(*original);
        const QString fileName = pictures.field(u"FileName").toText();
        const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
        // "IMG_1.jpg" gives "JPG"; a name without a dot gives an empty extension.
        source.extension = dot < 0 ? QString() : fileName.mid(dot + 1).toUpper();
    }
    return source;
}

QSize PreviewController::loadArea() const {
    // No window gives an empty area, which the loader takes as full size.
    return mWindow ? mWindow->pictureAreaSize() : QSize();
}

void PreviewController::step(int delta) {
    // A delta of 0 or more counts as forward.
    mLastStep = delta < 0 ? -1 : 1;
    // The picture the step reaches is mostly decoded ahead: it is painted at once, before the
    // main window follows the step. Should the step land elsewhere, the current picture replaces
    // it within the same step.
    if (mWindow && mWindow->isVisible() && mLoader) {
        // mAhead holds what the last prefetch queued, so the next picture in the step's direction
        // is found there. ready never waits, and repaint paints at once instead of later; mShown
        // then lets the show that follows the step skip its decode.
        const QList<int> ahead = mContext.browse.picturesAhead(mLastStep, 1);
        const auto it = ahead.isEmpty() ? mAhead.end() : mAhead.find(ahead.first());
        if (it != mAhead.end()) {
            if (const std::optional<PreviewPicture> p = mLoader->ready(it->second, loadArea());
                p && !p->image.isNull()) {
                mWindow->setPicture(p->image, p->original);
                mShown = {it->second, loadArea()};
                mWindow->pictureView()->repaint();
            }
        }
    }
    mContext.browse.stepPicture(delta);
}

// Neighbours ahead in the direction of the last step, and one behind, decoded while the user
// looks at this one.
void PreviewController::prefetchNeighbours(Volumes& volumes) {
    BrowseState& browse = mContext.browse;
    QList<int> ids = browse.picturesAhead(mLastStep, kAhead);
    // Next is enabled when a picture lies forward and Previous when one lies back, reusing the ids
    // already fetched for the last step's direction. After a step back, the two before and the one
    // after are queued, in that order.
    if (mNext) mNext->setEnabled(!(mLastStep > 0 ? ids : browse.picturesAhead(1, 1)).isEmpty());
    const QList<int> behind = browse.picturesAhead(-mLastStep, 1);
    if (mPrevious) mPrevious->setEnabled(!(mLastStep < 0 ? ids : behind).isEmpty());
    ids += behind;
    Table& pictures = mContext.album.catalog().pictureTable();
    std::vector<PreviewSource> sources;
    // mAhead is rebuilt each time; ids whose record is not found are skipped.
    mAhead.clear();
    for (int id : ids) {
        if (!gotoPicture(pictures, id)) continue;
        sources.push_back(currentSource(volumes));
        mAhead.emplace(id, sources.back());
    }
    (void)currentRecord();
    loader().prefetch(sources, loadArea());
}

// "1" or Ctrl with the wheel: an original is decoded at full size for it, a sample is as it is.
void PreviewController::zoom(bool actualSize) {
    if (!mWindow || !currentRecord()) return;
    if (mWindow->showsOriginal()) {
        Volumes volumes;
        // Full size asks for an empty area, so the whole original is decoded; mShown is cleared
        // since the picture on screen no longer matches a loaded area. A sample only switches to
        // actual size.
        const PreviewPicture p = loader().load(currentSource(volumes), actualSize ? QSize() : loadArea());
        if (p.image.isNull()) return;
        mWindow->setPicture(p.image, p.original);
        mShown = {};
    }
    mWindow->setActualSize(actualSize);
}

void PreviewController::showCurrentPicture() {
    if (!currentRecord()) return;
    PreviewWindow* w = window();
    Table& pictures = mContext.album.catalog().pictureTable();
    Volumes volumes;
    const PreviewSource source = currentSource(volumes);
    const QString name = pictures.field(u"FileName").toText();
    // Painted already when the step began.
    if (!w->isVisible() || mShown.first != source || mShown.second != loadArea()) {
        const PreviewPicture shown = loader().load(source, loadArea());
        // A damaged sample leaves the previous picture; the message names the picture.
        if (shown.image.isNull()) {
            mShown = {};
            mContext.prompts.message(
                QStringLiteral("The sample of \"%1\" cannot be shown: %2").arg(name, shown.error),
                Prompts::Icon::Error, Prompts::Ok);
        } else {
            w->setPicture(shown.image, shown.original);
            mShown = {source, loadArea()};
        }
    }
    // The texts are read before the prefetch below, which moves the pictures table off this
    // record.
    const PreviewTexts texts = previewTexts(mContext.album.catalog(), mContext.browse.currentPosition(),
                                            mContext.browse.listLength());
    w->setTexts(texts);
    // The EXIF panel shows only for a record with EXIF data, and its switch follows.
    mPanelSwitches[3]->setEnabled(texts.exif);
    w->setPanelShown(PreviewWindow::Panel::Exif, texts.exif && mPanelSwitches[3]->isChecked());
    w->setWindowTitle(name);
    prefetchNeighbours(volumes);
}

void PreviewController::fitTo(int pictureWidth, int pictureHeight) {
    PreviewWindow* w = window();
    // The main window's screen, else the primary screen, else a fixed 1280*800 area.
    QScreen* screen = mContext.window && mContext.window->screen() ? mContext.window->screen()
                                                                   : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    w->setGeometry(previewGeometry(pictureWidth, pictureHeight, w->panelsHeight(), work));
}

// The picture keeps its size: the window grows or shrinks by the panel.
void PreviewController::switchPanel(int panel, bool shown) {
    PreviewWindow* w = window();
    // The area is taken before the panel changes, so fitTo keeps the picture area and adds the new
    // panels' height: a 640*480 area stays 640*480.
    const QSize area = w->pictureAreaSize();
    mContext.album.settings().write(kPanelKeys[panel], shown);
    if (panel == 3) {
        // The EXIF panel goes through showCurrentPicture, which shows it only for a record with
        // EXIF data and a checked switch.
        showCurrentPicture();
    } else {
        w->setPanelShown(static_cast<PreviewWindow::Panel>(panel), shown);
    }
    fitTo(area.width(), area.height());
}

void PreviewController::setStretched(bool on) {
    // Reached through the Stretch action's toggled signal, so maximising and full screen also save
    // the setting.
    mContext.album.settings().write(keys::Stretch, on);
    window()->setStretched(on);
}

}  // namespace pelorin
