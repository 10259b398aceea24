#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

namespace pelorin {

// "EXIF information": the whole EXIF text of a picture, read-only, unwrapped, with both scroll
// bars, and "OK".
class ExifInfoDialog : public QDialog {
    Q_OBJECT
public:
    explicit ExifInfoDialog(QWidget* parent = nullptr);

    void setLines(const QStringList& lines);
    [[nodiscard]] QPlainTextEdit* text() const { return mText; }
    [[nodiscard]] QPushButton* okButton() const { return mOk; }

private:
    QPlainTextEdit* mText;
    QPushButton* mOk;
};

}  // namespace pelorin
