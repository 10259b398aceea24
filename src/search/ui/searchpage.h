#pragma once

#include <QWidget>

#include "search/searchquery.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace pelorin {

// The "Search" page of the navigation pane: the "Simple" and "Parameters" sub-pages and their
// controls. Holds no search state but what its controls show; the controller reads the query.
class SearchPage : public QWidget {
    Q_OBJECT
public:
    enum class Sub { Simple = 0, Parameters = 1 };

    explicit SearchPage(QWidget* parent = nullptr);

    [[nodiscard]] Sub shownSub() const;
    void showSub(Sub sub);
    // The words, fields and date range of "Simple", or the logic and date range of "Parameters";
    // the chosen IDs are the controller's.
    [[nodiscard]] SearchQuery query() const;

    // The names shown in the persons or categories list.
    void setPersonNames(const QStringList& names);
    void setCategoryNames(const QStringList& names);
    [[nodiscard]] QStringList personNames() const;
    [[nodiscard]] QStringList categoryNames() const;

    void setSearchEnabled(bool enabled);

    // For the controller and tests.
    [[nodiscard]] QLineEdit* searchText() const { return mText; }
    [[nodiscard]] QPushButton* simpleSearchButton() const { return mSimpleSearch; }
    [[nodiscard]] QPushButton* parametersSearchButton() const { return mParamsSearch; }
    [[nodiscard]] QCheckBox* personsBox() const { return mPersons.on; }
    [[nodiscard]] QCheckBox* categoriesBox() const { return mCategories.on; }
    [[nodiscard]] QCheckBox* dateBox() const { return mDateOn; }
    [[nodiscard]] QDateEdit* fromDate() const { return mFrom; }
    [[nodiscard]] QDateEdit* toDate() const { return mTo; }
    [[nodiscard]] QComboBox* personsLogic() const { return mPersons.logic; }
    [[nodiscard]] QComboBox* categoriesLogic() const { return mCategories.logic; }
    [[nodiscard]] QToolButton* personsPickButton() const { return mPersons.pick; }
    [[nodiscard]] QToolButton* categoriesPickButton() const { return mCategories.pick; }
    [[nodiscard]] QCheckBox* fieldBox(int i) const { return mFields[i]; }

signals:
    void searchRequested();
    void pickPersonsRequested();
    void pickCategoriesRequested();
    void clearPersonsRequested();
    void clearCategoriesRequested();

private:
    struct NameGroup {
        QCheckBox* on = nullptr;
        QToolButton* pick = nullptr;
        QToolButton* clear = nullptr;
        QComboBox* logic = nullptr;
        QListWidget* list = nullptr;
        void enable(bool on) const;
    };
    QWidget* makeSimple();
    QWidget* makeParameters();
    NameGroup makeGroup(QWidget* parent, const QString& caption, const QString& pickHint,
                        const QString& clearHint);
    void enableDates(bool on);

    QTabWidget* mTabs;
    QLineEdit* mText = nullptr;
    QCheckBox* mFields[6] = {};
    QPushButton* mSimpleSearch = nullptr;
    QPushButton* mParamsSearch = nullptr;
    NameGroup mPersons, mCategories;
    QCheckBox* mDateOn = nullptr;
    QDateEdit* mFrom = nullptr;
    QDateEdit* mTo = nullptr;
    QWidget* mFromLabel = nullptr;
    QWidget* mToLabel = nullptr;
};

}  // namespace pelorin
