/*
 * Builds the two-tab HTML export options dialog and moves values between its controls and the
 * settings. The constructor builds the pages through makeBasic and makeImages, which create every
 * control the other methods read. Before each showing, prepare fills the controls from Settings.
 * choices reads them back as numbers with fallbacks, and store writes the subset the settings
 * keep. accept refuses OK while perPageProblem reports one, and mPrepared lets the default save
 * path be put in only on the first prepare of a dialog object.
 */
#include "export/ui/htmlexportdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "common/prompts.h"
#include "common/settings.h"

namespace pelorin {

namespace {

// Parses the trimmed text as an integer, or gives the fallback when it is not one: " 12 " gives
// 12, while "" or "abc" gives the fallback.
int numberOr(const QString& text, int fallback) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

// The validator admits only digits, so no sign or space can be typed, and maxDigits caps the
// length (5 means at most 99999). An empty text still passes, which is why every reader goes
// through numberOr.
QLineEdit* numberEdit(QWidget* parent, int maxDigits) {
    auto* e = new QLineEdit(parent);
    e->setMaxLength(maxDigits);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

}  // namespace

HtmlExportDialog::HtmlExportDialog(Prompts& prompts, QWidget* parent) : QDialog(parent), mPrompts(prompts) {
    setObjectName(QStringLiteral("HtmlExportDialog"));
    setWindowTitle(QStringLiteral("HTML export options"));
    auto* v = new QVBoxLayout(this);
    mTabs = new QTabWidget(this);
    // Basic must be tab 0, because prepare and accept switch back to index 0 to show it.
    mTabs->addTab(makeBasic(), QStringLiteral("Basic"));
    mTabs->addTab(makeImages(), QStringLiteral("Image settings"));
    v->addWidget(mTabs);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    mOk = new QPushButton(QStringLiteral("OK"), this);
    mOk->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(mOk);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    // Goes to the overridden accept, so the per-page check runs before the dialog closes.
    connect(mOk, &QPushButton::clicked, this, &HtmlExportDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &HtmlExportDialog::reject);
}

QWidget* HtmlExportDialog::makeBasic() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    mTemplate = new QLineEdit(page);
    mPickTemplate = new QPushButton(QStringLiteral("..."), page);
    mSaveAs = new QLineEdit(page);
    mPickSaveAs = new QPushButton(QStringLiteral("..."), page);
    mTitle = new QLineEdit(page);
    mIconSize = numberEdit(page, 5);
    // Each row of the grid is a label in column 0, the field in column 1 and, where present, its
    // "..." button in column 2.
    grid->addWidget(new QLabel(QStringLiteral("Template:"), page), 0, 0);
    grid->addWidget(mTemplate, 0, 1);
    grid->addWidget(mPickTemplate, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Save as:"), page), 1, 0);
    grid->addWidget(mSaveAs, 1, 1);
    grid->addWidget(mPickSaveAs, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Title:"), page), 2, 0);
    grid->addWidget(mTitle, 2, 1, 1, 2);
    auto* icon = new QHBoxLayout;
    icon->addWidget(mIconSize);
    icon->addWidget(new QLabel(QStringLiteral("px."), page));
    icon->addStretch();
    grid->addWidget(new QLabel(QStringLiteral("Icon size:"), page), 3, 0);
    grid->addLayout(icon, 3, 1, 1, 2);

    auto* laying = new QGroupBox(QStringLiteral(" Page laying "), page);
    auto* lv = new QGridLayout(laying);
    mOnePage = new QRadioButton(QStringLiteral("Place all images to one page"), laying);
    mMultiPage = new QRadioButton(QStringLiteral("Define number of images per page:"), laying);
    mPerPage = numberEdit(laying, 5);
    // prepare never sets this box, so "18" is only the start; after that the box keeps whatever
    // was typed for as long as the dialog lives.
    mPerPage->setText(QStringLiteral("18"));
    lv->addWidget(mOnePage, 0, 0, 1, 2);
    lv->addWidget(mMultiPage, 1, 0);
    lv->addWidget(mPerPage, 1, 1);
    grid->addWidget(laying, 4, 0, 1, 3);
    // The per-page box is enabled only while multi-page is chosen. prepare also sets it directly,
    // because setChecked emits no toggled when the state does not change.
    connect(mMultiPage, &QRadioButton::toggled, mPerPage, &QLineEdit::setEnabled);

    mClearFiles = new QCheckBox(QStringLiteral("Clear previous files"), page);
    mOpenAfter = new QCheckBox(QStringLiteral("Open generated HTML"), page);
    // prepare reads neither of these two boxes from the settings, so after the first export each
    // keeps its last state for the dialog's life.
    mOpenAfter->setChecked(true);
    grid->addWidget(mClearFiles, 5, 0, 1, 3);
    grid->addWidget(mOpenAfter, 6, 0, 1, 3);
    grid->setRowStretch(7, 1);

    connect(mPickTemplate, &QPushButton::clicked, this, [this] {
        // The file dialog opens in the templates folder that prepare derived when the box is
        // empty, otherwise at the path already typed.
        const QString start = mTemplate->text().isEmpty() ? mTemplatesFolder : mTemplate->text();
        const QString chosen = mPrompts.chooseOpenFile(QStringLiteral("Template"), start,
                                                       QStringLiteral("HTML templates (*.tml)"));
        if (!chosen.isEmpty()) mTemplate->setText(chosen);
    });
    connect(mPickSaveAs, &QPushButton::clicked, this, [this] {
        const QString proposed = mSaveAs->text().isEmpty() ? mPagesFolder : mSaveAs->text();
        QString chosen =
            mPrompts.chooseSaveFile(QStringLiteral("Save as"), proposed, QStringLiteral("HTML (*.html)"));
        if (chosen.isEmpty()) return;
        // A suffix is added only when there is none: "page" becomes "page.html", while "page.htm"
        // is kept as typed.
        if (QFileInfo(chosen).suffix().isEmpty()) chosen += QStringLiteral(".html");
        mSaveAs->setText(chosen);
    });
    return page;
}

QWidget* HtmlExportDialog::makeImages() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    mResize = new QCheckBox(QStringLiteral("Resize sample"), page);
    v->addWidget(mResize);
    auto* modes = new QGroupBox(QStringLiteral(" Image size mode "), page);
    auto* g = new QGridLayout(modes);
    mLongSide = new QRadioButton(QStringLiteral("Length of longer side:"), modes);
    mFixed = new QRadioButton(QStringLiteral("Fixed demensions: "), modes);
    mFlex = new QRadioButton(QStringLiteral("Keep square as for:"), modes);
    // The button ids 0, 1 and 2 are the sizeType values that prepare reads and that choices
    // returns.
    mSizeModes = new QButtonGroup(this);
    mSizeModes->addButton(mLongSide, 0);
    mSizeModes->addButton(mFixed, 1);
    mSizeModes->addButton(mFlex, 2);
    mSize = numberEdit(modes, 5);
    mFixedWidth = numberEdit(modes, 5);
    mFixedHeight = numberEdit(modes, 5);
    mFlexWidth = numberEdit(modes, 5);
    mFlexHeight = numberEdit(modes, 5);
    g->addWidget(mLongSide, 0, 0);
    g->addWidget(mSize, 0, 2);
    g->addWidget(mFixed, 1, 0);
    g->addWidget(new QLabel(QStringLiteral("W:"), modes), 1, 1);
    g->addWidget(mFixedWidth, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("H:"), modes), 1, 3);
    g->addWidget(mFixedHeight, 1, 4);
    g->addWidget(mFlex, 2, 0);
    g->addWidget(new QLabel(QStringLiteral("W:"), modes), 2, 1);
    g->addWidget(mFlexWidth, 2, 2);
    g->addWidget(new QLabel(QStringLiteral("H:"), modes), 2, 3);
    g->addWidget(mFlexHeight, 2, 4);
    v->addWidget(modes);

