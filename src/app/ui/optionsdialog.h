#pragma once

#include <QDialog>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace pelorin {

class Prompts;
class Table;

// What the Options dialog shows and hands back.
struct OptionsValues {
    // "Thumbnails"
    int thumbSize = 100;
    int numPerPage = 30;
    bool fitToScreen = true;
    int thumbResample = 8;  // a filter code
    bool showInfo = true;
    bool store = true;
    bool fullFill = false;
    // "Preview"
    int previewResample = 8;
    bool viewRealFile = false;
    // "Sections"
    int sectionShow = 0;  // blind mode 0 to 2
    bool categoriesNested = true;
    bool personsNested = true;
    bool sortDescendDate = false;
    bool sortDescendCat = false;
    // "Password": whether protection is to be on
    bool passwordProtection = false;
    // "Open with..."
    QString editorPath, editorParam;
};

// The sizes the dialog accepts. A thumbnail is made from the sample, which is 640 pixels on its
// longer side by default, so a larger thumbnail only blurs; every thumbnail of a page is a
// widget made at once, so the number per page is kept to what a person looks through.
inline constexpr int kMinThumbSize = 16;
inline constexpr int kMaxThumbSize = 640;
inline constexpr int kMinPerPage = 1;
inline constexpr int kMaxPerPage = 1000;

inline const QString kSomePasswordStored = QStringLiteral(
    "Some password already stored.\nBe sure that you remember this password or set the new one.");
inline const QString kPasswordEmpty = QStringLiteral("Password is empty.");
inline const QString kPasswordTooLong =
    QStringLiteral("Too long password. Please, repeat entering new password.");
inline const QString kPasswordWrongRetype =
    QStringLiteral("Wrong retype. Please, repeat entering new password.");
inline const QString kNewPasswordStored = QStringLiteral("New password stored");
inline const QString kPasswordNotSet = QStringLiteral("Password not set.");
inline const QString kPasswordWasSet = QStringLiteral("Password was set.");

// "Options": the pages "Thumbnails", "Preview", "Sections", "Password" and "Open with...".
// "Set new password" stores the password in the drives table at once, whatever the dialog's end;
// everything else is only handed back by values() for the caller to apply after "OK".
class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit OptionsDialog(Prompts& prompts, QWidget* parent = nullptr);

    // Fills the controls. `drives` is the album's drives table, which holds the password; it must
    // outlive the dialog's showing.
    void prepare(const OptionsValues& values, Table& drives);
    // The controls as they stand. The two number fields are meaningful only once numberProblem()
    // is empty (as it is after "OK").
    [[nodiscard]] OptionsValues values() const;
    // Why the size or the number per page cannot be taken; empty when both can.
    [[nodiscard]] QString numberProblem() const;

    // "OK": refuses unusable numbers with a message and stays open.
    void accept() override;

    [[nodiscard]] QTabWidget* pages() const { return mPages; }
    [[nodiscard]] QLineEdit* sizeEdit() const { return mSize; }
    [[nodiscard]] QRadioButton* fitToScreenButton() const { return mFitToScreen; }
    [[nodiscard]] QRadioButton* fixedNumberButton() const { return mFixedNumber; }
    [[nodiscard]] QLineEdit* perPageEdit() const { return mPerPage; }
    [[nodiscard]] QComboBox* thumbResampleBox() const { return mThumbResample; }
    [[nodiscard]] QCheckBox* showInfoBox() const { return mShowInfo; }
    [[nodiscard]] QCheckBox* storeBox() const { return mStore; }
    [[nodiscard]] QCheckBox* fullFillBox() const { return mFullFill; }
    [[nodiscard]] QComboBox* previewResampleBox() const { return mPreviewResample; }
    [[nodiscard]] QCheckBox* viewRealBox() const { return mViewReal; }
    [[nodiscard]] QRadioButton* sectionShowButton(int mode) const;
    [[nodiscard]] QCheckBox* categoriesNestedBox() const { return mCategoriesNested; }
    [[nodiscard]] QCheckBox* personsNestedBox() const { return mPersonsNested; }
    [[nodiscard]] QCheckBox* sortDescendDateBox() const { return mSortDescendDate; }
    [[nodiscard]] QCheckBox* sortDescendCatBox() const { return mSortDescendCat; }
    [[nodiscard]] QCheckBox* passwordBox() const { return mPassword; }
    [[nodiscard]] QLabel* passwordStateLabel() const { return mPasswordState; }
    [[nodiscard]] QLineEdit* passwordEdit() const { return mPass1; }
    [[nodiscard]] QLineEdit* retypeEdit() const { return mPass2; }
    [[nodiscard]] QPushButton* setPasswordButton() const { return mSetPassword; }
    [[nodiscard]] QLineEdit* editorPathEdit() const { return mEditorPath; }
    [[nodiscard]] QPushButton* chooseEditorButton() const { return mChooseEditor; }
    [[nodiscard]] QLineEdit* editorParamEdit() const { return mEditorParam; }
    [[nodiscard]] QPushButton* okButton() const { return mOk; }
    [[nodiscard]] QPushButton* cancelButton() const { return mCancel; }

protected:
    void done(int result) override;

private:
    QWidget* makeThumbnails();
    QWidget* makePreview();
    QWidget* makeSections();
    QWidget* makePassword();
    QWidget* makeOpenWith();
    void enablePasswordControls();
    void passwordBoxClicked();
    void storePassword();
    void chooseEditor();
    // Shows the "Thumbnails" page with the field focused.
    void refuse(const QString& message, QLineEdit* field);

    Prompts& mPrompts;
    Table* mDrives = nullptr;
    QTabWidget* mPages;
    QLineEdit *mSize, *mPerPage;
    QRadioButton *mFitToScreen, *mFixedNumber;
    QComboBox *mThumbResample, *mPreviewResample;
    QCheckBox *mShowInfo, *mStore, *mFullFill, *mViewReal;
    QButtonGroup* mSectionShow;
    QCheckBox *mCategoriesNested, *mPersonsNested, *mSortDescendDate, *mSortDescendCat;
    QCheckBox* mPassword;
    QLabel *mPasswordState, *mPass1Label, *mPass2Label;
    QLineEdit *mPass1, *mPass2;
    QPushButton* mSetPassword;
    QLineEdit *mEditorPath, *mEditorParam;
    QPushButton* mChooseEditor;
    QPushButton *mOk, *mCancel;
};

}  // namespace pelorin
