#include "common/ui/passworddialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelorin {

namespace {
// QLineEdit asks its style for the mask character; the desktop styles answer a bullet.
class XMaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return 'X';
        // No moment where the last typed character shows in clear.
        if (hint == SH_LineEdit_PasswordMaskDelay) return 0;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};
}  // namespace

void maskWithX(QLineEdit* edit) {
    // The style must outlive the edit; owned by it. A null base style means the application's.
    auto* style = new XMaskStyle;
    style->setParent(edit);
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
}

PasswordDialog::PasswordDialog(const QString& caption, const QString& label, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    mPasswordCaption = new QLabel(label, this);
    mPasswordEdit = new QLineEdit(this);
    maskWithX(mPasswordEdit);
    mPasswordCaption->setBuddy(mPasswordEdit);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mPasswordCaption);
    layout->addWidget(mPasswordEdit);
    layout->addWidget(buttons);
    setMinimumWidth(300);
    mPasswordEdit->setFocus();
}

QString PasswordDialog::password() const {
    return mPasswordEdit->text();
}

}  // namespace pelorin
