/*
 * Builds the widgets of the "Image properties" page and holds its only state: the sample image and
 * the change marks kept on the controls. The constructor puts a fixed-height sample label above a
 * tab widget whose three tabs come from makeFieldsTab, makePropertiesTab and makeExifTab, and each
 * of these stores its controls in the members that the getters return. setFieldValues and
 * fieldValues move a FieldValues into and out of the editing controls. setMark, mark, marks and
 * clearMarks read and write each control's "tag" property and the weight of its caption. The
 * original sample is kept as a QImage and scaled again into the label by showSample on every
 * setSample and every resize.
 */
#include "annotate/ui/propertiespage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "catalog/engine/value.h"

namespace pelorin {

namespace {
constexpr int kSampleHeight = 150;

// Makes a caption parented to `parent`; the object name is set only when one is given, so unnamed
// captions keep Qt's empty default.
QLabel* label(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(QLatin1String(name));
    return l;
}

// A value label in bold, always vertically centred whatever horizontal alignment is passed; its
// text starts empty and is filled in later.
QLabel* boldValue(QWidget* parent, const char* name, Qt::Alignment align = Qt::AlignLeft) {
    QLabel* l = label(QString(), parent, name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

void setBold(QWidget* w, bool bold) {
    QFont f = w->font();
    // Leaves the font alone when the weight already matches, so clearing marks that are already
    // clear assigns no new font.
    if (f.bold() == bold) return;
    f.setBold(bold);
    w->setFont(f);
}
}  // namespace

QString groupedNumber(const Value& v) {
    // A null value and a value of 0 both give an empty string, so the label stays blank instead of
    // showing "0".
    if (v.isNull() || v.toInt() == 0) return {};
    // Grouped by the current locale: 1234567 becomes "1,234,567" in an English locale.
    return QLocale().toString(static_cast<qlonglong>(v.toInt()));
}

PropertiesPage::PropertiesPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PropsPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    mSampleView = new QLabel(this);
    mSampleView->setObjectName(QStringLiteral("Image1"));
    mSampleView->setAlignment(Qt::AlignCenter);
    // The height is fixed, so only the width changes with the pane; the minimum width of 1 lets
    // the pane shrink below the sample's size.
    mSampleView->setFixedHeight(kSampleHeight);
    mSampleView->setMinimumWidth(1);
    column->addWidget(mSampleView);
    mTabs = new QTabWidget(this);
    mTabs->setObjectName(QStringLiteral("PropsTabs"));
    mTabs->addTab(makeFieldsTab(), QStringLiteral("Fields"));
    mTabs->addTab(makePropertiesTab(), QStringLiteral("Properties"));
    mTabs->addTab(makeExifTab(), QStringLiteral("EXIF"));
    column->addWidget(mTabs, 1);
    // Runs after the tabs are built because setMark reaches every editing control and caption;
    // Save and Cancel stay disabled until the controller enables them.
    clearMarks();
    setButtonsEnabled(false);
}

QWidget* PropertiesPage::makeFieldsTab() {
    auto* tab = new QWidget(this);
    // Captions above their controls: the control panel is narrow.
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);
    mDateCaption = label(QStringLiteral("Date:"), tab, "lDate");
    mDateEdit = new QDateEdit(tab);
    mDateEdit->setObjectName(QStringLiteral("dtpDate"));
    mDateEdit->setCalendarPopup(true);
    // The locale's short date, with the year in full: a two-digit year would move dates of
    // other centuries into this one.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // For example, "M/d/yy" becomes "M/d/yyyy"; a format that already has "yyyy" is left as it is.
    if (!format.contains(QLatin1String("yyyy"))) format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    mDateEdit->setDisplayFormat(format);
    // Dates outside this range cannot be picked or shown, so whatever setFieldValues passes in is
    // held to it by the control.
    mDateEdit->setDateRange(kFirstPictureDate, kLastPictureDate);
    mTimeEdit = new QTimeEdit(tab);
    mTimeEdit->setObjectName(QStringLiteral("dtpTime"));
    mTimeEdit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(mDateEdit, 3);
    dateRow->addWidget(mTimeEdit, 2);
    column->addWidget(mDateCaption);
    column->addLayout(dateRow);

