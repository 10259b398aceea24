#include "view/ui/previewcontroller.h"

#include <QAction>
#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include "browse/browsestate.h"
#include "catalog/album.h"
#include "catalog/pictures/picturepath.h"
#include "catalog/pictures/pieces.h"
#include "catalog/store/imagestore.h"
#include "catalog/tables.h"
#include "common/platform/volumes.h"
#include "common/prompts.h"
#include "common/settings.h"
#include "common/ui/appcontext.h"
#include "common/ui/commandregistry.h"
#include "view/previewtexts.h"
#include "view/ui/previewwindow.h"

namespace pelorin {

namespace {
const BoolKey kPanelKeys[] = {keys::ShowSubject, keys::ShowDayEvent, keys::ShowProperties, keys::ShowEXIF};
const char* const kPanelCaptions[] = {"Show subject/comment", "Show date", "Show properties", "Show EXIF"};
}  // namespace

PreviewController::PreviewController(AppContext& context, QObject* parent)
    : QObject(parent), mContext(context) {
    mPreview = mContext.commands.add(
        {.id = QStringLiteral("aPreview"),
         .caption = QStringLiteral("Preview"),
         .menus = {{{QStringLiteral("IconMenu")}, 0, 0}}},
        [this] { open(); }, [this] { return mContext.browse.currentPicture() > 0; });
    mContext.commands.popupMenu(QStringLiteral("IconMenu"))->setDefaultAction(mPreview);
    BrowseState& browse = mContext.browse;
    connect(&browse, &BrowseState::previewRequested, this, &PreviewController::open);
    // While it shows, the window follows the current picture, wherever the step came from.
    connect(&browse, &BrowseState::currentPictureChanged, this, [this] {
        if (mWindow && mWindow->isVisible()) showCurrentPicture();
    });
}

PreviewWindow* PreviewController::window() {
    if (!mWindow) {
        mWindow = new PreviewWindow(mContext.window);
        BrowseState& browse = mContext.browse;
        connect(mWindow, &PreviewWindow::nextRequested, &browse, [&browse] { browse.stepPicture(1); });
        connect(mWindow, &PreviewWindow::previousRequested, &browse, [&browse] { browse.stepPicture(-1); });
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
    QAction* next =
        menu->addAction(QStringLiteral("Next"), &mContext.browse, [this] { mContext.browse.stepPicture(1); });
    next->setShortcut(Qt::Key_Right);
    next->setShortcutContext(Qt::WidgetShortcut);
    QAction* previous = menu->addAction(QStringLiteral("Previous"), &mContext.browse,
                                        [this] { mContext.browse.stepPicture(-1); });
    previous->setShortcut(Qt::Key_Left);
    previous->setShortcutContext(Qt::WidgetShortcut);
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
        mAddToList->setEnabled(mContext.browse.activeBox() == BrowseState::Box::Grid &&
                               mContext.browse.currentPicture() > 0);
    });
    // Their keys work while the preview has the focus.
    for (QAction* a : {copySample, mAddToList}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        mWindow->addAction(a);
    }
}

// Full screen and Stretch go together; the picture is loaded again for the new size.
void PreviewController::setFullScreen(bool on) {
    if (!mWindow) return;
    mFullScreen->setChecked(on);
    if (on == mWindow->fullScreen()) return;
    mWindow->setFullScreen(on);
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
    QAction* before = at >= 0 && at + 1 < present.size() ? present[at + 1] : nullptr;
    menu->insertSeparator(before);
    menu->insertActions(before, items);
}

void PreviewController::copySample() {
    if (!mWindow || mWindow->picture().isNull()) return;
    QGuiApplication::clipboard()->setImage(mWindow->picture());
    mWindow->showMessage(QStringLiteral("Sample copied to clipboard"));
}

// The native path where the picture's volume is mounted, else the catalogue's letter form.
void PreviewController::copyFilePath() {
    if (!currentRecord()) return;
    Volumes volumes;
    QGuiApplication::clipboard()->setText(picturePathText(mContext.album.catalog(), volumes));
}

void PreviewController::addToTempList() {
    QAction* insert = mContext.commands.action(QStringLiteral("aInsertToTemp"));
    if (!insert || mContext.browse.activeBox() != BrowseState::Box::Grid) return;
    insert->trigger();
    if (mWindow) mWindow->showMessage(QStringLiteral("Added to temporary list"));
}

bool PreviewController::currentRecord() {
    return gotoPicture(mContext.album.catalog().pictureTable(), mContext.browse.currentPicture());
}

void PreviewController::open() {
    if (!mContext.mayAct() || !currentRecord()) return;
    PreviewWindow* w = window();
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

void PreviewController::showCurrentPicture() {
    if (!currentRecord()) return;
    PreviewWindow* w = window();
    Table& pictures = mContext.album.catalog().pictureTable();
    ImageStore store;
    QString why;
    QImage sample;
    if (store.open(mContext.album.albumFolder(), ImageStore::Mode::ReadOnly, &why))
        sample = readSample(pictures, store, &why);
    store.close();
    const QString name = pictures.field(u"FileName").toText();
    // A damaged sample leaves the previous picture; the message names the picture.
    if (sample.isNull())
        mContext.prompts.message(QStringLiteral("The sample of \"%1\" cannot be shown: %2").arg(name, why),
                                 Prompts::Icon::Error, Prompts::Ok);
    else
        w->setPicture(sample);
    const PreviewTexts texts = previewTexts(mContext.album.catalog(), mContext.browse.currentPosition(),
                                            mContext.browse.listLength());
    w->setTexts(texts);
    // The EXIF panel shows only for a record with EXIF data, and its switch follows.
    mPanelSwitches[3]->setEnabled(texts.exif);
    w->setPanelShown(PreviewWindow::Panel::Exif, texts.exif && mPanelSwitches[3]->isChecked());
    w->setWindowTitle(name);
}

void PreviewController::fitTo(int pictureWidth, int pictureHeight) {
    PreviewWindow* w = window();
    QScreen* screen = mContext.window && mContext.window->screen() ? mContext.window->screen()
                                                                   : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    w->setGeometry(previewGeometry(pictureWidth, pictureHeight, w->panelsHeight(), work));
}

// The picture keeps its size: the window grows or shrinks by the panel.
void PreviewController::switchPanel(int panel, bool shown) {
    PreviewWindow* w = window();
    const QSize area = w->pictureAreaSize();
    mContext.album.settings().write(kPanelKeys[panel], shown);
    if (panel == 3) {
        showCurrentPicture();
    } else {
        w->setPanelShown(static_cast<PreviewWindow::Panel>(panel), shown);
    }
    fitTo(area.width(), area.height());
}

void PreviewController::setStretched(bool on) {
    mContext.album.settings().write(keys::Stretch, on);
    window()->setStretched(on);
}

}  // namespace pelorin
