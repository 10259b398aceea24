// The "Image properties" page on an album of generated pictures: loading, change marks, Save for
// one and several thumbnails, Cancel, the view filters and the page-turning buttons.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeView>

#include "annotate/fields.h"
#include "annotate/ui/propertiescontroller.h"
#include "annotate/ui/propertiespage.h"
#include "app/ui/navigationpane.h"
#include "browse/ui/gridcontroller.h"
#include "browse/ui/pagetabbar.h"
#include "browse/ui/templistbox.h"
#include "browse/ui/templistcontroller.h"
#include "browse/ui/thumbnailbox.h"
#include "browse/ui/thumbnailwidget.h"
#include "catalog/store/imagestore.h"
#include "common/datetime.h"
#include "common/ui/statusbar.h"
#include "imaging/imageops.h"
#include "support/albumbuilder.h"
#include "support/testsupport.h"
#include "support/treesupport.h"
#include "support/uievents.h"
#include "support/windowfixture.h"

namespace pelorin::test {
namespace {

// A function, not a global: the conversion's origin date is itself a global of another unit.
double baseDate() {
    // 10:30 on 12 June 2005. Picture i is i days later, e.g. picture 1 on 13 June and picture 4 on
    // 16 June.
    return toCatalogDate(QDateTime(QDate(2005, 6, 12), QTime(10, 30)));
}

// Picture i (from 0) has FileID 500 + i, subject "subject i" (none for i = 3), rate i mod 6
// (null for 0), never private, its own date, and picture 0 two links; all on drive "77" ("Holiday disc", letter D, a
// CD-ROM) in folder "Photos". Picture 1 has EXIF data without a photo date. Every picture has
// the same 120 x 90 sample and a stored thumbnail in step with size 100.
void makeAlbum(const QString& folder, int count) {
    AlbumBuilder album(folder);
    album.sharedPieces(QSize(100, 75), QSize(120, 90), QColor(200, 120, 40));
    for (int i = 0; i < count; ++i) {
        Fields fields{{"Drive", "77"},
                      {"Subject", i == 3 ? QString() : QStringLiteral("subject %1").arg(i)},
                      {"Comment", QStringLiteral("comment %1").arg(i)},
                      {"DateTime", Value::dateTime(baseDate() + i)},
                      {"Private", false},
                      {"RealWidth", 4000},
                      {"RealHeight", 3000},
                      {"RealSize", 2500000},
                      {"EXIF_Exists", i == 1}};
        // i mod 6 of zero adds no Rate field, so pictures 0 and 6 both have a null rate.
        if (i % 6) fields.emplace_back("Rate", i % 6);
        // Picture 1 alone has EXIF fields, and its photo date is 0.
        if (i == 1)
            fields.insert(fields.end(), {{"EXIF_PhotoDate", Value::dateTime(0)},
                                         {"EXIF_ISO", 200},
                                         {"EXIF_Model", "Canon EOS"},
                                         {"EXIF_FNumber", "F2.8"},
                                         {"EXIF_Flash", true}});
        // The names are padded to three digits: picture 1 is pic001.jpg.
        album.picture(500 + i, QStringLiteral("pic%1.jpg").arg(i, 3, 10, QLatin1Char('0')), fields);
    }
    // Picture 0 is in category 9 and shows person 8.
    for (int type : {kLinkCategory, kLinkPerson})
        album.link(type, 500, type == kLinkCategory ? 9 : 8, {{"Sort", Value::dateTime(baseDate())}});
    album.drive("77", {{"VolumeName", "Holiday disc"}, {"Letter", "D"}, {"DriveType", 5}});
    ASSERT_TRUE(album.write().isEmpty());
}

// The page marks a changed field by making its caption bold.
bool isBold(const QWidget* w) {
    return w->font().bold();
}

class Props : public ::testing::Test {
protected:
    // By default 12 pictures at 30 per page fit on one grid page; a smaller perPage spreads them
    // over page tabs.
    void openWith(int pictures = 12, int perPage = 30) {
        makeAlbum(f.album("Main"), pictures);
        f.shell.settings().write(keys::FitToScreen, false);
        f.shell.settings().write(keys::NumPerPage, perPage);
        w = &f.open();
        w->show();
        ASSERT_TRUE(waitUntil([&] { return w->isVisible() && box() && box()->thumbCount() > 0; }));
        ASSERT_NE(w->properties()->page(), nullptr);
        p = w->properties()->page();
        // The properties page is made active so that it follows the clicked thumbnails.
        w->navigation()->setActivePage(NavigationPane::ImageProperties);
    }
    ThumbnailBox* box() const { return w->grid()->gridBox(); }
    // Only the thumbnails of the shown grid page are searched; returns null when the picture is
    // not among them.
    ThumbnailWidget* thumbOf(int fileId) const {
        for (int i = 0; i < box()->thumbCount(); ++i)
            if (box()->thumbAt(i)->fileId() == fileId) return box()->thumbAt(i);
        return nullptr;
    }
    // The picture as the files hold it now.
    FieldValues onDisk(int fileId) {
        Catalog c;
        EXPECT_TRUE(c.openAlbum(f.album("Main")).isEmpty());
        c.pictureTable().setIndex(u"ByID");
        EXPECT_TRUE(c.pictureTable().findKey({Value(fileId)})) << fileId;
        // Keeps the raw Rate value, so a test can tell a stored null apart from the rate index
        // that loadFields() gives.
        diskRate = c.pictureTable().field(u"Rate");
        return loadFields(c.pictureTable());
    }

