/*
 * Shows the Add images dialog and turns its controls into an import request or saved options. Each
 * non-spontaneous show reloads the options through the loadOptions callback, and showMode then
 * applies rescan mode when rescanMode() holds. request() builds the ImportRequest for the run, and
 * options() builds the AddImagesOptions handed to saveOptions. The quality label mirrors the
 * slider, and both request() and options() read the label's text, not the slider. Start checks the
 * typed folder before accepting, except in rescan mode, where the file list comes from the album.
 */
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
    // Only whole numbers from 1 to 100000 can be typed. The validator is parented to the edit, so
    // it is deleted with it.
    e->setValidator(new QIntValidator(1, 100000, e));
    e->setMaximumWidth(60);
    return e;
}

QMimeType mimeFor(const QString& name) {
    QMimeDatabase db;
    // MatchExtension looks only at the name and never reads a file, so a mask that matches no
    // existing file still gets a type.
    return db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
}
}  // namespace

QString maskTypeName(const QString& mask, bool byMaskItself) {
    // With byMaskItself the mask text is looked up as a file name. Otherwise the text is taken as
    // a bare extension and "*." is put in front of it.
    const QMimeType t = mimeFor(byMaskItself ? mask : QStringLiteral("*.") + mask);
    // Invalid, default and comment-less types, and the generic "File" comment, all show as
    // "Undefined".
    if (!t.isValid() || t.isDefault() || t.comment().isEmpty() || t.comment() == QLatin1String("File"))
        return QStringLiteral("Undefined");
    return t.comment();
}

