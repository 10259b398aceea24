// Start-up: the old-structure question and the converter, the splash window, and the Qt
// prompts with the password dialog.
#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include "app/startup.h"
#include "app/ui/splashwindow.h"
#include "common/ui/passworddialog.h"
#include "common/ui/qtprompts.h"
#include "support/windowfixture.h"

namespace pelorin::test {
namespace {

// Each case builds a new home with or without a DBVersion key, an old picdata.db and a converter
// script, then checks the question, the return value and whether the converter ran.
TEST(Startup, OldStructureQuestionAndConverter) {
    struct Case {
        const char* name;
        const char* dbVersion;  // nullptr: key absent
        bool oldPicdata;        // "picdata.db" directly in "Albums"
        int answer;
        bool converter;
        // asked: the question was shown; goesOn: what convertOldStructure returns; converted: the
        // script wrote its working directory.
        bool asked, goesOn, converted;
    };
    // DBVersion 1.1 silences the question even with an old picdata.db, while 1.0 or no key asks;
    // declining stops start-up, and saying Yes without a converter still goes on.
    const Case cases[] = {
        {"current structure", "1.1", true, Prompts::No, false, false, true, false},
        {"nothing old", nullptr, false, Prompts::No, false, false, true, false},
        {"declined", nullptr, true, Prompts::No, true, true, false, false},
        {"no converter", "1.0", true, Prompts::Yes, false, true, true, false},
        {"converted", nullptr, true, Prompts::Yes, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        if (c.dbVersion) IniFile(home.file("pelorin.ini")).writeText("Basic", "DBVersion", c.dbVersion);
        if (c.oldPicdata) home.write("Albums/picdata.db", "old");
        if (c.converter) {
            // Tells where it ran; the answer only counts when the program waited for it.
            home.write(kConverterFileName, "#!/bin/sh\nsleep 0.2\npwd > converted.txt\n");
            // Read and execute for the owner only, enough to run the script.
            QFile(home.file(kConverterFileName)).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        }
        AppSession shell(home.path());
        ScriptedPrompts prompts;
        // One scripted answer per case; it is left unused when nothing is asked.
        prompts.answers.push_back(c.answer);
        EXPECT_EQ(convertOldStructure(shell, prompts), c.goesOn);
        EXPECT_EQ(prompts.messages.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(prompts.messages[0].text,
                      "Sorry, but database has old structure.\n Do you want start convertion now?");
            EXPECT_EQ(prompts.messages[0].icon, Prompts::Icon::Information);
            EXPECT_EQ(prompts.messages[0].buttons, Prompts::Yes | Prompts::No);
        }
        // The script ran with the home as its working directory, since pwd printed that path; the
        // file is empty or absent when no conversion ran.
        EXPECT_EQ(readAll(home.file("converted.txt")).trimmed(),
                  c.converted ? home.path().toUtf8() : QByteArray());
    }
}

TEST(Startup, SplashWindow) {
    const std::pair<const char*, const char*> versions[] = {{"1.8.0.0", "Version 1.8.0"},
                                                            {"0.1.0", "Version 0.1.0"},
                                                            {"2", "Version 2.0.0"},
                                                            {"x.3", "Version 0.3.0"}};
    for (auto [in, out] : versions) EXPECT_EQ(splashVersionText(in), out) << in;

    SplashWindow splash("1.8.0.0");
    splash.showNow();
    // A fixed size of 251 by 137.
    EXPECT_EQ(splash.size(), QSize(251, 137));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    const QImage shot = splash.grab().toImage();
    EXPECT_EQ(shot.pixelColor(125, 110), QColor(Qt::white));  // white between the texts
    EXPECT_NE(shot.pixelColor(0, 60), QColor(Qt::white));     // the frame
}

// Runs `act` on the modal dialog as soon as it shows.
void onModal(const std::function<void(QWidget*)>& act) {
    // Queued at zero delay, the call runs once the blocking prompt has started its own event loop,
    // so the modal widget is already active; a failed assert here leaves only this lambda.
    QTimer::singleShot(0, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        act(modal);
    });
}

TEST(Startup, QtPromptsShowsTheBoxAndReturnsThePressedButton) {
    struct Case {
        Prompts::Icon icon;
        int buttons;
        QMessageBox::Icon boxIcon;
        QMessageBox::StandardButton press;
        int answer;
    };
    const Case cases[] = {
        {Prompts::Icon::Information, Prompts::Yes | Prompts::No, QMessageBox::Information, QMessageBox::No,
         Prompts::No},
        {Prompts::Icon::Error, Prompts::Ok, QMessageBox::Critical, QMessageBox::Ok, Prompts::Ok},
        {Prompts::Icon::Warning, Prompts::Ok | Prompts::Cancel, QMessageBox::Warning, QMessageBox::Cancel,
         Prompts::Cancel},
        {Prompts::Icon::Question, Prompts::Yes | Prompts::No, QMessageBox::Question, QMessageBox::Yes,
         Prompts::Yes},
    };
    QtPrompts prompts;
    for (const Case& c : cases) {
        QString title, text;
        QMessageBox::Icon icon{};
        int buttonCount = 0;
        // Must be queued before message(), which blocks until a button ends the box.
        onModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttonCount = static_cast<int>(box->buttons().size());
            // Pressing the case's button ends the box, and message() returns the matching Prompts
            // answer.
            box->button(c.press)->click();
        });
        EXPECT_EQ(prompts.message("Line one\nline two", c.icon, c.buttons), c.answer);
        EXPECT_EQ(title, "Pelorin");
        EXPECT_EQ(text, "Line one\nline two");
        EXPECT_EQ(icon, c.boxIcon);
        // One button per flag set: Yes|No gives 2, Ok alone gives 1.
        EXPECT_EQ(buttonCount, std::popcount(static_cast<unsigned>(c.buttons)));
    }
}

