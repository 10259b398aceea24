#pragma once

#include <QString>

namespace pelorin {

// What the "..." of the "Open with..." page makes of a chosen file. "Open file with..." starts
// the editor as a program with an argument list, so a desktop application is stored as the
// program its entry's Exec line names (looked up on PATH when the line names it bare).
struct EditorChoice {
    QString program;  // empty when refused
    QString error;    // why it was refused
};

// An executable file is taken as it is; a ".desktop" file gives its Exec program, provided the
// line holds nothing but the program and field codes such as %f or %U: other arguments would have
// to come before the picture's path, which "Open file with..." puts first. Anything else is
// refused with a message.
EditorChoice editorFromChosenFile(const QString& path);

}  // namespace pelorin
