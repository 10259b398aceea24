#include "import/ui/addimagesdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeDatabase>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/prompts.h"
#include "common/settings.h"

namespace pelorin {

namespace {
QLineEdit* numberEdit(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setValidator(new QIntValidator(1, 100000, e));
    e->setMaximumWidth(60);
    return e;
}

QMimeType mimeFor(const QString& name) {
    QMimeDatabase db;
    return db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
}
}  // namespace

QString maskTypeName(const QString& mask, bool byMaskItself) {
    const QMimeType t = mimeFor(byMaskItself ? mask : QStringLiteral("*.") + mask);
    if (!t.isValid() || t.isDefault() || t.comment().isEmpty() || t.comment() == QLatin1String("File"))
        return QStringLiteral("Undefined");
    return t.comment();
}

AddImagesDialog::AddImagesDialog(Prompts& prompts, QWidget* parent) : QDialog(parent), mPrompts(prompts) {
    setWindowTitle(QStringLiteral("Add images"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto* root = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    root->addWidget(PageControl1);

    // ---- Basic
    auto* basic = new QWidget;
    auto* bl = new QVBoxLayout(basic);
    bl->addWidget(new QLabel(QStringLiteral("Selected path:")));
    auto* pathRow = new QHBoxLayout;
    Edit1 = new QLineEdit;
    Button3 = new QPushButton(QStringLiteral("..."));
    Button3->setMaximumWidth(32);
    pathRow->addWidget(Edit1);
    pathRow->addWidget(Button3);
    bl->addLayout(pathRow);

    auto* sizeBox = new QGroupBox(QStringLiteral(" Sample size mode "));
    auto* sg = new QGridLayout(sizeBox);
    rbSampleSizeLongSide = new QRadioButton(QStringLiteral("Length of longer side:"));
    rbSampleSizeFixed = new QRadioButton(QStringLiteral("Fixed demensions: "));
    rbSampleSizeFlex = new QRadioButton(QStringLiteral("Keep square as for:"));
    SizeEdit = numberEdit(sizeBox);
    eFixedWidth = numberEdit(sizeBox);
    eFixedHeight = numberEdit(sizeBox);
    eFlexWidth = numberEdit(sizeBox);
    eFlexHeight = numberEdit(sizeBox);
    sg->addWidget(rbSampleSizeLongSide, 0, 0);
    sg->addWidget(SizeEdit, 0, 2);
    sg->addWidget(rbSampleSizeFixed, 1, 0);
    sg->addWidget(new QLabel(QStringLiteral("W:")), 1, 1);
    sg->addWidget(eFixedWidth, 1, 2);
    sg->addWidget(new QLabel(QStringLiteral("H:")), 1, 3);
    sg->addWidget(eFixedHeight, 1, 4);
    sg->addWidget(rbSampleSizeFlex, 2, 0);
    sg->addWidget(new QLabel(QStringLiteral("W:")), 2, 1);
    sg->addWidget(eFlexWidth, 2, 2);
    sg->addWidget(new QLabel(QStringLiteral("H:")), 2, 3);
    sg->addWidget(eFlexHeight, 2, 4);
    bl->addWidget(sizeBox);

    auto* lower = new QGridLayout;
    lower->addWidget(new QLabel(QStringLiteral("Resample algorithm:")), 0, 0);
    cbResample = new QComboBox;
    for (const FilterChoice& f : kFilterChoices) cbResample->addItem(QString::fromLatin1(f.caption), f.code);
    lower->addWidget(cbResample, 1, 0);
    auto* qualityRow = new QHBoxLayout;
    qualityRow->addWidget(new QLabel(QStringLiteral("Compress quality:")));
    Label5 = new QLabel;
    QFont bold = Label5->font();
    bold.setBold(true);
    Label5->setFont(bold);
    qualityRow->addWidget(Label5);
    qualityRow->addStretch();
    lower->addLayout(qualityRow, 0, 1);
    TrackBar1 = new QSlider(Qt::Horizontal);
    TrackBar1->setRange(10, 100);
    TrackBar1->setTickInterval(10);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    lower->addWidget(TrackBar1, 1, 1);
    bl->addLayout(lower);
    ReplacePathCheck = new QCheckBox(QStringLiteral("Replace path"));
    RescanImagesCheck = new QCheckBox(QStringLiteral("Rescan all images"));
    bl->addWidget(ReplacePathCheck);
    bl->addWidget(RescanImagesCheck);
    bl->addStretch();
    PageControl1->addTab(basic, QStringLiteral("Basic"));

    // ---- Processed images
    auto* processed = new QWidget;
    auto* pl = new QVBoxLayout(processed);
    clbProcessed = new QListWidget;
    for (const QString& text : processedItemTexts()) {
        auto* item = new QListWidgetItem(text, clbProcessed);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Checked);
    }
    pl->addWidget(clbProcessed);
    PageControl1->addTab(processed, QStringLiteral("Processed images"));

    // ---- Additional files
    auto* addit = new QWidget;
    auto* al = new QVBoxLayout(addit);
    auto* modeBox = new QGroupBox(QStringLiteral(" Mode "));
    auto* ml = new QHBoxLayout(modeBox);
    rgAdditType = new QButtonGroup(this);
    int id = 0;
    for (const char* caption : {"None", "All files", "Selected by mask"}) {
        auto* rb = new QRadioButton(QString::fromLatin1(caption));
        rgAdditType->addButton(rb, id++);
        ml->addWidget(rb);
    }
    al->addWidget(modeBox);
    auto* maskBox = new QGroupBox(QStringLiteral(" Masks definitions "));
    auto* mg = new QGridLayout(maskBox);
    eAddExt = new QLineEdit;
    btAdd = new QPushButton(QStringLiteral("Add"));
    lvExt = new QTreeWidget;
    lvExt->setColumnCount(2);
    lvExt->setHeaderHidden(true);
    lvExt->setRootIsDecorated(false);
    lvExt->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    btEdit = new QPushButton(QStringLiteral("Edit"));
    btDelete = new QPushButton(QStringLiteral("Delete"));
    mg->addWidget(eAddExt, 0, 0);
    mg->addWidget(btAdd, 0, 1);
    mg->addWidget(lvExt, 1, 0, 3, 1);
    mg->addWidget(btEdit, 1, 1);
    mg->addWidget(btDelete, 2, 1);
    al->addWidget(maskBox);
    PageControl1->addTab(addit, QStringLiteral("Additional files"));

    // ---- buttons
    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Start"));
    btSaveOptions = new QPushButton(QStringLiteral("Save options"));
    Button2 = new QPushButton(QStringLiteral("Cancel"));
    Button1->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(btSaveOptions);
    buttons->addWidget(Button2);
    root->addLayout(buttons);

    connect(Edit1, &QLineEdit::textChanged, this,
            [this](const QString& t) { Button1->setEnabled(!t.isEmpty()); });
    connect(TrackBar1, &QSlider::valueChanged, this, [this](int v) { Label5->setNum(v); });
    connect(eAddExt, &QLineEdit::textChanged, this,
            [this](const QString& t) { btAdd->setEnabled(!t.isEmpty()); });
    connect(lvExt, &QTreeWidget::itemSelectionChanged, this, [this] {
        const bool any = !lvExt->selectedItems().isEmpty();
        btEdit->setEnabled(any);
        btDelete->setEnabled(any);
    });
    connect(lvExt, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 0 && item->text(0) != item->text(0).toUpper())
            item->setText(0, item->text(0).toUpper());
    });
    connect(Button1, &QPushButton::clicked, this, &AddImagesDialog::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &AddImagesDialog::Button3Click);
    connect(btSaveOptions, &QPushButton::clicked, this, &AddImagesDialog::btSaveOptionsClick);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(btAdd, &QPushButton::clicked, this, &AddImagesDialog::btAddClick);
    connect(btEdit, &QPushButton::clicked, this, &AddImagesDialog::btEditClick);
    connect(btDelete, &QPushButton::clicked, this, &AddImagesDialog::btDeleteClick);
    btAdd->setEnabled(false);
    btEdit->setEnabled(false);
    btDelete->setEnabled(false);
    Button1->setEnabled(false);
}

