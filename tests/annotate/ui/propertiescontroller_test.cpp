// The properties page with no window around it: it follows the current picture of BrowseState,
// previews typed values through it, and reports what a save changed through CatalogEvents.
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "annotate/fields.h"
#include "annotate/ui/propertiescontroller.h"
#include "annotate/ui/propertiespage.h"
#include "support/albumbuilder.h"
#include "support/fakecontext.h"

namespace pelorin::test {
namespace {

class PropertiesControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        AlbumBuilder album(ctx.albumFolder());
        // Three pictures, 700 to 702, where picture i has "subject i" and "comment i".
        album.sharedPieces(QSize(100, 75), QSize(120, 90));
        for (int i = 0; i < 3; ++i)
            album.picture(700 + i, QStringLiteral("p%1.jpg").arg(i),
                          {{"Subject", QStringLiteral("subject %1").arg(i)},
                           {"Comment", QStringLiteral("comment %1").arg(i)}});
        ASSERT_TRUE(album.write().isEmpty());
        ASSERT_TRUE(ctx.openTables().isEmpty());
        // The controller is given the context, a parent widget and a function that reads `showing`
        // on each call, so a test can hide or show the page by setting that member.
        controller = std::make_unique<PropertiesController>(ctx.context, &area, [this] { return showing; });
        page = controller->page();
        // The selection source returns `selected` whenever it is asked, so tests change the
        // selection by assigning it.
        ctx.browse.setSelectionSource([this] { return selected; });
        ctx.browse.setActiveBox(BrowseState::Box::Grid);
    }
    // The picture as the files hold it now.
    FieldValues onDisk(int fileId) {
        Catalog c;
        // A separate Catalog reads the files, so the result reflects only what a save wrote.
        EXPECT_TRUE(c.openAlbum(ctx.albumFolder()).isEmpty());
        c.pictureTable().setIndex(u"ByID");
        EXPECT_TRUE(c.pictureTable().findKey({Value(fileId)}));
        return loadFields(c.pictureTable());
    }
    void choose(QList<int> ids) {
        // The selection is set before the current picture changes, so the controller sees a
        // matching selection when it reacts; the last ID becomes current.
        selected = ids;
        ctx.browse.setCurrentPicture(ids.last());
    }

    FakeContext ctx;
    QWidget area;
    bool showing = true;
    QList<int> selected;
    std::unique_ptr<PropertiesController> controller;
    PropertiesPage* page = nullptr;
};

TEST_F(PropertiesControllerTest, ShowsTheCurrentPictureOnlyWhileThePageShows) {
    showing = false;
    choose({701});
    EXPECT_TRUE(page->subjectEdit()->text().isEmpty());  // a hidden page reads nothing

    showing = true;
    // pageShown() makes the page load the picture that became current while it was hidden.
    controller->pageShown();
    EXPECT_EQ(page->subjectEdit()->text(), "subject 1");
    EXPECT_EQ(page->commentEdit()->toPlainText(), "comment 1");
    choose({702});
    EXPECT_EQ(page->subjectEdit()->text(), "subject 2");
    // Nothing has been typed, so there is nothing to save.
    EXPECT_FALSE(page->saveButton()->isEnabled());
}

TEST_F(PropertiesControllerTest, TypingPreviewsAndSaveReportsTheSavedPicture) {
    choose({700});
    QSignalSpy captions(&ctx.browse, &BrowseState::captionPreviewed);
    QSignalSpy changed(&ctx.events, &CatalogEvents::picturesChanged);
    page->subjectEdit()->setText(QStringLiteral("harbour"));
    // Each edit of the subject sends one preview, carrying the picture ID and the typed text.
    ASSERT_EQ(captions.size(), 1);
    EXPECT_EQ(captions[0][0].toInt(), 700);
    EXPECT_EQ(captions[0][1].toString(), "harbour");
    EXPECT_TRUE(page->saveButton()->isEnabled());

    page->saveButton()->click();
    EXPECT_EQ(onDisk(700).subject, "harbour");
    EXPECT_EQ(onDisk(701).subject, "subject 1");
    ASSERT_EQ(changed.size(), 1);
    // Only the current picture was saved, so only its ID is reported.
    EXPECT_EQ(changed[0][0].value<QList<int>>(), QList<int>({700}));
    EXPECT_FALSE(changed[0][1].toBool());  // no new kind: the thumbnails keep their pictures
    EXPECT_FALSE(page->saveButton()->isEnabled());
}

// Several selected: the page is cleared, and only the marked field reaches each picture.
TEST_F(PropertiesControllerTest, SaveOfSeveralWritesOnlyTheMarkedField) {
    choose({700});
    selected = {700, 702};
    // The selection widens to 700 and 702 while the current picture stays 700; the report makes
    // the controller clear the page.
    ctx.browse.reportSelectionChanged();
    EXPECT_TRUE(page->subjectEdit()->text().isEmpty());
    QSignalSpy changed(&ctx.events, &CatalogEvents::picturesChanged);
    // Checking Private marks that field alone, so each picture keeps its own subject, e.g.
    // "subject 2" for 702.
    page->privateCheck()->setChecked(true);
    page->saveButton()->click();

    for (int id : {700, 702}) {
        const FieldValues v = onDisk(id);
        EXPECT_TRUE(v.isPrivate) << id;
        EXPECT_EQ(v.subject, QStringLiteral("subject %1").arg(id - 700)) << id;
    }
    // 701 was not selected and stays unchanged.
    EXPECT_FALSE(onDisk(701).isPrivate);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QList<int>>(), QList<int>({700, 702}));
}

TEST_F(PropertiesControllerTest, CancelShowsTheStoredValuesAndTheArrowsAskToStep) {
    choose({701});
    page->subjectEdit()->setText(QStringLiteral("typed"));
    page->cancelButton()->click();
    EXPECT_EQ(page->subjectEdit()->text(), "subject 1");
    EXPECT_FALSE(page->saveButton()->isEnabled());

    QSignalSpy steps(&ctx.browse, &BrowseState::stepRequested);
    page->previousButton()->click();
    page->nextButton()->click();
    ASSERT_EQ(steps.size(), 2);
    // Previous asks for a step of −1 and Next for +1.
    EXPECT_EQ(steps[0][0].toInt(), -1);
    EXPECT_EQ(steps[1][0].toInt(), 1);
}

}  // namespace
}  // namespace pelorin::test
