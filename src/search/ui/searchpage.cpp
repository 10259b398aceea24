/*
 * Builds the "Simple" and "Parameters" tabs of the search page and turns their controls into a
 * SearchQuery. Buttons and the Enter key only emit signals; the controller answers them and writes
 * the chosen names back through setPersonNames and setCategoryNames. Each persons or categories
 * group is enabled by its own check box, and the date controls by the date box. The search buttons
 * are enabled from outside, and Enter in the text field obeys that state.
 */
#include "search/ui/searchpage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelorin {

SearchPage::SearchPage(QWidget* parent) : QWidget(parent), mTabs(new QTabWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mTabs);
    // Sub's values 0 and 1 are these tab indexes, so shownSub and showSub cast directly between
    // them.
    mTabs->addTab(makeSimple(), QStringLiteral("Simple"));
    mTabs->addTab(makeParameters(), QStringLiteral("Parameters"));
}

QWidget* SearchPage::makeSimple() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(new QLabel(QStringLiteral("Use comma as delimiter for a few words"), page));
    mText = new QLineEdit(page);
    mText->setObjectName(QStringLiteral("eSearch"));
    v->addWidget(mText);
    auto* group = new QGroupBox(QStringLiteral(" Search in ... "), page);
    auto* g = new QVBoxLayout(group);
    // This order must match SearchQuery::Fields, since query() fills the fields by position.
    const char* const captions[] = {"File path", "Categories", "Persons",
                                    "Subjects",  "Comments",   "Day events"};
    for (int i = 0; i < 6; ++i) {
        mFields[i] = new QCheckBox(QString::fromLatin1(captions[i]), group);
        // All six start checked, as Fields defaults to all true.
        mFields[i]->setChecked(true);
        g->addWidget(mFields[i]);
    }
    v->addWidget(group);
    mSimpleSearch = new QPushButton(QStringLiteral("Search"), page);
    mSimpleSearch->setDefault(true);
    v->addWidget(mSimpleSearch);
    v->addStretch();
    connect(mSimpleSearch, &QPushButton::clicked, this, &SearchPage::searchRequested);
    // Enter searches only while the button is enabled, so setSearchEnabled also gates the
    // keyboard.
    connect(mText, &QLineEdit::returnPressed, this, [this] {
        if (mSimpleSearch->isEnabled()) emit searchRequested();
    });
    return page;
}

void SearchPage::NameGroup::enable(bool enabled) const {
    // The `on` box is not in this list, so a disabled group can still be switched back on.
    for (QWidget* w : std::initializer_list<QWidget*>{pick, clear, logic, list}) w->setEnabled(enabled);
}

SearchPage::NameGroup SearchPage::makeGroup(QWidget* parent, const QString& caption, const QString& pickHint,
                                            const QString& clearHint) {
    NameGroup n;
    n.on = new QCheckBox(caption, parent);
    n.pick = new QToolButton(parent);
    n.pick->setText(QStringLiteral("..."));
    n.pick->setToolTip(pickHint);
    n.clear = new QToolButton(parent);
    n.clear->setText(QString(QChar(0x0425)));  // a Cyrillic Ha, drawn as a cross
    n.clear->setToolTip(clearHint);
    n.logic = new QComboBox(parent);
    n.logic->addItems({QStringLiteral("AND"), QStringLiteral("OR")});
    n.list = new QListWidget(parent);
    // The group starts disabled, matching its unchecked box.
    n.enable(false);
    // `n` is captured by value: its widget pointers stay valid though the returned NameGroup is
    // copied into a member.
    connect(n.on, &QCheckBox::toggled, this, [n](bool on) { n.enable(on); });
    return n;
}

