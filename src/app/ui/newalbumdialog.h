#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace pelorin {

class Prompts;

inline const QString kTypeAlbumName = QStringLiteral("Please type the name of new album");

// "New album": asks for the name of an album to create or open. The edit keeps its text from one
// use to the next; characters that file names may not hold never get into it, typed or pasted.
class NewAlbumDialog : public QDialog {
    Q_OBJECT
public:
    explicit NewAlbumDialog(Prompts& prompts, QWidget* parent = nullptr);

    // The name as typed, spaces included.
    [[nodiscard]] QString albumName() const;

    // OK: refuses an empty name with a message and stays open.
    void accept() override;

    [[nodiscard]] QLabel* nameCaption() const { return mNameCaption; }
    [[nodiscard]] QLineEdit* nameEdit() const { return mNameEdit; }

private:
    Prompts& mPrompts;
    QLabel* mNameCaption;
    QLineEdit* mNameEdit;
};

}  // namespace pelorin
