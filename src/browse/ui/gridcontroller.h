#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTimer;
class QWidget;

namespace pelorin {

struct AppContext;
class ImageStore;
class PageTabBar;
class RecordSelection;
class ThumbnailBox;
class ThumbnailWidget;
struct ThumbSettings;

// What the grid is told at album opening, read from the settings.
struct GridSettings {
    int thumbMode = 0;  // 0 simple, 1 card
    int resample = 8;   // filter code for thumbnails
    bool store = true;  // thumbnails kept in the image store
    int size = 100;     // thumbnail size
    bool fitToScreen = true;
    int numPerPage = 30;  // in use: the last number when fitting to the screen
    bool showInfo = true;
    bool fullFill = false;
};

// The thumbnail grid: the shown node's pictures (the record selection) in pages of thumbnails
// with their tabs, the view filters, the thumbnail styles, and the box that has the user's
// attention (the grid or the temporary list) with its current picture, which it publishes through
// BrowseState.
class GridController : public QObject {
    Q_OBJECT
public:
    GridController(AppContext& context, QWidget* gridPanel, QObject* parent = nullptr);
    ~GridController() override;

    // Commands and the menus that hold them; the window places them.
    [[nodiscard]] QAction* simpleStyleCommand() const { return mSimpleStyle; }
    [[nodiscard]] QAction* cardStyleCommand() const { return mCardStyle; }
    [[nodiscard]] QAction* privateFilterCommand() const { return mPrivateFilter; }
    [[nodiscard]] QAction* rateCommand(int rate) const;
    [[nodiscard]] QMenu* thumbStyleMenu() const { return mThumbStyleMenu; }
    [[nodiscard]] QMenu* rateFilterMenu() const { return mRateFilterMenu; }
    [[nodiscard]] QMenu* rateMenu() const { return mRateMenu; }
    // The thumbnails' context menu, shared with the temporary list; the features add their
    // commands to it.
    [[nodiscard]] QMenu* thumbnailMenu() const { return mThumbnailMenu; }
    // The tool bar's "Rate filter" list.
    [[nodiscard]] QComboBox* rateList() const { return mRateList; }

    [[nodiscard]] PageTabBar* pageTabs() const { return mTabs; }
    [[nodiscard]] QLabel* startLogo() const { return mStartLogo; }
    [[nodiscard]] ThumbnailBox* gridBox() const;
    [[nodiscard]] ThumbnailBox* activeBox() const;
    [[nodiscard]] RecordSelection& selection();
    [[nodiscard]] const GridSettings& settings() const { return mGrid; }
    // A thumbnail was clicked since the node was shown.
    [[nodiscard]] bool thumbClicked() const;
    [[nodiscard]] int total() const { return mTotal; }

    // The temporary list's box: it shares clicks, the active state and the focus rules.
    void setTempBox(ThumbnailBox* box);
    [[nodiscard]] bool tempListActive() const;
    // A thumbnail's drag started past the platform's threshold (the drag is the temporary list's).
    std::function<void(ThumbnailWidget*, QPoint)> onDragStart;
    // Whether the properties page is showing: a new page then clicks its first thumbnail, and a
    // selection of several clears the page's fields.
    std::function<bool()> propertiesShowing;

    // Album opening: the grid's settings, and every view filter off.
    void readSettings();
    void writeSettings();
    // The Options dialog's OK: the thumbnail settings in use from now on (the style stays). The
    // shown page keeps its thumbnails until it is shown again.
    void takeSettings(const GridSettings& settings);
    // Every thumbnail of the grid shows its indicators, or not, at once, without a new page.
    void showIndicators(bool on);
    void resetForAlbum();