    auto* form = new QFormLayout;
    mResample = new QComboBox(page);
    // Each item carries its filter code as item data, and choices reads that data rather than the
    // index.
    for (const FilterChoice& f : kFilterChoices) mResample->addItem(QString::fromLatin1(f.caption), f.code);
    auto* resampleLabel = new QLabel(QStringLiteral("Resample algorithm:"), page);
    form->addRow(resampleLabel, mResample);
    mQuality = new QSlider(Qt::Horizontal, page);
    // The range is 10 to 100; prepare clamps the stored value into it.
    mQuality->setRange(10, 100);
    mQuality->setTickInterval(10);
    mQuality->setTickPosition(QSlider::TicksBelow);
    mQualityValue = new QLabel(page);
    QFont bold = mQualityValue->font();
    bold.setBold(true);
    mQualityValue->setFont(bold);
    auto* qualityLabel = new QLabel(QStringLiteral("Compress quality:"), page);
    auto* caption = new QHBoxLayout;
    caption->addWidget(qualityLabel);
    caption->addWidget(mQualityValue);
    caption->addStretch();
    form->addRow(caption);
    form->addRow(mQuality);
    v->addLayout(form);
    v->addStretch();
    // Shows the value live as the slider moves. prepare sets the label itself as well, because
    // setValue with an unchanged value emits no valueChanged.
    connect(mQuality, &QSlider::valueChanged, mQualityValue, [this](int q) { mQualityValue->setNum(q); });

