#pragma once

#include <QAbstractItemModel>
#include <QStringList>
#include <QTreeView>

#include "browse/sectiontreemodel.h"
#include "browse/ui/sectiontreepanel.h"

namespace pelorin::test {

// The node of the shown tree at a path of texts below the root joined by "/" ("" for the root);
// invalid when there is none.
inline QModelIndex nodeAt(const SectionTreePanel& trees, const QString& path) {
    return trees.model().nodeAtPath(path);
}

inline QModelIndex rootOf(const SectionTreePanel& trees) {
    return trees.model().index(0, 0);
}

inline QStringList childTexts(const QModelIndex& parent) {
    QStringList out;
    const QAbstractItemModel* model = parent.model();
    for (int i = 0; model && i < model->rowCount(parent); ++i)
        out << model->index(i, 0, parent).data().toString();
    return out;
}

inline QString keyOf(const QModelIndex& index) {
    return index.data(SectionTreeModel::KeyRole).toString();
}

// The path of texts of the chosen node; empty for none and for the root.
inline QString currentPath(const SectionTreePanel& trees) {
    return trees.model().pathOf(trees.view()->currentIndex());
}

}  // namespace pelorin::test
