// The temporary list under the grid and the dragging of thumbnails: adding by drop and by
// command, the summary line, removing and clearing, the list panel's splitter, the drag image,
// and the drops on the section tree.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QSplitter>
#include <QToolBar>
#include <QTreeView>

#include "annotate/names.h"
#include "annotate/ui/treeeditcontroller.h"
#include "app/ui/navigationpane.h"
#include "browse/browsestate.h"
#include "browse/sizetext.h"
#include "browse/thumblayout.h"
#include "browse/ui/dragimage.h"
#include "browse/ui/gridcontroller.h"
#include "browse/ui/pagetabbar.h"
#include "browse/ui/templistbox.h"
#include "browse/ui/templistcontroller.h"
#include "browse/ui/thumbnailbox.h"
#include "browse/ui/thumbnaildrag.h"
#include "browse/ui/thumbnailwidget.h"
#include "catalog/store/imagestore.h"
#include "common/ui/appcontext.h"
#include "imaging/imageops.h"
#include "support/albumbuilder.h"
#include "support/testsupport.h"
#include "support/treesupport.h"
#include "support/uievents.h"
#include "support/windowfixture.h"

namespace pelorin::test {
namespace {

// One picture of the test album: FileID 1000 + its number, all in one folder.
struct Pic {
    QString drive = QStringLiteral("1111");
    long long realSize = 1000;
    long long sampleSize = 100;
};

// Pictures with the given discs and sizes, one stored thumbnail of `cell` x cell * 3 / 4 that all
// share, the categories "Family" (1) and "Trips" (2), and the first three pictures linked to
// "Trips".
void makeAlbum(const QString& folder, const std::vector<Pic>& pics, int cell = 100) {
    AlbumBuilder album(folder);
    album.sharedPieces(QSize(cell, cell * 3 / 4));
    for (size_t i = 0; i < pics.size(); ++i)
        album.picture(1000 + static_cast<int>(i), QStringLiteral("pic%1.jpg").arg(i, 3, 10, QLatin1Char('0')),
                      {{"Drive", pics[i].drive},
                       {"RealSize", Value(pics[i].realSize)},
                       {"Size", Value(pics[i].sampleSize)},
                       {"Year", 2020},
                       {"Month", 5},
                       {"Day", 1}});
    album.category("Family", 1).category("Trips", 2);
    for (int i = 0; i < 3 && i < static_cast<int>(pics.size()); ++i) album.link(10, 1000 + i, 2);
    ASSERT_TRUE(album.write().isEmpty());
}

std::vector<int> fileIds(const ThumbnailBox* box) {
    std::vector<int> out;
    for (int i = 0; i < box->thumbCount(); ++i) out.push_back(box->thumbAt(i)->fileId());
    return out;
}

class TempList : public ::testing::Test {
protected:
    // Pages of 30; the album opens on the root of the Location tree.
    void openWith(const std::vector<Pic>& pics, int thumbSize = 100) {
        makeAlbum(f.album("Main"), pics, thumbSize);
        f.shell.settings().write(keys::FitToScreen, false);
        f.shell.settings().write(keys::NumPerPage, 30);
        f.shell.settings().write(keys::ThumbSize, thumbSize);
        w = &f.open();
        w->show();
        ASSERT_TRUE(waitUntil([&] { return w->isVisible() && grid() && grid()->thumbCount() > 0; }));
        ASSERT_NE(list(), nullptr);
    }
    void openWithCount(int count) { openWith(std::vector<Pic>(static_cast<size_t>(count))); }