    // These widgets follow the "Resize sample" box. The radio buttons and number boxes are
    // children of modes, so disabling the group disables them too.
    mImageControls = {modes, resampleLabel, mResample, qualityLabel, mQualityValue, mQuality};
    connect(mResize, &QCheckBox::toggled, this, &HtmlExportDialog::enableImageControls);
    return page;
}

void HtmlExportDialog::enableImageControls() {
    // Called from the resize box's toggled signal and at the end of prepare.
    for (QWidget* w : mImageControls) w->setEnabled(mResize->isChecked());
}

void HtmlExportDialog::prepare(const Settings& s, const QString& defaultTemplate,
                               const QString& defaultSavePath, const QString& title, int thumbSize) {
    // Only the folders of the defaults are kept for the "..." buttons: "/t/a.tml" gives "/t".
    mTemplatesFolder = QFileInfo(defaultTemplate).absolutePath();
    mPagesFolder = QFileInfo(defaultSavePath).absolutePath();
    // Read from the "HTML" section, falling back to defaultTemplate when nothing is stored.
    mTemplate->setText(
        s.readText(QStringLiteral("HTML"), QLatin1String(keys::LastHTMLTemplate), defaultTemplate));
    if (!mPrepared) {
        // The run's first export: afterwards the page path stays as last used.
        mSaveAs->setText(defaultSavePath);
        mPrepared = true;
    }
    mTitle->setText(title);
    mIconSize->setText(QString::number(thumbSize));
    const bool multi = s.read(keys::HtmlIsMultiPage);
    mMultiPage->setChecked(multi);
    mOnePage->setChecked(!multi);
    mPerPage->setEnabled(multi);
    mResize->setChecked(s.read(keys::HtmlIsResize));
    const int type = s.read(keys::HtmlSizeType);
    (mSizeModes->button(type) ? mSizeModes->button(type) : mLongSide)->setChecked(true);
    mSize->setText(s.read(keys::HtmlSize));
    mFixedWidth->setText(s.read(keys::HtmlFixedWidth));
    mFixedHeight->setText(s.read(keys::HtmlFixedHeight));
    mFlexWidth->setText(s.read(keys::HtmlFlexWidth));
    mFlexHeight->setText(s.read(keys::HtmlFlexHeight));
    mResample->setCurrentIndex(filterChoiceIndex(s.read(keys::HtmlResample)));
    // A stored text that is not a number gives 70, and the result is clamped, so "150" shows 100
    // and "5" shows 10.
    mQuality->setValue(std::clamp(numberOr(s.read(keys::SampleCompressQuality), 70), 10, 100));
    mQualityValue->setNum(mQuality->value());
    // Needed here because setChecked on the resize box may not have emitted toggled.
    enableImageControls();
    mTabs->setCurrentIndex(0);
}

HtmlExportChoices HtmlExportDialog::choices(int thumbSize) const {
    HtmlExportChoices c;
    c.templatePath = mTemplate->text();
    c.savePath = mSaveAs->text();
    c.title = mTitle->text();
    // thumbSize is used only as the icon-size fallback; an empty per-page box gives 10.
    c.iconSize = numberOr(mIconSize->text(), thumbSize);
    c.onePage = mOnePage->isChecked();
    c.perPage = numberOr(mPerPage->text(), 10);
    c.clearFiles = mClearFiles->isChecked();
    c.openAfter = mOpenAfter->isChecked();
    c.resize = mResize->isChecked();
    // checkedId is -1 when no mode is checked, and this turns it into 0.
    c.sizeType = std::max(0, mSizeModes->checkedId());
    c.size = numberOr(mSize->text(), 640);
    c.fixedWidth = numberOr(mFixedWidth->text(), 640);
    c.fixedHeight = numberOr(mFixedHeight->text(), 480);
    c.flexWidth = numberOr(mFlexWidth->text(), 640);
    c.flexHeight = numberOr(mFlexHeight->text(), 480);
    c.resample = mResample->currentData().toInt();
    c.quality = mQuality->value();
    return c;
}

QString HtmlExportDialog::perPageProblem() const {
    // Only a text that reads as a number of 0 or less is refused. An empty box passes, and choices
    // then gives 10.
    if (mOnePage->isChecked()) return {};
    bool ok = false;
    const int n = mPerPage->text().trimmed().toInt(&ok);
    if (ok && n <= 0) return QStringLiteral("The number of images per page must be 1 or more.");
    return {};
}

void HtmlExportDialog::store(Settings& s) const {
    // The icon size is not stored, so its fallback does not matter here. The save path, title,
    // per-page count and the clear and open boxes are not written either.
    const HtmlExportChoices c = choices(0);
    s.writeText(QStringLiteral("HTML"), QLatin1String(keys::LastHTMLTemplate), c.templatePath);
    s.write(keys::HtmlIsResize, c.resize);
    // Stored as the multi-page flag, which prepare reads back into both radio buttons.
    s.write(keys::HtmlIsMultiPage, !c.onePage);
    s.write(keys::HtmlSize, QString::number(c.size));
    s.write(keys::HtmlFixedWidth, QString::number(c.fixedWidth));
    s.write(keys::HtmlFixedHeight, QString::number(c.fixedHeight));
    s.write(keys::HtmlFlexWidth, QString::number(c.flexWidth));
    s.write(keys::HtmlFlexHeight, QString::number(c.flexHeight));
    s.write(keys::HtmlResample, c.resample);
    s.write(keys::HtmlCompressQuality, QString::number(c.quality));
    s.write(keys::HtmlSizeType, c.sizeType);
}

void HtmlExportDialog::accept() {
    // A page of no pictures would never end the export.
    const QString problem = perPageProblem();
    if (!problem.isEmpty()) {
        mPrompts.message(problem, Prompts::Icon::Warning, Prompts::Ok);
        // Switches back to Basic and focuses the box so the user sees the offending value.
        mTabs->setCurrentIndex(0);
        mPerPage->setFocus();
        return;
    }
    QDialog::accept();
}

}  // namespace pelorin