    mSubjectCaption = label(QStringLiteral("Subject:"), tab, "lSubject");
    mSubjectEdit = new QLineEdit(tab);
    mSubjectEdit->setObjectName(QStringLiteral("eSubject"));
    mSubjectEdit->setMaxLength(kSubjectMaxChars);
    // Enter in the single-line subject only emits the signal; the saving itself is done by whoever
    // connects to defaultButtonPressed.
    connect(mSubjectEdit, &QLineEdit::returnPressed, this, &PropertiesPage::defaultButtonPressed);
    column->addWidget(mSubjectCaption);
    column->addWidget(mSubjectEdit);

    mCommentCaption = label(QStringLiteral("Comment:"), tab, "lComment");
    mCommentEdit = new QPlainTextEdit(tab);
    mCommentEdit->setObjectName(QStringLiteral("mComment"));
    mCommentEdit->setTabChangesFocus(true);
    // The field holds 256 characters; what goes beyond is taken back as it is typed.
    connect(mCommentEdit, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = mCommentEdit->toPlainText();
        // setPlainText fires textChanged again, but the text is then at the limit, so the second
        // call changes nothing and the recursion stops.
        if (t.size() > kCommentMaxChars) mCommentEdit->setPlainText(t.left(kCommentMaxChars));
    });
    column->addWidget(mCommentCaption);
    column->addWidget(mCommentEdit, 1);

    mPrivateCheck = new QCheckBox(QStringLiteral("Private"), tab);
    mPrivateCheck->setObjectName(QStringLiteral("cbPrivate"));
    column->addWidget(mPrivateCheck);

    mRateCaption = label(QStringLiteral("Rate:"), tab, "lRate");
    mRateCombo = new QComboBox(tab);
    mRateCombo->setObjectName(QStringLiteral("cbRate"));
    // The empty first item is index 0, meaning no rate, so item i holds rate i; fieldValues and
    // setFieldValues rely on this 0–5 range.
    mRateCombo->addItems({QString(), "1", "2", "3", "4", "5"});
    column->addWidget(mRateCaption);
    column->addWidget(mRateCombo);

    mIconTypeCaption = label(QStringLiteral("Thumbnail kind:"), tab, "lIconType");
    mIconTypeCombo = new QComboBox(tab);
    mIconTypeCombo->setObjectName(QStringLiteral("cbIconType"));
    mIconTypeCombo->addItems({"Default", "Fit whole image", "Full filled"});
    column->addWidget(mIconTypeCaption);
    column->addWidget(mIconTypeCombo);

    mSaveButton = new QPushButton(QStringLiteral("Save"), tab);
    mSaveButton->setObjectName(QStringLiteral("PostButton"));
    mSaveButton->setDefault(true);
    mCancelButton = new QPushButton(QStringLiteral("Cancel"), tab);
    mCancelButton->setObjectName(QStringLiteral("CancelButton"));
    mPreviousButton = new QPushButton(QStringLiteral("<"), tab);
    mPreviousButton->setObjectName(QStringLiteral("Button2"));
    // "<" and ">" are made here but stay hidden unless something else shows them.
    mPreviousButton->hide();
    mNextButton = new QPushButton(QStringLiteral(">"), tab);
    mNextButton->setObjectName(QStringLiteral("Button3"));
    mNextButton->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(mPreviousButton);
    buttons->addWidget(mSaveButton);
    buttons->addWidget(mCancelButton);
    buttons->addWidget(mNextButton);
    column->addSpacing(4);
    column->addLayout(buttons);
    return tab;
}

