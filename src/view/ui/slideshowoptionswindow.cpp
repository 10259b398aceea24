/*
 * A non-modal options window built from two text fields, two check boxes, a slider and an OK
 * button, each validated and reported on its own. Each keystroke in a number field goes through
 * `wholeNumber` and an inclusive range check; accepted text updates the last accepted value and
 * emits at once, while bad text waits for `editingFinished` to be refused and reverted. The slider
 * and the transparency field drive each other, with signal blockers breaking the loop.
 * `showValues` fills every control silently, and the check boxes forward their clicks unchanged.
 */
#include "view/ui/slideshowoptionswindow.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace pelorin {

namespace {
// Both text that is no number and a number outside [low, high] give nothing; e.g. for transparency
// "256" and "-1" are refused, "0" and "255" pass.
std::optional<int> inRange(const QString& text, int low, int high) {
    const std::optional<int> v = wholeNumber(text);
    if (!v || *v < low || *v > high) return std::nullopt;
    return v;
}

std::optional<int> intervalValue(const QString& text) {
    return inRange(text, 0, SlideShowOptionsWindow::kMaxIntervalSeconds);
}

std::optional<int> transparencyValue(const QString& text) {
    return inRange(text, 0, SlideShowOptionsWindow::kMaxTransparency);
}
}  // namespace

// The text is trimmed first, so " 12 " gives 12; a leading minus parses, so "-3" is a number here
// and only the range check refuses it.
std::optional<int> wholeNumber(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return v;
}

// A top-level window kept above the others even when it has a parent, so it stays usable over a
// full-screen preview.
SlideShowOptionsWindow::SlideShowOptionsWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(QStringLiteral("Slide show options"));

    auto* column = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    column->addLayout(fields);
    // The member defaults (3 seconds, alpha 255) are shown until `showValues` brings the real
    // ones.
    mInterval = new QLineEdit(QString::number(mIntervalSeconds), this);
    mInterval->setObjectName(QStringLiteral("Edit1"));
    auto* intervalCaption = new QLabel(QStringLiteral("Interval (in a seconds):"), this);
    intervalCaption->setBuddy(mInterval);
    fields->addWidget(intervalCaption, 0, 0);
    fields->addWidget(mInterval, 0, 1);
    mStretch = new QCheckBox(QStringLiteral("Stretch to full screen"), this);
    mStretch->setObjectName(QStringLiteral("cbStretch"));
    // Checked to match the stretching default the controller starts with, until `showValues` says
    // otherwise.
    mStretch->setChecked(true);
    fields->addWidget(mStretch, 1, 0, 1, 2);
    mTransparent = new QCheckBox(QStringLiteral("Enable transparent"), this);
    mTransparent->setObjectName(QStringLiteral("cbTransparent"));
    fields->addWidget(mTransparent, 2, 0, 1, 2);
    mTransparency = new QLineEdit(QString::number(mAlpha), this);
    mTransparency->setObjectName(QStringLiteral("Edit2"));
    auto* transparencyCaption = new QLabel(QStringLiteral("Transparency:"), this);
    transparencyCaption->setBuddy(mTransparency);
    fields->addWidget(transparencyCaption, 3, 0);
    fields->addWidget(mTransparency, 3, 1);
    mSlider = new QSlider(Qt::Horizontal, this);
    mSlider->setObjectName(QStringLiteral("TrackBar2"));
    mSlider->setRange(0, kMaxTransparency);
    mSlider->setTickInterval(10);
    mSlider->setTickPosition(QSlider::TicksBothSides);
    mSlider->setValue(mAlpha);
    column->addWidget(mSlider);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    mOk = new QPushButton(QStringLiteral("OK"), this);
    mOk->setObjectName(QStringLiteral("Button1"));
    buttons->addWidget(mOk);
    column->addLayout(buttons);

    // `textChanged` fires on every keystroke and on any `setText`, which is why every programmatic
    // write below blocks signals; `editingFinished` comes on Return or loss of focus.
    connect(mInterval, &QLineEdit::textChanged, this, &SlideShowOptionsWindow::readInterval);
    connect(mInterval, &QLineEdit::editingFinished, this, &SlideShowOptionsWindow::finishInterval);
    connect(mTransparency, &QLineEdit::textChanged, this, &SlideShowOptionsWindow::readTransparency);
    connect(mTransparency, &QLineEdit::editingFinished, this, &SlideShowOptionsWindow::finishTransparency);
    // The slider writes the field, and the field sets the value.
    connect(mSlider, &QSlider::valueChanged, mTransparency,
            [this](int v) { mTransparency->setText(QString::number(v)); });
    connect(mStretch, &QCheckBox::clicked, this, &SlideShowOptionsWindow::stretchClicked);
    connect(mTransparent, &QCheckBox::clicked, this, &SlideShowOptionsWindow::transparentClicked);
    // OK only closes: every accepted value has already been sent while typing.
    connect(mOk, &QPushButton::clicked, this, &QWidget::close);
}

void SlideShowOptionsWindow::showValues(int intervalSeconds, int transparency, bool stretch,
                                        bool transparent) {
    mIntervalSeconds = intervalSeconds;
    mAlpha = transparency;
    // All three blockers together stop the field writes from emitting changes and stop the slider
    // from writing the field back.
    const QSignalBlocker a(mInterval), b(mTransparency), c(mSlider);
    mInterval->setText(QString::number(intervalSeconds));
    mTransparency->setText(QString::number(transparency));
    mSlider->setValue(transparency);
    mStretch->setChecked(stretch);
    mTransparent->setChecked(transparent);
}

// Invalid text keeps the last accepted value and emits nothing, so a half-typed value never
// reaches the show.
void SlideShowOptionsWindow::readInterval() {
    const std::optional<int> seconds = intervalValue(mInterval->text());
    if (!seconds) return;
    mIntervalSeconds = *seconds;
    emit intervalChanged(*seconds);
}

void SlideShowOptionsWindow::readTransparency() {
    const std::optional<int> alpha = transparencyValue(mTransparency->text());
    if (!alpha) return;
    mAlpha = *alpha;
    {
        // Set by the field: the slider must not write the field back under the cursor.
        const QSignalBlocker quiet(mSlider);
        mSlider->setValue(*alpha);
    }
    emit transparencyChanged(*alpha);
}

// The text shown again first: the message box takes the focus, which ends the editing once more.
void SlideShowOptionsWindow::finishInterval() {
    const QString typed = mInterval->text();
    // Valid text was already taken by `readInterval`; only a refused text needs work here.
    if (intervalValue(typed)) return;
    {
        const QSignalBlocker quiet(mInterval);
        // Blocked so that restoring the old text does not pass through `readInterval` and emit the
        // old value again. E.g. last accepted 5, typed "abc": the field shows "5" and the message
        // names "abc".
        mInterval->setText(QString::number(mIntervalSeconds));
    }
    emit valueRefused(
        QStringLiteral("\"%1\" is not a valid interval: enter a whole number of seconds, 0 or more")
            .arg(typed));
}

void SlideShowOptionsWindow::finishTransparency() {
    const QString typed = mTransparency->text();
    if (transparencyValue(typed)) return;
    {
        const QSignalBlocker quiet(mTransparency);
        // Same restore as for the interval: blocked, so the slider and the listeners are not told
        // the old alpha a second time.
        mTransparency->setText(QString::number(mAlpha));
    }
    emit valueRefused(QStringLiteral("\"%1\" is not a valid transparency: enter a whole number from 0 to %2")
                          .arg(typed, QString::number(kMaxTransparency)));
}

}  // namespace pelorin