    ThumbnailBox* grid() const { return w->grid()->gridBox(); }
    TempListBox* list() const { return w->tempList()->box(); }
    int currentFileId() {
        return static_cast<int>(f.shell.catalog().pictureTable().field(u"FileID").toInt());
    }
    QTreeView* tree() const { return w->trees()->view(); }
    QModelIndex node(const QString& text) const { return nodeAt(*w->trees(), text); }
    // The grid's thumbnail of a picture: the Location order puts discs before file names.
    ThumbnailWidget* gridThumb(int fileId) const {
        for (int i = 0; i < grid()->thumbCount(); ++i)
            if (grid()->thumbAt(i)->fileId() == fileId) return grid()->thumbAt(i);
        ADD_FAILURE() << "no thumbnail of " << fileId;
        return nullptr;
    }
    QPoint pointOf(const QModelIndex& index) const { return tree()->visualRect(index).center(); }
    // A drop on the tree of thumbnails (as their drag's MIME data says), of the tree's own node
    // (its source is the tree), or of anything else.
    void dropThumbs(QPoint at) {
        QMimeData thumbs;
        thumbs.setData(kThumbnailDragFormat, "1000");
        w->treeEdits()->drop(&thumbs, nullptr, at);
    }
    void dropNode(QPoint at) {
        QMimeData rows;
        w->treeEdits()->drop(&rows, tree(), at);
    }

