#pragma once

#include <QDialog>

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
class Settings;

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
class TForm5 : public QDialog {
    Q_OBJECT
public:
    TForm5(Settings& settings, Prompts& prompts, QString programFolder, QWidget* parent = nullptr);

    // Fills the controls from the settings and the list files, as each showing does.
    void FormShow();
    [[nodiscard]] ImportRequest request() const;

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

    Settings& mSettings;
    Prompts& mPrompts;
    QString mFolder;
};

// The desktop's name for the type of files a mask names, or "Undefined".
QString maskTypeName(const QString& mask, bool byMaskItself);

}  // namespace pelorin
