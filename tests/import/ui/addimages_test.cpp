/*
 * Drives the Add images dialog through the main window's import controller. It covers the path
 * checks made before a start, how stored sample options load into the widgets and save back to
 * settings and list files, and a full run from generated JPEGs into the Main album. Each
 * WindowFixture records every prompt and keeps the settings and list files in its own home folder.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>

#include "imaging/imageops.h"
#include "import/ui/addimagesdialog.h"
#include "import/ui/importcontroller.h"
#include "import/ui/importprogresswindow.h"
#include "support/windowfixture.h"

namespace pelorin::test {
namespace {

// Writes count solid-colour 400x300 JPEGs named p0.jpg, p1.jpg and so on, with the hue stepping by
// 60 degrees, so three files get hues 0, 60 and 120. A failed open ends only this helper through
// ASSERT_TRUE, and the calling test carries the failure.
void makePictures(const QString& folder, int count) {
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QImage img(400, 300, QImage::Format_RGB888);
        img.fill(QColor::fromHsv(i * 60 % 360, 255, 255));
        QFile f(folder + QString("/p%1.jpg").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encodeJpeg(img, 85));
    }
}

// With an empty folder, Start stays disabled, yet calling start() directly still checks the field.
// A folder that does not exist enables the button, but start() refuses it, so the two prompts
// arrive in that order and the dialog never accepts.
TEST(AddImages, StartChecksThePathFirst) {
    WindowFixture f;
    MainWindow& w = f.open();
    AddImagesDialog* d = w.imports()->addImagesDialog();
    d->resetToSavedOptions();
    EXPECT_FALSE(d->startButton()->isEnabled());
    d->start();
    d->folderEdit()->setText(f.home.file("nowhere"));
    EXPECT_TRUE(d->startButton()->isEnabled());
    d->start();
    EXPECT_EQ(f.prompts.texts(), QStringList({"Please, fill the path field", "This path does not exists"}));
    EXPECT_EQ(d->result(), QDialog::Rejected);
}

TEST(AddImages, DialogShowsAndSavesTheOptions) {
    WindowFixture f;
    MainWindow& w = f.open();
    // Size type 2 is the one that checks the flex-size radio tested below.
    f.shell.settings().write(keys::SampleSizeType, 2);
    AddImagesDialog* d = w.imports()->addImagesDialog();
    // Only a stored filter code's low 7 bits count; a code not in the list shows the first item.
    const std::pair<int, const char*> filters[] = {{136, "Linear"},
                                                   {139, "Bicubic"},
                                                   {11, "Bicubic"},
                                                   {133, "Simple (fastest)"},
                                                   {5, "Simple (fastest)"}};
    // Worked through: 136 keeps 8 and shows Linear, 139 keeps 11 like plain 11 and both show
    // Bicubic, while 133 keeps 5, which the list lacks.
    for (const auto& [code, shown] : filters) {
        f.shell.settings().write(keys::SampleResample, code);
        d->resetToSavedOptions();
        EXPECT_EQ(d->resampleCombo()->currentText(), shown) << code;
    }
    EXPECT_TRUE(d->flexSizeRadio()->isChecked());
    EXPECT_EQ(d->qualityLabel()->text(), "70");
    EXPECT_TRUE(d->replacePathCheck()->isChecked());
    for (int i = 0; i < d->processedList()->count(); ++i)
        EXPECT_EQ(d->processedList()->item(i)->checkState(), Qt::Checked);

    d->longSideRadio()->setChecked(true);
    d->longSideEdit()->setText("800");
    // Combo index 6 is saved as filter code 11, which reads back as Bicubic.
    d->resampleCombo()->setCurrentIndex(6);
    d->qualitySlider()->setValue(90);
    // Unchecking the second processed type drops its line from process.lst, as the missing bitmap
    // entry below shows.
    d->processedList()->item(1)->setCheckState(Qt::Unchecked);
    d->maskEdit()->setText("*.txt");
    d->addMask();
    d->saveShownOptions();
    EXPECT_EQ(f.disk().readText("Sample", "Size"), "800");
    EXPECT_EQ(f.disk().readInt("Sample", "Resample", -1), 11);
    EXPECT_EQ(f.disk().readText("Sample", "CompressQuality"), "90");
    EXPECT_EQ(f.disk().readInt("Sample", "SizeType", -1), 0);
    const QByteArray process = readAll(f.home.file("process.lst"));
    EXPECT_TRUE(process.contains("JPEG images (*.jpg, *.jpeg)\n"));
    EXPECT_FALSE(process.contains("Windows bitmap"));
    EXPECT_TRUE(readAll(f.home.file("addit.lst")).startsWith("*.txt\n"));

    d->resetToSavedOptions();  // read back as the next showing does
    EXPECT_EQ(d->longSideEdit()->text(), "800");
    EXPECT_EQ(d->resampleCombo()->currentText(), "Bicubic");
    EXPECT_EQ(d->processedList()->item(1)->checkState(), Qt::Unchecked);
    ASSERT_EQ(d->maskList()->topLevelItemCount(), 1);
    EXPECT_TRUE(d->folderEdit()->text().isEmpty());
}

// "Add", a folder, "Start": the pictures become records, the progress window logs them and the
// report closes the run.
TEST(AddImages, AddRunsTheImportAndReports) {
    WindowFixture f;
    MainWindow& w = f.open();
    const QString photos = f.home.file("photos");
    makePictures(photos, 3);
    AddImagesDialog* d = w.imports()->addImagesDialog();
    // Queued before addImages() so that the folder is typed and Start clicked from the event loop
    // that call runs while the dialog is up.
    QTimer::singleShot(0, d, [d, photos] {
        d->folderEdit()->setText(photos);
        d->startButton()->click();
    });
    // Returns only after the run and its report, so the counts below are already final.
    w.imports()->addImages();
    EXPECT_EQ(f.shell.catalog().pictureTable().recordCount(), 3);
    ASSERT_FALSE(f.prompts.messages.empty());
    EXPECT_EQ(f.prompts.messages.back().text, "3 files from 3 has been processed");
    ImportProgressWindow* progress = w.imports()->progressWindow();
    EXPECT_EQ(progress->windowTitle(), "Add files from " + photos);
    EXPECT_TRUE(progress->logView()->toPlainText().contains("Added " + photos + "/p2.jpg"));
    EXPECT_EQ(progress->fileCountLabel()->text(), "3");
    EXPECT_EQ(progress->processedCountLabel()->text(), "3");
    EXPECT_EQ(progress->shotCount(), 3);
    EXPECT_FALSE(progress->isVisible());
    // the tables are on disk
    Catalog c;
    c.openAlbum(f.album("Main"));
    EXPECT_EQ(c.pictureTable().recordCount(), 3);
}

}  // namespace
}  // namespace pelorin::test
