/*
 * Builds the five-tab Options dialog and moves values between its controls and an OptionsValues:
 * prepare fills every control and resets the password page, values reads them back, and accept
 * lets the dialog close only when both number fields lie in their ranges. The password page acts
 * at once rather than on OK: Set new password stores through setNewPassword on the drives table
 * that prepare handed over, and the state label's text doubles as the record of whether a password
 * is stored. done clears the password fields and label on every close, so prepare must run before
 * each showing.
 */
#include "app/ui/optionsdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "app/editorchoice.h"
#include "app/password.h"
#include "common/prompts.h"
#include "common/settings.h"
#include "common/ui/passworddialog.h"

namespace pelorin {

namespace {

// Digits only, five at most: typed, pasted or dropped.
QLineEdit* numberEdit(QWidget* parent) {
    // The length limit and the digits-only pattern keep the text to at most five digits; an empty
    // field still passes the validator and is caught later by numberIn.
    auto* e = new QLineEdit(parent);
    e->setMaxLength(5);
    // The width fits six zeros plus 16 pixels of margin.
    e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

QComboBox* filterBox(QWidget* parent) {
    auto* box = new QComboBox(parent);
    // Each item holds its filter code as data; values reads it back with currentData, and prepare
    // finds the item with filterChoiceIndex.
    for (const FilterChoice& f : kFilterChoices) box->addItem(QString::fromLatin1(f.caption), f.code);
    return box;
}

// The number in the field when it lies in [low, high].
std::optional<int> numberIn(const QLineEdit* edit, int low, int high) {
    bool ok = false;
    // Empty or non-numeric text makes toInt fail and gives nullopt, just as a number outside the
    // range does; the bounds are inclusive, so low and high themselves pass.
    const int v = edit->text().toInt(&ok);
    if (!ok || v < low || v > high) return std::nullopt;
    return v;
}

// Indexed by blind mode: the text at index n goes on the radio button with id n in makeSections.
const char* const kSectionShowTexts[] = {"Always show all images",
                                         "Hide thumbnails on application start only",
                                         "Hide thumbnails on every section change"};

}  // namespace

OptionsDialog::OptionsDialog(Prompts& prompts, QWidget* parent) : QDialog(parent), mPrompts(prompts) {
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Options"));
    auto* v = new QVBoxLayout(this);
    mPages = new QTabWidget(this);
    // All five pages in sight: the dialog widens to its tabs instead of scrolling them.
    mPages->setUsesScrollButtons(false);
    // Tab order matters: refuse switches to index 0, the Thumbnails page, which holds both number
    // fields.
    mPages->addTab(makeThumbnails(), QStringLiteral("Thumbnails"));
    mPages->addTab(makePreview(), QStringLiteral("Preview"));
    mPages->addTab(makeSections(), QStringLiteral("Sections"));
    mPages->addTab(makePassword(), QStringLiteral("Password"));
    mPages->addTab(makeOpenWith(), QStringLiteral("Open with..."));
    v->addWidget(mPages);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    mOk = new QPushButton(QStringLiteral("OK"), this);
    mOk->setDefault(true);
    mCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(mOk);
    buttons->addWidget(mCancel);
    v->addLayout(buttons);
    // OK goes through the overridden accept, which validates; Cancel rejects, and both end in
    // done.
    connect(mOk, &QPushButton::clicked, this, &OptionsDialog::accept);
    connect(mCancel, &QPushButton::clicked, this, &OptionsDialog::reject);
}

QWidget* OptionsDialog::makeThumbnails() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* sizeRow = new QHBoxLayout;
    mSize = numberEdit(page);
    mSize->setObjectName(QStringLiteral("TmSize"));
    auto* sizeLabel = new QLabel(QStringLiteral("Size:"), page);
    sizeLabel->setBuddy(mSize);
    sizeRow->addWidget(sizeLabel);
    sizeRow->addWidget(mSize);
    sizeRow->addWidget(new QLabel(QStringLiteral("px."), page));
    sizeRow->addStretch();
    v->addLayout(sizeRow);

