/*
 * Builds the EXIF dialog in code: a read-only, unwrapped text area above an OK button that accepts
 * the dialog.
 */
#include "view/ui/exifinfodialog.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelorin {

ExifInfoDialog::ExifInfoDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("EXIF information"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    mText = new QPlainTextEdit(this);
    mText->setObjectName(QStringLiteral("Memo1"));
    mText->setReadOnly(true);
    mText->setLineWrapMode(QPlainTextEdit::NoWrap);
    mText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Stretch factor 1 gives the text area all the extra height; the stretch added before the
    // button keeps OK at the right.
    column->addWidget(mText, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    mOk = new QPushButton(QStringLiteral("OK"), this);
    mOk->setObjectName(QStringLiteral("Button1"));
    mOk->setDefault(true);
    row->addWidget(mOk);
    column->addLayout(row);
    connect(mOk, &QPushButton::clicked, this, &QDialog::accept);
    resize(429, 418);
}

void ExifInfoDialog::setLines(const QStringList& lines) {
    // Replaces the whole text, one list entry per line.
    mText->setPlainText(lines.join(QLatin1Char('\n')));
}

}  // namespace pelorin
