#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "app/albums.h"
#include "app/programfolder.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

using test::readAll;
using test::Sandbox;
using test::writeAll;

TEST(Albums, ListsOnlyFolders) {
    Sandbox box;
    QDir(box.path()).mkpath("Albums/Main");
    QDir(box.path()).mkpath("Albums/Family");
    writeAll(box.file("Albums/notes.txt"), "x");
    QFile::link(box.file("Albums/nowhere"), box.file("Albums/dangling"));
    const AlbumListing l = listAlbums(box.path());
    EXPECT_TRUE(l.error.isEmpty());
    QStringList names = l.names;
    names.sort();
    EXPECT_EQ(names, (QStringList{"Family", "Main"}));
}

TEST(Albums, AFolderThatCannotBeListedIsReported) {
    Sandbox box;
    writeAll(box.file("Albums"), "a file where the folder should be");
    const AlbumListing l = listAlbums(box.path());
    EXPECT_TRUE(l.names.isEmpty());
    EXPECT_TRUE(l.error.startsWith("Error in getalbums with " + box.path() + "/Albums/")) << l.error.toStdString();
}

TEST(Albums, NamesTypedAndStored) {
    EXPECT_EQ(filterAlbumNameInput("a:b?c"), "abc");
    EXPECT_EQ(filterAlbumNameInput("\"*/:<>?\\|ok"), "ok");
    EXPECT_EQ(filterAlbumNameInput("Caf\u00e9 'n' fam"), "Caf\u00e9 'n' fam");
    for (const char* bad : {"", "   ", ".", "..", " .. "}) EXPECT_FALSE(isAcceptableAlbumName(bad)) << bad;
    EXPECT_TRUE(isAcceptableAlbumName(" Family "));
    // a stored name that would lead out of the albums folder falls back to the first album
    EXPECT_EQ(usableAlbumName("../../etc"), "Main");
    EXPECT_EQ(usableAlbumName(".."), "Main");
    EXPECT_EQ(usableAlbumName(""), "Main");
    EXPECT_EQ(usableAlbumName("Family 2007"), "Family 2007");
}

TEST(ProgramFolder, HomeThenWritableExecutableFolderThenDataHome) {
    Sandbox box;
    EXPECT_EQ(resolveProgramFolder(box.path() + "/home", box.path(), "/data"), box.path() + "/home");
    EXPECT_EQ(resolveProgramFolder("", box.path(), "/data"), box.path());
    EXPECT_EQ(resolveProgramFolder("", "/nonexistent/bin", "/data"), "/data/pelorin");
}

// Files shipped with the program are looked for beside the executable, then in the install data
// folder.
TEST(ProgramFolder, ShippedFilesBesideTheExecutableThenInTheDataFolder) {
    Sandbox box;
    const QString bin = box.file("usr/bin");
    const QStringList folders = shippedFolders(bin);
    EXPECT_EQ(folders, QStringList({bin, box.file("usr/share/pelorin")}));
    EXPECT_EQ(findShippedFile(folders, kManualFileName), "");
    // The installed copy is found; once the executable's folder has one too, that one is.
    for (const char* folder : {"usr/share/pelorin/", "usr/bin/"}) {
        const QString manual = box.file(QLatin1String(folder) + kManualFileName);
        QDir().mkpath(QFileInfo(manual).path());
        ASSERT_TRUE(writeAll(manual, "<html></html>"));
        EXPECT_EQ(findShippedFile(folders, kManualFileName), manual);
    }
    QDir().mkpath(box.file("empty/help/pelorin.html"));  // a folder of that name is no manual
    EXPECT_EQ(findShippedFile({box.file("empty")}, kManualFileName), "");
    EXPECT_TRUE(shippedFolders("").isEmpty());
}

// The gallery template is copied into the program folder once, where the user's own changes
// then stay; the build tree ships both templates beside the executable.
TEST(ProgramFolder, TheShippedTemplateIsCopiedIntoTheProgramFolderWhenMissing) {
    Sandbox box;
    const QStringList folders = shippedFolders(box.file("usr/bin"));
    const QString home = box.file("home");
    EXPECT_EQ(provideShippedFile(folders, home, kDefaultTemplateFileName), "");
    const QString shipped = box.file(QLatin1String("usr/share/pelorin/") + kDefaultTemplateFileName);
    QDir().mkpath(QFileInfo(shipped).path());
    ASSERT_TRUE(writeAll(shipped, "[[FolderName]]"));
    const QString own = box.file(QLatin1String("home/") + kDefaultTemplateFileName);
    EXPECT_EQ(provideShippedFile(folders, home, kDefaultTemplateFileName), own);
    EXPECT_EQ(readAll(own), "[[FolderName]]");
    ASSERT_TRUE(writeAll(own, "mine"));
    EXPECT_EQ(provideShippedFile(folders, home, kDefaultTemplateFileName), own);
    EXPECT_EQ(readAll(own), "mine");

    const QStringList built = shippedFolders(QFileInfo(QStringLiteral(PELORIN_CLI)).absolutePath());
    for (const char* name : {kDefaultTemplateFileName, kViewerTemplateFileName})
        EXPECT_NE(findShippedFile(built, QLatin1String(name)), "") << name;
}

}  // namespace
}  // namespace pelorin
