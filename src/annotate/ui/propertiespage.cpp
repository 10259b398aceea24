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

QLabel* label(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(QLatin1String(name));
    return l;
}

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
    if (f.bold() == bold) return;
    f.setBold(bold);
    w->setFont(f);
}
}  // namespace

QString groupedNumber(const Value& v) {
    if (v.isNull() || v.toInt() == 0) return {};
    return QLocale().toString(static_cast<qlonglong>(v.toInt()));
}

PropertiesPage::PropertiesPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PropsPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setFixedHeight(kSampleHeight);
    Image1->setMinimumWidth(1);
    column->addWidget(Image1);
    PropsTabs = new QTabWidget(this);
    PropsTabs->setObjectName(QStringLiteral("PropsTabs"));
    PropsTabs->addTab(makeFieldsTab(), QStringLiteral("Fields"));
    PropsTabs->addTab(makePropertiesTab(), QStringLiteral("Properties"));
    PropsTabs->addTab(makeExifTab(), QStringLiteral("EXIF"));
    column->addWidget(PropsTabs, 1);
    clearMarks();
    setButtonsEnabled(false);
}

QWidget* PropertiesPage::makeFieldsTab() {
    auto* tab = new QWidget(this);
    // Captions above their controls: the control panel is narrow.
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);
    lDate = label(QStringLiteral("Date:"), tab, "lDate");
    dtpDate = new QDateEdit(tab);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->setCalendarPopup(true);
    // The locale's short date, with the year in full: a two-digit year would move dates of
    // other centuries into this one.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy"))) format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    dtpDate->setDisplayFormat(format);
    dtpDate->setDateRange(kFirstPictureDate, kLastPictureDate);
    dtpTime = new QTimeEdit(tab);
    dtpTime->setObjectName(QStringLiteral("dtpTime"));
    dtpTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(dtpDate, 3);
    dateRow->addWidget(dtpTime, 2);
    column->addWidget(lDate);
    column->addLayout(dateRow);

    lSubject = label(QStringLiteral("Subject:"), tab, "lSubject");
    eSubject = new QLineEdit(tab);
    eSubject->setObjectName(QStringLiteral("eSubject"));
    eSubject->setMaxLength(kSubjectMaxChars);
    connect(eSubject, &QLineEdit::returnPressed, this, &PropertiesPage::defaultButtonPressed);
    column->addWidget(lSubject);
    column->addWidget(eSubject);

    lComment = label(QStringLiteral("Comment:"), tab, "lComment");
    mComment = new QPlainTextEdit(tab);
    mComment->setObjectName(QStringLiteral("mComment"));
    mComment->setTabChangesFocus(true);
    // The field holds 256 characters; what goes beyond is taken back as it is typed.
    connect(mComment, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = mComment->toPlainText();
        if (t.size() > kCommentMaxChars) mComment->setPlainText(t.left(kCommentMaxChars));
    });
    column->addWidget(lComment);
    column->addWidget(mComment, 1);

    cbPrivate = new QCheckBox(QStringLiteral("Private"), tab);
    cbPrivate->setObjectName(QStringLiteral("cbPrivate"));
    column->addWidget(cbPrivate);

    lRate = label(QStringLiteral("Rate:"), tab, "lRate");
    cbRate = new QComboBox(tab);
    cbRate->setObjectName(QStringLiteral("cbRate"));
    cbRate->addItems({QString(), "1", "2", "3", "4", "5"});
    column->addWidget(lRate);
    column->addWidget(cbRate);

    lIconType = label(QStringLiteral("Thumbnail kind:"), tab, "lIconType");
    cbIconType = new QComboBox(tab);
    cbIconType->setObjectName(QStringLiteral("cbIconType"));
    cbIconType->addItems({"Default", "Fit whole image", "Full filled"});
    column->addWidget(lIconType);
    column->addWidget(cbIconType);

    PostButton = new QPushButton(QStringLiteral("Save"), tab);
    PostButton->setObjectName(QStringLiteral("PostButton"));
    PostButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), tab);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    Button2 = new QPushButton(QStringLiteral("<"), tab);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->hide();
    Button3 = new QPushButton(QStringLiteral(">"), tab);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button2);
    buttons->addWidget(PostButton);
    buttons->addWidget(CancelButton);
    buttons->addWidget(Button3);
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
    DriveImage = new QLabel(location);
    DriveImage->setObjectName(QStringLiteral("DriveImage"));
    DriveImage->setFixedSize(16, 16);
    DriveLabel = boldValue(location, "DriveLabel");
    PathLabel = boldValue(location, "PathLabel");
    PathLabel->setMinimumWidth(1);  // clipped, never widening the pane
    lg->addWidget(label(QStringLiteral("Drive:"), location), 0, 0);
    auto* driveRow = new QHBoxLayout;
    driveRow->addWidget(DriveImage);
    driveRow->addWidget(DriveLabel, 1);
    lg->addLayout(driveRow, 0, 1);
    lg->addWidget(label(QStringLiteral("Path:"), location), 1, 0);
    lg->addWidget(PathLabel, 1, 1);
    lg->setColumnStretch(1, 1);
    column->addWidget(location);

    auto* dims = new QGroupBox(QStringLiteral(" Dimensions "), tab);
    auto* dg = new QGridLayout(dims);
    dg->setContentsMargins(4, 4, 4, 4);
    dg->setHorizontalSpacing(4);
    dg->addWidget(label(QStringLiteral("Width (px):"), dims), 0, 1, right);
    dg->addWidget(label(QStringLiteral("Height (px):"), dims), 0, 2, right);
    SampleWidth = boldValue(dims, "SampleWidth", right);
    SampleHeight = boldValue(dims, "SampleHeight", right);
    RealWidth = boldValue(dims, "RealWidth", right);
    RealHeight = boldValue(dims, "RealHeight", right);
    dg->addWidget(label(QStringLiteral("Sample:"), dims), 1, 0);
    dg->addWidget(SampleWidth, 1, 1);
    dg->addWidget(SampleHeight, 1, 2);
    dg->addWidget(label(QStringLiteral("Original:"), dims), 2, 0);
    dg->addWidget(RealWidth, 2, 1);
    dg->addWidget(RealHeight, 2, 2);
    column->addWidget(dims);

    auto* sizes = new QGroupBox(QStringLiteral(" Size (B) "), tab);
    auto* sg = new QGridLayout(sizes);
    sg->setContentsMargins(4, 4, 4, 4);
    sg->setHorizontalSpacing(4);
    Size = boldValue(sizes, "Size", right);
    RealSize = boldValue(sizes, "RealSize", right);
    sg->addWidget(label(QStringLiteral("Sample:"), sizes), 0, 0);
    sg->addWidget(Size, 0, 1);
    sg->addWidget(label(QStringLiteral("Original:"), sizes), 1, 0);
    sg->addWidget(RealSize, 1, 1);
    column->addWidget(sizes);
    column->addStretch(1);
    return tab;
}

