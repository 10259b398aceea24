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

    // The six editing controls, in the order of FieldMark's bits; the date pair is dtpDate.
    [[nodiscard]] QWidget* markedControl(FieldMark m) const;
    void setMark(FieldMark m, bool on);
    [[nodiscard]] bool mark(FieldMark m) const;
    [[nodiscard]] unsigned marks() const;
    // All marks 0, all captions in normal weight.
    void clearMarks();
    void setButtonsEnabled(bool on);

    // The sample at the top, centred and scaled proportionally to fit; a null image clears it.
    void setSample(const QImage& image);
    [[nodiscard]] const QImage& sample() const { return mSample; }

    QLabel* Image1;
    QTabWidget* PropsTabs;
    // "Fields"
    QLabel* lDate;
    QDateEdit* dtpDate;
    QTimeEdit* dtpTime;
    QLabel* lSubject;
    QLineEdit* eSubject;
    QLabel* lComment;
    QPlainTextEdit* mComment;
    QCheckBox* cbPrivate;
    QLabel* lRate;
    QComboBox* cbRate;
    QLabel* lIconType;
    QComboBox* cbIconType;
    QPushButton* PostButton;
    QPushButton* CancelButton;
    QPushButton* Button2;  // "<", hidden
    QPushButton* Button3;  // ">", hidden
    // "Properties"
    QLabel* DriveImage;
    QLabel* DriveLabel;
    QLabel* PathLabel;
    QLabel* SampleWidth;
    QLabel* SampleHeight;
    QLabel* RealWidth;
    QLabel* RealHeight;
    QLabel* Size;
    QLabel* RealSize;
    // "EXIF"
    QLabel* lPhotoDate;
    QLabel* lFlash;
    QLabel* lISO;
    QLabel* lAperture;
    QLabel* lExposure;
    QLabel* lFocalLength;
    QLabel* lCamera;
    QPushButton* Button1;  // "Full EXIF info..."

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
};

// A number of the "Properties" tab in the display format "###,###": thousands grouped, nothing
// for 0 or null.
QString groupedNumber(const Value& v);

}  // namespace pelorin
