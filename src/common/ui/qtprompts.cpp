/*
 * Shows modal dialogs on behalf of the `Prompts` interface. Each dialog is wrapped in an `Aside`,
 * which hides the obscuring window for the dialog's lifetime and shows it again afterwards.
 * Message boxes translate the interface's button flags to Qt buttons and translate the pressed
 * button back.
 */
#include "common/ui/qtprompts.h"

#include <QFileDialog>
#include <QMessageBox>

#include "common/ui/passworddialog.h"

namespace pelorin {

// Hides the obscuring window for the life of one dialog.
class QtPrompts::Aside {
public:
    // Only a window that was visible is hidden, so only that one is shown again.
    explicit Aside(QWidget* w) : mWidget(w), mWasVisible(w && w->isVisible()) {
        if (mWasVisible) mWidget->hide();
    }
    // The QPointer turns null if the window was deleted while the dialog ran, so it is not touched
    // then.
    ~Aside() {
        if (mWasVisible && mWidget) mWidget->show();
    }
    Aside(const Aside&) = delete;
    Aside& operator=(const Aside&) = delete;

private:
    QPointer<QWidget> mWidget;
    bool mWasVisible;
};

namespace {
QMessageBox::Icon boxIcon(Prompts::Icon icon) {
    switch (icon) {
        case Prompts::Icon::Information:
            return QMessageBox::Information;
        case Prompts::Icon::Warning:
            return QMessageBox::Warning;
        case Prompts::Icon::Error:
            return QMessageBox::Critical;
        case Prompts::Icon::Question:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// Pairs each flag of `Prompts` with its Qt button; `message` uses it in both directions.
constexpr std::pair<int, QMessageBox::StandardButton> kButtons[] = {{Prompts::Yes, QMessageBox::Yes},
                                                                    {Prompts::No, QMessageBox::No},
                                                                    {Prompts::Ok, QMessageBox::Ok},
                                                                    {Prompts::Cancel, QMessageBox::Cancel}};
}  // namespace

int QtPrompts::message(const QString& text, Icon icon, int buttons) {
    Aside aside(mObscuring);
    QMessageBox box(boxIcon(icon), QStringLiteral("Pelorin"), text, QMessageBox::NoButton, mParent);
    for (const auto& [ours, qt] : kButtons)
        if (buttons & ours) box.addButton(qt);
    // A call with no known button flags still gets an OK button.
    if (box.buttons().isEmpty()) box.addButton(QMessageBox::Ok);
    // DefaultNo only takes effect when No is offered.
    if ((buttons & DefaultNo) && (buttons & No)) box.setDefaultButton(QMessageBox::No);
    box.exec();
    // When the box is closed without a button, clickedButton is null and this yields NoButton,
    // which matches no entry below.
    const auto pressed = box.standardButton(box.clickedButton());
    for (const auto& [ours, qt] : kButtons)
        if (pressed == qt) return ours;
    // Closed by Escape or the window frame: the gentlest answer offered.
    for (int b : {Cancel, No, Ok})
        if (buttons & b) return b;
    return Ok;
}

std::optional<QString> QtPrompts::password(const QString& caption, const QString& label) {
    Aside aside(mObscuring);
    PasswordDialog dlg(caption, label, mParent);
    // Cancelling gives nullopt, which is distinct from an accepted empty password.
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.password();
}

QString QtPrompts::chooseFolder(const QString& caption, const QString& start) {
    Aside aside(mObscuring);
    // Each file dialog returns an empty string when cancelled.
    return QFileDialog::getExistingDirectory(mParent, caption, start);
}

QString QtPrompts::chooseSaveFile(const QString& caption, const QString& proposed, const QString& filter) {
    Aside aside(mObscuring);
    return QFileDialog::getSaveFileName(mParent, caption, proposed, filter);
}

QString QtPrompts::chooseOpenFile(const QString& caption, const QString& start, const QString& filter) {
    Aside aside(mObscuring);
    return QFileDialog::getOpenFileName(mParent, caption, start, filter);
}

}  // namespace pelorin
