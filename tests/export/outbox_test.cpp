// "E-mail samples": what the Outbox holds after a use, what it never touches, and the mail program.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "catalog/pictures/picturepath.h"
#include "catalog/pictures/pieces.h"
#include "catalog/store/imagestore.h"
#include "catalog/tables.h"
#include "export/outbox.h"
#include "support/albumbuilder.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

// Hidden makes the .pelorin-outbox list show up, System adds special entries, and Name sorting
// fixes the order of the expected lists. The sort is case-sensitive, so "IMG_2 (42).jpg" comes
// before "holiday (3).jpg".
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A stand-in for xdg-email that writes its arguments, one a line, to `record` and ends with `code`.
QString standIn(const test::Sandbox& box, const QString& record, int code) {
    const QString path = box.file(QStringLiteral("mail-%1.sh").arg(code));
    // The loop's output is redirected once, so the record holds one line per argument and nothing
    // else. The readers split on newlines and skip empty parts.
    const QByteArray script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                              record.toUtf8() + "'\nexit " + QByteArray::number(code) + "\n";
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(test::writeAll(path, script));
    // Without ExeOwner the script could not be started directly; the not-executable case in the
    // last test relies on exactly that.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Pictures 17 and 42 share one sample; 5's file name holds a line break.
class OutboxTest : public ::testing::Test {
protected:
    // Pictures 17 and 42 share pieces, so the bytes read here for 17 are the expected content of
    // every sample file, whichever picture it came from.
    void SetUp() override {
        test::AlbumBuilder album(mAlbum.path());
        album.sharedPieces(QSize(100, 75), QSize(320, 240));
        album.picture(17, QStringLiteral("IMG_1.JPG")).picture(42, QStringLiteral("IMG_2.JPG"));
        album.picture(5, QStringLiteral("two\nlines.jpg"));
        ASSERT_TRUE(album.write().isEmpty());
        // openAlbum, like album.write, returns error text, so an empty result means success.
        ASSERT_TRUE(catalog.openAlbum(mAlbum.path()).isEmpty());
        ImageStore store;
        ASSERT_TRUE(store.open(mAlbum.path(), ImageStore::Mode::ReadOnly));
        // gotoPicture positions the picture table on 17 before readPiece reads the StartPos and
        // Size columns from the read-only store.
        ASSERT_TRUE(gotoPicture(catalog.pictureTable(), 17));
        ASSERT_TRUE(readPiece(catalog.pictureTable(), store, "StartPos", "Size", &sample));
        // The Outbox path every fill result and directory listing is compared against.
        outbox = home.file("Outbox");
    }
    // The home sandbox is where fillOutbox makes its Outbox folder.
    OutboxFill fill(const QList<int>& ids) { return fillOutbox(catalog, mAlbum.path(), home.path(), ids); }

    test::Sandbox mAlbum;
    test::Sandbox home;
    Catalog catalog;
    QByteArray sample;
    QString outbox;
};

TEST_F(OutboxTest, WritesTheSamplesUnderTheirNamesInTheListsOrder) {
    // 424242 is not in the album and becomes the only missing id. The second 42 adds no file, and
    // files follow first appearance: 42, then 17.
    const OutboxFill done = fill({42, 424242, 17, 42});
    ASSERT_TRUE(done.ok()) << done.error.toStdString();
    EXPECT_EQ(done.folder, outbox);
    EXPECT_EQ(done.files, (QStringList{outbox + "/IMG_2 (42).jpg", outbox + "/IMG_1 (17).jpg"}));
    EXPECT_EQ(done.missing, QList<int>{424242});
    // Besides the samples, the folder holds only the hidden list that records what this fill
    // wrote.
    EXPECT_EQ(entries(outbox), (QStringList{".pelorin-outbox", "IMG_1 (17).jpg", "IMG_2 (42).jpg"}));
    for (const QString& f : done.files) EXPECT_EQ(test::readAll(f), sample) << f.toStdString();
}

// What an earlier use wrote goes; what someone else put there stays, and so does whatever a
// changed list names outside the folder, as a link or as a folder.
TEST_F(OutboxTest, DeletesOnlyWhatItWrote) {
    // Picture 5's file name contains a line break, so the list cannot be line-separated; the
    // entries appended below are NUL-terminated to match.
    ASSERT_TRUE(fill({17, 5}).ok());
    ASSERT_TRUE(QFile::exists(outbox + "/two\nlines (5).jpg"));
    ASSERT_TRUE(test::writeAll(outbox + "/notes.txt", "mine"));
    ASSERT_TRUE(test::writeAll(outbox + "/holiday (3).jpg", "mine too"));
    ASSERT_TRUE(QDir(outbox).mkdir("keep"));
    ASSERT_TRUE(test::writeAll(outbox + "/keep/inner.jpg", "inner"));
    ASSERT_TRUE(test::writeAll(home.file("victim.txt"), "outside"));
    ASSERT_TRUE(QFile::link(home.file("victim.txt"), outbox + "/link.jpg"));
    QFile list(outbox + "/.pelorin-outbox");
    ASSERT_TRUE(list.open(QIODevice::Append));
    // The explicit length 31 is needed because the literal holds NULs and would otherwise end at
    // the first one. It is 14 + 5 + 9 + 2 for the four terminated names, plus 1 for an empty
    // entry.
    list.write(QByteArray("../victim.txt\0keep\0link.jpg\0.\0\0", 31));
    list.close();

    // The second fill removes 17 and 5, which the list names. It keeps holiday (3).jpg, which is
    // named like a sample but is not listed, and leaves alone the folder, the link and the path
    // outside.
    const OutboxFill done = fill({42});
    ASSERT_TRUE(done.ok()) << done.error.toStdString();
    EXPECT_EQ(done.files, QStringList{outbox + "/IMG_2 (42).jpg"});
    EXPECT_EQ(entries(outbox), (QStringList{".pelorin-outbox", "IMG_2 (42).jpg", "holiday (3).jpg", "keep",
                                            "link.jpg", "notes.txt"}));
    EXPECT_EQ(test::readAll(outbox + "/keep/inner.jpg"), "inner");
    // The unchanged text shows that neither "../victim.txt" nor the link was followed.
    EXPECT_EQ(test::readAll(home.file("victim.txt")), "outside");
}

// An Outbox that is a link or a file is not written through or replaced.
TEST_F(OutboxTest, RefusesAnOutboxThatIsNoFolder) {
    test::Sandbox elsewhere;
    ASSERT_TRUE(test::writeAll(elsewhere.file("IMG_1 (17).jpg"), "theirs"));
    // Writing or clearing through the link would overwrite or delete this file, which is named in
    // its own list.
    ASSERT_TRUE(test::writeAll(elsewhere.file(".pelorin-outbox"), QByteArray("IMG_1 (17).jpg\0", 15)));
    ASSERT_TRUE(QFile::link(elsewhere.path(), outbox));
    OutboxFill done = fill({17});
    EXPECT_FALSE(done.ok());
    EXPECT_TRUE(done.error.contains("link")) << done.error.toStdString();
    EXPECT_TRUE(done.files.isEmpty());
    EXPECT_EQ(test::readAll(elsewhere.file("IMG_1 (17).jpg")), "theirs");

    // QFile::remove deletes the link itself; the folder it points to stays.
    ASSERT_TRUE(QFile::remove(outbox));
    ASSERT_TRUE(test::writeAll(outbox, "a file"));
    done = fill({17});
    EXPECT_TRUE(done.error.contains("not a folder")) << done.error.toStdString();
    EXPECT_EQ(test::readAll(outbox), "a file");
}

TEST(MailProgram, TheVariableChoosesTheProgramOnlyWhenSet) {
    // The old value is restored at the end only if it was non-empty; otherwise the variable is
    // left unset.
    const QByteArray old = qgetenv(kMailProgramVariable);
    qputenv(kMailProgramVariable, "/opt/my-mailer");
    EXPECT_EQ(mailProgram(), "/opt/my-mailer");
    qunsetenv(kMailProgramVariable);
    const QString found = mailProgram();
    // Without the variable, the result depends on whether xdg-email is installed here: it is empty
    // or ends in /xdg-email.
    EXPECT_TRUE(found.isEmpty() || found.endsWith("/xdg-email")) << found.toStdString();
    if (!old.isEmpty()) qputenv(kMailProgramVariable, old);
}

TEST_F(OutboxTest, TheMailProgramGetsSubjectBodyAndTheFilesInOrder) {
    const OutboxFill done = fill({17, 42});
    ASSERT_TRUE(done.ok());
    // A separate sandbox keeps the script and its record out of home and the Outbox.
    test::Sandbox box;
    const QString record = box.file("args.txt");
    const MailComposed composed = composeMail(standIn(box, record, 0), done.files, done.folder);
    EXPECT_TRUE(composed.ok()) << composed.detail.toStdString();
    EXPECT_EQ(QString::fromUtf8(test::readAll(record)).split('\n', Qt::SkipEmptyParts),
              (QStringList{"--subject", "My images", "--body", "See attachments", "--attach",
                           outbox + "/IMG_1 (17).jpg", "--attach", outbox + "/IMG_2 (42).jpg"}));
}

// Missing, not startable or failing: the message names xdg-email and the folder, the files stay.
TEST_F(OutboxTest, WithoutAMailProgramTheSamplesStayInTheOutbox) {
    const OutboxFill done = fill({17, 42});
    ASSERT_TRUE(done.ok());
    test::Sandbox box;
    const QString notExecutable = box.file("plain.sh");
    ASSERT_TRUE(test::writeAll(notExecutable, "#!/bin/sh\nexit 0\n"));
    const QString programs[] = {"", box.file("none"), notExecutable, standIn(box, box.file("args.txt"), 3)};
    for (const QString& program : programs) {
        const MailComposed composed = composeMail(program, done.files, done.folder);
        EXPECT_EQ(composed.message,
                  "Sorry, but no mail program that takes attachments was found (xdg-email).\n"
                  "The samples are in " +
                      outbox)
            << program.toStdString();
        // The message is the same in every case, so detail is what carries the specific reason.
        EXPECT_FALSE(composed.detail.isEmpty()) << program.toStdString();
        for (const QString& f : done.files) EXPECT_EQ(test::readAll(f), sample) << program.toStdString();
    }
}

}  // namespace
}  // namespace pelorin
