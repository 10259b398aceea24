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
class QSlider;
class QTabWidget;

namespace pelorin {

class Prompts;
class Settings;

// What the "HTML export options" dialog asks for, as numbers where the export needs numbers.
struct HtmlExportChoices {
    QString templatePath, savePath, title;
    int iconSize = 100;
    bool onePage = false;
    int perPage = 18;
    bool clearFiles = false, openAfter = true;
    bool resize = false;
    int sizeType = 0;  // 0 longer side, 1 fixed, 2 keep square
    int size = 640, fixedWidth = 640, fixedHeight = 480, flexWidth = 640, flexHeight = 480;
    int resample = 8;  // a filter code
    int quality = 70;
};

// "HTML export options": the "Basic" and "Image settings" tabs. Made once per run, so that the
// choices the settings file does not keep (the page path, the number per page, clearing and
// opening) stay as last used until the program ends.
class HtmlExportDialog : public QDialog {
    Q_OBJECT
public:
    HtmlExportDialog(Prompts& prompts, QWidget* parent = nullptr);

    // Fills the controls for a new export: the settings' values, the run's last choices, this
    // title, the thumbnail size, and the templates' and pages' folders for the "..." buttons.
    void prepare(const Settings& settings, const QString& defaultTemplate, const QString& defaultSavePath,
                 const QString& title, int thumbSize);
    // The choices as they stand; numbers that are not numbers take the defaults of the export.
    [[nodiscard]] HtmlExportChoices choices(int thumbSize) const;
    // "OK": the choices the settings file keeps.
    void store(Settings& settings) const;
    // The number per page, when the multi-page choice holds a usable one; the reason otherwise.
    [[nodiscard]] QString perPageProblem() const;

    [[nodiscard]] QTabWidget* tabs() const { return mTabs; }
    [[nodiscard]] QLineEdit* templateEdit() const { return mTemplate; }
    [[nodiscard]] QLineEdit* saveAsEdit() const { return mSaveAs; }
    [[nodiscard]] QLineEdit* titleEdit() const { return mTitle; }
    [[nodiscard]] QLineEdit* iconSizeEdit() const { return mIconSize; }
    [[nodiscard]] QRadioButton* onePageButton() const { return mOnePage; }
    [[nodiscard]] QRadioButton* multiPageButton() const { return mMultiPage; }
    [[nodiscard]] QLineEdit* perPageEdit() const { return mPerPage; }
    [[nodiscard]] QCheckBox* clearFilesBox() const { return mClearFiles; }
    [[nodiscard]] QCheckBox* openAfterBox() const { return mOpenAfter; }
    [[nodiscard]] QCheckBox* resizeBox() const { return mResize; }
    [[nodiscard]] QComboBox* resampleBox() const { return mResample; }
    [[nodiscard]] QSlider* qualitySlider() const { return mQuality; }
    [[nodiscard]] QPushButton* okButton() const { return mOk; }
    [[nodiscard]] QPushButton* templateButton() const { return mPickTemplate; }
    [[nodiscard]] QPushButton* saveAsButton() const { return mPickSaveAs; }
    [[nodiscard]] QLineEdit* sizeEdit() const { return mSize; }

private:
    QWidget* makeBasic();
    QWidget* makeImages();
    void enableImageControls();
    void accept() override;

    Prompts& mPrompts;
    QString mTemplatesFolder, mPagesFolder;
    QTabWidget* mTabs;
    QLineEdit *mTemplate, *mSaveAs, *mTitle, *mIconSize, *mPerPage;
    QPushButton *mPickTemplate, *mPickSaveAs, *mOk;
    QRadioButton *mOnePage, *mMultiPage;
    QCheckBox *mClearFiles, *mOpenAfter, *mResize;
    QRadioButton *mLongSide, *mFixed, *mFlex;
    QButtonGroup* mSizeModes;
    QLineEdit *mSize, *mFixedWidth, *mFixedHeight, *mFlexWidth, *mFlexHeight;
    QComboBox* mResample;
    QSlider* mQuality;
    QLabel* mQualityValue;
    QList<QWidget*> mImageControls;
    bool mPrepared = false;
};

}  // namespace pelorin
