#pragma once

#include <QString>
#include <QStringList>

#include "catalog/engine/table.h"

namespace pelorin {

// A pass that reorders, filters or walks a table someone else is using puts it back when it is
// done: this guard takes the table's notifications off for its life and, when it goes, cancels
// any range and restores what `keep` names of how it found the table.
class TableStateGuard {
public:
    enum Keep { Order = 0x1, Filter = 0x2, Position = 0x4, All = Order | Filter | Position };

    explicit TableStateGuard(Table& table, int keep = All) : mTable(table), mKeep(keep) {
        mTable.disableControls();
        mIndex = mTable.indexName();
        if (mIndex.isEmpty())  // an ad-hoc order has no name
            for (int i = 0; !mTable.activeIndexField(i).isEmpty(); ++i) mFields << mTable.activeIndexField(i);
        mFiltered = mTable.filtered();
        mWhere = mTable.bookmark();
    }
    ~TableStateGuard() {
        mTable.cancelRange();
        if (mKeep & Order) {
            if (!mIndex.isEmpty())
                mTable.setIndex(mIndex);
            else
                mTable.setIndexFields(mFields);
        }
        if (mKeep & Filter) mTable.setFiltered(mFiltered);
        if ((mKeep & Position) && mWhere >= 0) mTable.gotoBookmark(mWhere);
        mTable.enableControls();
    }
    TableStateGuard(const TableStateGuard&) = delete;
    TableStateGuard& operator=(const TableStateGuard&) = delete;

private:
    Table& mTable;
    int mKeep;
    QString mIndex;
    QStringList mFields;
    bool mFiltered = false;
    Table::Bookmark mWhere = -1;
};

}  // namespace pelorin