    // The two radio buttons share the group box as parent, so they exclude each other.
    auto* number = new QGroupBox(QStringLiteral(" Number on page "), page);
    auto* g = new QGridLayout(number);
    mFitToScreen = new QRadioButton(QStringLiteral("Fit to screen"), number);
    mFixedNumber = new QRadioButton(QStringLiteral("Fixed number:"), number);
    mPerPage = numberEdit(number);
    mPerPage->setObjectName(QStringLiteral("TPEdit"));
    g->addWidget(mFitToScreen, 0, 0, 1, 2);
    g->addWidget(mFixedNumber, 1, 0);
    g->addWidget(mPerPage, 1, 1);
    // Column 2 takes the spare width, so the buttons and the field keep their size.
    g->setColumnStretch(2, 1);
    v->addWidget(number);

    auto* form = new QFormLayout;
    mThumbResample = filterBox(page);
    form->addRow(QStringLiteral("Resample algorithm:"), mThumbResample);
    v->addLayout(form);
    mShowInfo = new QCheckBox(QStringLiteral("Show indicators on thumbnails"), page);
    mStore = new QCheckBox(QStringLiteral("Store thumbnails to database"), page);
    mFullFill = new QCheckBox(QStringLiteral("Full fill thumbnails"), page);
    v->addWidget(mShowInfo);
    v->addWidget(mStore);
    v->addWidget(mFullFill);
    v->addStretch();
    return page;
}

QWidget* OptionsDialog::makePreview() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    mPreviewResample = filterBox(page);
    form->addRow(QStringLiteral("Resample algorithm:"), mPreviewResample);
    v->addLayout(form);
    mViewReal = new QCheckBox(QStringLiteral("Open real file for preview if possible"), page);
    v->addWidget(mViewReal);
    v->addStretch();
    return page;
}

QWidget* OptionsDialog::makeSections() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* blind = new QGroupBox(QStringLiteral(" Blind mode  "), page);
    auto* bv = new QVBoxLayout(blind);
    // The group has the dialog as parent and ids 0 to 2, matching the blind modes.
    mSectionShow = new QButtonGroup(this);
    for (int mode = 0; mode < 3; ++mode) {
        auto* b = new QRadioButton(QString::fromLatin1(kSectionShowTexts[mode]), blind);
        mSectionShow->addButton(b, mode);
        bv->addWidget(b);
    }
    v->addWidget(blind);

    auto* filtration = new QGroupBox(QStringLiteral(" Filtration options "), page);
    auto* fv = new QVBoxLayout(filtration);
    mCategoriesNested =
        new QCheckBox(QStringLiteral("Show images in categories from nested ones"), filtration);
    mPersonsNested = new QCheckBox(QStringLiteral("Show images in groups from nested persons"), filtration);
    fv->addWidget(mCategoriesNested);
    fv->addWidget(mPersonsNested);
    v->addWidget(filtration);

    auto* sort = new QGroupBox(QStringLiteral("Sort order"), page);
    auto* sv = new QVBoxLayout(sort);
    mSortDescendDate = new QCheckBox(QStringLiteral("Descend by date for Date section"), sort);
    mSortDescendCat = new QCheckBox(QStringLiteral("Descend by date for Categories and Persons"), sort);
    sv->addWidget(mSortDescendDate);
    sv->addWidget(mSortDescendCat);
    v->addWidget(sort);
    v->addStretch();
    return page;
}

QWidget* OptionsDialog::makePassword() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    mPassword = new QCheckBox(QStringLiteral("Enable password protection for current album"), page);
    v->addWidget(mPassword);
    mPasswordState = new QLabel(page);
    QFont bold = mPasswordState->font();
    bold.setBold(true);
    mPasswordState->setFont(bold);
    mPasswordState->setAlignment(Qt::AlignCenter);
    v->addWidget(mPasswordState);
    auto* form = new QFormLayout;
    mPass1 = new QLineEdit(page);
    mPass2 = new QLineEdit(page);
    maskWithX(mPass1);
    maskWithX(mPass2);
    mPass1Label = new QLabel(QStringLiteral("Enter new password:"), page);
    mPass2Label = new QLabel(QStringLiteral("Retype new password:"), page);
    mPass1Label->setBuddy(mPass1);
    mPass2Label->setBuddy(mPass2);
    form->addRow(mPass1Label, mPass1);
    form->addRow(mPass2Label, mPass2);
    v->addLayout(form);
    mSetPassword = new QPushButton(QStringLiteral("Set new password"), page);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(mSetPassword);
    v->addLayout(row);
    v->addStretch();
    // Clicks only: filling the dialog sets the box without the reminder.
    connect(mPassword, &QCheckBox::clicked, this, &OptionsDialog::passwordBoxClicked);
    connect(mSetPassword, &QPushButton::clicked, this, &OptionsDialog::storePassword);
    return page;
}

