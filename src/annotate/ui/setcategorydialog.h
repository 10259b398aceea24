#pragma once

#include <QModelIndex>
#include <QWidget>

#include "catalog/sections/sectiontree.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace pelorin {

class SectionTreeModel;

// The Set category / Set person window's content: every category or person as a tree with
// check boxes (checked rows on light green), "Add" for typed paths, "Set mode:" and OK / Cancel.
// Its controller decides what the buttons do.
class SetCategoryDialog : public QWidget {
    Q_OBJECT
public:
    explicit SetCategoryDialog(QWidget* parent = nullptr);
    ~SetCategoryDialog() override;

    [[nodiscard]] SectionTreeModel& model() const { return *mModel; }
    [[nodiscard]] QTreeView* tree() const { return mTree; }
    [[nodiscard]] QLineEdit* newEdit() const { return mNewEdit; }
    [[nodiscard]] QComboBox* setModeBox() const { return mSetMode; }
    [[nodiscard]] QPushButton* addButton() const { return mAdd; }
    [[nodiscard]] QPushButton* okButton() const { return mOk; }
    [[nodiscard]] QPushButton* cancelButton() const { return mCancel; }

    // Shows `tree` with nothing checked; its root stays hidden.
    void setTree(SectionTree&& tree, Section section);
    // The node of a full name ("A\B"), with the levels that are missing added as nodes without a
    // record at their sorted places. The name must be well formed.
    QModelIndex addPath(const QString& fullName);
    // Checks the node and opens its ancestors so that it shows.
    void check(const QModelIndex& index);

signals:
    void okClicked();
    void cancelClicked();
    void addClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SectionTreeModel* mModel;
    QTreeView* mTree;
    QLineEdit* mNewEdit;
    QComboBox* mSetMode;
    QPushButton* mAdd;
    QPushButton* mOk;
    QPushButton* mCancel;
};

}  // namespace pelorin