AddImagesDialog::AddImagesDialog(Prompts& prompts, QWidget* parent) : QDialog(parent), mPrompts(prompts) {
    setWindowTitle(QStringLiteral("Add images"));
    // A fixed-size dialog with only a title and a close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto* root = new QVBoxLayout(this);
    mTabs = new QTabWidget(this);
    root->addWidget(mTabs);

    // ---- Basic
    auto* basic = new QWidget;
    auto* bl = new QVBoxLayout(basic);
    bl->addWidget(new QLabel(QStringLiteral("Selected path:")));
    auto* pathRow = new QHBoxLayout;
    mFolderEdit = new QLineEdit;
    mChooseFolderButton = new QPushButton(QStringLiteral("..."));
    mChooseFolderButton->setMaximumWidth(32);
    pathRow->addWidget(mFolderEdit);
    pathRow->addWidget(mChooseFolderButton);
    bl->addLayout(pathRow);

    auto* sizeBox = new QGroupBox(QStringLiteral(" Sample size mode "));
    auto* sg = new QGridLayout(sizeBox);
    mLongSideRadio = new QRadioButton(QStringLiteral("Length of longer side:"));
    mFixedSizeRadio = new QRadioButton(QStringLiteral("Fixed demensions: "));
    mFlexSizeRadio = new QRadioButton(QStringLiteral("Keep square as for:"));
    // All five number edits share the same validator range.
    mLongSideEdit = numberEdit(sizeBox);
    mFixedWidthEdit = numberEdit(sizeBox);
    mFixedHeightEdit = numberEdit(sizeBox);
    mFlexWidthEdit = numberEdit(sizeBox);
    mFlexHeightEdit = numberEdit(sizeBox);
    sg->addWidget(mLongSideRadio, 0, 0);
    sg->addWidget(mLongSideEdit, 0, 2);
    sg->addWidget(mFixedSizeRadio, 1, 0);
    sg->addWidget(new QLabel(QStringLiteral("W:")), 1, 1);
    sg->addWidget(mFixedWidthEdit, 1, 2);
    sg->addWidget(new QLabel(QStringLiteral("H:")), 1, 3);
    sg->addWidget(mFixedHeightEdit, 1, 4);
    sg->addWidget(mFlexSizeRadio, 2, 0);
    sg->addWidget(new QLabel(QStringLiteral("W:")), 2, 1);
    sg->addWidget(mFlexWidthEdit, 2, 2);
    sg->addWidget(new QLabel(QStringLiteral("H:")), 2, 3);
    sg->addWidget(mFlexHeightEdit, 2, 4);
    bl->addWidget(sizeBox);

    auto* lower = new QGridLayout;
    lower->addWidget(new QLabel(QStringLiteral("Resample algorithm:")), 0, 0);
    mResampleCombo = new QComboBox;
    for (const FilterChoice& f : kFilterChoices)
        mResampleCombo->addItem(QString::fromLatin1(f.caption), f.code);
    lower->addWidget(mResampleCombo, 1, 0);
    auto* qualityRow = new QHBoxLayout;
    qualityRow->addWidget(new QLabel(QStringLiteral("Compress quality:")));
    mQualityLabel = new QLabel;
    QFont bold = mQualityLabel->font();
    bold.setBold(true);
    mQualityLabel->setFont(bold);
    qualityRow->addWidget(mQualityLabel);
    qualityRow->addStretch();
    lower->addLayout(qualityRow, 0, 1);
    mQualitySlider = new QSlider(Qt::Horizontal);
    // The slider keeps quality between 10 and 100 in steps shown every 10. resetToSavedOptions
    // clamps saved values to the same range.
    mQualitySlider->setRange(10, 100);
    mQualitySlider->setTickInterval(10);
    mQualitySlider->setTickPosition(QSlider::TicksBelow);
    lower->addWidget(mQualitySlider, 1, 1);
    bl->addLayout(lower);
    mReplacePathCheck = new QCheckBox(QStringLiteral("Replace path"));
    mRescanImagesCheck = new QCheckBox(QStringLiteral("Rescan all images"));
    bl->addWidget(mReplacePathCheck);
    bl->addWidget(mRescanImagesCheck);
    mRawPreviewCheck = new QCheckBox(QStringLiteral("Use the camera's preview for RAW files"));
    bl->addWidget(mRawPreviewCheck);
    mReadKeywordsCheck = new QCheckBox(QStringLiteral("Read keywords, ratings and captions"));
    mReadKeywordsCheck->setToolTip(
        QStringLiteral("Keywords, persons, ratings, titles and descriptions that other programs wrote into "
                       "the files (XMP, IPTC) or beside them (.xmp sidecars) become categories, persons, "
                       "rates, subjects and comments"));
    bl->addWidget(mReadKeywordsCheck);
    bl->addStretch();
    mTabs->addTab(basic, QStringLiteral("Basic"));

    // ---- Processed images
    auto* processed = new QWidget;
    auto* pl = new QVBoxLayout(processed);
    mProcessedList = new QListWidget;
    for (const QString& text : processedItemTexts()) {
        auto* item = new QListWidgetItem(text, mProcessedList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // Every processed item starts checked. resetToSavedOptions then applies the saved states.
        item->setCheckState(Qt::Checked);
    }
    pl->addWidget(mProcessedList);
    mTabs->addTab(processed, QStringLiteral("Processed images"));

    // ---- Additional files
    auto* addit = new QWidget;
    auto* al = new QVBoxLayout(addit);
    auto* modeBox = new QGroupBox(QStringLiteral(" Mode "));
    auto* ml = new QHBoxLayout(modeBox);
    mAdditTypeGroup = new QButtonGroup(this);
    int id = 0;
    // Button ids 0, 1 and 2 follow this order. request() casts the checked id straight to
    // AdditType, so the order must stay.
    for (const char* caption : {"None", "All files", "Selected by mask"}) {
        auto* rb = new QRadioButton(QString::fromLatin1(caption));
        mAdditTypeGroup->addButton(rb, id++);
        ml->addWidget(rb);
    }
    al->addWidget(modeBox);
    auto* maskBox = new QGroupBox(QStringLiteral(" Masks definitions "));
    auto* mg = new QGridLayout(maskBox);
    mMaskEdit = new QLineEdit;
    mAddMaskButton = new QPushButton(QStringLiteral("Add"));
    mMaskList = new QTreeWidget;
    mMaskList->setColumnCount(2);
    mMaskList->setHeaderHidden(true);
    mMaskList->setRootIsDecorated(false);
    mMaskList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    mEditMaskButton = new QPushButton(QStringLiteral("Edit"));
    mDeleteMaskButton = new QPushButton(QStringLiteral("Delete"));
    mg->addWidget(mMaskEdit, 0, 0);
    mg->addWidget(mAddMaskButton, 0, 1);
    mg->addWidget(mMaskList, 1, 0, 3, 1);
    mg->addWidget(mEditMaskButton, 1, 1);
    mg->addWidget(mDeleteMaskButton, 2, 1);
    al->addWidget(maskBox);
    mTabs->addTab(addit, QStringLiteral("Additional files"));

    // ---- buttons
    auto* buttons = new QHBoxLayout;
    mStartButton = new QPushButton(QStringLiteral("Start"));
    mSaveOptionsButton = new QPushButton(QStringLiteral("Save options"));
    mCancelButton = new QPushButton(QStringLiteral("Cancel"));
    mStartButton->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(mStartButton);
    buttons->addWidget(mSaveOptionsButton);
    buttons->addWidget(mCancelButton);
    root->addLayout(buttons);

    connect(mFolderEdit, &QLineEdit::textChanged, this,
            [this](const QString& t) { mStartButton->setEnabled(!t.isEmpty()); });
    connect(mQualitySlider, &QSlider::valueChanged, this, [this](int v) { mQualityLabel->setNum(v); });
    connect(mMaskEdit, &QLineEdit::textChanged, this,
            [this](const QString& t) { mAddMaskButton->setEnabled(!t.isEmpty()); });
    connect(mMaskList, &QTreeWidget::itemSelectionChanged, this, [this] {
        const bool any = !mMaskList->selectedItems().isEmpty();
        mEditMaskButton->setEnabled(any);
        mDeleteMaskButton->setEnabled(any);
    });
    connect(mMaskList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // Setting the upper-cased text fires itemChanged again, but then the text already equals
        // its upper case, so the handler stops there.
        if (column == 0 && item->text(0) != item->text(0).toUpper())
            item->setText(0, item->text(0).toUpper());
    });
    connect(mStartButton, &QPushButton::clicked, this, &AddImagesDialog::start);
    connect(mChooseFolderButton, &QPushButton::clicked, this, &AddImagesDialog::chooseFolder);
    connect(mSaveOptionsButton, &QPushButton::clicked, this, &AddImagesDialog::saveShownOptions);
    connect(mCancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(mAddMaskButton, &QPushButton::clicked, this, &AddImagesDialog::addMask);
    connect(mEditMaskButton, &QPushButton::clicked, this, &AddImagesDialog::editMask);
    connect(mDeleteMaskButton, &QPushButton::clicked, this, &AddImagesDialog::deleteMask);
    // textChanged and itemSelectionChanged have not fired yet, so the buttons' first state is set
    // here.
    mAddMaskButton->setEnabled(false);
    mEditMaskButton->setEnabled(false);
    mDeleteMaskButton->setEnabled(false);
    mStartButton->setEnabled(false);
}

void AddImagesDialog::showEvent(QShowEvent* e) {
    // Only a show started by the program reloads the options. A spontaneous show, for example from
    // the window system, keeps the user's unsaved changes.
    if (!e->spontaneous()) resetToSavedOptions();
    QDialog::showEvent(e);
}

void AddImagesDialog::resetToSavedOptions() {
    mFolderEdit->clear();
    // Without a loadOptions callback the defaults of AddImagesOptions are shown.
    const AddImagesOptions o = loadOptions ? loadOptions() : AddImagesOptions{};
    (o.sizeType == 1 ? mFixedSizeRadio : o.sizeType == 2 ? mFlexSizeRadio : mLongSideRadio)->setChecked(true);
    mLongSideEdit->setText(o.size);
    mFixedWidthEdit->setText(o.fixedWidth);
    mFixedHeightEdit->setText(o.fixedHeight);
    mFlexWidthEdit->setText(o.flexWidth);
    mFlexHeightEdit->setText(o.flexHeight);
    mResampleCombo->setCurrentIndex(filterChoiceIndex(o.resample));
    // A quality that is not a number becomes 70, and one outside the range is clamped, for example
    // "150" gives 100.
    mQualitySlider->setValue(std::clamp(numberOr(o.quality, 70), 10, 100));
    // setValue emits nothing when the value does not change, so the label is set here as well.
    mQualityLabel->setNum(mQualitySlider->value());
    mReplacePathCheck->setChecked(o.replacePath);
    mRescanImagesCheck->setChecked(o.rescanImages);
    mRawPreviewCheck->setChecked(o.useRawPreview);
    mReadKeywordsCheck->setChecked(o.readKeywords);
    for (int i = 0; i < mProcessedList->count(); ++i) {
        // Items beyond the saved list are checked. For example, with 3 saved states and 5 items,
        // items 3 and 4 are checked.
        const bool checked = i >= static_cast<int>(o.processed.size()) || o.processed[i];
        mProcessedList->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    // Clamping ensures button() never returns null for a stored mode outside 0..2.
    mAdditTypeGroup->button(std::clamp(o.additType, 0, 2))->setChecked(true);
    mMaskList->clear();
    // Saved rows go through addMaskRow with lookUpByMask false, so their text is looked up with
    // "*." in front.
    for (const auto& row : o.maskRows) addMaskRow(row.first, false);
    mTabs->setCurrentIndex(0);
    // Start is disabled before showMode, so the rescan text that showMode writes into the path
    // field can enable it again through textChanged.
    mStartButton->setEnabled(false);
    mFolderEdit->setFocus();
    showMode();
}

// The saved options are shown first; the rescan then overrides what it decides itself.
void AddImagesDialog::showMode() {
    // In rescan mode the path field shows a count instead of a folder, and the choices that rescan
    // decides itself are forced.
    const bool rescan = rescanMode();
    if (rescan) {
        mFolderEdit->setText(QString::number(mRescanFiles) + QStringLiteral(" selected file(s)"));
        mReplacePathCheck->setChecked(false);
        mRescanImagesCheck->setChecked(true);
    }
    for (QWidget* w : {static_cast<QWidget*>(mFolderEdit), static_cast<QWidget*>(mChooseFolderButton),
                       static_cast<QWidget*>(mReplacePathCheck), static_cast<QWidget*>(mRescanImagesCheck)})
        w->setEnabled(!rescan);
    // Tab indexes 1 and 2 follow the order the tabs were added in the constructor.
    mTabs->setTabVisible(1, !rescan);  // "Processed images"
    mTabs->setTabVisible(2, !rescan);  // "Additional files"
    if (rescan) mStartButton->setFocus();
}

void AddImagesDialog::addMaskRow(const QString& mask, bool lookUpByMask) {
    const QSignalBlocker quiet(mMaskList);  // a mask is upper-cased after an edit, not when added
    auto* row = new QTreeWidgetItem(mMaskList);
    row->setText(0, mask);
    QFont bold = row->font(0);
    bold.setBold(true);
    row->setFont(0, bold);
    row->setText(1, maskTypeName(mask, lookUpByMask));
    const QMimeType t = mimeFor(lookUpByMask ? mask : QStringLiteral("*.") + mask);
    // Falls back to the type's generic icon when the theme has no icon for the specific type.
    row->setIcon(0, QIcon::fromTheme(t.iconName(), QIcon::fromTheme(t.genericIconName())));
    // Editable rows let the Edit button open the mask text in place.
    row->setFlags(row->flags() | Qt::ItemIsEditable);
}

int AddImagesDialog::sizeType() const {
    // When neither fixed nor keep-area is checked the result is 0, the longer-side mode.
    return mFixedSizeRadio->isChecked() ? 1 : mFlexSizeRadio->isChecked() ? 2 : 0;
}

QStringList AddImagesDialog::checkedItems() const {
    QStringList items;
    for (int i = 0; i < mProcessedList->count(); ++i)
        if (mProcessedList->item(i)->checkState() == Qt::Checked) items << mProcessedList->item(i)->text();
    return items;
}

QStringList AddImagesDialog::maskRows() const {
    QStringList rows;
    for (int i = 0; i < mMaskList->topLevelItemCount(); ++i) rows << mMaskList->topLevelItem(i)->text(0);
    return rows;
}

ImportRequest AddImagesDialog::request() const {
    ImportRequest r;
    QString folder = mFolderEdit->text();
    // Strips trailing separators but keeps one character, so "D:\pics\\" becomes "D:\pics" and "/"
    // stays "/".
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    r.folder = folder;
    // checkedId is -1 when no mode button is checked, and that becomes 0.
    r.mode = static_cast<AdditType>(std::max(0, mAdditTypeGroup->checkedId()));
    r.masks = processMasks(checkedItems(), r.mode, maskRows());
    r.sample = sampleSettings(sizeType(), mLongSideEdit->text(), mFixedWidthEdit->text(),
                              mFixedHeightEdit->text(), mFlexWidthEdit->text(), mFlexHeightEdit->text(),
                              mQualityLabel->text().toInt(), mResampleCombo->currentData().toInt());
    r.replacePath = mReplacePathCheck->isChecked();
    r.rescanAll = mRescanImagesCheck->isChecked();
    r.sample.useRawPreview = mRawPreviewCheck->isChecked();
    r.sample.readKeywords = mReadKeywordsCheck->isChecked();
    return r;
}

void AddImagesDialog::start() {
    mTabs->setCurrentIndex(0);
    if (rescanMode()) return accept();  // the list was made from the album, not typed
    if (mFolderEdit->text().isEmpty()) {
        mPrompts.message(QStringLiteral("Please, fill the path field"), Prompts::Icon::Information);
        mFolderEdit->setFocus();
        return;
    }
    // Checks the trimmed folder that the run will use, not the raw text.
    if (!QFileInfo(request().folder).isDir()) {
        mPrompts.message(QStringLiteral("This path does not exists"), Prompts::Icon::Information);
        mFolderEdit->setFocus();
        return;
    }
    accept();
}

void AddImagesDialog::chooseFolder() {
    const QString folder = mPrompts.chooseFolder(QStringLiteral("Add images"), mFolderEdit->text());
    if (!folder.isEmpty()) mFolderEdit->setText(QDir::toNativeSeparators(folder));
}

AddImagesOptions AddImagesDialog::options() const {
    AddImagesOptions o;
    o.sizeType = sizeType();
    o.size = mLongSideEdit->text();
    o.fixedWidth = mFixedWidthEdit->text();
    o.fixedHeight = mFixedHeightEdit->text();
    o.flexWidth = mFlexWidthEdit->text();
    o.flexHeight = mFlexHeightEdit->text();
    o.resample = mResampleCombo->currentData().toInt();
    // Saved as the label's text, which resetToSavedOptions reads back through numberOr.
    o.quality = mQualityLabel->text();
    o.replacePath = mReplacePathCheck->isChecked();
    o.rescanImages = mRescanImagesCheck->isChecked();
    o.useRawPreview = mRawPreviewCheck->isChecked();
    // The other shown settings are still taken from the controls in rescan mode. Only the two
    // forced checks are replaced by their saved values.
    if (rescanMode() && loadOptions) {
        // What a rescan forces is not the user's choice for the next "Add".
        const AddImagesOptions saved = loadOptions();
        o.replacePath = saved.replacePath;
        o.rescanImages = saved.rescanImages;
    }
    // An unchecked mode group is saved as 0.
    o.additType = std::max(0, mAdditTypeGroup->checkedId());
    o.readKeywords = mReadKeywordsCheck->isChecked();
    for (int i = 0; i < mProcessedList->count(); ++i)
        o.processed.push_back(mProcessedList->item(i)->checkState() == Qt::Checked);
    for (int i = 0; i < mMaskList->topLevelItemCount(); ++i)
        o.maskRows.emplace_back(mMaskList->topLevelItem(i)->text(0), mMaskList->topLevelItem(i)->text(1));
    return o;
}

void AddImagesDialog::saveShownOptions() {
    // Without a saveOptions callback the button does nothing.
    if (saveOptions) saveOptions(options());
}

void AddImagesDialog::addMask() {
    if (mMaskEdit->text().isEmpty()) return;
    // A typed mask is looked up as it stands, with lookUpByMask true.
    addMaskRow(mMaskEdit->text(), true);
    mMaskEdit->clear();
}

void AddImagesDialog::editMask() {
    if (QTreeWidgetItem* row = mMaskList->currentItem()) mMaskList->editItem(row, 0);
}

void AddImagesDialog::deleteMask() {
    // With no current item this deletes a null pointer, which does nothing. Deleting an item also
    // removes it from the tree.
    delete mMaskList->currentItem();
}

}  // namespace pelorin