    WindowFixture f;
    MainWindow* w = nullptr;
    PropertiesPage* p = nullptr;
    Value diskRate;
};

TEST_F(Props, ClickLoadsTheRecordAndThePropertiesAndExifTabs) {
    openWith();
    sendClick(box()->thumbAt(1));
    EXPECT_EQ(p->subjectEdit()->text(), "subject 1");
    EXPECT_EQ(p->commentEdit()->toPlainText(), "comment 1");
    // Picture 1 is dated one day after the base date.
    EXPECT_EQ(p->dateEdit()->date(), QDate(2005, 6, 13));
    EXPECT_EQ(p->timeEdit()->time(), QTime(10, 30));
    // Rate 1 % 6 = 1 shows as combo index 1.
    EXPECT_EQ(p->rateCombo()->currentIndex(), 1);
    EXPECT_EQ(p->iconTypeCombo()->currentIndex(), 0);
    EXPECT_FALSE(p->saveButton()->isEnabled());
    EXPECT_FALSE(p->cancelButton()->isEnabled());
    EXPECT_EQ(p->marks(), 0u);
    EXPECT_FALSE(isBold(p->subjectCaption()));
    EXPECT_FALSE(p->sample().isNull());

    EXPECT_EQ(p->driveLabel()->text(), "Holiday disc (D:)");
    EXPECT_FALSE(p->driveIcon()->pixmap().isNull());
    // The disc is not in a drive: the catalog's letter form.
    EXPECT_EQ(p->pathLabel()->text(), "D:\\Photos\\pic001.jpg");
    EXPECT_EQ(p->pathLabel()->toolTip(), "D:\\Photos\\pic001.jpg");
    // Numbers are shown in the current locale's format.
    EXPECT_EQ(p->originalWidthLabel()->text(), QLocale().toString(4000));
    EXPECT_EQ(p->originalSizeLabel()->text(), QLocale().toString(2500000));
    // EXIF present, photo date 0.
    EXPECT_EQ(p->photoDateLabel()->text(), "None");
    EXPECT_EQ(p->isoLabel()->text(), "200");
    EXPECT_EQ(p->flashLabel()->text(), "Yes");
    EXPECT_EQ(p->cameraLabel()->text(), "Canon EOS");
    EXPECT_TRUE(p->fullExifButton()->isEnabled());

    // Picture 2 has no EXIF, so every EXIF label reads "None" and the full EXIF button is off; its
    // rate is 2.
    sendClick(box()->thumbAt(2));  // no EXIF
    EXPECT_EQ(p->isoLabel()->text(), "None");
    EXPECT_EQ(p->cameraLabel()->text(), "None");
    EXPECT_FALSE(p->fullExifButton()->isEnabled());
    EXPECT_EQ(p->rateCombo()->currentIndex(), 2);
    // Picture 0 has no Rate field, and a null rate shows as index 0.
    sendClick(box()->thumbAt(0));  // no rate
    EXPECT_EQ(p->rateCombo()->currentIndex(), 0);
}

TEST_F(Props, TypedSubjectShowsAtOnceAndSaveWritesTheFiles) {
    openWith();
    ThumbnailWidget* t = box()->thumbAt(4);
    sendClick(t);
    // The subject holds both quote characters and must come back from the files unchanged.
    p->subjectEdit()->setText("O'Neil's \"harbour\"");
    // The thumbnail's caption follows the typed text before any save.
    EXPECT_EQ(t->info().caption, "O'Neil's \"harbour\"");
    EXPECT_TRUE(isBold(p->subjectCaption()));
    EXPECT_FALSE(isBold(p->commentCaption()));
    EXPECT_TRUE(p->saveButton()->isEnabled());
    p->saveButton()->click();
    EXPECT_FALSE(p->saveButton()->isEnabled());
    EXPECT_TRUE(isBold(p->subjectCaption())) << "marks stay until the fields are loaded again";
    EXPECT_EQ(t->info().caption, "O'Neil's \"harbour\"");
    EXPECT_EQ(onDisk(504).subject, "O'Neil's \"harbour\"");
    EXPECT_EQ(onDisk(504).comment, "comment 4") << "the other fields keep their values";

    // An empty subject shows the file name, while typing and after saving.
    p->subjectEdit()->clear();
    // With an empty subject the caption falls back to the file name, as shown while typing and
    // after saving.
    EXPECT_EQ(t->info().caption, "pic004.jpg");
    p->saveButton()->click();
    EXPECT_EQ(t->info().caption, "pic004.jpg");
    // The empty subject is written to the files as an empty text.
    EXPECT_EQ(onDisk(504).subject, "");
}

TEST_F(Props, ChangedDateRedatesTheLinksAndDropsTheDateTreeCache) {
    openWith();
    // Empty cache files are made first, so their removal by the save can be checked.
    for (const char* file : {"ByDate.tre", "ByDate.nds"}) {
        QFile cache(f.album("Main", QLatin1String(file)));
        ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    }
    sendClick(box()->thumbAt(0));
    p->dateEdit()->setDate(QDate(2001, 2, 3));
    p->timeEdit()->setTime(QTime(4, 5, 6));
    EXPECT_TRUE(isBold(p->dateCaption()));
    p->saveButton()->click();
    const FieldValues v = onDisk(500);
    EXPECT_EQ(v.date, QDate(2001, 2, 3));
    EXPECT_EQ(v.time, QTime(4, 5, 6));
    EXPECT_FALSE(QFile::exists(f.album("Main", "ByDate.tre")));
    EXPECT_FALSE(QFile::exists(f.album("Main", "ByDate.nds")));
    Catalog c;
    ASSERT_TRUE(c.openAlbum(f.album("Main")).isEmpty());
    // Counts the link records whose Sort equals the new date and time; picture 500 has two links,
    // so the expected count is 2.
    int redated = 0;
    for (c.linkTable().first(); !c.linkTable().eof(); c.linkTable().next())
        redated +=
            c.linkTable().field(u"Sort").toDateTime() == panelDateTime(QDate(2001, 2, 3), QTime(4, 5, 6));
    EXPECT_EQ(redated, 2);
}

// The shown Date tree follows a new date at once; the selected node and the page stay.
TEST_F(Props, ChangedDateShowsInTheDateTreeAtOnce) {
    openWith();
    w->trees()->showSection(1);  // Date
    QModelIndex root = rootOf(*w->trees());
    ASSERT_TRUE(root.isValid());
    ASSERT_EQ(childTexts(root), QStringList{"2005"});
    const QModelIndex year = nodeAt(*w->trees(), "2005");
    ASSERT_EQ(childTexts(year).size(), 1);
    const QString month = childTexts(year).at(0);
    // The single month node holds all 12 pictures, 12 to 23 June 2005.
    w->trees()->view()->setCurrentIndex(nodeAt(*w->trees(), "2005/" + month));  // June: every picture
    ASSERT_TRUE(box() && box()->thumbCount() == 12);
    // The properties page is made active again before the click.
    w->navigation()->setActivePage(NavigationPane::ImageProperties);
    sendClick(thumbOf(500));
    p->dateEdit()->setDate(QDate(2001, 2, 3));
    p->saveButton()->click();
    root = rootOf(*w->trees());
    ASSERT_TRUE(root.isValid());
    // The new year appears beside 2005 without rebuilding by hand.
    EXPECT_EQ(childTexts(root), (QStringList{"2001", "2005"}));
    ASSERT_TRUE(w->trees()->view()->currentIndex().isValid());
    // The selected month node and the active page stay where they were.
    EXPECT_EQ(currentPath(*w->trees()), "2005/" + month);
    EXPECT_EQ(w->navigation()->activePage(), NavigationPane::ImageProperties);
    EXPECT_EQ(onDisk(500).date, QDate(2001, 2, 3));
}

// Save and the page act on the picture whose thumbnail is current in the active box, wherever the
// table's cursor went since: here a new grid page moved it while the temporary list is active.
TEST_F(Props, SaveWritesThePictureCurrentInTheActiveBox) {
    // Five per page: the grid has pictures 500 to 504 on its first page.
    openWith(12, 5);
    w->navigation()->setActivePage(NavigationPane::Selection);
    // The temporary list is shown, and picture 504 is inserted into it.
    w->tempList()->showCommand()->trigger();
    sendClick(box()->thumbAt(4));
    w->tempList()->updateCommands();
    w->tempList()->insertCommand()->trigger();
    TempListBox* list = w->tempList()->box();
    ASSERT_EQ(list->thumbCount(), 1);
    // Clicking in the list makes it the active box, with picture 504 current there.
    sendClick(list->thumbAt(0));
    ASSERT_EQ(w->grid()->activeBox(), list);
    w->grid()->pageTabs()->setCurrentIndex(1);  // pictures 505 to 509
    ASSERT_EQ(box()->thumbAt(0)->fileId(), 505);
    w->navigation()->setActivePage(NavigationPane::ImageProperties);
    // The page still shows 504 from the active list, not the grid's new page.
    EXPECT_EQ(p->subjectEdit()->text(), "subject 4");
    p->subjectEdit()->setText("typed for 504");
    p->saveButton()->click();
    EXPECT_EQ(onDisk(504).subject, "typed for 504");
    // 505 was under the table's cursor after the page change but is left unchanged.
    EXPECT_EQ(onDisk(505).subject, "subject 5");
}

// An empty selection leaves nothing to show: the page is disabled and cannot be opened.
TEST_F(Props, PageIsDisabledWhileTheSelectionIsEmpty) {
    openWith(4);  // rates 0 to 3
    EXPECT_TRUE(w->navigation()->pageEnabled(NavigationPane::ImageProperties));
    // After rateCommand(4) the status reports 0 selected, and the page is disabled.
    w->grid()->rateCommand(4)->trigger();
    ASSERT_EQ(w->status()->text(), "Selected: 0");
    EXPECT_FALSE(w->navigation()->pageEnabled(NavigationPane::ImageProperties));
    w->navigation()->setActivePage(NavigationPane::ImageProperties);
    // The request is refused: the Selection page stays active.
    EXPECT_EQ(w->navigation()->activePage(), NavigationPane::Selection);
    // rateCommand(0) gives a selection again and enables the page.
    w->grid()->rateCommand(0)->trigger();
    EXPECT_TRUE(w->navigation()->pageEnabled(NavigationPane::ImageProperties));
    w->navigation()->setActivePage(NavigationPane::ImageProperties);
    EXPECT_EQ(w->navigation()->activePage(), NavigationPane::ImageProperties);
}

TEST_F(Props, RateShowsOnTheThumbnailAndIndexZeroSavesNull) {
    openWith();
    ThumbnailWidget* t = box()->thumbAt(2);
    sendClick(t);
    p->rateCombo()->setCurrentIndex(5);
    // The thumbnail shows the new rate before any save.
    EXPECT_EQ(t->info().rate, 5);
    EXPECT_TRUE(isBold(p->rateCaption()));
    p->saveButton()->click();
    EXPECT_EQ(onDisk(502).rateIndex, 5);
    p->rateCombo()->setCurrentIndex(0);
    p->saveButton()->click();
    onDisk(502);
    // Combo index 0 writes a null rate, and the thumbnail's rate goes back to 0.
    EXPECT_TRUE(diskRate.isNull());
    EXPECT_EQ(t->info().rate, 0);
}

TEST_F(Props, KindChangeRemakesTheStoredThumbnail) {
    openWith();
    ThumbnailWidget* t = box()->thumbAt(5);
    // Stored thumbnails start at 100 × 75.
    ASSERT_EQ(t->image().size(), QSize(100, 75));
    sendClick(t);
    p->iconTypeCombo()->setCurrentIndex(2);  // Full filled
    EXPECT_TRUE(isBold(p->iconTypeCaption()));
    p->saveButton()->click();
    // The kind at index 2 makes the thumbnail 100 × 100 once saved.
    EXPECT_EQ(t->image().size(), QSize(100, 100));
    Catalog c;
    ASSERT_TRUE(c.openAlbum(f.album("Main")).isEmpty());
    c.pictureTable().setIndex(u"ByID");
    ASSERT_TRUE(c.pictureTable().findKey({Value(505)}));
    EXPECT_EQ(c.pictureTable().field(u"IconType").toInt(), 2);
    EXPECT_TRUE(c.pictureTable().field(u"IconFullFill").toBool());
    // The written table points at a thumbnail that is in the store.
    ImageStore store;
    ASSERT_TRUE(store.open(f.album("Main"), ImageStore::Mode::ReadOnly));
    QByteArray bytes;
    // The new IconPos and IconSize must point at bytes that the store can read.
    EXPECT_TRUE(store.read(c.pictureTable().field(u"IconPos").toInt(),
                           c.pictureTable().field(u"IconSize").toInt(), &bytes));
}

TEST_F(Props, SavingAsPrivateUnderThePrivateFilterRemovesTheThumbnail) {
    openWith();
    w->grid()->privateFilterCommand()->trigger();
    // Under the private filter all 12 pictures still show, since none is private yet.
    ASSERT_TRUE(waitUntil([&] { return box() && box()->thumbCount() == 12; }));
    w->navigation()->setActivePage(NavigationPane::ImageProperties);
    sendClick(box()->thumbAt(3));
    p->privateCheck()->setChecked(true);
    // For the check box the change mark is its own bold text.
    EXPECT_TRUE(isBold(p->privateCheck()));
    p->saveButton()->click();
    EXPECT_TRUE(onDisk(503).isPrivate);
    // The wait's result is not checked here; the next line checks the count.
    waitUntil([&] { return box() && box()->thumbCount() == 11; }, 2000);
    ASSERT_EQ(box()->thumbCount(), 11);
    EXPECT_EQ(thumbOf(503), nullptr);
    ASSERT_NE(box()->currentThumb(), nullptr);
    // After the removal the current thumbnail is that of picture 500.
    EXPECT_EQ(box()->currentThumb()->fileId(), 500);
    EXPECT_EQ(w->status()->text(), "Selected: 11");
}

TEST_F(Props, SeveralSelectedShowClearedFieldsAndSaveOnlyTheMarkedOnes) {
    openWith();
    // Thumbnails 1, 2 and 4 are pictures 501, 502 and 504, with 504 current.
    sendClick(box()->thumbAt(1));
    sendClick(box()->thumbAt(2), Qt::ControlModifier);
    sendClick(box()->thumbAt(4), Qt::ControlModifier);
    ASSERT_EQ(box()->selectedCount(), 3);
    EXPECT_EQ(p->subjectEdit()->text(), "");
    EXPECT_EQ(p->commentEdit()->toPlainText(), "");
    // Picture 504 is four days after the base date, 16 June; the time field is cleared to
    // midnight.
    EXPECT_EQ(p->dateEdit()->date(), QDate(2005, 6, 16));  // the current picture's date
    EXPECT_EQ(p->timeEdit()->time(), QTime(0, 0));
    EXPECT_FALSE(p->privateCheck()->isChecked());
    EXPECT_EQ(p->rateCombo()->currentIndex(), 0);
    EXPECT_EQ(p->iconTypeCombo()->currentIndex(), 0);
    EXPECT_EQ(p->marks(), 0u);

    p->commentEdit()->setPlainText("shared");
    // marks() holds one flag per changed field; only the comment was edited.
    EXPECT_EQ(p->marks(), unsigned(MarkComment));
    p->saveButton()->click();
    for (int id : {501, 502, 504}) {
        const FieldValues v = onDisk(id);
        EXPECT_EQ(v.comment, "shared") << id;
        EXPECT_EQ(v.subject, QStringLiteral("subject %1").arg(id - 500)) << id;
        // The other fields keep each picture's own values, e.g. rate (id − 500) % 6.
        EXPECT_EQ(v.rateIndex, (id - 500) % 6) << id;
        EXPECT_EQ(v.date, QDate(2005, 6, 12).addDays(id - 500)) << id;
        EXPECT_EQ(v.time, QTime(10, 30)) << id;
        EXPECT_EQ(thumbOf(id)->info().comment, "shared");
        EXPECT_EQ(thumbOf(id)->info().caption, QStringLiteral("subject %1").arg(id - 500));
    }
    EXPECT_EQ(onDisk(503).comment, "comment 3") << "an unselected picture";

    // Ctrl+A after a single click clears the fields again.
    sendClick(box()->thumbAt(6));
    // A single click shows one picture's values again.
    EXPECT_EQ(p->subjectEdit()->text(), "subject 6");
    QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(box(), &ctrlA);
    ASSERT_EQ(box()->selectedCount(), 12);
    EXPECT_EQ(p->subjectEdit()->text(), "");
    EXPECT_EQ(p->timeEdit()->time(), QTime(0, 0));
    // Selecting all clears the fields and the marks, so Save is off.
    EXPECT_EQ(p->marks(), 0u);
    EXPECT_FALSE(p->saveButton()->isEnabled());
}

TEST_F(Props, CancelPutsTheStoredValuesBack) {
    openWith();
    ThumbnailWidget* t = box()->thumbAt(2);
    sendClick(t);
    p->subjectEdit()->setText("typed");
    p->rateCombo()->setCurrentIndex(5);
    p->iconTypeCombo()->setCurrentIndex(2);
    EXPECT_EQ(t->info().caption, "typed");
    EXPECT_EQ(t->info().rate, 5);
    // Cancel also undoes the thumbnail's previewed caption and rate.
    p->cancelButton()->click();
    EXPECT_EQ(p->subjectEdit()->text(), "subject 2");
    EXPECT_EQ(p->rateCombo()->currentIndex(), 2);
    EXPECT_EQ(p->iconTypeCombo()->currentIndex(), 0);
    EXPECT_EQ(t->info().caption, "subject 2");
    EXPECT_EQ(t->info().rate, 2);
    EXPECT_EQ(p->marks(), 0u);
    EXPECT_FALSE(isBold(p->rateCaption()));
    EXPECT_FALSE(p->saveButton()->isEnabled());
    EXPECT_EQ(onDisk(502).subject, "subject 2");
}

TEST_F(Props, NextAndPreviousTurnPagesAndStopAtTheEnds) {
    // 12 pictures at five per page give three tabs.
    openWith(12, 5);  // pages 1-5, 6-10, 11-12
    ASSERT_EQ(w->grid()->pageTabs()->count(), 3);
    sendClick(box()->thumbAt(4));
    // Thumbnail 4 is the last of page 1, so Next turns to page 2 and makes 505 current.
    p->nextButton()->click();  // past the last of page 1
    EXPECT_EQ(w->grid()->pageTabs()->currentIndex(), 1);
    ASSERT_NE(box()->currentThumb(), nullptr);
    EXPECT_EQ(box()->currentThumb()->fileId(), 505);
    p->previousButton()->click();  // back before the first of page 2
    EXPECT_EQ(w->grid()->pageTabs()->currentIndex(), 0);
    ASSERT_NE(box()->currentThumb(), nullptr);
    EXPECT_EQ(box()->currentThumb()->fileId(), 504);
    EXPECT_EQ(p->subjectEdit()->text(), "subject 4");

    // At the first picture of the first page, Previous has nowhere to go and 500 stays current.
    sendClick(box()->thumbAt(0));
    p->previousButton()->click();  // the first of the first page
    EXPECT_EQ(w->grid()->pageTabs()->currentIndex(), 0);
    EXPECT_EQ(box()->currentThumb()->fileId(), 500);

    w->grid()->pageTabs()->setCurrentIndex(2);
    // Page 3 holds 510 and 511; thumbnail 1 is 511, the last picture, so Next leaves it current.
    sendClick(box()->thumbAt(1));
    p->nextButton()->click();  // the last of the last page
    EXPECT_EQ(w->grid()->pageTabs()->currentIndex(), 2);
    EXPECT_EQ(box()->currentThumb()->fileId(), 511);
}

}  // namespace
}  // namespace pelorin::test
