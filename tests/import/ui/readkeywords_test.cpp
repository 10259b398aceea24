/*
 * Checks the keyword-reading option of the Add images dialog. It is off by default, carried into
 * the request as soon as it is ticked, and kept by saving. On a real import of a tagged test JPEG,
 * it becomes category records whose backslash paths the Categories tree shows as a hierarchy.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "import/ui/addimagesdialog.h"
#include "import/ui/importcontroller.h"
#include "support/treesupport.h"
#include "support/windowfixture.h"

namespace pelorin::test {
namespace {

// Off unless the user chose it: an import stays as it was.
TEST(ReadKeywords, BoxIsOffByDefaultAndSavedWithTheOptions) {
    WindowFixture f;
    MainWindow& w = f.open();
    AddImagesDialog* d = w.imports()->addImagesDialog();
    d->resetToSavedOptions();
    EXPECT_EQ(d->readKeywordsCheck()->text(), "Read keywords, ratings and captions");
    EXPECT_FALSE(d->readKeywordsCheck()->isChecked());
    EXPECT_FALSE(d->request().sample.readKeywords);

    // The request follows the box at once, before anything is saved.
    d->readKeywordsCheck()->setChecked(true);
    EXPECT_TRUE(d->request().sample.readKeywords);
    d->saveShownOptions();
    EXPECT_TRUE(f.disk().readBool("Sample", "ReadKeywords", false));
    // Unticking without saving is undone by the reset, since the reset reads the stored true.
    d->readKeywordsCheck()->setChecked(false);
    d->resetToSavedOptions();
    EXPECT_TRUE(d->readKeywordsCheck()->isChecked());
}

// "Add" with the box checked: the file's keywords are in the album afterwards.
TEST(ReadKeywords, AddWithTheBoxReadsTheFiles) {
    WindowFixture f;
    MainWindow& w = f.open();
    const QString photos = f.home.file("photos");
    QDir().mkpath(photos);
    // Copies the tagged sample from the test data folder into a fresh photos folder.
    ASSERT_TRUE(QFile::copy(PELORIN_TESTDATA "/photos/kw_lightroom.jpg", photos + "/lr.jpg"));
    AddImagesDialog* d = w.imports()->addImagesDialog();
    QTimer::singleShot(0, d, [d, photos] {
        d->folderEdit()->setText(photos);
        d->readKeywordsCheck()->setChecked(true);
        d->startButton()->click();
    });
    w.imports()->addImages();
    // Sorted so the comparison does not depend on the order in which the album returns the
    // categories.
    QStringList categories = categoriesIn(f.album("Main"));
    categories.sort();
    EXPECT_EQ(categories, QStringList({"Events", "Events\\Wedding", "Holiday", "Places", "Places\\Europe",
                                       "Places\\Europe\\Paris"}));
    // The Categories tree shows the hierarchy.
    w.trees()->showSection(2);
    EXPECT_EQ(childTexts(rootOf(*w.trees())), QStringList({"Events", "Holiday", "Places"}));
    // The tree is walked by slash paths while the stored names use backslashes.
    EXPECT_EQ(childTexts(nodeAt(*w.trees(), "Places/Europe")), QStringList{"Paris"});
}

}  // namespace
}  // namespace pelorin::test