QWidget* OptionsDialog::makeOpenWith() {
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    mEditorPath = new QLineEdit(page);
    mChooseEditor = new QPushButton(QStringLiteral("..."), page);
    mEditorParam = new QLineEdit(page);
    g->addWidget(new QLabel(QStringLiteral("Application path:"), page), 0, 0, 1, 2);
    g->addWidget(mEditorPath, 1, 0);
    g->addWidget(mChooseEditor, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Parameters:"), page), 2, 0, 1, 2);
    g->addWidget(mEditorParam, 3, 0, 1, 2);
    g->setRowStretch(4, 1);
    connect(mChooseEditor, &QPushButton::clicked, this, &OptionsDialog::chooseEditor);
    return page;
}

QRadioButton* OptionsDialog::sectionShowButton(int mode) const {
    // Null when mode is not one of the ids 0 to 2.
    return qobject_cast<QRadioButton*>(mSectionShow->button(mode));
}

void OptionsDialog::prepare(const OptionsValues& values, Table& drives) {
    // Kept for storePassword, which uses it until the next prepare.
    mDrives = &drives;
    mSize->setText(QString::number(values.thumbSize));
    mPerPage->setText(QString::number(values.numPerPage));
    (values.fitToScreen ? mFitToScreen : mFixedNumber)->setChecked(true);
    mThumbResample->setCurrentIndex(filterChoiceIndex(values.thumbResample));
    mShowInfo->setChecked(values.showInfo);
    mStore->setChecked(values.store);
    mFullFill->setChecked(values.fullFill);
    mPreviewResample->setCurrentIndex(filterChoiceIndex(values.previewResample));
    mViewReal->setChecked(values.viewRealFile);
    // A stored mode outside 0..2 falls back to 0, so one button is always checked.
    const int mode = values.sectionShow >= 0 && values.sectionShow < 3 ? values.sectionShow : 0;
    mSectionShow->button(mode)->setChecked(true);
    mCategoriesNested->setChecked(values.categoriesNested);
    mPersonsNested->setChecked(values.personsNested);
    mSortDescendDate->setChecked(values.sortDescendDate);
    mSortDescendCat->setChecked(values.sortDescendCat);

    const Protection state = protectionState(drives);
    // The box is ticked only for Protection::On, and the label says "not set" only for
    // Protection::None, so any other state shows a stored password with the box unticked.
    mPassword->setChecked(state == Protection::On);
    mPasswordState->setText(state == Protection::None ? kPasswordNotSet : kPasswordWasSet);
    mPass1->clear();
    mPass2->clear();
    // Runs after the box is set, so the password controls follow it without the reminder that
    // passwordBoxClicked shows.
    enablePasswordControls();

    mEditorPath->setText(values.editorPath);
    mEditorParam->setText(values.editorParam);
    // Opens on the Thumbnails tab each time.
    mPages->setCurrentIndex(0);
}

OptionsValues OptionsDialog::values() const {
    OptionsValues v;
    // No range check here: the numbers are in range only once accept has passed; after Cancel an
    // empty field reads as 0.
    v.thumbSize = mSize->text().toInt();
    v.numPerPage = mPerPage->text().toInt();
    v.fitToScreen = mFitToScreen->isChecked();
    v.thumbResample = mThumbResample->currentData().toInt();
    v.showInfo = mShowInfo->isChecked();
    v.store = mStore->isChecked();
    v.fullFill = mFullFill->isChecked();
    v.previewResample = mPreviewResample->currentData().toInt();
    v.viewRealFile = mViewReal->isChecked();
    // checkedId is -1 when no button is checked, which reads as mode 0.
    v.sectionShow = std::max(0, mSectionShow->checkedId());
    v.categoriesNested = mCategoriesNested->isChecked();
    v.personsNested = mPersonsNested->isChecked();
    v.sortDescendDate = mSortDescendDate->isChecked();
    v.sortDescendCat = mSortDescendCat->isChecked();
    v.passwordProtection = mPassword->isChecked();
    v.editorPath = mEditorPath->text();
    v.editorParam = mEditorParam->text();
    return v;
}

QString OptionsDialog::numberProblem() const {
    // Size is checked before the per-page number, so the message names the first bad field; an
    // empty result means both are fine.
    if (!numberIn(mSize, kMinThumbSize, kMaxThumbSize))
        return QStringLiteral("The thumbnail size must be a number from %1 to %2 pixels.")
            .arg(kMinThumbSize)
            .arg(kMaxThumbSize);
    // Written to the settings whichever button is chosen, so it must be usable either way.
    if (!numberIn(mPerPage, kMinPerPage, kMaxPerPage))
        return QStringLiteral("The fixed number of thumbnails on a page must be a number from %1 to %2.")
            .arg(kMinPerPage)
            .arg(kMaxPerPage);
    return {};
}

void OptionsDialog::refuse(const QString& message, QLineEdit* field) {
    mPages->setCurrentIndex(0);
    field->setFocus();
    field->selectAll();
    mPrompts.message(message, Prompts::Icon::Warning, Prompts::Ok);
}

void OptionsDialog::accept() {
    // Size is tested on its own so the right field gets the focus: with both fields bad the size
    // field is selected, and with only the per-page number bad numberProblem returns its message
    // and that field is selected.
    if (!numberIn(mSize, kMinThumbSize, kMaxThumbSize)) {
        refuse(numberProblem(), mSize);
        return;
    }
    if (const QString problem = numberProblem(); !problem.isEmpty()) {
        refuse(problem, mPerPage);
        return;
    }
    QDialog::accept();
}

void OptionsDialog::done(int result) {
    // Runs for accept and reject alike, so typed passwords never remain for the next showing;
    // prepare sets the label again.
    mPasswordState->clear();
    mPass1->clear();
    mPass2->clear();
    QDialog::done(result);
}

// ---- Password

void OptionsDialog::enablePasswordControls() {
    // These controls are enabled only while the box is ticked.
    const bool on = mPassword->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(mPasswordState), static_cast<QWidget*>(mPass1Label),
                       static_cast<QWidget*>(mPass1), static_cast<QWidget*>(mPass2Label),
                       static_cast<QWidget*>(mPass2), static_cast<QWidget*>(mSetPassword)})
        w->setEnabled(on);
}

