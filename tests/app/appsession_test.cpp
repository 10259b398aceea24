/*
 * Tests how AppSession opens and closes albums inside a sandboxed program folder. Each test builds
 * a session on the sandbox path, calls openAlbum with ScriptedPrompts, which records every message
 * and hands out queued password answers, works on catalog(), and then calls close(), which returns
 * the list of errors. The cases cover a first run, detection of the old layout, switching albums,
 * password refusal, damaged or unwritable table files, journals, sort settings and an interrupted
 * compaction. Byte snapshots of the album folder let tests show that a failed opening or write
 * changed nothing on disk.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <map>

#include "app/appsession.h"
#include "app/password.h"
#include "catalog/engine/tablefile.h"
#include "catalog/maintenance/compaction.h"
#include "support/sandbox.h"
#include "support/scriptedprompts.h"

namespace pelorin {
namespace {

using test::readAll;
using test::Sandbox;
using test::ScriptedPrompts;
using test::writeAll;

// The six table files that close writes beside images.db; tests loop over them to check they exist
// or to block writes to each one.
const QStringList kTableFiles = {"picdata.db",    "catdata.db", "drivedata.db",
                                 "persondata.db", "condata.db", "datedata.db"};

// Maps every file under folder, hidden ones and subfolders included, to its bytes, so comparing
// two snapshots catches any file that was added, removed or changed.
std::map<QString, QByteArray> snapshot(const QString& folder) {
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        files[f] = readAll(f);
    }
    return files;
}

// Appends one picture record and posts it to the in-memory table; in these tests it reaches disk
// only through a later close or write call.
void addPicture(Catalog& c, const QString& name) {
    c.pictureTable().append();
    c.pictureTable().setField(u"FileName", name);
    c.pictureTable().setField(u"FileID", drawFileId(c));
    c.pictureTable().post();
}

// On a first run the Main album is created with an empty images.db and DBVersion "1.1"; the table
// files are expected only after close.
TEST(AppSession, FirstRunMakesTheMainAlbumAndWritesSixTablesAtClose) {
    Sandbox box;
    ScriptedPrompts prompts;
    {
        AppSession shell(box.path());
        EXPECT_FALSE(shell.oldStructureFound());
        ASSERT_TRUE(shell.openAlbum(prompts));
        EXPECT_TRUE(prompts.messages.empty());
        EXPECT_EQ(shell.albumName(), "Main");
        const QString album = box.file("Albums/Main");
        EXPECT_TRUE(QFileInfo(album + "/images.db").isFile());
        EXPECT_EQ(QFileInfo(album + "/images.db").size(), 0);
        EXPECT_TRUE(shell.catalog().pictureTable().isEmpty());
        EXPECT_EQ(shell.settings().read(keys::DBVersion), "1.1");
        EXPECT_TRUE(shell.close().isEmpty());
        for (const QString& f : kTableFiles)
            EXPECT_TRUE(QFileInfo(album + "/" + f).isFile()) << f.toStdString();
    }
    // The first session is destroyed at the end of the block; a second opening with no messages
    // shows that the tables written by close read back cleanly.
    AppSession again(box.path());
    ASSERT_TRUE(again.openAlbum(prompts));
    EXPECT_TRUE(prompts.messages.empty()) << prompts.texts().join(';').toStdString();
}

// A table file lying directly in Albums counts as the old layout until writeStructureVersion
// records the version; the same file inside an album folder never counts.
TEST(AppSession, OldStructureIsFoundOnlyWithoutTheVersion) {
    Sandbox box;
    QDir(box.path()).mkpath("Albums");
    writeAll(box.file("Albums/picdata.db"), "old");
    {
        AppSession shell(box.path());
        EXPECT_TRUE(shell.oldStructureFound());
        shell.writeStructureVersion();
        EXPECT_FALSE(shell.oldStructureFound());
    }
    Sandbox other;
    QDir(other.path()).mkpath("Albums/Main");
    writeAll(other.file("Albums/Main/picdata.db"), "in an album folder");
    EXPECT_FALSE(AppSession(other.path()).oldStructureFound());
}

// The names cover quotes, non-Latin letters, a leading dash, surrounding spaces and a
// 200-character name; each must survive as the stored album name and as its folder.
TEST(AppSession, AlbumNamesWithUnusualCharactersWork) {
    for (const QString& name : {QString("O'Brien \"family\""), QString("F\u00e9rias \u5bb6 2007"),
                                QString("-x"), QString(" spaced "), QString(200, QChar('a'))}) {
        Sandbox box;
        ScriptedPrompts prompts;
        {
            AppSession shell(box.path());
            // ensureSettings runs before setAlbumName, because no album has been opened yet in
            // this session.
            shell.ensureSettings();
            shell.setAlbumName(name);
            ASSERT_TRUE(shell.openAlbum(prompts));
            addPicture(shell.catalog(), "x.jpg");
            EXPECT_TRUE(shell.close().isEmpty());
        }
        AppSession again(box.path());
        ASSERT_TRUE(again.openAlbum(prompts));
        EXPECT_EQ(again.albumName(), name);
        EXPECT_EQ(again.catalog().pictureTable().recordCount(), 1) << name.toStdString();
        EXPECT_TRUE(prompts.messages.empty());
    }
}

// No close is called; the picture in Main is found again only because opening Family first writes
// Main's tables.
TEST(AppSession, SwitchingAlbumsWritesThePreviousAlbumFirst) {
    Sandbox box;
    ScriptedPrompts prompts;
    AppSession shell(box.path());
    ASSERT_TRUE(shell.openAlbum(prompts));
    addPicture(shell.catalog(), "main.jpg");
    shell.setAlbumName("Family");
    ASSERT_TRUE(shell.openAlbum(prompts));
    EXPECT_TRUE(shell.catalog().pictureTable().isEmpty());
    shell.setAlbumName("Main");
    ASSERT_TRUE(shell.openAlbum(prompts));
    EXPECT_EQ(shell.catalog().pictureTable().recordCount(), 1);
}

// The stored password is checked at opening; a wrong case, an empty answer and a cancelled prompt
// (nullopt) must each fail the same way.
TEST(AppSession, AWrongPasswordEndsTheOpeningAndChangesNoFile) {
    Sandbox box;
    ScriptedPrompts prompts;
    {
        AppSession shell(box.path());
        ASSERT_TRUE(shell.openAlbum(prompts));
        addPicture(shell.catalog(), "a.jpg");
        ASSERT_EQ(setNewPassword(shell.catalog().driveTable(), "Open Sesame", "Open Sesame"),
                  SetPasswordResult::Stored);
        ASSERT_TRUE(shell.close().isEmpty());
    }
    const auto before = snapshot(box.file("Albums"));
    for (const std::optional<QString>& typed :
         {std::optional<QString>("open sesame"), std::optional<QString>(""), std::optional<QString>()}) {
        AppSession shell(box.path());
        prompts.messages.clear();
        // One queued answer for the one password prompt that openAlbum shows.
        prompts.passwords = {typed};
        EXPECT_FALSE(shell.openAlbum(prompts));
        ASSERT_EQ(prompts.texts(), QStringList{kIncorrectPassword});
        EXPECT_EQ(prompts.messages[0].icon, Prompts::Icon::Error);
        EXPECT_EQ(prompts.passwordCaptions.back(), kPasswordCaption + "|" + kPasswordLabel);
        // close after a refused opening must write nothing either, which the snapshot on the next
        // line checks.
        shell.close();
        EXPECT_EQ(snapshot(box.file("Albums")), before);
    }
    // The exact password opens the album with no message and shows the one stored picture.
    AppSession shell(box.path());
    prompts.messages.clear();
    prompts.passwords = {QString("Open Sesame")};
    EXPECT_TRUE(shell.openAlbum(prompts));
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(shell.catalog().pictureTable().recordCount(), 1);
}

// A damaged table is reported by name and its file is never replaced by the empty table.
TEST(AppSession, ADamagedTableFileIsReportedAndKept) {
    Sandbox box;
    ScriptedPrompts prompts;
    {
        AppSession shell(box.path());
        ASSERT_TRUE(shell.openAlbum(prompts));
        addPicture(shell.catalog(), "a.jpg");
        ASSERT_TRUE(shell.close().isEmpty());
    }
    const QString pic = box.file("Albums/Main/picdata.db");
    QByteArray bytes = readAll(pic);
    // Cutting 100 bytes from the end damages picdata.db; the opening still succeeds but shows one
    // message naming the file and leaves the picture table empty.
    bytes.truncate(bytes.size() - 100);
    writeAll(pic, bytes);
    {
        AppSession shell(box.path());
        ASSERT_TRUE(shell.openAlbum(prompts));
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_TRUE(prompts.messages[0].text.contains("picdata.db"));
        EXPECT_TRUE(shell.catalog().pictureTable().isEmpty());
        addPicture(shell.catalog(), "b.jpg");
        // Even after a new picture is added, close reports the damaged file instead of writing it,
        // and saveDatabases reports it again; the bytes stay as they were.
        const QStringList errors = shell.close();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains("picdata.db"));
        EXPECT_TRUE(shell.saveDatabases().join(' ').contains("picdata.db"));
    }
    EXPECT_EQ(readAll(pic), bytes);
}

// Writes that the album folder refuses fail with the file's name and destroy nothing. Folders
// standing where the write's temporary and journal files go refuse the write even to root.
TEST(AppSession, AnAlbumThatCannotBeWrittenLosesNothing) {
    Sandbox box;
    ScriptedPrompts prompts;
    {
        AppSession shell(box.path());
        ASSERT_TRUE(shell.openAlbum(prompts));
        addPicture(shell.catalog(), "a.jpg");
        ASSERT_TRUE(shell.close().isEmpty());
    }
    const QString album = box.file("Albums/Main/");
    const auto before = readAll(album + "picdata.db");
    AppSession shell(box.path());
    ASSERT_TRUE(shell.openAlbum(prompts));
    EXPECT_EQ(shell.catalog().pictureTable().recordCount(), 1);
    for (const QString& f : kTableFiles) {
        // A folder standing at the .new and -journal paths makes every table write fail, whatever
        // the permissions.
        QDir().mkpath(album + f + ".new");
        QDir().mkpath(album + f + "-journal");
    }
    addPicture(shell.catalog(), "b.jpg");
    // writeChanged reports only picdata.db, the one table changed since opening.
    const QStringList changed = shell.writeChanged();
    ASSERT_EQ(changed.size(), 1);
    EXPECT_TRUE(changed[0].contains("picdata.db"));
    QStringList told;
    // saveDatabases calls the callback once for each of the six tables in this fixed order and
    // returns the same errors that writeChanged did.
    EXPECT_EQ(shell.saveDatabases([&](const QString& p) { told << QFileInfo(p).fileName(); }), changed);
    EXPECT_EQ(told, (QStringList{"picdata.db", "catdata.db", "condata.db", "persondata.db", "datedata.db",
                                 "drivedata.db"}));
    EXPECT_EQ(readAll(album + "picdata.db"), before);
    for (const QString& f : kTableFiles) {
        QDir(album + f + ".new").removeRecursively();
        QDir(album + f + "-journal").removeRecursively();
    }
    // With the blocking folders gone, close writes successfully, and the reopened album holds both
    // pictures.
    EXPECT_TRUE(shell.close().isEmpty());  // once the folder takes writes again, nothing was lost
    AppSession again(box.path());
    ASSERT_TRUE(again.openAlbum(prompts));
    EXPECT_EQ(again.catalog().pictureTable().recordCount(), 2);
    EXPECT_TRUE(prompts.messages.empty());
}

// A journal that cannot be played back makes its table unreadable, never overwritten.
TEST(AppSession, AnUnreadableJournalKeepsTheTableFile) {
    Sandbox box;
    ScriptedPrompts prompts;
    {
        AppSession shell(box.path());
        ASSERT_TRUE(shell.openAlbum(prompts));
        addPicture(shell.catalog(), "a.jpg");
        ASSERT_TRUE(shell.close().isEmpty());
    }
    const QString album = box.file("Albums/Main/");
    // A folder at the journal path is a journal that cannot be played back: the opening reports
    // picdata.db, close reports one error, and the file keeps its bytes.
    QDir().mkpath(album + "picdata.db-journal");
    const auto before = readAll(album + "picdata.db");
    AppSession shell(box.path());
    ASSERT_TRUE(shell.openAlbum(prompts));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.contains("picdata.db"));
    addPicture(shell.catalog(), "b.jpg");
    EXPECT_EQ(shell.close().size(), 1);
    EXPECT_EQ(readAll(album + "picdata.db"), before);
}

TEST(AppSession, SortOptionsTurnTheIndexes) {
    Sandbox box;
    ScriptedPrompts prompts;
    AppSession shell(box.path());
    // The setting is written before openAlbum, which applies it to the picture table's ByDate
    // index; the link table's BySort index stays ascending.
    shell.settings().write(keys::SortDescendDate, true);
    ASSERT_TRUE(shell.openAlbum(prompts));
    EXPECT_TRUE(shell.catalog().pictureTable().indexDescending(u"ByDate"));
    EXPECT_FALSE(shell.catalog().linkTable().indexDescending(u"BySort"));
}

// A crash after the pictures file took the new positions of a compaction and before the new
// store replaced the old one: the next opening puts the new store in place before it reads.
TEST(AppSession, OpeningFinishesAnInterruptedCompaction) {
    Sandbox box;
    ScriptedPrompts prompts;
    const QString album = box.file("Albums/Main");
    {
        AppSession shell(box.path());
        ASSERT_TRUE(shell.openAlbum(prompts));
        addPicture(shell.catalog(), "a.jpg");
        ASSERT_TRUE(shell.close().isEmpty());
    }
    // Sets up the crash state: images.db holds the old store, images_t.db the new one, and the
    // picdata.db header marks a pending store switch.
    ASSERT_TRUE(writeAll(album + "/images.db", "old"));
    ASSERT_TRUE(writeAll(album + "/images_t.db", "new"));
    ASSERT_TRUE(tablefile::writeHeader(album + "/picdata.db", {"store_switch", "pending"}, nullptr));
    AppSession shell(box.path());
    ASSERT_TRUE(shell.openAlbum(prompts));
    EXPECT_TRUE(prompts.messages.empty());
    // Opening moves images_t.db over images.db, clears the pending mark and still reads the one
    // picture record.
    EXPECT_EQ(readAll(album + "/images.db"), "new");
    EXPECT_FALSE(QFileInfo::exists(album + "/images_t.db"));
    EXPECT_FALSE(compactionPending(album));
    EXPECT_EQ(shell.catalog().pictureTable().recordCount(), 1);
}

}  // namespace
}  // namespace pelorin
