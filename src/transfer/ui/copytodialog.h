#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

#include "common/platform/volumes.h"
#include "transfer/copyplan.h"
#include "transfer/filecopier.h"
#include "transfer/opticaldrives.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace pelorin {

class Prompts;
class TaskRunner;

// Asks for a volume in a message box with "Retry", "Skip" and "Cancel": the box looks at the mount
// table every half second and closes by itself once `present` holds; "Retry" looks at once.
VolumeAnswer askForVolumeInWindow(QWidget* parent, const QString& message,
                                  const std::function<bool()>& present);

// "Copy files to...": the plan disc by disc, the destination folder and its free space, the drive
// that reads the CDs, and the copy with its progress.
class CopyToDialog : public QDialog {
    Q_OBJECT
public:
    using VolumeAsker = std::function<VolumeAnswer(QWidget*, const QString&, const std::function<bool()>&)>;

    // A long copy runs through `tasks` when given, so that nothing else acts meanwhile.
    CopyToDialog(Prompts& prompts, TaskRunner* tasks, QWidget* parent = nullptr);

    // Shows the plan: the counts, the rows in caption order, the drives (the one that holds the
    // first CD preferred), no destination yet.
    void preparePlan(CopyPlan plan, std::vector<OpticalDrive> drives);
    // What "..." does once a folder is chosen: the path and its free space.
    void setDestination(const QString& folder);
    // Runs the copy into the chosen folder, as "Copy" does.
    void copyFiles();
    // "Cancel": while copying it stops the copy after the file in hand, and the dialog stays.
    void reject() override;

    // Reads the mounts afresh on each look; tests give it a mount table.
    Volumes& volumes() { return mVolumes; }
    void setVolumeAsker(VolumeAsker asker) { mAskVolume = std::move(asker); }
    [[nodiscard]] const CopyPlan& plan() const { return mPlan; }
    [[nodiscard]] const CopyOutcome& outcome() const { return mOutcome; }

    [[nodiscard]] QLineEdit* pathEdit() const { return mPath; }
    [[nodiscard]] QPushButton* browseButton() const { return mBrowse; }
    [[nodiscard]] QComboBox* driveBox() const { return mDrive; }
    [[nodiscard]] QLabel* driveLabel() const { return mDriveLabel; }
    [[nodiscard]] QLabel* filesLabel() const { return mFilesNum; }
    [[nodiscard]] QLabel* discsLabel() const { return mDiscsNum; }
    [[nodiscard]] QLabel* spaceLabel() const { return mSpace; }
    [[nodiscard]] QLabel* freeSpaceLabel() const { return mFreeSpace; }
    [[nodiscard]] QTreeWidget* locationList() const { return mLocation; }
    [[nodiscard]] QLabel* currentLabel() const { return mCurrent; }
    [[nodiscard]] QLabel* maxLabel() const { return mMax; }
    [[nodiscard]] QLabel* currentFileLabel() const { return mCurFile; }
    [[nodiscard]] QProgressBar* progressBar() const { return mProgress; }
    [[nodiscard]] QPushButton* copyButton() const { return mCopy; }
    [[nodiscard]] QPushButton* cancelButton() const { return mCancel; }

private:
    class Feedback;
    void chooseFolder();
    void readCdsThrough(int index);
    void showRows();
    void setFreeSpaceUnknown();
    void tellOutcome();

    Prompts& mPrompts;
    TaskRunner* mTasks;
    Volumes mVolumes;
    CopyPlan mPlan;
    CopyOutcome mOutcome;
    std::vector<OpticalDrive> mDrives;
    VolumeAsker mAskVolume = askForVolumeInWindow;
    bool mCopying = false;
    bool mStop = false;

    QLineEdit* mPath;
    QPushButton* mBrowse;
    QLabel* mDriveLabel;
    QComboBox* mDrive;
    QLabel *mFilesNum, *mDiscsNum, *mSpace, *mFreeSpace;
    QTreeWidget* mLocation;
    QLabel *mCurrentCaption, *mCurrent, *mMaxCaption, *mMax, *mCurFile;
    QProgressBar* mProgress;
    QPushButton *mCopy, *mCancel;
};

}  // namespace pelorin
