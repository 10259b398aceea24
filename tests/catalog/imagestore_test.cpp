/*
 * Checks ImageStore, a single file that holds pieces end to end with nothing between them. append
 * returns where each piece starts, read refuses any range that does not lie wholly inside the
 * file, and the open mode decides whether a missing file may be created. A failed append leaves
 * the store at the end of the last good piece, and failAppendForTest makes appends fail on demand.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <limits>

#include "catalog/store/imagestore.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

using test::readAll;
using test::Sandbox;
using test::writeAll;

// The store's path within the sandbox, using the name ImageStore itself uses.
QString storePath(const Sandbox& box) {
    return box.file(QString::fromLatin1(ImageStore::kFileName));
}

TEST(ImageStore, PiecesLieEndToEndAndReadBackAfterReopening) {
    Sandbox box;
    // The explicit length keeps the embedded zero bytes that would otherwise end the string.
    const QByteArray a("first piece"), b(3000, 'b'), c("\0\1\2 binary", 10);
    {
        ImageStore store;
        QString err;
        ASSERT_TRUE(store.open(box.path(), ImageStore::Mode::Create, &err)) << err.toStdString();
        // Each append returns the running total of earlier sizes: 0, then 11, then 3011.
        EXPECT_EQ(store.append(a), 0);
        EXPECT_EQ(store.append(b), a.size());
        EXPECT_EQ(store.append(c), a.size() + b.size());
        EXPECT_EQ(store.size(), a.size() + b.size() + c.size());
        EXPECT_TRUE(store.flush(&err)) << err.toStdString();
    }
    // No header, no separators: the file is the pieces and nothing else.
    EXPECT_EQ(readAll(storePath(box)), a + b + c);

    ImageStore store;
    ASSERT_TRUE(store.open(box.path(), ImageStore::Mode::ReadOnly));
    QByteArray out;
    ASSERT_TRUE(store.read(a.size(), b.size(), &out));
    EXPECT_EQ(out, b);
    ASSERT_TRUE(store.read(a.size() + b.size(), c.size(), &out));
    EXPECT_EQ(out, c);
    // A read-only store refuses the append with a negative result and the file keeps its size.
    EXPECT_LT(store.append("more"), 0) << "a read-only store took an append";
    EXPECT_EQ(QFileInfo(storePath(box)).size(), a.size() + b.size() + c.size());
}

TEST(ImageStore, OpenModes) {
    Sandbox box;
    ImageStore store;
    QString err;
    // Read and write needs the file; it must not make one behind the album's back.
    EXPECT_FALSE(store.open(box.path(), ImageStore::Mode::ReadWrite, &err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(QFile::exists(storePath(box)));
    EXPECT_FALSE(store.open(box.path(), ImageStore::Mode::ReadOnly));

    ASSERT_TRUE(store.open(box.path(), ImageStore::Mode::Create));
    EXPECT_EQ(store.size(), 0);
    store.close();
    ASSERT_TRUE(writeAll(storePath(box), "kept"));
    // Creating over an existing store must keep what the album has.
    ASSERT_TRUE(store.open(box.path(), ImageStore::Mode::Create));
    EXPECT_EQ(store.size(), 4);
    EXPECT_EQ(store.append("!"), 4);
    store.close();
    EXPECT_EQ(readAll(storePath(box)), QByteArray("kept!"));
    ASSERT_TRUE(store.open(box.path(), ImageStore::Mode::ReadWrite));
    EXPECT_EQ(store.append("?"), 5);
}

struct BadRange {
    const char* name;
    int64_t position;
    int64_t length;
};

TEST(ImageStore, PiecesOutsideTheFileAreRefused) {
    Sandbox box;
    ImageStore store;
    ASSERT_TRUE(store.open(box.path(), ImageStore::Mode::Create));
    ASSERT_EQ(store.append(QByteArray(100, 'x')), 0);
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    // Every case must fail, clear the output buffer and give an error text. "One byte past the
    // end" asks for bytes 91 to 100 of a 100-byte file, and the empty piece is refused as well.
    const BadRange cases[] = {
        {"negative position", -1, 10},
        {"negative length", 0, -10},
        {"empty piece", 0, 0},
        {"one byte past the end", 91, 10},
        {"starts at the end", 100, 1},
        {"starts far past the end", 1000000, 1},
        {"position that overflows with the length", kMax, 1},
        {"length that overflows with the position", 1, kMax},
        {"most negative position", std::numeric_limits<int64_t>::min(), 1},
        {"huge length from the start", 0, ImageStore::kMaxPiece + 1},
    };
    for (const BadRange& c : cases) {
        QByteArray out("stale");
        QString err;
        EXPECT_FALSE(store.read(c.position, c.length, &out, &err)) << c.name;
        EXPECT_TRUE(out.isEmpty()) << c.name;
        EXPECT_FALSE(err.isEmpty()) << c.name;
    }
    QByteArray out;
    // 90 + 10 = 100 ends exactly at the file's end, the last range that is allowed.
    EXPECT_TRUE(store.read(90, 10, &out));
    EXPECT_EQ(out, QByteArray(10, 'x'));
}

TEST(ImageStore, FullDiskOnAnAppendLeavesEarlierPiecesAndTheNextAppendFollowsThem) {
    Sandbox box;
    ImageStore store;
    ASSERT_TRUE(store.open(box.path(), ImageStore::Mode::Create));
    const QByteArray a(500, 'a'), b(700, 'b'), c(900, 'c'), d("after");
    ASSERT_EQ(store.append(a), 0);
    store.failAppendForTest(2, 300);  // b goes through, c stops after 300 bytes
    ASSERT_EQ(store.append(b), a.size());
    QString err;
    EXPECT_EQ(store.append(c, &err), -1);
    EXPECT_TRUE(err.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << err.toStdString();
    // The 300 bytes written from c do not count in the size.
    EXPECT_EQ(store.size(), a.size() + b.size());

    // The next piece starts where the good ones end; the partial bytes were cut off.
    EXPECT_EQ(store.append(d), a.size() + b.size());
    store.close();
    EXPECT_EQ(readAll(storePath(box)), a + b + d);
}

}  // namespace
}  // namespace pelorin