    // Builds the selection of a node through `select` (which returns its count) and shows its
    // first page with "Selected: N" in the status bar. A search result has its own count text,
    // and the single tab "0" when it is empty.
    void showNode(const std::function<int(RecordSelection&)>& select, bool searchResult = false);
    // Shows the page of the selected tab; ignored while a page is being built.
    void showPage();
    // A click on a thumbnail of the grid or the temporary list: its box becomes the active box,
    // the selection follows Shift and Ctrl, and its picture becomes current.
    void activateThumbnail(ThumbnailWidget* thumb);
    // Fits the page size again and re-pages when the pages change (or when forced), keeping the
    // current picture selected.
    void refreshThumbs(bool force);
    // The grid's room changed (panel docked or floating, full screen, window size).
    void roomChanged();
    // The start logo in the grid's place: thumbnails, tabs and the clicked state go.
    void showStartLogo(const QString& logoFile);
    // An album without pictures: no thumbnails, tabs or count.
    void clear();
    // Every picture of the album is gone: no thumbnails, tabs or selection.
    void dropAll();
    // Pictures of the shown page were removed: the count, the tabs and the status text follow,
    // and the page stays where it is.
    void picturesGone(int n);
    // Deleted pictures leave the page.
    void removePictures(const QList<int>& fileIds);
    // "<" and ">": the previous or next thumbnail of the active box, across pages of the grid.
    [[nodiscard]] QList<int> picturesAhead(int delta, int count);
    void stepBack();
    void stepForward();
    // The window came to the front: the grid takes the keyboard.
    void focusGrid();
    // Puts the pictures table on the active box's current thumbnail; false when there is none or
    // its record is not found.
    bool gotoCurrentPicture();
    // The active box's current thumbnail, unless the box is a grid page already replaced.
    [[nodiscard]] ThumbnailWidget* shownCurrentThumb() const;
    // The FileIDs of the active box's selected thumbnails, in box order.
    [[nodiscard]] QList<int> selectedPictures() const;
    // Saved records of the active box's pictures: their thumbnails show them again (`images`:
    // their pictures too); a current one that the view filters now hide goes.
    void refreshPictures(const QList<int>& fileIds, bool images);
    // Thumbnails made afresh elsewhere (a rescan), by FileID: the active box's thumbnails of
    // these pictures show them.
    void showThumbnails(const QHash<int, QImage>& images);

    void showSimpleStyle();
    void showCardStyle();
    void applyPrivateFilter();
    void applyRateFilter(int rate);

signals:
    // Another node is about to be shown.
    void nodeChanging();
    // The node's pictures were counted (after filters too).
    void nodeShown(int count);
    // The grid was emptied for an album without pictures.
    void cleared();
    // A view filter changed: the shown node is to be selected again.
    void filtersChanged();

private:
    void createCommands();
    void createMenus();
    QComboBox* makeRateList(QWidget* parent);
    void createPanel();
    void releaseGrid();
    [[nodiscard]] int fittedPageSize() const;
    void buildPageTabs(int total, int pageSize);
    void selectTab(int index);
    void replacePage();
    void fillPage(ThumbnailBox* box);
    ThumbnailWidget* makeThumb(ThumbnailBox* box, int index, ImageStore& store);
    void openStoreForGrid(ImageStore& store);
    [[nodiscard]] ThumbSettings thumbSettings() const;
    void disposeReplacedBoxes();
    void checkRateCommand(int rate);
    void removeHiddenThumb(ThumbnailBox* box, ThumbnailWidget* thumb);
    // The active box's current thumbnail, when it shows the picture.
    [[nodiscard]] ThumbnailWidget* currentThumbOf(int fileId) const;
    void refilter();
    // The active box's current picture and selection, told to BrowseState.
    void publishCurrent();
    void publishPlace(const ThumbnailWidget* thumb);

    AppContext& mContext;
    QWidget* mPanel;
    QLabel* mStartLogo = nullptr;
    PageTabBar* mTabs = nullptr;
    QAction* mSimpleStyle = nullptr;
    QAction* mCardStyle = nullptr;
    QAction* mPrivateFilter = nullptr;
    QAction* mRates[6] = {};
    QMenu* mThumbStyleMenu = nullptr;
    QMenu* mRateFilterMenu = nullptr;
    QMenu* mRateMenu = nullptr;
    QMenu* mThumbnailMenu = nullptr;
    QComboBox* mRateList = nullptr;

    GridSettings mGrid;
    std::unique_ptr<RecordSelection> mSelection;
    QPointer<ThumbnailBox> mGridBox;
    QPointer<ThumbnailBox> mActiveBox;
    QPointer<ThumbnailBox> mTempBox;
    QTimer* mRefreshTimer = nullptr;
    int mTotal = 0;
    bool mFirstSelection = true;
    bool mBuildingTabs = false;
    bool mReplacingGrid = false;      // the start logo is replacing the grid: no layout meanwhile
    bool mStoreProblemShown = false;  // the unreadable image store was reported for this album
};

}  // namespace pelorin
