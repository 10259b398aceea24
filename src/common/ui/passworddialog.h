#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace pelorin {

// Shows every typed character of a password edit as "X", whatever the desktop style would use.
void maskWithX(QLineEdit* edit);

// The album password prompt: a label, a masked edit, "OK" (default) and "Cancel".
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    PasswordDialog(const QString& caption, const QString& label, QWidget* parent = nullptr);

    [[nodiscard]] QString password() const;

    [[nodiscard]] QLabel* passwordCaption() const { return mPasswordCaption; }
    [[nodiscard]] QLineEdit* passwordEdit() const { return mPasswordEdit; }

private:
    QLabel* mPasswordCaption;
    QLineEdit* mPasswordEdit;
};

}  // namespace pelorin
