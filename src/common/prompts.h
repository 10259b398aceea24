#pragma once

#include <QString>
#include <optional>

namespace pelorin {

// Every message box, question and chooser goes through this interface: the program installs one
// that shows dialogs; tests install one that records each text and gives scripted answers.
// Texts are shown as they stand.
class Prompts {
public:
    enum class Icon { Information, Warning, Error, Question };
    enum Button { Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8 };

    virtual ~Prompts() = default;
    // Shows a modal message with the given buttons (a combination of Button); returns the one pressed.
    virtual int message(const QString& text, Icon icon, int buttons = Ok) = 0;
    // The album password prompt; nullopt when the user cancels.
    virtual std::optional<QString> password(const QString& caption, const QString& label) = 0;
    // A folder to work in; empty when cancelled.
    virtual QString chooseFolder(const QString& caption, const QString& start) = 0;
};

}  // namespace pelorin