void AddImagesDialog::showEvent(QShowEvent* e) {
    if (!e->spontaneous()) FormShow();
    QDialog::showEvent(e);
}

void AddImagesDialog::FormShow() {
    Edit1->clear();
    const AddImagesOptions o = loadOptions ? loadOptions() : AddImagesOptions{};
    (o.sizeType == 1   ? rbSampleSizeFixed
     : o.sizeType == 2 ? rbSampleSizeFlex
                       : rbSampleSizeLongSide)
        ->setChecked(true);
    SizeEdit->setText(o.size);
    eFixedWidth->setText(o.fixedWidth);
    eFixedHeight->setText(o.fixedHeight);
    eFlexWidth->setText(o.flexWidth);
    eFlexHeight->setText(o.flexHeight);
    cbResample->setCurrentIndex(filterChoiceIndex(o.resample));
    TrackBar1->setValue(std::clamp(numberOr(o.quality, 70), 10, 100));
    Label5->setNum(TrackBar1->value());
    ReplacePathCheck->setChecked(o.replacePath);
    RescanImagesCheck->setChecked(o.rescanImages);
    for (int i = 0; i < clbProcessed->count(); ++i) {
        const bool checked = i >= static_cast<int>(o.processed.size()) || o.processed[i];
        clbProcessed->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    rgAdditType->button(std::clamp(o.additType, 0, 2))->setChecked(true);
    lvExt->clear();
    for (const auto& row : o.maskRows) addMaskRow(row.first, false);
    PageControl1->setCurrentIndex(0);
    Button1->setEnabled(false);
    Edit1->setFocus();
}

void AddImagesDialog::addMaskRow(const QString& mask, bool lookUpByMask) {
    const QSignalBlocker quiet(lvExt);  // a mask is upper-cased after an edit, not when added
    auto* row = new QTreeWidgetItem(lvExt);
    row->setText(0, mask);
    QFont bold = row->font(0);
    bold.setBold(true);
    row->setFont(0, bold);
    row->setText(1, maskTypeName(mask, lookUpByMask));
    const QMimeType t = mimeFor(lookUpByMask ? mask : QStringLiteral("*.") + mask);
    row->setIcon(0, QIcon::fromTheme(t.iconName(), QIcon::fromTheme(t.genericIconName())));
    row->setFlags(row->flags() | Qt::ItemIsEditable);
}

int AddImagesDialog::sizeType() const {
    return rbSampleSizeFixed->isChecked() ? 1 : rbSampleSizeFlex->isChecked() ? 2 : 0;
}

QStringList AddImagesDialog::checkedItems() const {
    QStringList items;
    for (int i = 0; i < clbProcessed->count(); ++i)
        if (clbProcessed->item(i)->checkState() == Qt::Checked) items << clbProcessed->item(i)->text();
    return items;
}

QStringList AddImagesDialog::maskRows() const {
    QStringList rows;
    for (int i = 0; i < lvExt->topLevelItemCount(); ++i) rows << lvExt->topLevelItem(i)->text(0);
    return rows;
}

ImportRequest AddImagesDialog::request() const {
    ImportRequest r;
    QString folder = Edit1->text();
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    r.folder = folder;
    r.mode = static_cast<AdditType>(std::max(0, rgAdditType->checkedId()));
    r.masks = processMasks(checkedItems(), r.mode, maskRows());
    r.sample = sampleSettings(sizeType(), SizeEdit->text(), eFixedWidth->text(), eFixedHeight->text(),
                              eFlexWidth->text(), eFlexHeight->text(), Label5->text().toInt(),
                              cbResample->currentData().toInt());
    r.replacePath = ReplacePathCheck->isChecked();
    r.rescanAll = RescanImagesCheck->isChecked();
    return r;
}

void AddImagesDialog::Button1Click() {
    PageControl1->setCurrentIndex(0);
    if (Edit1->text().isEmpty()) {
        mPrompts.message(QStringLiteral("Please, fill the path field"), Prompts::Icon::Information);
        Edit1->setFocus();
        return;
    }
    if (!QFileInfo(request().folder).isDir()) {
        mPrompts.message(QStringLiteral("This path does not exists"), Prompts::Icon::Information);
        Edit1->setFocus();
        return;
    }
    accept();
}

void AddImagesDialog::Button3Click() {
    const QString folder = mPrompts.chooseFolder(QStringLiteral("Add images"), Edit1->text());
    if (!folder.isEmpty()) Edit1->setText(QDir::toNativeSeparators(folder));
}

AddImagesOptions AddImagesDialog::options() const {
    AddImagesOptions o;
    o.sizeType = sizeType();
    o.size = SizeEdit->text();
    o.fixedWidth = eFixedWidth->text();
    o.fixedHeight = eFixedHeight->text();
    o.flexWidth = eFlexWidth->text();
    o.flexHeight = eFlexHeight->text();
    o.resample = cbResample->currentData().toInt();
    o.quality = Label5->text();
    o.replacePath = ReplacePathCheck->isChecked();
    o.rescanImages = RescanImagesCheck->isChecked();
    o.additType = std::max(0, rgAdditType->checkedId());
    for (int i = 0; i < clbProcessed->count(); ++i)
        o.processed.push_back(clbProcessed->item(i)->checkState() == Qt::Checked);
    for (int i = 0; i < lvExt->topLevelItemCount(); ++i)
        o.maskRows.emplace_back(lvExt->topLevelItem(i)->text(0), lvExt->topLevelItem(i)->text(1));
    return o;
}

void AddImagesDialog::btSaveOptionsClick() {
    if (saveOptions) saveOptions(options());
}

void AddImagesDialog::btAddClick() {
    if (eAddExt->text().isEmpty()) return;
    addMaskRow(eAddExt->text(), true);
    eAddExt->clear();
}

void AddImagesDialog::btEditClick() {
    if (QTreeWidgetItem* row = lvExt->currentItem()) lvExt->editItem(row, 0);
}

void AddImagesDialog::btDeleteClick() {
    delete lvExt->currentItem();
}

}  // namespace pelorin