// DefaultNo adds no button but makes "No" the default, so that Enter answers No.
TEST(Startup, QtPromptsDefaultNoMakesEnterAnswerNo) {
    struct Case {
        int buttons;
        QMessageBox::StandardButton defaultButton;
        int enterAnswers;
    };
    const Case cases[] = {
        {Prompts::Yes | Prompts::No, QMessageBox::NoButton, Prompts::Yes},  // left to Qt: the first button
        {Prompts::Yes | Prompts::No | Prompts::DefaultNo, QMessageBox::No, Prompts::No},
    };
    QtPrompts prompts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        QMessageBox::StandardButton shownDefault = QMessageBox::NoButton;
        int buttonCount = 0;
        onModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            shownDefault = box->standardButton(box->defaultButton());
            buttonCount = static_cast<int>(box->buttons().size());
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // Return presses the box's default button, or the one Qt picks when none is set.
            QApplication::sendEvent(box, &enter);
        });
        EXPECT_EQ(prompts.message("Delete?", Prompts::Icon::Question, c.buttons), c.enterAnswers);
        EXPECT_EQ(shownDefault, c.defaultButton);
        // Both cases show only Yes and No, so DefaultNo never becomes a button.
        EXPECT_EQ(buttonCount, 2);
    }
}

TEST(Startup, PasswordPromptMasksWithXAndReturnsTheText) {
    PasswordDialog dlg("Pelorin password protection", "Enter password:");
    EXPECT_EQ(dlg.windowTitle(), "Pelorin password protection");
    EXPECT_EQ(dlg.passwordCaption()->text(), "Enter password:");
    EXPECT_EQ(dlg.passwordEdit()->echoMode(), QLineEdit::Password);
    // The line edit's style masks each character with 'X'.
    EXPECT_EQ(dlg.passwordEdit()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                     dlg.passwordEdit()),
              'X');

    QtPrompts prompts;
    // Spaces at both ends survive accept; reject gives no value at all.
    const std::pair<bool, std::optional<QString>> cases[] = {{true, QString(" my secret ")},
                                                             {false, std::nullopt}};
    for (const auto& [ok, want] : cases) {
        QString caption;
        // The case's ok flag is copied into the lambda by an init-capture.
        onModal([&, ok = ok](QWidget* w) {
            auto* d = qobject_cast<PasswordDialog*>(w);
            ASSERT_NE(d, nullptr);
            caption = d->windowTitle();
            d->passwordEdit()->setText(" my secret ");
            QStringList defaults;
            for (QPushButton* b : d->findChildren<QPushButton*>())
                if (b->isDefault()) defaults << b->text();
            // OK is the one default button, so Enter accepts.
            EXPECT_EQ(defaults, QStringList{"OK"});
            if (ok)
                d->accept();
            else
                d->reject();
        });
        // Returns the typed text on accept and an empty optional on reject.
        EXPECT_EQ(prompts.password("Pelorin password protection", "Enter password:"), want);
        EXPECT_EQ(caption, "Pelorin password protection");
    }
}

}  // namespace
}  // namespace pelorin::test