void OptionsDialog::passwordBoxClicked() {
    enablePasswordControls();
    // The reminder appears only when a click ticks the box and the label says a password was set.
    if (mPassword->isChecked() && mPasswordState->text() == kPasswordWasSet)
        mPrompts.message(kSomePasswordStored, Prompts::Icon::Information, Prompts::Ok);
}

void OptionsDialog::storePassword() {
    // Before prepare there is no drives table, and the button does nothing.
    if (!mDrives) return;
    const SetPasswordResult r = setNewPassword(*mDrives, mPass1->text(), mPass2->text());
    if (r == SetPasswordResult::Stored) {
        mPasswordState->setText(kPasswordWasSet);
        mPass1->clear();
        mPass2->clear();
        mPrompts.message(kNewPasswordStored, Prompts::Icon::Information, Prompts::Ok);
        return;
    }
    // Any result other than Stored, TooLong or Mismatch is reported as an empty password.
    const QString why = r == SetPasswordResult::TooLong    ? kPasswordTooLong
                        : r == SetPasswordResult::Mismatch ? kPasswordWrongRetype
                                                           : kPasswordEmpty;
    mPrompts.message(why, Prompts::Icon::Warning, Prompts::Ok);
    // Both fields are cleared and focus returns to the first, so the user types both again.
    mPass1->clear();
    mPass2->clear();
    mPass1->setFocus();
}

// ---- Open with

void OptionsDialog::chooseEditor() {
    // Starts in /usr/bin when it exists, otherwise in the file dialog's default folder.
    const QString start = QDir(QStringLiteral("/usr/bin")).exists() ? QStringLiteral("/usr/bin") : QString();
    const QString chosen = mPrompts.chooseOpenFile(
        QStringLiteral("Application"), start,
        QStringLiteral("Programs and desktop applications (*);;Desktop applications (*.desktop)"));
    // An empty result means the file dialog was cancelled, and the path is left as it was.
    if (chosen.isEmpty()) return;
    const EditorChoice choice = editorFromChosenFile(chosen);
    if (!choice.error.isEmpty()) {
        mPrompts.message(choice.error, Prompts::Icon::Warning, Prompts::Ok);
        return;
    }
    // Only the path is set from the choice; the parameters field keeps what it held.
    mEditorPath->setText(choice.program);
}

}  // namespace pelorin
