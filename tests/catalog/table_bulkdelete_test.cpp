// Deleting many records at once: every index stays in step, and the file drops exactly those rows.
#include <gtest/gtest.h>

#include "catalog/engine/table.h"
#include "catalog/engine/tablefile.h"
#include "catalog/tables.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

// Links 0 .. n-1: Source i, Dest i mod 7, Sort n - i (so BySort runs backwards).
void fillLinks(Table& t, int n) {
    for (int i = 0; i < n; ++i) {
        t.append();
        t.setField(u"Type", kLinkCategory);
        t.setField(u"Source", i);
        t.setField(u"Dest", i % 7);
        t.setField(u"Sort", Value::dateTime(n - i));
        t.post();
    }
}

std::vector<int64_t> sources(Table& t) {
    std::vector<int64_t> out;
    for (t.first(); !t.eof(); t.next()) out.push_back(t.field(u"Source").toInt());
    return out;
}

TEST(TableBulkDelete, EveryIndexAndTheFileLoseExactlyTheMarkedRecords) {
    test::Sandbox box;
    const QString path = box.file("condata.db");
    Table t(linkSchema());
    fillLinks(t, 50);
    QString err;
    ASSERT_TRUE(tablefile::write(t, path, &err)) << err.toStdString();
    // Every index sorted before the deletion, and a filter on, so that each must follow.
    for (const char* ix : {"BySort", "BySource", "ByType"}) t.setIndex(QString::fromLatin1(ix));
    ASSERT_TRUE(t.setFilter("Dest=3"));
    t.setFiltered(true);

    t.setFiltered(false);
    std::vector<Table::Bookmark> marks;
    for (t.first(); !t.eof(); t.next())
        if (t.field(u"Source").toInt() % 5 == 0) marks.push_back(t.bookmark());
    const Table::Bookmark dup = marks.front();
    marks.push_back(dup);   // repeated
    marks.push_back(-1);    // unknown
    marks.push_back(9999);  // past the end
    t.setFiltered(true);
    EXPECT_EQ(t.removeBookmarks(marks), 10);
    EXPECT_EQ(t.removeBookmarks({dup}), 0);  // already gone

    EXPECT_EQ(sources(t), std::vector<int64_t>({3, 17, 24, 31, 38}));  // Dest 3, not a multiple of 5
    t.setFiltered(false);
    EXPECT_EQ(t.recordCount(), 40);
    t.setIndex(u"BySort");
    const std::vector<int64_t> bySort = sources(t);
    ASSERT_EQ(bySort.size(), 40u);
    EXPECT_EQ(bySort.front(), 49);
    EXPECT_EQ(bySort.back(), 1);
    t.setIndex(u"BySource");
    EXPECT_FALSE(t.findKey({Value(10)}));
    EXPECT_TRUE(t.findKey({Value(11)}));

    ASSERT_TRUE(tablefile::write(t, path, &err)) << err.toStdString();
    Table back(linkSchema());
    ASSERT_TRUE(tablefile::load(back, path, &err)) << err.toStdString();
    back.setIndex(u"BySource");
    EXPECT_EQ(sources(back), sources(t));
}

}  // namespace
}  // namespace pelorin
