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
    void FormShow();
    [[nodiscard]] ImportRequest request() const;
    // The options the controls show.
    [[nodiscard]] AddImagesOptions options() const;

    void Button1Click();  // "Start"
    void Button3Click();  // "..."
    void btSaveOptionsClick();
    void btAddClick();
    void btEditClick();
    void btDeleteClick();

    QTabWidget* PageControl1;
    QLineEdit* Edit1;
    QPushButton* Button3;
    QRadioButton* rbSampleSizeLongSide;
    QRadioButton* rbSampleSizeFixed;
    QRadioButton* rbSampleSizeFlex;
    QLineEdit* SizeEdit;
    QLineEdit* eFixedWidth;
    QLineEdit* eFixedHeight;
    QLineEdit* eFlexWidth;
    QLineEdit* eFlexHeight;
    QComboBox* cbResample;
    QSlider* TrackBar1;
    QLabel* Label5;
    QCheckBox* ReplacePathCheck;
    QCheckBox* RescanImagesCheck;
    QListWidget* clbProcessed;
    QButtonGroup* rgAdditType;
    QLineEdit* eAddExt;
    QPushButton* btAdd;
    QTreeWidget* lvExt;
    QPushButton* btEdit;
    QPushButton* btDelete;
    QPushButton* Button1;
    QPushButton* btSaveOptions;
    QPushButton* Button2;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void addMaskRow(const QString& mask, bool lookUpByMask);
    [[nodiscard]] int sizeType() const;
    [[nodiscard]] QStringList checkedItems() const;
    [[nodiscard]] QStringList maskRows() const;

    Prompts& mPrompts;
};

// The desktop's name for the type of files a mask names, or "Undefined".
QString maskTypeName(const QString& mask, bool byMaskItself);

}  // namespace pelorin
