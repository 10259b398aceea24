/*
 * Builds the content of the Set category / Set person window: a checkable tree view over a
 * SectionTreeModel, a line edit with "Add", a set-mode box and OK / Cancel. The buttons and Enter
 * only emit signals, so the controller decides what they do. setTree loads a tree with no checks
 * and hides its root. addPath then finds or makes the nodes of a typed path below that root, and
 * check marks a node and reveals it.
 */
#include "annotate/ui/setcategorydialog.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include "browse/sectiontreemodel.h"

namespace pelorin {

namespace {

// Checked rows stand out on light green, whatever the style does with check boxes.
class CheckedRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The background is set after the base class has filled the option, so for checked rows it
        // replaces whatever the style chose.
        if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked)
            option->backgroundBrush = QColor(192, 220, 192);
    }
};

}  // namespace

SetCategoryDialog::SetCategoryDialog(QWidget* parent)
    : QWidget(parent),
      mModel(new SectionTreeModel(this)),
      mTree(new QTreeView(this)),
      mNewEdit(new QLineEdit(this)),
      mSetMode(new QComboBox(this)),
      mAdd(new QPushButton(QStringLiteral("Add"), this)),
      mOk(new QPushButton(QStringLiteral("OK"), this)),
      mCancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("SetCategoryDialog"));
    setMinimumWidth(240);
    resize(240, 391);
    mModel->setCheckable(true);
    mTree->setObjectName(QStringLiteral("CatTreeView"));
    mTree->setModel(mModel);
    mTree->setHeaderHidden(true);
    mTree->setUniformRowHeights(true);
    // The delegate is parented to the tree view, which owns and deletes it.
    mTree->setItemDelegate(new CheckedRowDelegate(mTree));
    mTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    // No editing in place here: typed names come in only through the line edit and addPath.
    mTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mNewEdit->setObjectName(QStringLiteral("NewEdit"));
    // The filter acts only on focus-in events of the line edit; see eventFilter.
    mNewEdit->installEventFilter(this);
    mAdd->setObjectName(QStringLiteral("Button3"));
    mOk->setObjectName(QStringLiteral("Button1"));
    mCancel->setObjectName(QStringLiteral("Button2"));
    mSetMode->setObjectName(QStringLiteral("cbSetMode"));
    mSetMode->addItems({QStringLiteral("Set checked and clear unchecked"), QStringLiteral("Set checked only"),
                        QStringLiteral("Clear checked only")});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(mTree, 1);
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(mNewEdit, 1);
    addRow->addWidget(mAdd);
    layout->addLayout(addRow);
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(new QLabel(QStringLiteral("Set mode:"), this));
    modeRow->addWidget(mSetMode, 1);
    layout->addLayout(modeRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(mOk);
    buttons->addWidget(mCancel);
    layout->addLayout(buttons);

    connect(mAdd, &QPushButton::clicked, this, &SetCategoryDialog::addClicked);
    // Enter in the line edit and the Add button emit the same signal, so both take one path.
    connect(mNewEdit, &QLineEdit::returnPressed, this, &SetCategoryDialog::addClicked);
    connect(mOk, &QPushButton::clicked, this, &SetCategoryDialog::okClicked);
    connect(mCancel, &QPushButton::clicked, this, &SetCategoryDialog::cancelClicked);
}

SetCategoryDialog::~SetCategoryDialog() = default;

void SetCategoryDialog::setTree(SectionTree&& tree, Section section) {
    // An empty tree gets a root so that index(0, 0) exists; setRootIndex and addPath both start
    // from it.
    if (tree.isEmpty()) tree.addRoot();
    // Turning checking off and on again drops the check marks kept for the previous tree.
    mModel->setCheckable(false);  // forgets the checks of the tree before
    mModel->setTree(std::move(tree), section);
    mModel->setCheckable(true);
    mTree->setRootIndex(mModel->index(0, 0));
}

QModelIndex SetCategoryDialog::addPath(const QString& fullName) {
    QModelIndex at = mModel->index(0, 0);
    const bool persons = mModel->section() == Section::Persons;
    QString reached;
    for (const QString& part : fullName.split(QLatin1Char('\\'))) {
        // The full name grows one level per part: "A\B\C" gives "A", then "A\B", then "A\B\C",
        // each used as the key of a node made at that level.
        reached = reached.isEmpty() ? part : reached + QLatin1Char('\\') + part;
        const TreeNode* parent = mModel->node(at);
        // An invalid index when no node is reached, e.g. when the model has no root.
        if (!parent) return {};
        // Levels that already exist are reused, so adding an existing path only returns its node.
        if (const TreeNode* found = parent->findChild(part)) {
            at = mModel->indexOf(found);
            continue;
        }
        TSectionNodeData data;
        data.level = 1;
        data.key = reached;
        data.split = true;
        data.singlePerson = persons;
        // Person nodes get the single-person image for both states; category nodes get a closed
        // book, and an open one when selected.
        data.image = persons ? treeimage::SinglePerson : treeimage::BookClosed;
        data.selectedImage = persons ? treeimage::SinglePerson : treeimage::BookOpen;
        // The new node is the parent of the next part.
        at = mModel->addNode(at, part, data);
    }
    return at;
}

void SetCategoryDialog::check(const QModelIndex& index) {
    mModel->setData(index, Qt::Checked, Qt::CheckStateRole);
    // Only the ancestors are expanded, not the checked node itself.
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) mTree->expand(p);
}

// While the user types a path, Enter adds it; on entering, the box offers the focused node's
// full name so that a sub-entry is quick to type.
bool SetCategoryDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mNewEdit && event->type() == QEvent::FocusIn) {
        // The root is skipped (it has no parent), so focusing on it leaves the typed text alone.
        if (const TreeNode* node = mModel->node(mTree->currentIndex()); node && node->parent())
            mNewEdit->setText(node->data.key);
    }
    // The event is always passed on, so the line edit still gets its focus.
    return QWidget::eventFilter(watched, event);
}

}  // namespace pelorin
