// The Options dialog alone: its pages and first values, the number fields and the numbers it
// refuses, the password page, and the choice of the program for "Open file with...".
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>

#include "app/password.h"
#include "app/ui/optionsdialog.h"
#include "catalog/tables.h"
#include "support/sandbox.h"
#include "support/scriptedprompts.h"

namespace pelorin::test {
namespace {

// Each test gets a fresh sandbox, catalog and dialog; the dialog sends its messages and file
// requests to the scripted prompts, which the tests then read back.
class OptionsDialogTest : public ::testing::Test {
protected:
    // Fills the dialog from the given values, or from default-built ones, together with this
    // catalog's drive table; the password tests read that same table back to see what was stored.
    void prepare(const OptionsValues& v = {}) { dialog.prepare(v, catalog.driveTable()); }
    // Writes a tiny shell script into the sandbox and adds owner-execute permission, so the dialog
    // can accept it as a program; a failed write is recorded but the path is still returned.
    QString executable(const QString& name) {
        const QString path = box.file(name);
        EXPECT_TRUE(writeAll(path, "#!/bin/sh\n"));
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        return path;
    }

    Sandbox box;
    Catalog catalog;
    ScriptedPrompts prompts;
    // Members are built in declaration order, so the prompts exist before the dialog that takes
    // them and are destroyed after it.
    OptionsDialog dialog{prompts};
};

TEST_F(OptionsDialogTest, PagesAndFirstValues) {
    OptionsValues v;
    v.thumbSize = 120;
    v.numPerPage = 24;
    v.fitToScreen = false;
    v.thumbResample = 136;  // only the low 7 bits count: "Linear"
    v.showInfo = false;
    v.previewResample = 3;  // no such filter: the first item
    v.sectionShow = 2;
    v.categoriesNested = false;
    v.sortDescendDate = true;
    v.editorPath = "/usr/bin/gimp";
    v.editorParam = "--new";
    prepare(v);
    EXPECT_EQ(dialog.windowTitle(), "Options");
    const QStringList pages{"Thumbnails", "Preview", "Sections", "Password", "Open with..."};
    // An assert rather than an expect, so the loop below never asks for a tab past the count.
    ASSERT_EQ(dialog.pages()->count(), pages.size());
    for (int i = 0; i < pages.size(); ++i) EXPECT_EQ(dialog.pages()->tabText(i), pages[i]);
    EXPECT_TRUE(dialog.okButton()->isDefault());
    // Seven thumbnail filters are offered.
    EXPECT_EQ(dialog.thumbResampleBox()->count(), 7);
    EXPECT_EQ(dialog.thumbResampleBox()->currentText(), "Linear");
    EXPECT_EQ(dialog.previewResampleBox()->currentText(), "Simple (fastest)");
    EXPECT_TRUE(dialog.sectionShowButton(2)->isChecked());
    EXPECT_EQ(dialog.sectionShowButton(1)->text(), "Hide thumbnails on application start only");
    // With fitToScreen false, the fixed-number choice is the checked one.
    EXPECT_TRUE(dialog.fixedNumberButton()->isChecked());

    // What comes back is what went in, the filter as its code.
    const OptionsValues back = dialog.values();
    EXPECT_EQ(back.thumbSize, 120);
    EXPECT_EQ(back.numPerPage, 24);
    EXPECT_FALSE(back.fitToScreen);
    // 136 masked to its low 7 bits is 136 & 127 = 8, so the high bit set in v is dropped on the
    // way back.
    EXPECT_EQ(back.thumbResample, 8);
    // The unknown code 3 showed the first item, so it returns as that item's code, 0.
    EXPECT_EQ(back.previewResample, 0);
    EXPECT_FALSE(back.showInfo);
    // store, personsNested and sortDescendCat were never set in v; these lines check how the
    // dialog returns them.
    EXPECT_TRUE(back.store);
    EXPECT_EQ(back.sectionShow, 2);
    EXPECT_FALSE(back.categoriesNested);
    EXPECT_TRUE(back.personsNested);
    EXPECT_TRUE(back.sortDescendDate);
    EXPECT_FALSE(back.sortDescendCat);
    EXPECT_FALSE(back.passwordProtection);
    EXPECT_EQ(back.editorPath, "/usr/bin/gimp");
    EXPECT_EQ(back.editorParam, "--new");
}

// Typed key by key, so the field's own filter acts: letters, the dash and the space are refused,
// and of the digits 1 to 8 only the first five fit.
TEST_F(OptionsDialogTest, NumberFieldsTakeFiveDigitsAtMost) {
    prepare();
    for (QLineEdit* e : {dialog.sizeEdit(), dialog.perPageEdit()}) {
        e->clear();
        QTest::keyClicks(e, "1a2-3 45678");
        // The field's object name tells which of the two edits failed.
        EXPECT_EQ(e->text(), "12345") << e->objectName().toStdString();
    }
}

TEST_F(OptionsDialogTest, UnusableNumbersAreRefusedBeforeAnythingCloses) {
    struct Case {
        const char* size;
        const char* perPage;
        const char* message;  // empty: accepted
    };
    const QString sizeRange = "The thumbnail size must be a number from 16 to 640 pixels.";
    const QString pageRange = "The fixed number of thumbnails on a page must be a number from 1 to 1000.";
    // 15 lies just below the smallest size and 99999 is the most five digits allow; 640/1000 and
    // 16/1 are the edges that must still pass, and an empty field is refused like an out-of-range
    // one.
    const Case cases[] = {{"", "30", "size"},       {"0", "30", "size"}, {"99999", "30", "size"},
                          {"15", "30", "size"},     {"100", "", "page"}, {"100", "0", "page"},
                          {"100", "99999", "page"}, {"640", "1000", ""}, {"16", "1", ""}};
    for (const Case& k : cases) {
        // Labels any failure with the size and page pair of the case.
        SCOPED_TRACE(std::string(k.size) + " / " + k.perPage);
        prompts.messages.clear();
        prepare();
        // Starting on the last page lets the check below show that a refusal switches back to the
        // Thumbnails page.
        dialog.pages()->setCurrentIndex(4);
        // Shown so that isVisible can tell whether OK closed the dialog.
        dialog.show();
        dialog.sizeEdit()->setText(QString::fromLatin1(k.size));
        dialog.perPageEdit()->setText(QString::fromLatin1(k.perPage));
        dialog.okButton()->click();
        // The first letter picks the message: 's' for size, 'p' for page; an empty message matches
        // neither and gives an empty string, meaning accepted.
        const QString message = k.message[0] == 's' ? sizeRange : k.message[0] == 'p' ? pageRange : QString();
        if (message.isEmpty()) {
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_TRUE(prompts.messages.empty());
            continue;
        }
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].text, message);
        EXPECT_EQ(prompts.messages[0].icon, Prompts::Icon::Warning);
        EXPECT_EQ(dialog.pages()->currentIndex(), 0) << "the Thumbnails page shows the field";
        // Closes the dialog before the next case refills it.
        dialog.reject();
    }
}

