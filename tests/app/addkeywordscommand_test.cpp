// pelorin-cli add --keywords: the dialog's "Read keywords, ratings and captions" for scripts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "catalog/tables.h"
#include "support/clirun.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

// Opens the album in a fresh Catalog on every call, so the count shows what the CLI process wrote
// to disk, not state held in this test process.
int categoryCount(const QString& album) {
    Catalog c;
    c.openAlbum(album);
    return c.categoryTable().recordCount();
}

TEST(AddKeywordsCommand, FlagReadsKeywordsAndItsAbsenceDoesNot) {
    test::Sandbox home;
    const QString album = test::makeMainAlbum(home.path());
    // The photos folder is built from the sandbox's canonical path, with symbolic links resolved,
    // and that path is what the CLI is given.
    const QString photos = QFileInfo(home.path()).canonicalFilePath() + "/photos";
    QDir().mkpath(photos);
    ASSERT_TRUE(QFile::copy(PELORIN_TESTDATA "/photos/kw_iptc.jpg", photos + "/a.jpg"));
    // A plain add, without --keywords, must bring in the picture but create no categories from its
    // embedded keywords.
    ASSERT_EQ(test::runCli(home.path(), {"add", photos}).code, 0);
    EXPECT_EQ(categoryCount(album), 0);

    // --rescan makes the already added picture be read again, this time with --keywords, so its
    // keywords become categories.
    const test::CliResult r = test::runCli(home.path(), {"add", "--rescan", "--keywords", photos});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(categoryCount(album), 2);  // Sunset, Beach
    // The categories must also be visible through the CLI's own tree output, not only in the
    // table's record count.
    const test::CliResult tree = test::runCli(home.path(), {"tree", "categories"});
    EXPECT_TRUE(tree.out.contains("Sunset")) << tree.out.toStdString();
    EXPECT_TRUE(tree.out.contains("Beach"));
}

}  // namespace
}  // namespace pelorin