QWidget* PropertiesPage::makePropertiesTab() {
    auto* tab = new QWidget(this);
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(2, 2, 2, 2);
    const Qt::Alignment right = Qt::AlignRight;

    auto* location = new QGroupBox(QStringLiteral(" Location "), tab);
    auto* lg = new QGridLayout(location);
    lg->setContentsMargins(4, 4, 4, 4);
    lg->setHorizontalSpacing(4);
    mDriveIcon = new QLabel(location);
    mDriveIcon->setObjectName(QStringLiteral("DriveImage"));
    mDriveIcon->setFixedSize(16, 16);
    mDriveLabel = boldValue(location, "DriveLabel");
    mPathLabel = boldValue(location, "PathLabel");
    mPathLabel->setMinimumWidth(1);  // clipped, never widening the pane
    lg->addWidget(label(QStringLiteral("Drive:"), location), 0, 0);
    auto* driveRow = new QHBoxLayout;
    driveRow->addWidget(mDriveIcon);
    driveRow->addWidget(mDriveLabel, 1);
    lg->addLayout(driveRow, 0, 1);
    lg->addWidget(label(QStringLiteral("Path:"), location), 1, 0);
    lg->addWidget(mPathLabel, 1, 1);
    lg->setColumnStretch(1, 1);
    column->addWidget(location);

    auto* dims = new QGroupBox(QStringLiteral(" Dimensions "), tab);
    auto* dg = new QGridLayout(dims);
    dg->setContentsMargins(4, 4, 4, 4);
    dg->setHorizontalSpacing(4);
    dg->addWidget(label(QStringLiteral("Width (px):"), dims), 0, 1, right);
    dg->addWidget(label(QStringLiteral("Height (px):"), dims), 0, 2, right);
    mSampleWidthLabel = boldValue(dims, "SampleWidth", right);
    mSampleHeightLabel = boldValue(dims, "SampleHeight", right);
    mOriginalWidthLabel = boldValue(dims, "RealWidth", right);
    mOriginalHeightLabel = boldValue(dims, "RealHeight", right);
    dg->addWidget(label(QStringLiteral("Sample:"), dims), 1, 0);
    dg->addWidget(mSampleWidthLabel, 1, 1);
    dg->addWidget(mSampleHeightLabel, 1, 2);
    dg->addWidget(label(QStringLiteral("Original:"), dims), 2, 0);
    dg->addWidget(mOriginalWidthLabel, 2, 1);
    dg->addWidget(mOriginalHeightLabel, 2, 2);
    column->addWidget(dims);

    auto* sizes = new QGroupBox(QStringLiteral(" Size (B) "), tab);
    auto* sg = new QGridLayout(sizes);
    sg->setContentsMargins(4, 4, 4, 4);
    sg->setHorizontalSpacing(4);
    mSampleSizeLabel = boldValue(sizes, "Size", right);
    mOriginalSizeLabel = boldValue(sizes, "RealSize", right);
    sg->addWidget(label(QStringLiteral("Sample:"), sizes), 0, 0);
    sg->addWidget(mSampleSizeLabel, 0, 1);
    sg->addWidget(label(QStringLiteral("Original:"), sizes), 1, 0);
    sg->addWidget(mOriginalSizeLabel, 1, 1);
    column->addWidget(sizes);
    column->addStretch(1);
    return tab;
}

QWidget* PropertiesPage::makeExifTab() {
    auto* tab = new QWidget(this);
    auto* grid = new QGridLayout(tab);
    // The captions and the `names` below are parallel by index: row r uses rows[r] for its caption
    // and member and names[r] for the object name, so a new row needs an entry at the same place
    // in both.
    const std::pair<const char*, QLabel**> rows[] = {
        {"Photo date:", &mPhotoDateLabel},
        {"Flash:", &mFlashLabel},
        {"ISO:", &mIsoLabel},
        {"Aperture:", &mApertureLabel},
        {"Exposure:", &mExposureLabel},
        {"Focal lenth:", &mFocalLengthLabel},
        {"Camera:", &mCameraLabel},
    };
    static const char* const names[] = {"lPhotoDate", "lFlash",       "lISO",   "lAperture",
                                        "lExposure",  "lFocalLength", "lCamera"};
    int r = 0;
    for (const auto& [caption, place] : rows) {
        grid->addWidget(label(QLatin1String(caption), tab), r, 0);
        *place = boldValue(tab, names[r]);
        (*place)->setText(QStringLiteral("None"));
        grid->addWidget(*place, r, 1);
        ++r;
    }
    mFullExifButton = new QPushButton(QStringLiteral("Full EXIF info..."), tab);
    mFullExifButton->setObjectName(QStringLiteral("Button1"));
    mFullExifButton->setEnabled(false);
    // The button sits in the first row after the seven values and spans both columns; the stretch
    // on the row below it keeps the rows packed at the top.
    grid->addWidget(mFullExifButton, r, 0, 1, 2);
    grid->setRowStretch(r + 1, 1);
    grid->setColumnStretch(1, 1);
    return tab;
}

void PropertiesPage::setFieldValues(const FieldValues& v) {
    mSubjectEdit->setText(v.subject);
    mCommentEdit->setPlainText(v.comment);
    // Invalid dates and times cannot be shown by the edit controls, so they become this fixed date
    // and midnight; they come back as these values and not as invalid ones.
    mDateEdit->setDate(v.date.isValid() ? v.date : QDate(1899, 12, 30));
    mTimeEdit->setTime(v.time.isValid() ? v.time : QTime(0, 0));
    mPrivateCheck->setChecked(v.isPrivate);
    // Clamped to the combo boxes' item ranges: 6 rate items (0–5) and 3 thumbnail kinds (0–2), so
    // an out-of-range value selects the nearest end.
    mRateCombo->setCurrentIndex(std::clamp(v.rateIndex, 0, 5));
    mIconTypeCombo->setCurrentIndex(std::clamp(v.iconType, 0, 2));
}

