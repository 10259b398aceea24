// pelorin-cli compact and rebuild-thumbs: the same core as the window's commands, for scripts.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "app/appsession.h"
#include "catalog/tables.h"
#include "common/settings.h"
#include "support/albumbuilder.h"
#include "support/clirun.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

// Builds a one-picture album whose image store holds 777 filler bytes plus its live data. `live`
// is the file size minus those 777 bytes. So compact must print "image store live+777 -> live
// bytes", and the file must end exactly `live` bytes long. No link is dead, so "links removed" is
// 0.
TEST(MaintenanceCommands, CompactPrintsTheStoresLengthsAndRebuildTheRemadeCount) {
    test::Sandbox home;
    const QString album = test::makeMainAlbum(home.path());
    int64_t live = 0;
    {
        test::AlbumBuilder b(album);
        b.storeBytes(QByteArray(777, 'd'));
        b.sharedPieces(QSize(100, 75), QSize(32, 24));
        b.picture(1, "a.jpg");
        ASSERT_TRUE(b.write().isEmpty());
        live = QFileInfo(album + "/images.db").size() - 777;
    }
    test::CliResult r = test::runCli(home.path(), {"compact"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("pictures 1, image store %1 -> %2 bytes, links removed 0\n")
                         .arg(live + 777)
                         .arg(live));
    EXPECT_EQ(QFileInfo(album + "/images.db").size(), live);

    // Raising the thumbnail size setting makes the stored thumbnail out of date. So the first
    // rebuild remakes one, and the second, with nothing stale left, remakes none.
    AppSession(home.path()).settings().write(keys::ThumbSize, 80);
    r = test::runCli(home.path(), {"rebuild-thumbs"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("pictures 1, thumbnails remade 1\n"));
    r = test::runCli(home.path(), {"rebuild-thumbs"});
    EXPECT_EQ(r.out, QStringLiteral("pictures 1, thumbnails remade 0\n"));
    // A second sandbox holds an album with no pictures. There compact still exits 0 but writes its
    // refusal to stderr.
    test::Sandbox empty;
    test::makeMainAlbum(empty.path());
    r = test::runCli(empty.path(), {"compact"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, QStringLiteral("Database is empty. Compacting is unavailable.\n"));
}

}  // namespace
}  // namespace pelorin
