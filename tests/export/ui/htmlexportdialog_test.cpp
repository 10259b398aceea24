// The "HTML export options" dialog: its first values, what "OK" keeps in the settings file, what
// it keeps for the rest of the run only, and the numbers it refuses.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include "common/settings.h"
#include "export/ui/htmlexportdialog.h"
#include "support/sandbox.h"
#include "support/scriptedprompts.h"

namespace pelorin::test {
namespace {

// Each test gets a fresh sandbox home, so the settings file starts empty. Members are built in
// declaration order, which puts the sandbox before the settings that live in it and the prompts
// before the dialog that uses them.
class HtmlExportDialogTest : public ::testing::Test {
protected:
    // Fills the dialog the way an export would, with fixed template and page paths and the given
    // title. The 120 is the thumbnail size that an empty icon size falls back to.
    void prepare(const QString& title = QStringLiteral("Trips\\2004")) {
        dialog.prepare(settings, "/prog/Templates/simple.tml", "/prog/HTML/index.html", title, 120);
    }
    Sandbox home;
    Settings settings{home.file("pelorin.ini")};
    ScriptedPrompts prompts;
    HtmlExportDialog dialog{prompts};
};

TEST_F(HtmlExportDialogTest, FirstValuesComeFromTheSettingsAndTheCaller) {
    // Only the sample quality is stored, so the first quality offered must come from it.
    settings.write(keys::SampleCompressQuality, QStringLiteral("85"));
    prepare();
    const HtmlExportChoices c = dialog.choices(120);
    EXPECT_EQ(c.templatePath, "/prog/Templates/simple.tml");
    EXPECT_EQ(c.savePath, "/prog/HTML/index.html");
    EXPECT_EQ(c.title, "Trips\\2004");
    EXPECT_EQ(c.iconSize, 120);
    EXPECT_TRUE(c.onePage) << "IsMultiPage is false at first";
    EXPECT_FALSE(dialog.perPageEdit()->isEnabled());
    // The per-page edit shows 18 even while disabled, because one page is the first choice.
    EXPECT_EQ(dialog.perPageEdit()->text(), "18");
    EXPECT_FALSE(c.clearFiles);
    EXPECT_TRUE(c.openAfter);
    EXPECT_FALSE(c.resize);
    EXPECT_FALSE(dialog.resampleBox()->isEnabled()) << "the image settings wait for \"Resize sample\"";
    EXPECT_EQ(dialog.resampleBox()->currentText(), "Linear");
    EXPECT_EQ(c.quality, 85) << "the sample quality is the first offer";
    EXPECT_EQ(dialog.windowTitle(), "HTML export options");
    EXPECT_EQ(dialog.tabs()->tabText(0), "Basic");
    EXPECT_EQ(dialog.tabs()->tabText(1), "Image settings");
    // Ticking the resize box is what enables the image settings.
    dialog.resizeBox()->setChecked(true);
    EXPECT_TRUE(dialog.resampleBox()->isEnabled());
}

TEST_F(HtmlExportDialogTest, OkKeepsTheStoredChoicesAndTheRunKeepsTheOthers) {
    prepare();
    dialog.templateEdit()->setText("/mine/dark.tml");
    dialog.saveAsEdit()->setText("/out/gallery.html");
    dialog.multiPageButton()->setChecked(true);
    dialog.perPageEdit()->setText("12");
    dialog.clearFilesBox()->setChecked(true);
    dialog.openAfterBox()->setChecked(false);
    dialog.resizeBox()->setChecked(true);
    dialog.sizeEdit()->setText("");  // no number: stored as 640
    // The resample value that is stored is not the combo index: index 6 is read back as 11.
    dialog.resampleBox()->setCurrentIndex(6);
    dialog.qualitySlider()->setValue(40);
    // store writes to the settings the caller passes. The checks below read them back by key and,
    // for the template, by section and name.
    dialog.store(settings);
    EXPECT_EQ(settings.readText("HTML", "LastHTMLTemplate"), "/mine/dark.tml");
    EXPECT_TRUE(settings.read(keys::HtmlIsMultiPage));
    EXPECT_TRUE(settings.read(keys::HtmlIsResize));
    EXPECT_EQ(settings.read(keys::HtmlSize), "640");
    EXPECT_EQ(settings.read(keys::HtmlResample), 11);
    EXPECT_EQ(settings.read(keys::HtmlCompressQuality), "40");

    // A second prepare of the same dialog stands for a later export in the same run. Stored and
    // run-long choices come back, and the title is the new one.
    prepare(QStringLiteral("Selected images"));
    const HtmlExportChoices again = dialog.choices(120);
    EXPECT_EQ(again.templatePath, "/mine/dark.tml");
    EXPECT_EQ(again.savePath, "/out/gallery.html") << "the page path lasts for the run";
    EXPECT_EQ(again.perPage, 12);
    EXPECT_FALSE(again.onePage);
    EXPECT_TRUE(again.clearFiles);
    EXPECT_FALSE(again.openAfter);
    EXPECT_EQ(again.title, "Selected images");
}

TEST_F(HtmlExportDialogTest, NumbersPerPageAndSizes) {
    prepare();
    dialog.multiPageButton()->setChecked(true);
    struct Case {
        const char* typed;
        int perPage;
        bool refused;
    };
    // An empty count falls back to 10 without complaint. Both 0 and 000 read as 0 and are refused,
    // and 7 passes through.
    for (const Case& k :
         {Case{"", 10, false}, Case{"0", 0, true}, Case{"000", 0, true}, Case{"7", 7, false}}) {
        dialog.perPageEdit()->setText(QString::fromLatin1(k.typed));
        EXPECT_EQ(dialog.choices(120).perPage, k.perPage) << k.typed;
        EXPECT_EQ(!dialog.perPageProblem().isEmpty(), k.refused) << k.typed;
    }
    dialog.perPageEdit()->setText("0");
    dialog.show();
    // With a count of 0, OK leaves the dialog open and the refusal goes out through the scripted
    // prompts.
    dialog.okButton()->click();
    EXPECT_TRUE(dialog.isVisible()) << "a page of no pictures is refused";
    EXPECT_EQ(prompts.texts(), QStringList{"The number of images per page must be 1 or more."});
    // With one page chosen the count is no longer checked, so the same 0 lets OK accept.
    dialog.onePageButton()->setChecked(true);
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // The icon size takes digits only, five at most; none gives the thumbnail size.
    dialog.iconSizeEdit()->clear();
    // Typed keys pass through the edit's input rules: the letter and the minus are dropped and the
    // sixth digit does not fit, which leaves 12345.
    QTest::keyClicks(dialog.iconSizeEdit(), "1a2-3456");
    EXPECT_EQ(dialog.iconSizeEdit()->text(), "12345");
    dialog.iconSizeEdit()->clear();
    // An empty icon size gives the 120 passed to choices.
    EXPECT_EQ(dialog.choices(120).iconSize, 120);
}

TEST_F(HtmlExportDialogTest, TheDotButtonsChooseThroughThePrompts) {
    prepare();
    // Each dot button takes the next scripted answer from its queue, and the template answer is
    // used as it is.
    prompts.openFiles.push_back("/mine/other.tml");
    dialog.templateButton()->click();
    EXPECT_EQ(dialog.templateEdit()->text(), "/mine/other.tml");
    prompts.saveFiles.push_back("/out/album");
    dialog.saveAsButton()->click();
    EXPECT_EQ(dialog.saveAsEdit()->text(), "/out/album.html") << "html is the default extension";
    // No save answer is left in the queue, so this prompt is cancelled and the edit keeps the
    // earlier path.
    dialog.saveAsButton()->click();  // cancelled
    EXPECT_EQ(dialog.saveAsEdit()->text(), "/out/album.html");
}

}  // namespace
}  // namespace pelorin::test