FieldValues PropertiesPage::fieldValues() const {
    FieldValues v;
    v.subject = mSubjectEdit->text();
    v.comment = mCommentEdit->toPlainText();
    v.date = mDateEdit->date();
    v.time = mTimeEdit->time();
    v.isPrivate = mPrivateCheck->isChecked();
    // currentIndex is -1 when nothing is selected; it is read as 0, the "no rate" and "Default"
    // item.
    v.rateIndex = std::max(0, mRateCombo->currentIndex());
    v.iconType = std::max(0, mIconTypeCombo->currentIndex());
    return v;
}

QWidget* PropertiesPage::markedControl(FieldMark m) const {
    switch (m) {
        case MarkDate:
            return mDateEdit;
        case MarkSubject:
            return mSubjectEdit;
        case MarkComment:
            return mCommentEdit;
        case MarkPrivate:
            return mPrivateCheck;
        case MarkRate:
            return mRateCombo;
        case MarkIconType:
            return mIconTypeCombo;
        default:
            // Any other value, including a combined set of bits, has no control, so setMark and
            // mark ignore it.
            return nullptr;
    }
}

void PropertiesPage::setMark(FieldMark m, bool on) {
    QWidget* control = markedControl(m);
    if (!control) return;
    // The mark lives on the control itself as 0 or 1, so marks() always reflects the controls and
    // nothing else has to be kept in step.
    control->setProperty("tag", on ? 1 : 0);
    QWidget* caption = nullptr;
    switch (m) {
        case MarkDate:
            caption = mDateCaption;
            break;
        case MarkSubject:
            caption = mSubjectCaption;
            break;
        case MarkComment:
            caption = mCommentCaption;
            break;
        case MarkPrivate:
            // The check box carries its own text, so the box itself turns bold.
            caption = mPrivateCheck;
            break;  // its own caption
        case MarkRate:
            caption = mRateCaption;
            break;
        case MarkIconType:
            caption = mIconTypeCaption;
            break;
        default:
            break;
    }
    if (caption) setBold(caption, on);
}

bool PropertiesPage::mark(FieldMark m) const {
    const QWidget* control = markedControl(m);
    // A control whose "tag" was never set reads as 0 and counts as unmarked.
    return control && control->property("tag").toInt() == 1;
}

unsigned PropertiesPage::marks() const {
    unsigned out = 0;
    for (FieldMark m : {MarkDate, MarkSubject, MarkComment, MarkPrivate, MarkRate, MarkIconType})
        if (mark(m)) out |= m;
    return out;
}

void PropertiesPage::clearMarks() {
    for (FieldMark m : {MarkDate, MarkSubject, MarkComment, MarkPrivate, MarkRate, MarkIconType})
        setMark(m, false);
}

void PropertiesPage::setButtonsEnabled(bool on) {
    mSaveButton->setEnabled(on);
    mCancelButton->setEnabled(on);
}

void PropertiesPage::setSampleShown(bool shown) {
    mSampleView->setVisible(shown);
}

bool PropertiesPage::sampleShown() const {
    // isHidden reflects only this widget's own setting, so the answer stays right while the whole
    // page is off-screen, where isVisible would be false.
    return !mSampleView->isHidden();
}

void PropertiesPage::setSample(const QImage& image) {
    mSample = image;
    showSample();
}

void PropertiesPage::showSample() {
    if (mSample.isNull()) {
        mSampleView->clear();
        return;
    }
    // The room is capped at the image's own size, so a sample is shrunk but never enlarged: an
    // 800×600 sample in a 300×150 label becomes 200×150. An empty room, as before the first
    // layout, falls back to the image's own size.
    const QSize room = mSampleView->contentsRect().size().boundedTo(mSample.size());
    mSampleView->setPixmap(QPixmap::fromImage(mSample.scaled(room.isEmpty() ? mSample.size() : room,
                                                             Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void PropertiesPage::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Scaling again from the kept original, not from the shown pixmap, means shrinking and then
    // widening the pane loses no detail.
    showSample();
}

}  // namespace pelorin
