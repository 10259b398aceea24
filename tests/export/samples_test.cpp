// Exported samples: their names, the bytes written, and what a failure leaves behind.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <csignal>

#include "catalog/pictures/picturepath.h"
#include "catalog/pictures/pieces.h"
#include "catalog/store/imagestore.h"
#include "catalog/tables.h"
#include "export/samples.h"
#include "support/albumbuilder.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

TEST(SampleFileName, DropsTheLastExtensionAndAddsTheFileId) {
    struct Case {
        const char* fileName;
        int fileId;
        const char* expected;
    } const cases[] = {
        {"IMG_0001.JPG", 123, "IMG_0001 (123).jpg"},
        {"DSC2.jpg", 7, "DSC2 (7).jpg"},
        {"scan", 5, "scan (5).jpg"},
        {"trip.2004.v2.tif", 9, "trip.2004.v2 (9).jpg"},
        {".hidden", 3, ".hidden (3).jpg"},
        {"x.", 0, "x (0).jpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sampleFileName(QString::fromUtf8(c.fileName), c.fileId), QString::fromUtf8(c.expected))
            << c.fileName;
}

TEST(SampleFileName, ATypedNameGetsTheJpegExtension) {
    struct Case {
        const char* typed;
        const char* expected;
    } const cases[] = {
        {"/out/mine", "/out/mine.jpg"},
        {"/out/mine.png", "/out/mine.jpg"},
        {"/out/mine.JPG", "/out/mine.jpg"},
        {"/out.d/mine", "/out.d/mine.jpg"},  // a dot in the folder is no extension
        {"/out/a.b.c", "/out/a.b.jpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withJpegExtension(QString::fromUtf8(c.typed)), c.expected) << c.typed;
}

// Pictures 123 and 7 share a 640 x 480 sample; 5 has no extension; 9's sample is no JPEG and 10's
// is a JPEG cut in half.
class SampleExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::AlbumBuilder album(mAlbum.path());
        album.sharedPieces(QSize(100, 75), QSize(640, 480), QColor(200, 40, 90));
        album.picture(123, QStringLiteral("IMG_0001.JPG")).picture(7, QStringLiteral("DSC2.jpg"));
        album.picture(5, QStringLiteral("scan"));
        const long long junk = album.storeBytes("not a jpeg at all");
        album.picture(9, QStringLiteral("junk.jpg"), {{"StartPos", junk}, {"Size", 17}});
        const QByteArray whole = stored(album.catalog(), 123);
        const QByteArray half = whole.left(whole.size() / 2);
        album.picture(10, QStringLiteral("half.jpg"),
                      {{"StartPos", album.storeBytes(half)}, {"Size", static_cast<long long>(half.size())}});
        ASSERT_TRUE(album.write().isEmpty());
        ASSERT_TRUE(catalog.openAlbum(mAlbum.path()).isEmpty());
    }

    // The stored sample of a picture, read as the store holds it.
    QByteArray stored(Catalog& c, int fileId) {
        ImageStore store;
        EXPECT_TRUE(store.open(mAlbum.path(), ImageStore::Mode::ReadOnly));
        EXPECT_TRUE(gotoPicture(c.pictureTable(), fileId));
        QByteArray bytes;
        EXPECT_TRUE(readPiece(c.pictureTable(), store, "StartPos", "Size", &bytes));
        return bytes;
    }

    QString run(const QList<int>& ids, const QString& target, QList<int>* missing = nullptr) {
        SampleExport r;
        r.missing = [missing](int id) {
            if (missing) missing->append(id);
        };
        const QString error = exportSamples(catalog, mAlbum.path(), ids, target, r);
        written = r.written;
        return error;
    }

    static QStringList entries(const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    test::Sandbox mAlbum;
    test::Sandbox out;
    Catalog catalog;
    int written = 0;
};

TEST_F(SampleExportTest, WritesTheStoredBytesUnderTheExportNames) {
    QList<int> missing;
    EXPECT_EQ(run({123, 424242, 7, 5}, out.path() + "/", &missing), "");
    EXPECT_EQ(written, 3);
    EXPECT_EQ(missing, QList<int>{424242});
    EXPECT_EQ(entries(out.path()), (QStringList{"DSC2 (7).jpg", "IMG_0001 (123).jpg", "scan (5).jpg"}));
    const QByteArray expected = stored(catalog, 123);
    EXPECT_EQ(test::readAll(out.file("IMG_0001 (123).jpg")), expected);
    EXPECT_EQ(test::readAll(out.file("DSC2 (7).jpg")), expected);
}

// One entry and a file name: that file, replacing what was there. More entries: the target's
// folder and the export names.
TEST_F(SampleExportTest, OneEntryGoesToTheChosenFile) {
    ASSERT_TRUE(test::writeAll(out.file("mine.jpg"), QByteArray(100000, 'x')));
    EXPECT_EQ(run({7}, out.file("mine.jpg")), "");
    EXPECT_EQ(test::readAll(out.file("mine.jpg")), stored(catalog, 7));

    EXPECT_EQ(run({7, 5}, out.file("mine.jpg")), "");
    EXPECT_EQ(entries(out.path()), (QStringList{"DSC2 (7).jpg", "mine.jpg", "scan (5).jpg"}));
}

TEST_F(SampleExportTest, ADamagedSampleIsRefusedNamingThePicture) {
    for (int id : {9, 10}) {
        const QString error = run({id}, out.path() + "/");
        const QString name = id == 9 ? "junk.jpg" : "half.jpg";
        EXPECT_TRUE(error.contains(name)) << error.toStdString();
        EXPECT_TRUE(entries(out.path()).isEmpty()) << entries(out.path()).join(", ").toStdString();
    }
    // The run stops there: the pictures after it are not written either.
    EXPECT_NE(run({7, 9, 123}, out.path() + "/"), "");
    EXPECT_EQ(written, 1);
}

// Whatever goes wrong, the final name keeps what it held and no temporary file stays.
TEST_F(SampleExportTest, AFailedWriteLeavesNothingBehind) {
    ASSERT_TRUE(QDir(out.path()).mkpath("folder"));
    const QString final = out.file("IMG_0001 (123).jpg");
    ASSERT_TRUE(QDir().mkpath(final));  // a folder standing under the final name
    QString error = run({123}, out.path() + "/");
    EXPECT_TRUE(error.startsWith("cannot write " + final + ": ")) << error.toStdString();
    EXPECT_TRUE(QFileInfo(final).isDir());
    ASSERT_TRUE(QDir(final).removeRecursively());

    // A path whose parent is a regular file fails even for root.
    ASSERT_TRUE(test::writeAll(out.file("plain"), "x"));
    error = run({123}, out.file("plain") + "/");
    EXPECT_TRUE(error.startsWith("cannot write " + out.file("plain/IMG_0001 (123).jpg") + ": "))
        << error.toStdString();
    EXPECT_EQ(entries(out.path()), (QStringList{"folder", "plain"}));

    if (geteuid() != 0) {  // root writes into a folder without write bits
        QFile::setPermissions(out.file("folder"), QFile::ReadOwner | QFile::ExeOwner);
        error = run({123}, out.file("folder") + "/");
        QFile::setPermissions(out.file("folder"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_TRUE(error.startsWith("cannot write ")) << error.toStdString();
        EXPECT_TRUE(entries(out.file("folder")).isEmpty());
    }
}

// A write that runs out of room halfway, as on a full disk: the file-size limit makes the system
// refuse the rest of the data, for root too.
TEST_F(SampleExportTest, AWriteCutShortKeepsTheOldFile) {
    const QString final = out.file("DSC2 (7).jpg");
    ASSERT_TRUE(test::writeAll(final, "the old file"));
    ASSERT_GT(stored(catalog, 7).size(), 512);

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 256;
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // else the process is killed
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString error = run({7}, out.path() + "/");
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(error.startsWith("cannot write " + final + ": ")) << error.toStdString();
    EXPECT_EQ(test::readAll(final), "the old file");
    EXPECT_EQ(entries(out.path()), QStringList{"DSC2 (7).jpg"});
}

}  // namespace
}  // namespace pelorin
