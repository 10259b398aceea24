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
    // DefaultNo is no button: added to Yes | No it makes "No" the default button, so that Enter
    // does not confirm a destructive question. Without it the toolkit's default stands.
    enum Button { Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8, DefaultNo = 0x100 };

    virtual ~Prompts() = default;
    // Shows a modal message with the given buttons (a combination of Button, with DefaultNo when
    // "No" is to be the default); returns the one pressed, never DefaultNo.
    virtual int message(const QString& text, Icon icon, int buttons = Ok) = 0;
    // The album password prompt; nullopt when the user cancels.
    virtual std::optional<QString> password(const QString& caption, const QString& label) = 0;
    // A folder to work in; empty when cancelled.
    virtual QString chooseFolder(const QString& caption, const QString& start) = 0;
    // A file to write, `proposed` filled in, the choice narrowed by `filter` ("JPEG file
    // (*.jpg)"); empty when cancelled. A front end without dialogs cancels.
    virtual QString chooseSaveFile(const QString& caption, const QString& proposed, const QString& filter) {
        (void)caption, (void)proposed, (void)filter;
        return {};
    }
    // An existing file to read, starting at `start` (a folder or a file), narrowed by `filter`;
    // empty when cancelled. A front end without dialogs cancels.
    virtual QString chooseOpenFile(const QString& caption, const QString& start, const QString& filter) {
        (void)caption, (void)start, (void)filter;
        return {};
    }
};

}  // namespace pelorin
