#include "annotate/ui/propertiescontroller.h"

#include <QAction>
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
#include "browse/browsestate.h"
#include "catalog/album.h"
#include "catalog/catalogevents.h"
#include "catalog/pictures/picturepath.h"
#include "catalog/pictures/pieces.h"
#include "catalog/pictures/thumbcache.h"
#include "catalog/sections/ui/treeimages.h"
#include "catalog/store/imagestore.h"
#include "catalog/tables.h"
#include "common/datetime.h"
#include "common/platform/volumes.h"
#include "common/prompts.h"
#include "common/ui/appcontext.h"
#include "common/ui/commandregistry.h"

namespace pelorin {

namespace {
// The tree image of a drive type: 2 removable, 3 fixed, 4 network, 5 CD-ROM, 6 RAM disk.
int driveImage(int64_t driveType) {
    switch (driveType) {
        case 2:
            return 4;
        case 3:
            return 5;
        case 4:
            return 6;
        case 5:
            return 3;
        case 6:
            return 5;
        default:
            return -1;
    }
}

QString dateAndTimeText(double days) {
    return QLocale().toString(fromCatalogDate(days), QLocale::ShortFormat);
}

}  // namespace

PropertiesController::PropertiesController(AppContext& context, QWidget* area,
                                           std::function<bool()> pageShowing, QObject* parent)
    : QObject(parent), mContext(context), mShowing(std::move(pageShowing)) {
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    mPage = new PropertiesPage(area);
    layout->addWidget(mPage);
    PropertiesPage* p = mPage;
    connect(p->dateEdit(), &QDateEdit::dateChanged, this, [this] { fieldChanged(MarkDate); });
    connect(p->timeEdit(), &QTimeEdit::timeChanged, this, [this] { fieldChanged(MarkDate); });
    connect(p->subjectEdit(), &QLineEdit::textChanged, this, &PropertiesController::subjectEdited);
    connect(p->commentEdit(), &QPlainTextEdit::textChanged, this, &PropertiesController::commentEdited);
    connect(p->privateCheck(), &QCheckBox::toggled, this, [this] { fieldChanged(MarkPrivate); });
    connect(p->rateCombo(), &QComboBox::currentIndexChanged, this, &PropertiesController::rateEdited);
    connect(p->iconTypeCombo(), &QComboBox::currentIndexChanged, this,
            [this] { fieldChanged(MarkIconType); });
    connect(p->saveButton(), &QPushButton::clicked, this, &PropertiesController::saveFields);
    connect(p, &PropertiesPage::defaultButtonPressed, this, [this] {
        if (mPage->saveButton()->isEnabled()) saveFields();
    });
    connect(p->cancelButton(), &QPushButton::clicked, this, &PropertiesController::cancelEdits);
    // The EXIF window belongs to the viewing feature: its command shows it.
    connect(p->fullExifButton(), &QPushButton::clicked, this, [this] {
        if (QAction* show = mContext.commands.action(QStringLiteral("aFullExifInfo"))) show->trigger();
    });
    BrowseState& browse = mContext.browse;
    connect(p->previousButton(), &QPushButton::clicked, &browse, [&browse] { browse.stepPicture(-1); });
    connect(p->nextButton(), &QPushButton::clicked, &browse, [&browse] { browse.stepPicture(1); });
    connect(&browse, &BrowseState::currentPictureChanged, this, &PropertiesController::showCurrentPicture);
    connect(&browse, &BrowseState::previewOpenChanged, this, &PropertiesController::setPreviewOpen);
    connect(&browse, &BrowseState::selectionChanged, this, [this] {
        if (showing() && mContext.browse.selectedPictures().size() > 1) loadFields(FieldsMode::Cleared);
    });
}

bool PropertiesController::showing() const {
    return mShowing && mShowing();
}

void PropertiesController::pageShown() {
    showCurrentPicture();
}

// ---- Showing the current picture

bool PropertiesController::gotoCurrentPicture() {
    return gotoPicture(mContext.album.catalog().pictureTable(), mContext.browse.currentPicture());
}

void PropertiesController::showCurrentPicture() {
    // A pass (an import) owns the cursor: the page must not move it meanwhile.
    if (!mContext.mayAct()) return;
    // The page's values are only seen on the page: it is filled when it comes to the front, so a
    // long pass that moves the current picture with the page hidden reads no samples.
    if (!showing()) return;
    Table& pictures = mContext.album.catalog().pictureTable();
    gotoCurrentPicture();
    // The page never leaves the record in edit mode, so there is no pending edit to cancel.
    loadFields(FieldsMode::Record);
    showDriveAndExif(pictures);
    // The preview shows the picture large: the page does not read the sample as well.
    if (!mPreviewOpen) showSample(pictures);
}

void PropertiesController::setPreviewOpen(bool open) {
    mPreviewOpen = open;
    mPage->setSampleShown(!open);
    // Back from the preview: the page's own sample again, whoever tells the current picture first.
    if (!open) showCurrentPicture();
}

void PropertiesController::showDriveAndExif(Table& pictures) {
    PropertiesPage* p = mPage;
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    p->driveIcon()->setPixmap(blank);
    Catalog& catalog = mContext.album.catalog();
    Table& drives = catalog.driveTable();
    if (gotoPictureDrive(catalog)) {
        p->driveLabel()->setText(drives.field(u"VolumeName").toText() + QStringLiteral(" (") +
                                 drives.field(u"Letter").toText() + QStringLiteral(":)"));
        const int image = driveImage(drives.field(u"DriveType").toInt());
        if (image >= 0) p->driveIcon()->setPixmap(treeImage(image));
    } else {
        p->driveLabel()->setText(QStringLiteral("Undefined"));
    }
    Volumes volumes;
    const QString path = picturePathText(catalog, volumes);
    p->pathLabel()->setText(path);
    p->pathLabel()->setToolTip(path);
    p->sampleWidthLabel()->setText(groupedNumber(pictures.field(u"SampleWidth")));
    p->sampleHeightLabel()->setText(groupedNumber(pictures.field(u"SampleHeight")));
    p->originalWidthLabel()->setText(groupedNumber(pictures.field(u"RealWidth")));
    p->originalHeightLabel()->setText(groupedNumber(pictures.field(u"RealHeight")));
    p->sampleSizeLabel()->setText(groupedNumber(pictures.field(u"Size")));
    p->originalSizeLabel()->setText(groupedNumber(pictures.field(u"RealSize")));

    const QString none = QStringLiteral("None");
    const bool exif = pictures.field(u"EXIF_Exists").toBool();
    p->fullExifButton()->setEnabled(exif);
    if (!exif) {
        for (QLabel* l : {p->photoDateLabel(), p->flashLabel(), p->isoLabel(), p->apertureLabel(),
                          p->exposureLabel(), p->focalLengthLabel(), p->cameraLabel()})
            l->setText(none);
        return;
    }
    const double photoDate = pictures.field(u"EXIF_PhotoDate").toDateTime();
    p->photoDateLabel()->setText(photoDate > 0 ? dateAndTimeText(photoDate) : none);
    p->flashLabel()->setText(pictures.field(u"EXIF_Flash").toBool() ? QStringLiteral("Yes")
                                                                    : QStringLiteral("No"));
    p->isoLabel()->setText(QString::number(pictures.field(u"EXIF_ISO").toInt()));
    p->apertureLabel()->setText(pictures.field(u"EXIF_FNumber").toText());
    p->exposureLabel()->setText(pictures.field(u"EXIF_Exposure").toText());
    p->focalLengthLabel()->setText(pictures.field(u"EXIF_FocalLength").toText());
    p->cameraLabel()->setText(pictures.field(u"EXIF_Model").toText());
}

void PropertiesController::showSample(Table& pictures) {
    if (pictures.recNo() == 0) return;
    ImageStore store;
    QString why;
    if (!store.open(mContext.album.albumFolder(), ImageStore::Mode::ReadOnly, &why)) {
        qWarning().noquote() << "Sample not shown, image store not opened:" << why;
        return;
    }
    const QImage sample = readSample(pictures, store, &why);
    store.close();
    // A damaged sample leaves the picture as it was; the rest of the page is filled already.
    if (sample.isNull()) {
        qWarning().noquote() << "Sample of picture" << pictures.field(u"FileID").toInt()
                             << "not shown:" << why;
        return;
    }
    mPage->setSample(sample);
}

void PropertiesController::loadFields(FieldsMode mode) {
    Table& pictures = mContext.album.catalog().pictureTable();
    if (mode == FieldsMode::Record) {
        mPage->setFieldValues(pelorin::loadFields(pictures));
    } else {
        FieldValues cleared;
        cleared.date = catalogDatePart(pictures.field(u"DateTime").toDateTime());
        cleared.time = QTime(0, 0);
        mPage->setFieldValues(cleared);
    }
    // Last: setting the controls ran their change handlers, which set marks.
    mPage->setButtonsEnabled(false);
    mPage->clearMarks();
}

// ---- Changes

// The values stay in the controls until Save: the record itself is edited only then.
void PropertiesController::fieldChanged(unsigned mark) {
    mPage->setButtonsEnabled(true);
    mPage->setMark(static_cast<FieldMark>(mark), true);
}

void PropertiesController::commentEdited() {
    if (showing()) fieldChanged(MarkComment);
}

// The thumbnail shows the typed subject at once, while one picture is selected.
void PropertiesController::subjectEdited() {
    if (!showing()) return;
    fieldChanged(MarkSubject);
    const int current = mContext.browse.currentPicture();
    if (current <= 0 || mContext.browse.selectedPictures().size() > 1) return;
    const QString text = mPage->subjectEdit()->text();
    mContext.browse.previewCaption(
        current, text.isEmpty() ? mContext.album.catalog().pictureTable().field(u"FileName").toText() : text);
}

void PropertiesController::rateEdited() {
    const int current = mContext.browse.currentPicture();
    if (!showing() || current <= 0) return;
    fieldChanged(MarkRate);
    if (mContext.browse.selectedPictures().size() != 1) return;
    mContext.browse.previewRate(current, std::max(0, mPage->rateCombo()->currentIndex()));
}

// ---- Save and Cancel

void PropertiesController::saveFields() {
    if (!mContext.mayAct()) return;
    const QList<int> selected = mContext.browse.selectedPictures();
    if (selected.isEmpty()) return;
    Catalog& catalog = mContext.album.catalog();
    const FieldValues values = mPage->fieldValues();
    const unsigned marks = mPage->marks();
    const bool kindChanged = marks & MarkIconType;
    const ThumbSettings thumbs = ThumbSettings::fromSettings(mContext.album.settings());
    ImageStore store;
    if (kindChanged && thumbs.store) {
        QString why;
        if (!store.open(mContext.album.albumFolder(), ImageStore::Mode::ReadWrite, &why))
            qWarning().noquote() << "Image store not opened, thumbnails not remade:" << why;
    }
    // Another kind may want another thumbnail: it is made while the record is current, and is in
    // the store before the tables are written.
    const auto remakeThumb = [&] {
        if (!kindChanged || !store.writable()) return;
        QString why;
        if (TestIconCache(catalog.pictureTable(), store, thumbs, &why) == IconCacheResult::Failed)
            qWarning().noquote() << "Thumbnail of picture" << catalog.pictureTable().field(u"FileID").toInt()
                                 << "not remade:" << why;
    };
    bool dateChanged = false;
    QStringList errors;
    QList<int> saved;
    if (selected.size() == 1) {
        // Its record is gone or hidden since the thumbnail was drawn: nothing to write it to.
        if (!gotoCurrentPicture()) {
            mPage->setButtonsEnabled(false);
            return;
        }
        const FieldsSaved s = saveCurrentFields(catalog, values, MarkAll);
        if (!s.saved) errors << s.error;
        dateChanged = s.dateChanged;
        if (s.saved) {
            remakeThumb();
            saved << mContext.browse.currentPicture();
        }
    } else {
        for (int fileId : selected) {
            if (!gotoPicture(catalog.pictureTable(), fileId)) continue;
            const FieldsSaved s = saveCurrentFields(catalog, values, marks);
            if (!s.saved) {
                errors << s.error;
                continue;
            }
            dateChanged = dateChanged || s.dateChanged;
            remakeThumb();
            saved << fileId;
        }
    }
    // The page keeps its values and marks until they are next loaded.
    mPage->setButtonsEnabled(false);
    errors << finishFieldsSave(catalog, mContext.album.albumFolder(), dateChanged, &store);
    store.close();
    for (const QString& e : errors) mContext.prompts.message(e, Prompts::Icon::Error, Prompts::Ok);
    if (!saved.isEmpty()) emit mContext.events.picturesChanged(saved, kindChanged, dateChanged);
}

void PropertiesController::cancelEdits() {
    if (!mContext.mayAct()) return;
    const qsizetype selected = mContext.browse.selectedPictures().size();
    if (selected == 0) return;
    if (selected == 1) {
        gotoCurrentPicture();
        loadFields(FieldsMode::Record);
        // The thumbnail shows the stored rate again.
        rateEdited();
        mPage->setMark(MarkRate, false);
    } else {
        loadFields(FieldsMode::Cleared);
    }
    mPage->setButtonsEnabled(false);
}

}  // namespace pelorin
