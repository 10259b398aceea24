/*
 * Builds the "Copy files to..." window and runs a FileCopier from it. preparePlan loads a plan and
 * the drives. Picking a folder sets the destination and its free space, and picking a drive
 * rereads the plan's CD rows through it. "Copy" checks the space, then runs the copier with a
 * Feedback listener that updates the labels, rows and bar and pumps events so that "Cancel" can
 * set mStop. Volume requests go through mAskVolume, by default a message box that polls the mount
 * table; the outcome is told in one message at the end.
 */
#include "transfer/ui/copytodialog.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/prompts.h"
#include "common/ui/taskrunner.h"

namespace pelorin {

namespace {

constexpr int kPollMs = 500;
// More lines than this make a message taller than the screen.
constexpr int kShownProblems = 15;

void setBold(QLabel* label, bool bold) {
    QFont f = label->font();
    f.setBold(bold);
    label->setFont(f);
}

}  // namespace

VolumeAnswer askForVolumeInWindow(QWidget* parent, const QString& message,
                                  const std::function<bool()>& present) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Copy files to..."), message, QMessageBox::NoButton,
                    parent);
    box.setObjectName(QStringLiteral("VolumeRequest"));
    QPushButton* retry = box.addButton(QStringLiteral("Retry"), QMessageBox::AcceptRole);
    QPushButton* skip = box.addButton(QStringLiteral("Skip"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(retry);
    box.setEscapeButton(cancel);
    bool found = false;
    // "Retry" must not close the box while the volume is still missing.
    QObject::disconnect(retry, &QPushButton::clicked, nullptr, nullptr);
    // Shared by the Retry button and the timer: it does nothing while the volume is absent, and
    // otherwise records the find before closing the box.
    const auto look = [&] {
        if (!present()) return;
        found = true;
        box.done(0);
    };
    QObject::connect(retry, &QPushButton::clicked, &box, look);
    // The timer fires inside the nested loop that box.exec() runs and stops when this function
    // returns.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &box, look);
    poll.start(kPollMs);
    box.exec();
    // `found` is checked first because a box closed by look has done(0) as its result and may have
    // no clicked button. Any close other than Skip counts as Cancel, including Escape, which maps
    // to the Cancel button.
    if (found) return VolumeAnswer::Found;
    return box.clickedButton() == skip ? VolumeAnswer::Skip : VolumeAnswer::Cancel;
}

// The window's side of the copy: labels, rows and the bar follow it, and the events are let
// through between files so that "Cancel" can be pressed.
class CopyToDialog::Feedback : public CopyListener {
public:
    // Lives only for one copyFiles call, which holds the dialog it reports to.
    explicit Feedback(CopyToDialog& d) : mDialog(d) {}

    VolumeAnswer askForVolume(const QString& message, const std::function<bool()>& present) override {
        return mDialog.mAskVolume(&mDialog, message, present);
    }
    // `number` becomes the bar's value and `total` its maximum, so file 3 of 10 fills three
    // tenths. processEvents repaints and lets a click on "Cancel" reach reject.
    void fileStarted(const QString& path, int number, int total) override {
        mDialog.mCurrent->setText(QString::number(number));
        mDialog.mCurFile->setText(path);
        mDialog.mProgress->setMaximum(total);
        mDialog.mProgress->setValue(number);
        QApplication::processEvents();
    }
    // Row i was made from mPlan.entries[i] by showRows, so the copier's entry index is the row
    // index; an index with no row is ignored.
    void entryCopied(int entryIndex, int copied) override {
        if (QTreeWidgetItem* row = mDialog.mLocation->topLevelItem(entryIndex))
            row->setText(2, QString::number(copied));
    }
    // Pumping events here lets a pending "Cancel" click run reject and set mStop before the flag
    // is read.
    bool stopRequested() override {
        QApplication::processEvents();
        return mDialog.mStop;
    }

private:
    CopyToDialog& mDialog;
};

// Every widget is parented to the dialog or its group box, so they are deleted with it; "Copy"
// starts disabled until a path is set.
CopyToDialog::CopyToDialog(Prompts& prompts, TaskRunner* tasks, QWidget* parent)
    : QDialog(parent), mPrompts(prompts), mTasks(tasks) {
    setObjectName(QStringLiteral("CopyToDialog"));
    setWindowTitle(QStringLiteral("Copy files to..."));
    auto* v = new QVBoxLayout(this);
    // A fixed border: the dialog keeps the size its controls need.
    v->setSizeConstraint(QLayout::SetFixedSize);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Path:"), this), 0, 0);
    mPath = new QLineEdit(this);
    mPath->setObjectName(QStringLiteral("ePath"));
    mPath->setReadOnly(true);
    mPath->setMinimumWidth(320);
    top->addWidget(mPath, 0, 1);
    mBrowse = new QPushButton(QStringLiteral("..."), this);
    mBrowse->setObjectName(QStringLiteral("Button1"));
    mBrowse->setAutoDefault(false);
    top->addWidget(mBrowse, 0, 2);
    mDriveLabel = new QLabel(QStringLiteral("CD/DVD drive for reading discs:"), this);
    mDriveLabel->setObjectName(QStringLiteral("Label8"));
    top->addWidget(mDriveLabel, 1, 0, 1, 2);
    mDrive = new QComboBox(this);
    mDrive->setObjectName(QStringLiteral("cbCDDrive"));
    top->addWidget(mDrive, 2, 0, 1, 3);
    v->addLayout(top);

    auto* info = new QGroupBox(QStringLiteral(" Information "), this);
    auto* g = new QGridLayout(info);
    const auto addInfo = [&](int row, const QString& caption, const QString& name) {
        g->addWidget(new QLabel(caption, info), row, 0);
        auto* value = new QLabel(info);
        value->setObjectName(name);
        g->addWidget(value, row, 1);
        return value;
    };
    mFilesNum = addInfo(0, QStringLiteral("Number of files:"), QStringLiteral("lFilesNum"));
    mDiscsNum = addInfo(1, QStringLiteral("Number of discs:"), QStringLiteral("lDiscsNum"));
    mSpace = addInfo(2, QStringLiteral("Space required:"), QStringLiteral("lSpace"));
    mFreeSpace = addInfo(3, QStringLiteral("Free space on selected drive:"), QStringLiteral("lFreeSpace"));
    v->addWidget(info);

    mLocation = new QTreeWidget(this);
    mLocation->setObjectName(QStringLiteral("lvLocation"));
    mLocation->setRootIsDecorated(false);
    mLocation->setHeaderLabels(
        {QStringLiteral("Location"), QStringLiteral("Files"), QStringLiteral("Copied")});
    mLocation->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    mLocation->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    mLocation->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    mLocation->setMinimumHeight(140);
    v->addWidget(mLocation);

    auto* progressLine = new QHBoxLayout;
    mCurrentCaption = new QLabel(QStringLiteral("Process image:"), this);
    mCurrent = new QLabel(QStringLiteral("0"), this);
    mCurrent->setObjectName(QStringLiteral("lCurrent"));
    mMaxCaption = new QLabel(QStringLiteral("from "), this);
    mMax = new QLabel(QStringLiteral("0"), this);
    mMax->setObjectName(QStringLiteral("lMax"));
    for (QWidget* w : std::initializer_list<QWidget*>{mCurrentCaption, mCurrent, mMaxCaption, mMax})
        progressLine->addWidget(w);
    progressLine->addStretch();
    v->addLayout(progressLine);
    mCurFile = new QLabel(QStringLiteral("No files processing"), this);
    mCurFile->setObjectName(QStringLiteral("lCurFile"));
    v->addWidget(mCurFile);
    mProgress = new QProgressBar(this);
    mProgress->setObjectName(QStringLiteral("ProgressBar1"));
    mProgress->setValue(0);
    v->addWidget(mProgress);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    mCopy = new QPushButton(QStringLiteral("Copy"), this);
    mCopy->setObjectName(QStringLiteral("btCopy"));
    mCopy->setDefault(true);
    mCancel = new QPushButton(QStringLiteral("Cancel"), this);
    mCancel->setObjectName(QStringLiteral("btCancel"));
    mCancel->setAutoDefault(false);
    buttons->addWidget(mCopy);
    buttons->addWidget(mCancel);
    v->addLayout(buttons);

    connect(mBrowse, &QPushButton::clicked, this, &CopyToDialog::chooseFolder);
    // "Copy" follows the path: enabled only for a non-empty path and never while a copy runs.
    connect(mPath, &QLineEdit::textChanged, this,
            [this](const QString& text) { mCopy->setEnabled(!text.isEmpty() && !mCopying); });
    // Each change of drive rereads the plan's CD rows through the newly chosen drive.
    connect(mDrive, &QComboBox::currentIndexChanged, this, &CopyToDialog::readCdsThrough);
    connect(mCopy, &QPushButton::clicked, this, &CopyToDialog::copyFiles);
    connect(mCancel, &QPushButton::clicked, this, &CopyToDialog::reject);
    mCopy->setEnabled(false);
}

// No destination is chosen yet, so the free space is reset and the path cleared; clearing the path
// also disables "Copy" through textChanged. The rows are sorted by caption before showRows, so the
// row order is the entry order from here on.
void CopyToDialog::preparePlan(CopyPlan plan, std::vector<OpticalDrive> drives) {
    mPlan = std::move(plan);
    mDrives = std::move(drives);
    mPlan.freeSpace = 0;
    sortByCaption(mPlan);
    mFilesNum->setText(QString::number(mPlan.files));
    mDiscsNum->setText(QString::number(mPlan.entries.size()));
    mSpace->setText(spaceText(mPlan.spaceRequired));
    setFreeSpaceUnknown();
    for (QLabel* l : {mCurrentCaption, mCurrent, mMaxCaption, mMax, mCurFile}) l->setEnabled(false);
    mCurFile->setText(QStringLiteral("No files processing"));
    mCurrent->setText(QStringLiteral("0"));
    mMax->setText(QString::number(mPlan.fileIds));
    mProgress->setValue(0);
    mPath->clear();
    showRows();

    // Blocks the signal so that clearing, filling and selecting the combo box do not reread the
    // CDs several times; the reread is done once, by hand, at the end. A preferred index of -1 (no
    // drives) leaves nothing selected.
    const QSignalBlocker quiet(mDrive);
    mDrive->clear();
    for (const OpticalDrive& d : mDrives) mDrive->addItem(d.text());
    const bool cds = mPlan.hasOptical();
    mDrive->setEnabled(cds);
    mDriveLabel->setEnabled(cds);
    const int preferred = preferredDrive(mPlan, mDrives, mVolumes);
    mDrive->setCurrentIndex(preferred);
    if (cds && preferred >= 0) readCdsThrough(preferred);
}

// Columns are caption, number of files and files copied; the row index must stay equal to the
// entry index for readCdsThrough and entryCopied.
void CopyToDialog::showRows() {
    mLocation->clear();
    for (const DiscEntry& e : mPlan.entries) {
        auto* row = new QTreeWidgetItem(
            mLocation, {e.caption(), QString::number(e.files.size()), QString::number(e.copied)});
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
}

// Ignores an index outside mDrives, such as -1 from an emptied combo box, and plans without CDs.
// Reading through the drive can change the captions, so column 0 is refreshed row by row.
void CopyToDialog::readCdsThrough(int index) {
    if (index < 0 || index >= static_cast<int>(mDrives.size()) || !mPlan.hasOptical()) return;
    readThroughDrive(mPlan, mDrives[static_cast<size_t>(index)]);
    for (int i = 0; i < mLocation->topLevelItemCount(); ++i)
        mLocation->topLevelItem(i)->setText(0, mPlan.entries[static_cast<size_t>(i)].caption());
}

// A freeSpace of 0 is what this dialog stores when the free space is not known.
void CopyToDialog::setFreeSpaceUnknown() {
    mPlan.freeSpace = 0;
    mFreeSpace->setText(QStringLiteral("Not available"));
    mFreeSpace->setEnabled(false);
    setBold(mFreeSpace, false);
}

void CopyToDialog::chooseFolder() {
    const QString folder = mPrompts.chooseFolder(QStringLiteral("Copy files to..."), mPath->text());
    if (!folder.isEmpty()) setDestination(folder);
}

// The path is kept even when its free space cannot be read; only the label turns to "Not
// available". The label shows whole megabytes: 5,000,000,000 bytes / 1048576 gives 4768 MB.
void CopyToDialog::setDestination(const QString& folder) {
    mPath->setText(folder);
    const std::optional<int64_t> free = freeSpaceOf(folder);
    if (!free) {
        mPrompts.message(QStringLiteral("Can not receive free space on drive '") + folder + QLatin1Char('\''),
                         Prompts::Icon::Error, Prompts::Ok);
        setFreeSpaceUnknown();
        return;
    }
    mPlan.freeSpace = *free;
    mFreeSpace->setText(QString::number(*free / 1048576) + QStringLiteral(" MB"));
    mFreeSpace->setEnabled(true);
    setBold(mFreeSpace, true);
}

// mCopying refuses a second start while events are being pumped during a copy. A shortage message
// stops the copy before any state changes.
void CopyToDialog::copyFiles() {
    if (mCopying || mPath->text().isEmpty()) return;
    if (const std::optional<QString> shortage = spaceShortage(mPlan, mPath->text())) {
        mPrompts.message(*shortage, Prompts::Icon::Error, Prompts::Ok);
        return;
    }
    mCopying = true;
    mStop = false;
    // The destination and the drive must not change mid-copy; the rows' "Copied" counts restart at
    // 0.
    for (QWidget* w : std::initializer_list<QWidget*>{mCopy, mBrowse, mDrive}) w->setEnabled(false);
    for (QLabel* l : {mCurrentCaption, mCurrent, mMaxCaption, mMax, mCurFile}) l->setEnabled(true);
    for (int i = 0; i < mLocation->topLevelItemCount(); ++i)
        mLocation->topLevelItem(i)->setText(2, QStringLiteral("0"));
    Feedback feedback(*this);
    const auto pass = [&] {
        FileCopier copier(mVolumes, feedback);
        mOutcome = copier.copy(mPlan, mPath->text());
    };
    // Runs through the task runner when there is one and it accepts; otherwise, or when run
    // returns false, the copy runs directly.
    if (!mTasks || !mTasks->run(this, pass)) pass();
    mCopying = false;
    mCurFile->setText(QStringLiteral("No files processing"));
    mCopy->setEnabled(!mPath->text().isEmpty());
    mBrowse->setEnabled(true);
    // The drive box comes back only for plans with CDs, as in preparePlan.
    mDrive->setEnabled(mPlan.hasOptical());
    tellOutcome();
}

// A copy that never started reports only its error. Otherwise the message lists at most
// kShownProblems problems: with 20 problems, 15 lines are shown and then "... and 5 more.".
void CopyToDialog::tellOutcome() {
    if (!mOutcome.ok()) {
        mPrompts.message(mOutcome.error, Prompts::Icon::Error, Prompts::Ok);
        return;
    }
    QStringList lines;
    lines << QStringLiteral("%1 file(s) copied to '%2'.").arg(mOutcome.copied).arg(mPath->text());
    if (mOutcome.alreadyThere > 0)
        lines << QStringLiteral("%1 file(s) had been copied before.").arg(mOutcome.alreadyThere);
    if (mOutcome.cancelled) lines << QStringLiteral("The copy was stopped.");
    if (!mOutcome.problems.isEmpty()) {
        lines << QString() << mOutcome.problems.mid(0, kShownProblems);
        if (mOutcome.problems.size() > kShownProblems)
            lines << QStringLiteral("... and %1 more.").arg(mOutcome.problems.size() - kShownProblems);
    }
    // The information icon is used only when nothing failed and nothing was stopped; otherwise a
    // warning is shown.
    const bool clean = mOutcome.problems.isEmpty() && !mOutcome.cancelled;
    mPrompts.message(lines.join(QLatin1Char('\n')),
                     clean ? Prompts::Icon::Information : Prompts::Icon::Warning, Prompts::Ok);
}

// mStop is read by Feedback::stopRequested, which the copier calls between files.
void CopyToDialog::reject() {
    // While copying, "Cancel" stops the copy after the file in hand; the dialog stays.
    if (mCopying) {
        mStop = true;
        return;
    }
    QDialog::reject();
}

}  // namespace pelorin