QWidget* PropertiesPage::makeExifTab() {
    auto* tab = new QWidget(this);
    auto* grid = new QGridLayout(tab);
    const std::pair<const char*, QLabel**> rows[] = {
        {"Photo date:", &lPhotoDate}, {"Flash:", &lFlash},       {"ISO:", &lISO},
        {"Aperture:", &lAperture},    {"Exposure:", &lExposure}, {"Focal lenth:", &lFocalLength},
        {"Camera:", &lCamera},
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
    Button1 = new QPushButton(QStringLiteral("Full EXIF info..."), tab);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setEnabled(false);
    grid->addWidget(Button1, r, 0, 1, 2);
    grid->setRowStretch(r + 1, 1);
    grid->setColumnStretch(1, 1);
    return tab;
}

void PropertiesPage::setFieldValues(const FieldValues& v) {
    eSubject->setText(v.subject);
    mComment->setPlainText(v.comment);
    dtpDate->setDate(v.date.isValid() ? v.date : QDate(1899, 12, 30));
    dtpTime->setTime(v.time.isValid() ? v.time : QTime(0, 0));
    cbPrivate->setChecked(v.isPrivate);
    cbRate->setCurrentIndex(std::clamp(v.rateIndex, 0, 5));
    cbIconType->setCurrentIndex(std::clamp(v.iconType, 0, 2));
}

FieldValues PropertiesPage::fieldValues() const {
    FieldValues v;
    v.subject = eSubject->text();
    v.comment = mComment->toPlainText();
    v.date = dtpDate->date();
    v.time = dtpTime->time();
    v.isPrivate = cbPrivate->isChecked();
    v.rateIndex = std::max(0, cbRate->currentIndex());
    v.iconType = std::max(0, cbIconType->currentIndex());
    return v;
}

QWidget* PropertiesPage::markedControl(FieldMark m) const {
    switch (m) {
        case MarkDate:
            return dtpDate;
        case MarkSubject:
            return eSubject;
        case MarkComment:
            return mComment;
        case MarkPrivate:
            return cbPrivate;
        case MarkRate:
            return cbRate;
        case MarkIconType:
            return cbIconType;
        default:
            return nullptr;
    }
}

void PropertiesPage::setMark(FieldMark m, bool on) {
    QWidget* control = markedControl(m);
    if (!control) return;
    control->setProperty("tag", on ? 1 : 0);
    QWidget* caption = nullptr;
    switch (m) {
        case MarkDate:
            caption = lDate;
            break;
        case MarkSubject:
            caption = lSubject;
            break;
        case MarkComment:
            caption = lComment;
            break;
        case MarkPrivate:
            caption = cbPrivate;
            break;  // its own caption
        case MarkRate:
            caption = lRate;
            break;
        case MarkIconType:
            caption = lIconType;
            break;
        default:
            break;
    }
    if (caption) setBold(caption, on);
}

bool PropertiesPage::mark(FieldMark m) const {
    const QWidget* control = markedControl(m);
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
    PostButton->setEnabled(on);
    CancelButton->setEnabled(on);
}

void PropertiesPage::setSample(const QImage& image) {
    mSample = image;
    showSample();
}

void PropertiesPage::showSample() {
    if (mSample.isNull()) {
        Image1->clear();
        return;
    }
    const QSize room = Image1->contentsRect().size().boundedTo(mSample.size());
    Image1->setPixmap(QPixmap::fromImage(mSample.scaled(room.isEmpty() ? mSample.size() : room,
                                                        Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void PropertiesPage::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    showSample();
}

}  // namespace pelorin