TEST_F(OptionsDialogTest, PasswordPage) {
    prepare();
    // A fresh catalog holds no password, so the page starts unchecked with its edit and button
    // off.
    EXPECT_EQ(dialog.passwordStateLabel()->text(), "Password not set.");
    EXPECT_FALSE(dialog.passwordBox()->isChecked());
    EXPECT_FALSE(dialog.passwordEdit()->isEnabled());
    EXPECT_FALSE(dialog.setPasswordButton()->isEnabled());
    dialog.show();
    // Index 3 is the Password page.
    dialog.pages()->setCurrentIndex(3);
    // Checking the box enables the Set button; with nothing stored, no reminder appears.
    dialog.passwordBox()->click();
    EXPECT_TRUE(dialog.setPasswordButton()->isEnabled());
    EXPECT_TRUE(prompts.messages.empty()) << "no password stored yet: no reminder";

    struct Case {
        QString first, retyped, message;
    };
    const QString tooLong(33, QLatin1Char('x'));
    // Spaces alone count as empty, 33 characters count as too long, and a retype that differs only
    // in case is refused, so the comparison is case sensitive.
    const Case refusals[] = {{"   ", "   ", kPasswordEmpty},
                             {tooLong, tooLong, kPasswordTooLong},
                             {"secret", "Secret", kPasswordWrongRetype}};
    for (const Case& k : refusals) {
        prompts.messages.clear();
        dialog.passwordEdit()->setText(k.first);
        dialog.retypeEdit()->setText(k.retyped);
        dialog.setPasswordButton()->click();
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].text, k.message);
        EXPECT_EQ(prompts.messages[0].icon, Prompts::Icon::Warning);
        // After every refusal both edits are cleared and the drive table stays unprotected.
        EXPECT_TRUE(dialog.passwordEdit()->text().isEmpty());
        EXPECT_TRUE(dialog.retypeEdit()->text().isEmpty());
        EXPECT_EQ(protectionState(catalog.driveTable()), Protection::None);
    }

    prompts.messages.clear();
    dialog.passwordEdit()->setText("secret");
    dialog.retypeEdit()->setText("secret");
    dialog.setPasswordButton()->click();
    // Exactly one message, the one for a new password.
    EXPECT_EQ(prompts.texts(), QStringList{kNewPasswordStored});
    EXPECT_EQ(dialog.passwordStateLabel()->text(), "Password was set.");
    EXPECT_EQ(protectionState(catalog.driveTable()), Protection::On) << "stored at once";
    EXPECT_TRUE(passwordAccepted(catalog.driveTable(), QStringLiteral("secret")));

    // Cancel keeps the stored password and clears the status line.
    dialog.reject();
    EXPECT_TRUE(dialog.passwordStateLabel()->text().isEmpty());
    EXPECT_EQ(protectionState(catalog.driveTable()), Protection::On);

    // With protection off, checking the box again reminds of the stored password.
    applyProtection(catalog.driveTable(), false);
    prepare();
    EXPECT_EQ(dialog.passwordStateLabel()->text(), "Password was set.");
    EXPECT_FALSE(dialog.passwordBox()->isChecked());
    prompts.messages.clear();
    dialog.show();
    dialog.passwordBox()->click();
    EXPECT_EQ(prompts.texts(), QStringList{kSomePasswordStored});
    // Checking the box is enough for values() to report protection on.
    EXPECT_TRUE(dialog.values().passwordProtection);
    dialog.reject();
}

