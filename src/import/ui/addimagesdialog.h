#pragma once

#include <QDialog>
#include <functional>

#include "import/importoptions.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTreeWidget;
class QCheckBox;

namespace pelorin {

class Prompts;

// What "Start" hands to the import run.
struct ImportRequest {
    QString folder;
    QStringList masks;  // ProcessMasks
    AdditType mode = AdditType::None;
    ImportSettings sample;
    bool replacePath = true;
    bool rescanAll = false;
};

// The "Add images" dialog: a folder, the kinds of files, how samples are made and what happens
// to files already catalogued. Start checks the folder and accepts; the caller runs the import.
class AddImagesDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddImagesDialog(Prompts& prompts, QWidget* parent = nullptr);

    // Where the options come from at each showing and where "Save options" puts them: the
    // dialog itself knows no settings file.
    std::function<AddImagesOptions()> loadOptions;
    std::function<void(const AddImagesOptions&)> saveOptions;

    // Fills the controls from loadOptions, as each showing does.
    void resetToSavedOptions();
    // The rescan of `files` chosen pictures: the count in place of the path, the record of every
    // listed file remade where it stands, and nothing to choose about kinds of files. 0 gives the
    // ordinary dialog back. Takes effect at the next showing.
    void setRescanFileCount(int files) { mRescanFiles = files; }
    [[nodiscard]] bool rescanMode() const { return mRescanFiles > 0; }
    [[nodiscard]] ImportRequest request() const;
    // The options the controls show.
    [[nodiscard]] AddImagesOptions options() const;

    // Checks the folder and accepts.
    void start();
    void chooseFolder();
    void saveShownOptions();
    void addMask();
    void editMask();
    void deleteMask();

    // The controls the tests drive.
    [[nodiscard]] QLineEdit* folderEdit() const { return mFolderEdit; }
    [[nodiscard]] QRadioButton* longSideRadio() const { return mLongSideRadio; }
    [[nodiscard]] QRadioButton* flexSizeRadio() const { return mFlexSizeRadio; }
    [[nodiscard]] QLineEdit* longSideEdit() const { return mLongSideEdit; }
    [[nodiscard]] QComboBox* resampleCombo() const { return mResampleCombo; }
    [[nodiscard]] QSlider* qualitySlider() const { return mQualitySlider; }
    [[nodiscard]] QLabel* qualityLabel() const { return mQualityLabel; }
    [[nodiscard]] QCheckBox* replacePathCheck() const { return mReplacePathCheck; }
    [[nodiscard]] QCheckBox* rescanImagesCheck() const { return mRescanImagesCheck; }
    [[nodiscard]] QCheckBox* rawPreviewCheck() const { return mRawPreviewCheck; }
    [[nodiscard]] QCheckBox* readKeywordsCheck() const { return mReadKeywordsCheck; }
    [[nodiscard]] QPushButton* chooseFolderButton() const { return mChooseFolderButton; }
    [[nodiscard]] QTabWidget* tabs() const { return mTabs; }
    [[nodiscard]] QListWidget* processedList() const { return mProcessedList; }
    [[nodiscard]] QLineEdit* maskEdit() const { return mMaskEdit; }
    [[nodiscard]] QTreeWidget* maskList() const { return mMaskList; }
    [[nodiscard]] QPushButton* startButton() const { return mStartButton; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void addMaskRow(const QString& mask, bool lookUpByMask);
    [[nodiscard]] int sizeType() const;
    [[nodiscard]] QStringList checkedItems() const;
    [[nodiscard]] QStringList maskRows() const;
    void showMode();

    Prompts& mPrompts;
    QTabWidget* mTabs;
    // "Basic"
    QLineEdit* mFolderEdit;
    QPushButton* mChooseFolderButton;  // "..."
    QRadioButton* mLongSideRadio;
    QRadioButton* mFixedSizeRadio;
    QRadioButton* mFlexSizeRadio;  // "Keep square as for"
    QLineEdit* mLongSideEdit;
    QLineEdit* mFixedWidthEdit;
    QLineEdit* mFixedHeightEdit;
    QLineEdit* mFlexWidthEdit;
    QLineEdit* mFlexHeightEdit;
    QComboBox* mResampleCombo;
    QSlider* mQualitySlider;
    QLabel* mQualityLabel;  // the slider's value, read back as the quality
    QCheckBox* mReplacePathCheck;
    QCheckBox* mRescanImagesCheck;
    QCheckBox* mRawPreviewCheck;
    QCheckBox* mReadKeywordsCheck;
    // "Processed images"
    QListWidget* mProcessedList;
    // "Additional files"
    QButtonGroup* mAdditTypeGroup;  // ids are AdditType values
    QLineEdit* mMaskEdit;
    QPushButton* mAddMaskButton;
    QTreeWidget* mMaskList;
    QPushButton* mEditMaskButton;
    QPushButton* mDeleteMaskButton;
    QPushButton* mStartButton;
    QPushButton* mSaveOptionsButton;
    QPushButton* mCancelButton;
    int mRescanFiles = 0;
};

// The desktop's name for the type of files a mask names, or "Undefined".
QString maskTypeName(const QString& mask, bool byMaskItself);

}  // namespace pelorin
