// The "Image properties" page of the main window: showing the current picture, the change marks,
// Save and Cancel for one or several thumbnails, and the page-turning "<" and ">" buttons.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "annotate/fields.h"
#include "annotate/ui/propertiespage.h"
#include "app/appsession.h"
#include "app/ui/mainwindow.h"
#include "app/ui/navigationpane.h"
#include "browse/picturepath.h"
#include "browse/selection.h"
#include "browse/ui/pagetabbar.h"
#include "browse/ui/sectiontreeitem.h"
#include "browse/ui/templistbox.h"
#include "browse/ui/thumbnailbox.h"
#include "browse/ui/thumbnailwidget.h"
#include "catalog/pictures/pieces.h"
#include "catalog/pictures/thumbcache.h"
#include "catalog/store/imagestore.h"
#include "common/datetime.h"
#include "common/platform/volumes.h"

namespace pelorin {

namespace {
// The tree image of a drive type: 2 removable, 3 fixed, 4 network, 5 CD-ROM, 6 RAM disk.
int driveImage(int64_t driveType) {
    switch (driveType) {
        case 2: return 4;
        case 3: return 5;
        case 4: return 6;
        case 5: return 3;
        case 6: return 5;
        default: return -1;
    }
}

QString dateAndTimeText(double days) {
    return QLocale().toString(fromCatalogDate(days), QLocale::ShortFormat);
}
}  // namespace

void MainWindow::createPropsPage() {
    QWidget* area = PageControl1->page(NavigationPane::ImageProperties);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    PropsPage = new PropertiesPage(area);
    layout->addWidget(PropsPage);
    PropertiesPage* p = PropsPage;
    connect(p->dtpDate, &QDateEdit::dateChanged, this, &MainWindow::dtpDateChange);
    connect(p->dtpTime, &QTimeEdit::timeChanged, this, &MainWindow::dtpDateChange);
    connect(p->eSubject, &QLineEdit::textChanged, this, &MainWindow::eSubjectChange);
    connect(p->mComment, &QPlainTextEdit::textChanged, this, &MainWindow::mCommentChange);
    connect(p->cbPrivate, &QCheckBox::toggled, this, &MainWindow::cbPrivateClick);
    connect(p->cbRate, &QComboBox::currentIndexChanged, this, &MainWindow::cbRateChange);
    connect(p->cbIconType, &QComboBox::currentIndexChanged, this, &MainWindow::cbIconTypeChange);
    connect(p->PostButton, &QPushButton::clicked, this, &MainWindow::PostButtonClick);
    connect(p, &PropertiesPage::defaultButtonPressed, this, [this] {
        if (PropsPage->PostButton->isEnabled()) PostButtonClick();
    });
    connect(p->CancelButton, &QPushButton::clicked, this, &MainWindow::CancelButtonClick);
    connect(p->Button2, &QPushButton::clicked, this, &MainWindow::Button2Click);
    connect(p->Button3, &QPushButton::clicked, this, &MainWindow::Button3Click);
    connect(PageControl1, &NavigationPane::activePageChanged, this, [this](NavigationPane::Page page) {
        if (page == NavigationPane::ImageProperties) showCurrentPicture();
    });
    // The tables outlive the window: the handler must not reach a window that is gone.
    QPointer<MainWindow> self(this);
    mSession.catalog().PicDataSet.events().afterScroll = [self](Table&) {
        if (self) self->PicDataSetAfterScroll();
    };
}

bool MainWindow::propsPageActive() const {
    return PropsPage && PageControl1->activePage() == NavigationPane::ImageProperties;
}

// ---- Showing the current record

void MainWindow::PicDataSetAfterScroll() {
    // A pass (an import) owns the cursor: the page must not move it meanwhile.
    if (!recordTracking || !PropsPage || !mayAct()) return;
    // The page's values are only seen on the page: it is filled when it becomes active, so a
    // long pass that moves the cursor with the page hidden reads no samples.
    if (!propsPageActive()) return;
    Table& pictures = mSession.catalog().PicDataSet;
    // The page shows the active box's current picture: a cursor passing over other records (a
    // tree being built, a page being drawn) leaves it as it is.
    if (const ThumbnailWidget* thumb = shownCurrentThumb(); thumb && !onPicture(pictures, thumb)) return;
    // The panel never leaves the record in edit mode, so there is no pending edit to cancel.
    LoadFields(FieldsMode::Record);
    showDriveAndExif(pictures);
    if (!panelPictureSuppressed) showPanelSample(pictures);
}

bool MainWindow::onPicture(Table& pictures, const ThumbnailWidget* thumb) {
    return pictures.recNo() > 0 && pictures.field(u"FileID").toInt() == thumb->fileId();
}

// The active box's current thumbnail, unless the box is a grid page already replaced by another.
ThumbnailWidget* MainWindow::shownCurrentThumb() const {
    ThumbnailBox* box = mActiveBox;
    if (!box || (box != mGridBox && box != static_cast<ThumbnailBox*>(TempScroll))) return nullptr;
    return box->currentThumb();
}

void MainWindow::showCurrentPicture() {
    gotoCurrentPicture();
    PicDataSetAfterScroll();
}

// The table's cursor moves under many passes (a new page, a node change) while the active box keeps
// its current thumbnail; what the page shows and saves is the picture that thumbnail stands for.
bool MainWindow::gotoCurrentPicture() {
    ThumbnailWidget* thumb = shownCurrentThumb();
    if (!thumb) return false;
    Table& pictures = mSession.catalog().PicDataSet;
    if (onPicture(pictures, thumb)) return true;
    const bool tracking = recordTracking;
    recordTracking = false;
    selection().setPicIndex(QStringLiteral("ByID"));
    const bool found = pictures.findKey({Value(thumb->fileId())});
    recordTracking = tracking;
    return found;
}

void MainWindow::showDriveAndExif(Table& pictures) {
    PropertiesPage* p = PropsPage;
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    p->DriveImage->setPixmap(blank);
    Table& drives = mSession.catalog().DriveDataSet;
    const QString serial = pictures.field(u"Drive").toText();
    drives.setIndex(u"BySerial");
    QString letter;
    if (pictures.recNo() > 0 && !serial.isEmpty() && drives.findKey({Value(serial)})) {
        letter = drives.field(u"Letter").toText();
        p->DriveLabel->setText(drives.field(u"VolumeName").toText() + QStringLiteral(" (") + letter +
                               QStringLiteral(":)"));
        const int image = driveImage(drives.field(u"DriveType").toInt());
        if (image >= 0) p->DriveImage->setPixmap(treeImage(image));
    } else {
        p->DriveLabel->setText(QStringLiteral("Undefined"));
    }
    Volumes volumes;
    const QString path = picturePathText(volumes, serial, letter, pictures.field(u"Path").toText(),
                                         pictures.field(u"FileName").toText());
    p->PathLabel->setText(path);
    p->PathLabel->setToolTip(path);
    p->SampleWidth->setText(groupedNumber(pictures.field(u"SampleWidth")));
    p->SampleHeight->setText(groupedNumber(pictures.field(u"SampleHeight")));
    p->RealWidth->setText(groupedNumber(pictures.field(u"RealWidth")));
    p->RealHeight->setText(groupedNumber(pictures.field(u"RealHeight")));
    p->Size->setText(groupedNumber(pictures.field(u"Size")));
    p->RealSize->setText(groupedNumber(pictures.field(u"RealSize")));

    const QString none = QStringLiteral("None");
    const bool exif = pictures.field(u"EXIF_Exists").toBool();
    p->Button1->setEnabled(exif);
    if (!exif) {
        for (QLabel* l : {p->lPhotoDate, p->lFlash, p->lISO, p->lAperture, p->lExposure, p->lFocalLength, p->lCamera})
            l->setText(none);
        return;
    }
    const double photoDate = pictures.field(u"EXIF_PhotoDate").toDateTime();
    p->lPhotoDate->setText(photoDate > 0 ? dateAndTimeText(photoDate) : none);
    p->lFlash->setText(pictures.field(u"EXIF_Flash").toBool() ? QStringLiteral("Yes") : QStringLiteral("No"));
    p->lISO->setText(QString::number(pictures.field(u"EXIF_ISO").toInt()));
    p->lAperture->setText(pictures.field(u"EXIF_FNumber").toText());
    p->lExposure->setText(pictures.field(u"EXIF_Exposure").toText());
    p->lFocalLength->setText(pictures.field(u"EXIF_FocalLength").toText());
    p->lCamera->setText(pictures.field(u"EXIF_Model").toText());
}

void MainWindow::showPanelSample(Table& pictures) {
    if (pictures.recNo() == 0) return;
    ImageStore store;
    QString why;
    if (!store.open(mSession.albumFolder(), ImageStore::Mode::ReadOnly, &why)) {
        qWarning().noquote() << "Sample not shown, image store not opened:" << why;
        return;
    }
    const QImage sample = readSample(pictures, store, &why);
    store.close();
    // A damaged sample leaves the picture as it was; the rest of the page is filled already.
    if (sample.isNull()) {
        qWarning().noquote() << "Sample of picture" << pictures.field(u"FileID").toInt() << "not shown:" << why;
        return;
    }
    PropsPage->setSample(sample);
}

void MainWindow::LoadFields(FieldsMode mode) {
    if (!PropsPage) return;
    Table& pictures = mSession.catalog().PicDataSet;
    if (mode == FieldsMode::Record) {
        PropsPage->setFieldValues(loadFields(pictures));
    } else {
        FieldValues cleared;
        cleared.date = catalogDatePart(pictures.field(u"DateTime").toDateTime());
        cleared.time = QTime(0, 0);
        PropsPage->setFieldValues(cleared);
    }
    // Last: setting the controls ran their change handlers, which set marks.
    PropsPage->setButtonsEnabled(false);
    PropsPage->clearMarks();
}

// ---- Change handlers

// The values stay in the controls until Save: the record itself is edited only then.
void MainWindow::fieldChanged(unsigned mark) {
    PropsPage->setButtonsEnabled(true);
    PropsPage->setMark(static_cast<FieldMark>(mark), true);
}

void MainWindow::dtpDateChange() {
    fieldChanged(MarkDate);
}

void MainWindow::cbPrivateClick() {
    fieldChanged(MarkPrivate);
}

void MainWindow::cbIconTypeChange() {
    fieldChanged(MarkIconType);
}

void MainWindow::mCommentChange() {
    if (propsPageActive()) fieldChanged(MarkComment);
}

void MainWindow::eSubjectChange() {
    if (!propsPageActive()) return;
    fieldChanged(MarkSubject);
    ThumbnailBox* box = mActiveBox;
    ThumbnailWidget* thumb = box ? box->currentThumb() : nullptr;
    if (!thumb || box->selectedCount() > 1) return;
    ThumbInfo info = thumb->info();
    const QString text = PropsPage->eSubject->text();
    info.caption = text.isEmpty() ? mSession.catalog().PicDataSet.field(u"FileName").toText() : text;
    thumb->setInfo(info);
    thumb->refresh();
}

void MainWindow::cbRateChange() {
    ThumbnailBox* box = mActiveBox;
    ThumbnailWidget* thumb = box ? box->currentThumb() : nullptr;
    if (!propsPageActive() || !thumb) return;
    fieldChanged(MarkRate);
    if (box->selectedCount() != 1) return;
    ThumbInfo info = thumb->info();
    info.rate = std::max(0, PropsPage->cbRate->currentIndex());
    thumb->setInfo(info);
    thumb->refresh();
}

// ---- Save and Cancel

void MainWindow::rebuildThumbPicture(ThumbnailWidget* thumb, ImageStore& store) {
    if (!thumb || !store.writable()) return;
    Table& pictures = mSession.catalog().PicDataSet;
    // A record the view filters now hide is no longer current: its thumbnail goes anyway.
    if (pictures.recNo() == 0 || pictures.field(u"FileID").toInt() != thumb->fileId()) return;
    const ThumbView v = GetThumb(pictures, store, gridThumbSettings());
    if (!v.error.isEmpty()) qWarning().noquote() << "Thumbnail of picture" << v.fileId << "not remade:" << v.error;
    if (!v.image.isNull()) thumb->setImage(v.image);
    thumb->refresh();
}

// The thumbnail's texts from the saved record.
void MainWindow::showSavedValues(ThumbnailWidget* thumb, Table& pictures) {
    ThumbInfo info = thumb->info();
    const QString subject = pictures.field(u"Subject").toText();
    info.caption = subject.isEmpty() ? pictures.field(u"FileName").toText() : subject;
    info.hint = subject;
    info.rate = rateIndexOf(pictures.field(u"Rate"));
    info.isPrivate = pictures.field(u"Private").toBool();
    info.comment = pictures.field(u"Comment").toText();
    info.dateText = catalogDateText(pictures.field(u"DateTime").toDateTime());
    thumb->setInfo(info);
    thumb->refresh();
}

void MainWindow::PostButtonClick() {
    if (!mayAct()) return;
    ThumbnailBox* box = mActiveBox;
    if (!box || !PropsPage) return;
    Catalog& catalog = mSession.catalog();
    Table& pictures = catalog.PicDataSet;
    const FieldValues values = PropsPage->fieldValues();
    const unsigned marks = PropsPage->marks();
    const bool kindChanged = marks & MarkIconType;
    ImageStore store;
    if (kindChanged) {
        QString why;
        if (!store.open(mSession.albumFolder(), ImageStore::Mode::ReadWrite, &why))
            qWarning().noquote() << "Image store not opened, thumbnails not remade:" << why;
    }
    bool dateChanged = false;
    QStringList errors;
    const int selected = box->selectedCount();
    // The save moves the cursor; the page keeps its values and marks until they are next loaded.
    const bool tracking = recordTracking;
    recordTracking = false;
    if (selected == 1 && !gotoCurrentPicture()) {
        // Its record is gone or hidden since the thumbnail was drawn: nothing to write it to.
        recordTracking = tracking;
        PropsPage->setButtonsEnabled(false);
        return;
    }
    if (selected == 1) {
        const QString fileName = pictures.field(u"FileName").toText();
        const FieldsSaved s = saveCurrentFields(catalog, values, MarkAll);
        if (!s.saved) errors << s.error;
        dateChanged = s.dateChanged;
        ThumbnailWidget* thumb = box->currentThumb();
        if (s.saved && kindChanged) rebuildThumbPicture(thumb, store);
        if (s.saved && thumb) {
            ThumbInfo info = thumb->info();
            info.caption = values.subject.isEmpty() ? fileName : values.subject;
            info.hint = values.subject;
            info.rate = values.rateIndex;
            info.isPrivate = values.isPrivate;
            info.comment = values.comment;
            info.dateText = catalogDateText(panelDateTime(values.date, values.time));
            thumb->setInfo(info);
            thumb->refresh();
        }
    }
    if (selected > 1) {
        for (int i = 0; i < box->thumbCount(); ++i) {
            ThumbnailWidget* thumb = box->thumbAt(i);
            if (!thumb || !thumb->isSelected()) continue;
            selection().setPicIndex(QStringLiteral("ByID"));
            if (!pictures.findKey({Value(thumb->fileId())})) continue;
            const FieldsSaved s = saveCurrentFields(catalog, values, marks);
            if (!s.saved) {
                errors << s.error;
                continue;
            }
            dateChanged = dateChanged || s.dateChanged;
            if (kindChanged) rebuildThumbPicture(thumb, store);
            // The saved record may now be hidden by a view filter: read it back by key.
            if (pictures.field(u"FileID").toInt() == thumb->fileId() || pictures.findKey({Value(thumb->fileId())}))
                showSavedValues(thumb, pictures);
        }
    }
    PropsPage->setButtonsEnabled(false);
    errors << finishFieldsSave(catalog, mSession.albumFolder(), dateChanged, &store);
    store.close();
    showErrors(errors);
    // The shown Date tree follows at once; the dropped cache alone would show it next time only.
    if (dateChanged && currentSection() == Section::Date) {
        const ThumbnailBox* gridBefore = mGridBox;
        refreshShownTree();
        if (box == gridBefore && mGridBox != gridBefore) {
            recordTracking = tracking;  // its day went: the grid shows the node now selected
            return;
        }
    }

    ThumbnailWidget* current = box->currentThumb();
    if (!propsPageActive() || !current) {
        recordTracking = tracking;
        return;
    }
    selection().setPicIndex(QStringLiteral("ByID"));
    const bool found = pictures.findKey({Value(current->fileId())});
    recordTracking = tracking;
    if (!found) return removeHiddenThumb(box, current);
    ThumbInfo info = current->info();
    info.rate = rateIndexOf(pictures.field(u"Rate"));
    info.isPrivate = pictures.field(u"Private").toBool();
    info.comment = pictures.field(u"Comment").toText();
    current->setInfo(info);
    current->refresh();
}

// The saved picture no longer passes the view filters (private, rate): its thumbnail goes.
void MainWindow::removeHiddenThumb(ThumbnailBox* box, ThumbnailWidget* thumb) {
    box->removeThumbs({thumb});
    if (box == mGridBox)
        gridPicturesGone(1);
    else if (box->total > 0)
        --box->total;
    if (ThumbnailWidget* first = box->thumbAt(0)) box->click(first);
    RefreshThumbs(true);
}

void MainWindow::CancelButtonClick() {
    if (!mayAct()) return;
    if (!PropsPage) return;
    ThumbnailBox* box = mActiveBox;
    if (!box) return;
    if (box->selectedCount() == 1) {
        gotoCurrentPicture();
        LoadFields(FieldsMode::Record);
        // The thumbnail shows the stored rate again.
        cbRateChange();
        PropsPage->setMark(MarkRate, false);
    } else {
        LoadFields(FieldsMode::Cleared);
    }
    PropsPage->setButtonsEnabled(false);
}

// ---- Page turning

void MainWindow::Button2Click() {
    ThumbnailBox* box = mActiveBox;
    if (!box || box->thumbCount() == 0) return;
    ThumbnailWidget* current = box->currentThumb();
    if (!current) {
        box->click(box->thumbAt(0));
        return;
    }
    if (current->index() == 0) {
        if (box != mGridBox || DisplayTabSet->currentIndex() <= 0) return;
        selectTab(DisplayTabSet->currentIndex() - 1);
        ThumbnailBox* page = mGridBox;
        if (!page || page->thumbCount() == 0) return;
        ThumbnailWidget* last = page->thumbAt(page->thumbCount() - 1);
        page->click(last);
        page->ensureWidgetVisible(last, 0, 0);
        return;
    }
    ThumbnailWidget* before = box->thumbAt(current->index() - 1);
    box->click(before);
    box->ensureWidgetVisible(before, 0, 0);
}

void MainWindow::Button3Click() {
    ThumbnailBox* box = mActiveBox;
    if (!box || box->thumbCount() == 0 || !StartLogo->isHidden()) return;
    ThumbnailWidget* current = box->currentThumb();
    // With none current, the first counts as current without being clicked.
    const int at = current ? current->index() : 0;
    if (ThumbnailWidget* after = box->thumbAt(at + 1)) {
        box->click(after);
        box->ensureWidgetVisible(after, 0, 0);
        return;
    }
    if (box != mGridBox || DisplayTabSet->currentIndex() + 1 >= DisplayTabSet->count()) return;
    selectTab(DisplayTabSet->currentIndex() + 1);
    ThumbnailBox* page = mGridBox;
    if (!page || page->thumbCount() == 0) return;
    page->click(page->thumbAt(0));
    page->ensureWidgetVisible(page->thumbAt(0), 0, 0);
}

}  // namespace pelorin