    WindowFixture f;
    MainWindow* w = nullptr;
};

TEST(SizeText, KilobytesUpTo1048575BytesThenMegabytes) {
    const struct {
        long long bytes;
        const char* text;
    } cases[] = {
        {0, "0 KB"},          {1023, "0 KB"},       {1024, "1 KB"},
        {1048575, "1023 KB"}, {1048576, "1 MB"},    {5 * 1048576LL + 1, "5 MB"},
        {6 * 1048576LL - 1, "5 MB"}, {3LL << 30, "3072 MB"}, {-5, "0 KB"},
    };
    for (const auto& c : cases) EXPECT_EQ(sizeText(c.bytes), QLatin1String(c.text)) << c.bytes;
}

TEST_F(TempList, HiddenAtStartWithItsCommandsInPlace) {
    openWithCount(4);
    EXPECT_EQ(list()->objectName(), "TempScroll");
    EXPECT_EQ(list()->pageTabs, nullptr);
    EXPECT_EQ(w->tempList()->panelHeight(), 0);
    EXPECT_FALSE(w->tempList()->showCommand()->isChecked());
    EXPECT_EQ(w->findChild<QLabel*>("lNum")->text(), "No images selected");
    EXPECT_FALSE(w->findChild<QLabel*>("lNumVal")->isVisibleTo(w->tempList()->infoBar()));
    EXPECT_EQ(w->tempList()->showCommand()->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(w->tempList()->insertCommand()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Insert));
    EXPECT_EQ(w->tempList()->removeCommand()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    EXPECT_EQ(w->tempList()->removeCommand()->toolTip(), "Remove selected images  from temporary list");
    EXPECT_EQ(w->menuBar()->actions().value(1)->menu()->actions().value(0), w->tempList()->showCommand());
    const QList<QAction*> tools = w->toolBar()->actions();
    EXPECT_EQ(tools.indexOf(w->tempList()->showCommand()) + 1,
              tools.indexOf(w->grid()->simpleStyleCommand()));
    const QList<QAction*> menu = w->grid()->thumbnailMenu()->actions();
    ASSERT_GE(menu.size(), 3);
    EXPECT_EQ(menu.at(1), w->tempList()->clearCommand());
    EXPECT_EQ(menu.at(2), w->tempList()->removeCommand());
    const qsizetype add = menu.indexOf(w->tempList()->insertCommand());
    ASSERT_GT(add, 2);
    EXPECT_TRUE(menu.at(add - 1)->isSeparator());
    // "Copy sample", "Copy file path" and "Rescan selected" follow it, and "Delete" ends its group.
    EXPECT_EQ(menu.value(add + 1)->objectName(), "aCopy");
    EXPECT_EQ(menu.value(add + 2)->objectName(), "aCopyPath");
    EXPECT_EQ(menu.value(add + 3)->objectName(), "aRescanSelected");
    EXPECT_EQ(menu.value(add + 4), w->treeEdits()->deletePicturesCommand());
    EXPECT_EQ(list()->popupMenu, w->grid()->thumbnailMenu());
}

TEST_F(TempList, SplitterToTheBottomUnchecksAndF3ShowsItAt160) {
    openWithCount(4);
    w->tempList()->showCommand()->trigger();
    EXPECT_TRUE(w->tempList()->showCommand()->isChecked());
    EXPECT_EQ(w->tempList()->panelHeight(), 160);
    EXPECT_EQ(w->findChild<QWidget*>("Panel66")->height(), 160);

    // The user drags the handle below the splitter's bottom edge.
    QSplitterHandle* handle = w->gridAndList()->handle(1);
    ASSERT_NE(handle, nullptr);
    const QPointF at(handle->width() / 2.0, handle->height() / 2.0);
    const QPointF below = handle->mapFromGlobal(
        w->gridAndList()->mapToGlobal(QPointF(at.x(), w->gridAndList()->height() + 50)));
    QMouseEvent press(QEvent::MouseButtonPress, at, handle->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    QMouseEvent move(QEvent::MouseMove, below, handle->mapToGlobal(below), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, below, handle->mapToGlobal(below), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
    EXPECT_EQ(w->tempList()->panelHeight(), 0);
    EXPECT_FALSE(w->tempList()->showCommand()->isChecked());

    w->tempList()->showCommand()->trigger();
    EXPECT_TRUE(w->tempList()->showCommand()->isChecked());
    EXPECT_EQ(w->tempList()->panelHeight(), 160);
    w->tempList()->showCommand()->trigger();
    EXPECT_FALSE(w->tempList()->showCommand()->isChecked());
    EXPECT_EQ(w->tempList()->panelHeight(), 0);
}

// Nothing selected or one selected: the dragged thumbnail; two or more: the selected ones,
// whichever was dragged. Each picture once, and the pictures table stays where it was.
TEST_F(TempList, DropAddsTheDraggedOneOrTheSelectedOnes) {
    openWithCount(40);
    ThumbnailBox* g = grid();
    const int first = currentFileId();
    w->tempList()->dropThumbs(g->thumbAt(3));
    EXPECT_EQ(fileIds(list()), std::vector<int>{1003});
    EXPECT_EQ(currentFileId(), first);

    sendClick(g->thumbAt(5));
    w->tempList()->dropThumbs(g->thumbAt(7));
    EXPECT_EQ(fileIds(list()), (std::vector<int>{1003, 1007}));
    EXPECT_EQ(currentFileId(), 1005);

    sendClick(g->thumbAt(9), Qt::ControlModifier);
    sendClick(g->thumbAt(3), Qt::ControlModifier);
    w->tempList()->dropThumbs(g->thumbAt(20));  // not selected itself
    EXPECT_EQ(fileIds(list()), (std::vector<int>{1003, 1007, 1005, 1009}));
    EXPECT_EQ(currentFileId(), 1003);
    w->tempList()->dropThumbs(g->thumbAt(5));  // all present already
    EXPECT_EQ(list()->thumbCount(), 4);
    EXPECT_EQ(w->findChild<QLabel*>("lNumVal")->text(), "4");

    // The copies are the list's own and keep their places in it.
    const ThumbnailWidget* copy = list()->thumbAt(2);
    EXPECT_EQ(copy->recordNo(), 1005);
    EXPECT_EQ(copy->info().caption, "pic005.jpg");
    EXPECT_FALSE(copy->isSelected());
    EXPECT_EQ(copy->pos(), thumbPlace(2, list()->columns(), copy->size()));

    // The list survives page and node changes.
    w->grid()->pageTabs()->setCurrentIndex(1);
    w->trees()->showNode(rootOf(*w->trees()));
    EXPECT_EQ(fileIds(list()), (std::vector<int>{1003, 1007, 1005, 1009}));
}

// Ctrl+A then "Add to temp list" takes the whole page; the commands follow the active box.
TEST_F(TempList, CtrlAThenAddToTempListAddsThePage) {
    openWithCount(40);
    w->tempList()->updateCommands();
    EXPECT_FALSE(w->tempList()->insertCommand()->isEnabled());  // no active box yet
    sendClick(grid()->thumbAt(1));
    sendKey(grid(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(grid()->selectedCount(), 30);
    w->tempList()->updateCommands();
    EXPECT_TRUE(w->tempList()->insertCommand()->isEnabled());
    w->tempList()->insertCommand()->trigger();
    EXPECT_EQ(list()->thumbCount(), 30);
    EXPECT_EQ(w->findChild<QLabel*>("lNumVal")->text(), "30");
    EXPECT_EQ(list()->thumbAt(29)->fileId(), 1029);
    const QList<int> ids = w->context().browse.selectedPictures();
    ASSERT_EQ(ids.size(), 30);
    EXPECT_EQ(ids.first(), 1000);
    EXPECT_EQ(ids.last(), 1029);

    w->tempList()->updateCommands();
    w->tempList()->updateCommands();
    EXPECT_FALSE(w->tempList()->removeCommand()->isVisible());
    EXPECT_FALSE(w->tempList()->clearCommand()->isVisible());
    w->tempList()->clearList();  // the grid is the active box: nothing
    EXPECT_EQ(list()->thumbCount(), 30);

    sendClick(list()->thumbAt(4));
    EXPECT_EQ(w->grid()->activeBox(), list());
    EXPECT_EQ(currentFileId(), 1004);
    w->tempList()->updateCommands();
    w->tempList()->updateCommands();
    EXPECT_FALSE(w->tempList()->insertCommand()->isEnabled());
    EXPECT_TRUE(w->tempList()->removeCommand()->isVisible());
    w->tempList()->insertCurrent();  // not from the list onto itself
    EXPECT_EQ(list()->thumbCount(), 30);

    sendClick(grid()->thumbAt(0));
    EXPECT_EQ(w->grid()->activeBox(), grid());
}

// Discs, sizes, removing the current thumbnail and clearing.
TEST_F(TempList, SummaryFollowsRemovalAndClearing) {
    std::vector<Pic> pics(5);
    pics[0] = {QStringLiteral("1111"), 1048575, 2048};
    pics[1] = {QStringLiteral("1111"), 4 * 1048576LL + 2, 4096};
    pics[2] = {QStringLiteral("2222"), 3 * 1048576LL, 1024000};
    openWith(pics);
    w->tempList()->dropThumbs(gridThumb(1000));
    EXPECT_EQ(w->findChild<QLabel*>("lRealSizeVal")->text(), "1023 KB");
    EXPECT_EQ(w->findChild<QLabel*>("lSampleSizeVal")->text(), "2 KB");
    EXPECT_EQ(w->findChild<QLabel*>("lDriveVal")->text(), "1");
    w->tempList()->dropThumbs(gridThumb(1001));
    EXPECT_EQ(w->findChild<QLabel*>("lRealSizeVal")->text(), "5 MB");
    w->tempList()->dropThumbs(gridThumb(1002));
    EXPECT_EQ(w->findChild<QLabel*>("lNum")->text(), "Quantity:");
    EXPECT_EQ(w->findChild<QLabel*>("lNumVal")->text(), "3");
    EXPECT_EQ(w->findChild<QLabel*>("lDriveVal")->text(), "2");
    EXPECT_EQ(w->findChild<QLabel*>("lSampleSizeVal")->text(), "1006 KB");
    // The labels follow each other left to right.
    EXPECT_EQ(w->findChild<QLabel*>("lRealSize")->x(),
              w->findChild<QLabel*>("lNumVal")->x() + w->findChild<QLabel*>("lNumVal")->width() + 10);
    EXPECT_EQ(w->findChild<QLabel*>("lRealSizeVal")->x(),
              w->findChild<QLabel*>("lRealSize")->x() + w->findChild<QLabel*>("lRealSize")->width() + 5);
    EXPECT_EQ(
        w->findChild<QLabel*>("lDrive")->x(),
        w->findChild<QLabel*>("lSampleSizeVal")->x() + w->findChild<QLabel*>("lSampleSizeVal")->width() + 10);

    w->tempList()->removeSelected();  // the grid is active: nothing
    EXPECT_EQ(list()->thumbCount(), 3);

    sendClick(list()->thumbAt(2));
    w->tempList()->removeCommand()->trigger();
    EXPECT_EQ(fileIds(list()), (std::vector<int>{1000, 1001}));
    EXPECT_EQ(w->findChild<QLabel*>("lDriveVal")->text(), "1");
    EXPECT_EQ(w->findChild<QLabel*>("lRealSizeVal")->text(), "5 MB");
    EXPECT_EQ(w->findChild<QLabel*>("lSampleSizeVal")->text(), "6 KB");
    EXPECT_EQ(list()->currentThumb(), nullptr);
    // The next click makes another current.
    sendClick(list()->thumbAt(1));
    EXPECT_EQ(list()->currentThumb(), list()->thumbAt(1));
    EXPECT_EQ(list()->selectedCount(), 1);

    // Several selected, the current one among them; the rest close up.
    w->tempList()->dropThumbs(gridThumb(1003));
    w->tempList()->dropThumbs(gridThumb(1004));
    sendClick(list()->thumbAt(3), Qt::ControlModifier);
    w->tempList()->removeSelected();
    EXPECT_EQ(fileIds(list()), (std::vector<int>{1000, 1003}));
    EXPECT_EQ(list()->thumbAt(1)->index(), 1);
    EXPECT_EQ(list()->thumbAt(1)->pos(), thumbPlace(1, list()->columns(), list()->thumbAt(1)->size()));

    w->tempList()->clearCommand()->trigger();
    EXPECT_EQ(list()->thumbCount(), 0);
    EXPECT_EQ(list()->selectedCount(), 0);
    EXPECT_EQ(list()->currentThumb(), nullptr);
    EXPECT_EQ(w->findChild<QLabel*>("lNum")->text(), "No images selected");
    EXPECT_FALSE(w->findChild<QLabel*>("lDriveVal")->isVisibleTo(w->tempList()->infoBar()));
}

TEST_F(TempList, ListKeepsCellSize100WhenTheGridShows150) {
    openWith({Pic{}, Pic{}}, 150);
    ThumbnailWidget* source = grid()->thumbAt(1);
    EXPECT_EQ(source->cellSize(), 150);
    EXPECT_EQ(source->image().size(), QSize(150, 112));
    w->tempList()->dropThumbs(source);
    ASSERT_EQ(list()->thumbCount(), 1);
    const ThumbnailWidget* copy = list()->thumbAt(0);
    EXPECT_EQ(copy->cellSize(), 100);
    EXPECT_EQ(copy->size(), QSize(106, 134));
    EXPECT_EQ(copy->image().size(), QSize(100, 75));
}

// A picture whose record went after its page was shown is still added, without sizes or disc.
TEST_F(TempList, PictureWithoutRecordIsAddedWithoutSizes) {
    std::vector<Pic> pics(4, Pic{QStringLiteral("1111"), 3000, 2000});
    openWith(pics);
    Table& pictures = f.shell.catalog().pictureTable();
    pictures.setIndex(u"ByID");
    ASSERT_TRUE(pictures.findKey({Value(1002)}));
    pictures.remove();
    w->tempList()->dropThumbs(grid()->thumbAt(2));
    ASSERT_EQ(fileIds(list()), std::vector<int>{1002});
    EXPECT_EQ(w->findChild<QLabel*>("lRealSizeVal")->text(), "0 KB");
    EXPECT_EQ(w->findChild<QLabel*>("lDriveVal")->text(), "0");
    w->tempList()->dropThumbs(grid()->thumbAt(0));
    EXPECT_EQ(fileIds(list()), (std::vector<int>{1002, 1000}));
    EXPECT_EQ(w->findChild<QLabel*>("lRealSizeVal")->text(), "2 KB");
    EXPECT_EQ(w->findChild<QLabel*>("lDriveVal")->text(), "1");
}

// Which drops on the tree link or move, and to which node.
TEST_F(TempList, TreeDropsLinkOnlyWhereTheyMeanSomething) {
    openWithCount(6);
    Catalog& c = f.shell.catalog();
    // Links to the category with that ID, and the category names, read from the tables.
    auto linksTo = [&](int32_t catId) {
        int n = 0;
        Table& links = c.linkTable();
        for (links.first(); !links.eof(); links.next())
            if (links.field(u"Type").toInt() == 10 && links.field(u"Dest").toInt() == catId) ++n;
        return n;
    };
    auto catNames = [&] {
        QStringList names;
        Table& cats = c.categoryTable();
        for (cats.first(); !cats.eof(); cats.next()) names << cats.field(u"Category").toText();
        names.sort();
        return names;
    };
    constexpr int32_t kFamily = 1, kTrips = 2;
    w->tempList()->dropThumbs(grid()->thumbAt(4));

    w->trees()->showSection(2);  // Categories
    ASSERT_TRUE(node("Trips").isValid());
    dropThumbs(pointOf(node("Family")));
    EXPECT_EQ(linksTo(kFamily), 0) << "no active box yet";

    tree()->setCurrentIndex(node("Trips"));
    ASSERT_EQ(grid()->thumbCount(), 3);
    sendClick(grid()->thumbAt(0));
    const QModelIndex root = rootOf(*w->trees());
    const QPoint belowAll(5, tree()->viewport()->height() - 2);
    ASSERT_FALSE(tree()->indexAt(belowAll).isValid());
    for (QPoint p : {pointOf(root), belowAll, pointOf(node("Trips"))}) dropThumbs(p);
    QMimeData notThumbs;
    notThumbs.setText(QStringLiteral("1000"));
    QLabel notAThumb;
    w->treeEdits()->drop(&notThumbs, &notAThumb, pointOf(node("Family")));
    EXPECT_EQ(linksTo(kFamily), 0) << "root, no node, the shown node from the grid, no thumbnail";
    EXPECT_EQ(linksTo(kTrips), 3);
    dropThumbs(pointOf(node("Family")));
    EXPECT_EQ(linksTo(kFamily), 1);

    // From the list, the shown node takes its pictures.
    EXPECT_EQ(list()->thumbCount(), 1);
    sendClick(list()->thumbAt(0));
    dropThumbs(pointOf(node("Trips")));
    EXPECT_EQ(linksTo(kTrips), 4);
    // The list's badge follows its picture's new counter.
    const int listed = list()->thumbAt(0)->fileId();
    EXPECT_GT(countLinks(c, 10, listed), 0);
    EXPECT_EQ(list()->thumbAt(0)->info().catNum, countLinks(c, 10, listed));

    // A node dragged within the tree is moved under the node it was dropped on.
    tree()->setCurrentIndex(node("Trips"));
    dropNode(pointOf(node("Family")));
    EXPECT_EQ(catNames(), (QStringList{"Family", "Family\\Trips"}));

    // Location and Date nodes neither link nor move.
    for (int section : {1, 0}) {
        w->trees()->showSection(section);
        const QModelIndex first = tree()->model()->index(0, 0, rootOf(*w->trees()));
        ASSERT_TRUE(first.isValid());
        sendClick(list()->thumbAt(0));
        dropThumbs(pointOf(first));
        tree()->setCurrentIndex(first);
        dropNode(pointOf(rootOf(*w->trees())));
    }
    EXPECT_EQ(linksTo(kFamily), 1);
    EXPECT_EQ(linksTo(kTrips), 4);
    EXPECT_EQ(catNames(), (QStringList{"Family", "Family\\Trips"}));
}

// The tree takes whatever is dragged over it and decides at the drop; the view itself never
// inserts or removes rows for a drop, not even for its own rows offered as a move.
TEST_F(TempList, TreeViewNeverHandlesADropItself) {
    openWithCount(4);
    w->trees()->showSection(2);
    ASSERT_TRUE(node("Trips").isValid());
    QWidget* viewport = tree()->viewport();
    auto countItems = [&] { return static_cast<int>(w->trees()->model().tree().preorder().size()); };
    const int before = countItems();
    const QModelIndex trips = node("Trips");
    std::unique_ptr<QMimeData> rows(tree()->model()->mimeData({trips}));
    ASSERT_NE(rows, nullptr);
    const QPointF at = pointOf(node("Family"));
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, rows.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, rows.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    EXPECT_EQ(countItems(), before);
}

// While the image properties are shown a new page makes the grid active, unless the list is.
TEST_F(TempList, NewPageKeepsTheListActive) {
    openWithCount(40);
    w->tempList()->dropThumbs(grid()->thumbAt(0));
    w->navigation()->setActivePage(NavigationPane::ImageProperties);
    sendClick(list()->thumbAt(0));
    w->grid()->pageTabs()->setCurrentIndex(1);
    EXPECT_EQ(w->grid()->activeBox(), list());
    EXPECT_EQ(grid()->selectedCount(), 0);

    sendClick(grid()->thumbAt(2));
    w->grid()->pageTabs()->setCurrentIndex(0);
    EXPECT_EQ(w->grid()->activeBox(), grid());
    EXPECT_EQ(grid()->selectedCount(), 1);
}

// A drag from the grid: past the threshold the drag runs with its image and hot spot, the
// thumbnail is marked while it runs, the drop on the list takes the selection, the mark goes.
TEST_F(TempList, DragFromTheGridDropsTheSelectionOnTheList) {
    openWithCount(10);
    sendClick(grid()->thumbAt(1));
    sendClick(grid()->thumbAt(3), Qt::ShiftModifier);
    ThumbnailWidget* dragged = grid()->thumbAt(2);
    bool markedWhileDragging = false;
    QSize imageSize;
    QPoint hotSpot;
    int runs = 0;
    w->tempList()->drag()->runner = [&](QDrag& drag) {
        ++runs;
        markedWhileDragging = dragged->isDragging();
        imageSize = drag.pixmap().size();
        hotSpot = drag.hotSpot();
        // The drop arrives with the drag's owner as its source.
        EXPECT_TRUE(list()->acceptsDrop(drag.source()));
        list()->onDrop(drag.source());
        return Qt::CopyAction;
    };
    const QPointF press(12, 14), far(40, 50);
    QMouseEvent down(QEvent::MouseButtonPress, press, dragged->mapToGlobal(press), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(dragged, &down);
    QMouseEvent move(QEvent::MouseMove, far, dragged->mapToGlobal(far), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dragged, &move);
    QMouseEvent up(QEvent::MouseButtonRelease, far, dragged->mapToGlobal(far), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(dragged, &up);

    ASSERT_EQ(runs, 1);
    EXPECT_TRUE(markedWhileDragging);
    EXPECT_FALSE(dragged->isDragging());
    EXPECT_EQ(imageSize, QSize(106, 134));
    EXPECT_EQ(hotSpot, QPoint(12, 14));
    EXPECT_EQ(fileIds(list()), (std::vector<int>{1001, 1002, 1003}));
    EXPECT_EQ(grid()->selectedCount(), 3);  // the gesture changed no selection
    EXPECT_FALSE(list()->acceptsDrop(w->findChild<QLabel*>("lNum")));
    EXPECT_FALSE(list()->acceptsDrop(nullptr));
}

// The drag image: picture, frame, count and caption where they belong; nothing elsewhere.
TEST(DragImage, OneSelectedShowsTheCaptionSeveralTheCount) {
    ThumbnailWidget t;
    t.setCellSize(100);
    QImage picture(60, 40, QImage::Format_RGB32);
    const QColor red(220, 20, 20);
    picture.fill(red);
    t.setImage(picture);
    ThumbInfo info;
    info.caption = QStringLiteral("a.jpg");
    t.setInfo(info);
    const QColor highlight = t.palette().color(QPalette::Highlight);
    const QFontMetrics fm(t.font());
    const auto widthOf = [&fm](const QString& s) { return fm.horizontalAdvance(s); };

    // The left and right ends of what is drawn in a row; (-1, -1) when nothing is.
    auto drawnSpan = [](const QImage& img, int y) {
        int left = -1, right = -1;
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) != 0) {
                if (left < 0) left = x;
                right = x;
            }
        return std::pair{left, right};
    };

    const struct {
        int selected;
        QString caption;
        bool count;
    } cases[] = {{1, QStringLiteral("a.jpg"), false},
                 {3, shortenToWidth(QStringLiteral("Selected images"), 106, widthOf), true},
                 {0, shortenToWidth(QStringLiteral("Selected images"), 106, widthOf), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        const QImage img = drawDragImage(t, c.selected);
        ASSERT_EQ(img.size(), QSize(106, 134));
        // The picture: left round(40 / 2) + 3, top round(60 / 2), without the thumbnail's 3 below.
        EXPECT_EQ(img.pixelColor(23, 30), red);
        EXPECT_EQ(img.pixelColor(82, 69), red);
        EXPECT_EQ(qAlpha(img.pixel(22, 50)), 0);
        EXPECT_EQ(qAlpha(img.pixel(50, 29)), 0);
        EXPECT_EQ(qAlpha(img.pixel(50, 70)), 0);
        // The wide frame of a selected thumbnail, from 0 to S + 5.
        for (QPoint p : {QPoint(0, 50), QPoint(2, 50), QPoint(105, 50), QPoint(50, 0), QPoint(50, 105)})
            EXPECT_EQ(img.pixelColor(p), highlight) << p.x() << "," << p.y();
        EXPECT_EQ(qAlpha(img.pixel(3, 50)), 0);
        EXPECT_EQ(qAlpha(img.pixel(50, 107)), 0);
        // The count on the highlight colour at the cell's bottom left, its blanks first.
        const QPoint countAt(4, 100 - fm.height() + 5);
        if (c.count)
            EXPECT_EQ(img.pixelColor(countAt), highlight);
        else
            EXPECT_EQ(qAlpha(img.pixel(countAt)), 0);
        // The caption's highlight band, centred below the cell.
        const int tw = fm.horizontalAdvance(c.caption);
        const int left = centredLeft(106, tw);
        EXPECT_EQ(drawnSpan(img, 111), std::pair(left, left + tw - 1));
    }
}

TEST_F(TempList, AlbumSwitchEmptiesAndHidesTheList) {
    openWithCount(3);
    w->tempList()->showCommand()->trigger();
    w->tempList()->dropThumbs(grid()->thumbAt(0));
    TempListBox* before = list();
    w->switchAlbum(QStringLiteral("Other"));
    EXPECT_EQ(list(), before);  // made once, kept
    EXPECT_EQ(list()->thumbCount(), 0);
    EXPECT_EQ(w->findChild<QLabel*>("lNum")->text(), "No images selected");
    EXPECT_EQ(w->tempList()->panelHeight(), 0);
    EXPECT_FALSE(w->tempList()->showCommand()->isChecked());
}

}  // namespace
}  // namespace pelorin::test
