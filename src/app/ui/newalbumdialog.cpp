/*
 * Supplies the New album dialog: a caption, a name edit whose validator strips what
 * filterAlbumNameInput drops, and OK/Cancel, with the name checked once more by
 * isAcceptableAlbumName when OK is pressed.
 */
#include "app/ui/newalbumdialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

#include "app/albums.h"
#include "common/prompts.h"

namespace pelorin {

namespace {
// QLineEdit takes the text a validator hands back, so dropping characters here covers typing,
// pasting and drops alike, and keeps the cursor where the user expects it.
class AlbumNameValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Always answers Acceptable after filtering, so the edit never blocks input; an empty name is
    // caught only in accept.
    State validate(QString& input, int& pos) const override {
        const QString kept = filterAlbumNameInput(input);
        if (kept.size() != input.size()) {
            // The cursor moves back by the number of characters dropped before it: if the filter
            // drops one of the first three characters and pos is 3, pos becomes 2.
            pos -= static_cast<int>(input.left(pos).size() - filterAlbumNameInput(input.left(pos)).size());
            input = kept;
        }
        return Acceptable;
    }
};
}  // namespace

NewAlbumDialog::NewAlbumDialog(Prompts& prompts, QWidget* parent) : QDialog(parent), mPrompts(prompts) {
    setObjectName(QStringLiteral("FNewAlbum"));
    setWindowTitle(QStringLiteral("New album"));
    mNameCaption = new QLabel(QStringLiteral("Name for new album:"), this);
    mNameEdit = new QLineEdit(this);
    mNameEdit->setValidator(new AlbumNameValidator(mNameEdit));
    mNameCaption->setBuddy(mNameEdit);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &NewAlbumDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mNameCaption);
    layout->addWidget(mNameEdit);
    layout->addWidget(buttons);
    setMinimumWidth(300);
}

QString NewAlbumDialog::albumName() const {
    return mNameEdit->text();
}

void NewAlbumDialog::accept() {
    // On refusal the dialog stays open with focus back in the edit, and the text is kept for
    // correction.
    if (!isAcceptableAlbumName(mNameEdit->text())) {
        mNameEdit->setFocus();
        mPrompts.message(kTypeAlbumName, Prompts::Icon::Information, Prompts::Ok);
        return;
    }
    QDialog::accept();
}

}  // namespace pelorin