TEST_F(OptionsDialogTest, TheDotButtonChoosesAProgramOrADesktopApplication) {
    // The desktop-entry case expects its Exec program "sh" resolved to this full path.
    const QString sh = QStandardPaths::findExecutable("sh");
    ASSERT_FALSE(sh.isEmpty());
    const QString tool = executable("tool");
    writeAll(box.file("plain.txt"), "text");
    // Exec with a field code only: the code is dropped and "sh" resolves through the path.
    writeAll(box.file("shell.desktop"), "[Desktop Entry]\nName=Shell\nExec=sh %U\nType=Application\n");
    // Here the program would be "env" with arguments of its own, which the dialog refuses.
    writeAll(box.file("wrapped.desktop"), "[Desktop Entry]\nExec=env LANG=C sh %f\n");
    writeAll(box.file("action.desktop"),
             "[Desktop Action x]\nExec=sh\n[Desktop Entry]\nName=None\n");  // no Exec of the entry
    struct Case {
        QString chosen;
        QString stored;   // empty: refused, the field keeps its text
        QString message;  // a part of the message, for refusals
    };
    const Case cases[] = {{tool, tool, {}},
                          {box.file("shell.desktop"), sh, {}},
                          {box.file("plain.txt"), {}, "is not an executable program"},
                          {box.file("wrapped.desktop"), {}, "arguments of its own (LANG=C sh)"},
                          {box.file("action.desktop"), {}, "names no program"},
                          {{}, {}, {}}};  // cancelled
    for (const Case& k : cases) {
        SCOPED_TRACE(k.chosen.toStdString());
        prepare();
        dialog.editorPathEdit()->setText("/before");
        prompts.messages.clear();
        prompts.openStarts.clear();
        // The file dialog answers with this one path; the empty path is taken as a cancel.
        prompts.openFiles = {k.chosen};
        dialog.chooseEditorButton()->click();
        ASSERT_EQ(prompts.openStarts.size(), 1u);
        // The file dialog always opens in /usr/bin, whatever the field holds.
        EXPECT_EQ(prompts.openStarts[0], "/usr/bin");
        // A refusal or a cancel leaves the earlier "/before" in place.
        EXPECT_EQ(dialog.editorPathEdit()->text(), k.stored.isEmpty() ? QString("/before") : k.stored);
        if (k.message.isEmpty()) {
            EXPECT_TRUE(prompts.messages.empty());
        } else {
            ASSERT_EQ(prompts.messages.size(), 1u);
            // Only part of the message is checked; the full text is printed on failure.
            EXPECT_TRUE(prompts.messages[0].text.contains(k.message))
                << prompts.messages[0].text.toStdString();
        }
    }
}

}  // namespace
}  // namespace pelorin::test
