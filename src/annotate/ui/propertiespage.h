#pragma once

#include <QWidget>

#include "annotate/fields.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimeEdit;

namespace pelorin {

// The controls of the "Image properties" page: the sample at the top and the "Fields",
// "Properties" and "EXIF" tabs. It keeps the change marks (0 or 1 in each editing control's
// "tag" property) and draws a marked control's caption bold; what a change, Save or Cancel does
// is PropertiesController's. UI thread only.
class PropertiesPage : public QWidget {
    Q_OBJECT
public:
    explicit PropertiesPage(QWidget* parent = nullptr);

    // Sets the six editing controls; their change signals fire as the user's changes would.
    void setFieldValues(const FieldValues& v);
    [[nodiscard]] FieldValues fieldValues() const;

    // The six editing controls, in the order of FieldMark's bits; the date pair is dateEdit().
    [[nodiscard]] QWidget* markedControl(FieldMark m) const;
    void setMark(FieldMark m, bool on);
    [[nodiscard]] bool mark(FieldMark m) const;
    [[nodiscard]] unsigned marks() const;
    // All marks 0, all captions in normal weight.
    void clearMarks();
    void setButtonsEnabled(bool on);

    // The sample at the top, centred and scaled proportionally to fit; a null image clears it.
    void setSample(const QImage& image);
    // While the preview shows the picture large, the page gives its sample's room to the fields.
    void setSampleShown(bool shown);
    [[nodiscard]] bool sampleShown() const;
    [[nodiscard]] const QImage& sample() const { return mSample; }

    // The controls, for the controller to connect and fill and for tests to drive. Their object
    // names are the ones the layouts and tests have always found them by.
    // "Fields"
    [[nodiscard]] QLabel* dateCaption() const { return mDateCaption; }
    [[nodiscard]] QDateEdit* dateEdit() const { return mDateEdit; }
    [[nodiscard]] QTimeEdit* timeEdit() const { return mTimeEdit; }
    [[nodiscard]] QLabel* subjectCaption() const { return mSubjectCaption; }
    [[nodiscard]] QLineEdit* subjectEdit() const { return mSubjectEdit; }
    [[nodiscard]] QLabel* commentCaption() const { return mCommentCaption; }
    [[nodiscard]] QPlainTextEdit* commentEdit() const { return mCommentEdit; }
    [[nodiscard]] QCheckBox* privateCheck() const { return mPrivateCheck; }
    [[nodiscard]] QLabel* rateCaption() const { return mRateCaption; }
    [[nodiscard]] QComboBox* rateCombo() const { return mRateCombo; }
    [[nodiscard]] QLabel* iconTypeCaption() const { return mIconTypeCaption; }
    [[nodiscard]] QComboBox* iconTypeCombo() const { return mIconTypeCombo; }
    [[nodiscard]] QPushButton* saveButton() const { return mSaveButton; }
    [[nodiscard]] QPushButton* cancelButton() const { return mCancelButton; }
    [[nodiscard]] QPushButton* previousButton() const { return mPreviousButton; }
    [[nodiscard]] QPushButton* nextButton() const { return mNextButton; }
    // "Properties"
    [[nodiscard]] QLabel* driveIcon() const { return mDriveIcon; }
    [[nodiscard]] QLabel* driveLabel() const { return mDriveLabel; }
    [[nodiscard]] QLabel* pathLabel() const { return mPathLabel; }
    [[nodiscard]] QLabel* sampleWidthLabel() const { return mSampleWidthLabel; }
    [[nodiscard]] QLabel* sampleHeightLabel() const { return mSampleHeightLabel; }
    [[nodiscard]] QLabel* originalWidthLabel() const { return mOriginalWidthLabel; }
    [[nodiscard]] QLabel* originalHeightLabel() const { return mOriginalHeightLabel; }
    [[nodiscard]] QLabel* sampleSizeLabel() const { return mSampleSizeLabel; }
    [[nodiscard]] QLabel* originalSizeLabel() const { return mOriginalSizeLabel; }
    // "EXIF"
    [[nodiscard]] QLabel* photoDateLabel() const { return mPhotoDateLabel; }
    [[nodiscard]] QLabel* flashLabel() const { return mFlashLabel; }
    [[nodiscard]] QLabel* isoLabel() const { return mIsoLabel; }
    [[nodiscard]] QLabel* apertureLabel() const { return mApertureLabel; }
    [[nodiscard]] QLabel* exposureLabel() const { return mExposureLabel; }
    [[nodiscard]] QLabel* focalLengthLabel() const { return mFocalLengthLabel; }
    [[nodiscard]] QLabel* cameraLabel() const { return mCameraLabel; }
    [[nodiscard]] QPushButton* fullExifButton() const { return mFullExifButton; }

signals:
    // Enter in the subject saves, as the page's default button.
    void defaultButtonPressed();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QWidget* makeFieldsTab();
    QWidget* makePropertiesTab();
    QWidget* makeExifTab();
    void showSample();

    QImage mSample;
    QLabel* mSampleView;
    QTabWidget* mTabs;
    // "Fields"
    QLabel* mDateCaption;
    QDateEdit* mDateEdit;
    QTimeEdit* mTimeEdit;
    QLabel* mSubjectCaption;
    QLineEdit* mSubjectEdit;
    QLabel* mCommentCaption;
    QPlainTextEdit* mCommentEdit;
    QCheckBox* mPrivateCheck;  // its own caption
    QLabel* mRateCaption;
    QComboBox* mRateCombo;
    QLabel* mIconTypeCaption;
    QComboBox* mIconTypeCombo;
    QPushButton* mSaveButton;
    QPushButton* mCancelButton;
    QPushButton* mPreviousButton;  // "<", hidden
    QPushButton* mNextButton;      // ">", hidden
    // "Properties"
    QLabel* mDriveIcon;
    QLabel* mDriveLabel;
    QLabel* mPathLabel;
    QLabel* mSampleWidthLabel;
    QLabel* mSampleHeightLabel;
    QLabel* mOriginalWidthLabel;
    QLabel* mOriginalHeightLabel;
    QLabel* mSampleSizeLabel;  // bytes
    QLabel* mOriginalSizeLabel;
    // "EXIF"
    QLabel* mPhotoDateLabel;
    QLabel* mFlashLabel;
    QLabel* mIsoLabel;
    QLabel* mApertureLabel;
    QLabel* mExposureLabel;
    QLabel* mFocalLengthLabel;
    QLabel* mCameraLabel;
    QPushButton* mFullExifButton;  // "Full EXIF info..."
};

// A number of the "Properties" tab in the display format "###,###": thousands grouped, nothing
// for 0 or null.
QString groupedNumber(const Value& v);

}  // namespace pelorin