QWidget* SearchPage::makeParameters() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    mPersons = makeGroup(page, QStringLiteral("Persons"), QStringLiteral("Select persons"),
                         QStringLiteral("Ckear persons list"));
    mCategories = makeGroup(page, QStringLiteral("Categories"), QStringLiteral("Select categories"),
                            QStringLiteral("Ckear categories list"));
    // Each group is one row of check box, buttons and logic, with its list below.
    for (const NameGroup* n : {&mPersons, &mCategories}) {
        auto* row = new QHBoxLayout;
        row->addWidget(n->on, 1);
        row->addWidget(n->pick);
        row->addWidget(n->clear);
        row->addWidget(n->logic);
        v->addLayout(row);
        v->addWidget(n->list);
    }
    // Picking and clearing are done by the controller, which sets the names back.
    connect(mPersons.pick, &QToolButton::clicked, this, &SearchPage::pickPersonsRequested);
    connect(mPersons.clear, &QToolButton::clicked, this, &SearchPage::clearPersonsRequested);
    connect(mCategories.pick, &QToolButton::clicked, this, &SearchPage::pickCategoriesRequested);
    connect(mCategories.clear, &QToolButton::clicked, this, &SearchPage::clearCategoriesRequested);

    mDateOn = new QCheckBox(QStringLiteral("Date range:"), page);
    v->addWidget(mDateOn);
    auto* dates = new QGridLayout;
    mFromLabel = new QLabel(QStringLiteral("From:"), page);
    mToLabel = new QLabel(QStringLiteral("To:"), page);
    // Both dates start at today, so checking the range alone selects only today's pictures, as
    // both ends are included.
    mFrom = new QDateEdit(QDate::currentDate(), page);
    mTo = new QDateEdit(QDate::currentDate(), page);
    for (QDateEdit* d : {mFrom, mTo}) d->setCalendarPopup(true);
    dates->addWidget(mFromLabel, 0, 0);
    dates->addWidget(mFrom, 0, 1);
    dates->addWidget(mToLabel, 1, 0);
    dates->addWidget(mTo, 1, 1);
    v->addLayout(dates);
    // The date controls start off to match the unchecked box; the box itself stays enabled.
    enableDates(false);
    connect(mDateOn, &QCheckBox::toggled, this, &SearchPage::enableDates);

    mParamsSearch = new QPushButton(QStringLiteral("Search"), page);
    mParamsSearch->setDefault(true);
    v->addWidget(mParamsSearch);
    connect(mParamsSearch, &QPushButton::clicked, this, &SearchPage::searchRequested);
    return page;
}

void SearchPage::enableDates(bool on) {
    // The first cast fixes the initializer list's element type, since QDateEdit* and QWidget*
    // would not deduce to one type.
    for (QWidget* w : {static_cast<QWidget*>(mFrom), static_cast<QWidget*>(mTo), mFromLabel, mToLabel})
        w->setEnabled(on);
}

SearchPage::Sub SearchPage::shownSub() const {
    return static_cast<Sub>(mTabs->currentIndex());
}

void SearchPage::showSub(Sub sub) {
    mTabs->setCurrentIndex(static_cast<int>(sub));
}

SearchQuery SearchPage::query() const {
    SearchQuery q;
    // Both tabs are read whichever shows; PictureSearch ignores words and fields for Parameters,
    // and the chosen groups for Simple, while the date range on "Parameters" restricts both.
    q.kind = shownSub() == Sub::Simple ? SearchQuery::Kind::Simple : SearchQuery::Kind::Parameters;
    q.words = splitSearchWords(mText->text());
    q.fields = {mFields[0]->isChecked(), mFields[1]->isChecked(), mFields[2]->isChecked(),
                mFields[3]->isChecked(), mFields[4]->isChecked(), mFields[5]->isChecked()};
    const auto logic = [](const QComboBox* c) {
        // Index 1 is "OR"; any other index, including -1, gives And.
        return c->currentIndex() == 1 ? SearchQuery::Logic::Or : SearchQuery::Logic::And;
    };
    q.persons.on = mPersons.on->isChecked();
    q.persons.logic = logic(mPersons.logic);
    q.categories.on = mCategories.on->isChecked();
    q.categories.logic = logic(mCategories.logic);
    // With the box unchecked, `dates` stays unset and no range applies.
    if (mDateOn->isChecked()) q.dates = SearchQuery::Dates{mFrom->date(), mTo->date()};
    return q;
}

void SearchPage::setPersonNames(const QStringList& names) {
    // Replaces the list wholesale, in the order given.
    mPersons.list->clear();
    mPersons.list->addItems(names);
}

void SearchPage::setCategoryNames(const QStringList& names) {
    mCategories.list->clear();
    mCategories.list->addItems(names);
}

static QStringList listTexts(const QListWidget* list) {
    QStringList out;
    // The texts in list order, which the controller resolves again by name.
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

QStringList SearchPage::personNames() const {
    return listTexts(mPersons.list);
}

QStringList SearchPage::categoryNames() const {
    return listTexts(mCategories.list);
}

void SearchPage::setSearchEnabled(bool enabled) {
    // Both buttons change together whichever tab shows.
    mSimpleSearch->setEnabled(enabled);
    mParamsSearch->setEnabled(enabled);
}

}  // namespace pelorin
