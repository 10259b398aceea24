// The file commands with no main window around them: sample export through the scripted
// dialogs, the file list, the clipboard, and the original file's commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>

#include "browse/selection.h"
#include "catalog/pictures/picturepath.h"
#include "catalog/pictures/pieces.h"
#include "catalog/store/imagestore.h"
#include "common/platform/nativefs.h"
#include "common/platform/volumes.h"
#include "export/ui/fileactionscontroller.h"
#include "support/albumbuilder.h"
#include "support/fakecontext.h"
#include "support/sandbox.h"

namespace pelorin::test {

// Takes the URLs the commands would hand to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

namespace {

// Pictures 123 and 7 lie on disc D:, which is not mounted; 1 lies in the sandbox under an odd
// name, on the volume that holds it, and 2 should lie beside it but does not; 3 has no drives
// record. All share a 320 x 240 sample.
class FileActions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(files.file("Trips")));
        ASSERT_TRUE(writeAll(files.file("Trips/" + kOddName), "original"));
        Volumes volumes;
        QString why;
        const std::optional<VolumeInfo> here = volumes.volumeOf(nativeFromText(files.file("Trips")), &why);
        ASSERT_TRUE(here) << why.toStdString();
        const QString serial = QString::number(here->serial);

        AlbumBuilder album(ctx.albumFolder());
        album.sharedPieces(QSize(100, 75), QSize(320, 240), QColor(30, 160, 60));
        album.drive("44", {{"VolumeName", "Disc"}, {"DriveType", 5}, {"Letter", "D"}});
        album.drive(serial, {{"Letter", "C"}, {"DriveType", 3}});
        album.picture(123, "IMG_0001.JPG", {{"Drive", "44"}, {"Path", "Photos"}});
        album.picture(7, "DSC2.jpg", {{"Drive", "44"}, {"Path", "Photos"}});
        album.picture(1, kOddName, {{"Drive", serial}, {"Path", here->catalogPath()}});
        album.picture(2, "gone.jpg", {{"Drive", serial}, {"Path", here->catalogPath()}});
        album.picture(3, "a.jpg", {{"Drive", "999"}, {"Path", here->catalogPath()}});
        ASSERT_TRUE(album.write().isEmpty());
        ASSERT_TRUE(ctx.openTables().isEmpty());
        ImageStore store;
        ASSERT_TRUE(store.open(ctx.albumFolder(), ImageStore::Mode::ReadOnly));
        ASSERT_TRUE(gotoPicture(ctx.catalog().pictureTable(), 123));
        ASSERT_TRUE(readPiece(ctx.catalog().pictureTable(), store, "StartPos", "Size", &sample));

        ctx.browse.setSelectionSource([this] { return selected; });
        ctx.browse.setActiveBox(BrowseState::Box::Grid);
        ctx.browse.setThumbClicked(true);
        actions = std::make_unique<FileActionsController>(ctx.context);
        QDesktopServices::setUrlHandler("file", &desktop, "open");
    }
    void TearDown() override { QDesktopServices::unsetUrlHandler("file"); }

    // Triggers a command as a menu would: after the update pass, and only when enabled.
    void run(const char* id, int current) {
        ctx.browse.setCurrentPicture(current);
        ctx.commands.updateStates();
        QAction* a = ctx.commands.action(QLatin1String(id));
        ASSERT_NE(a, nullptr) << id;
        a->trigger();
    }
    QStringList entries(const QString& folder) const {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    const QString kOddName = QStringLiteral("-odd \"name\" $(x).jpg");
    Sandbox files;
    Sandbox out;
    FakeContext ctx;
    UrlCatcher desktop;
    QList<int> selected;
    QByteArray sample;
    std::unique_ptr<FileActionsController> actions;
};

// One picture: the save dialog proposes its export name; a name typed without extension gets
// ".jpg", and Cancel writes nothing.
TEST_F(FileActions, OneSampleGoesThroughTheSaveDialog) {
    selected = {123};
    ctx.prompts.saveFiles = {out.file("mine")};
    run("aExportMiniature", 123);
    ASSERT_EQ(ctx.prompts.saveQuestions.size(), 1u);
    EXPECT_EQ(ctx.prompts.saveQuestions[0].proposed, "IMG_0001 (123).jpg");
    EXPECT_EQ(ctx.prompts.saveQuestions[0].filter, "JPEG file (*.jpg)");
    EXPECT_EQ(readAll(out.file("mine.jpg")), sample);
    EXPECT_EQ(ctx.prompts.folderQuestions, 0);

    run("aExportMiniature", 123);  // cancelled
    EXPECT_EQ(ctx.prompts.saveQuestions.size(), 2u);
    EXPECT_EQ(entries(out.path()), QStringList{"mine.jpg"});
    EXPECT_TRUE(ctx.prompts.messages.empty()) << ctx.prompts.texts().join('\n').toStdString();
}

// Several pictures, or a node's: a folder, the export names in it; no click, no export.
TEST_F(FileActions, SeveralSamplesGoIntoAChosenFolder) {
    selected = {123, 7};
    ctx.prompts.folders = {out.path()};
    run("aExportMiniature", 123);
    EXPECT_EQ(ctx.prompts.folderQuestions, 1);
    EXPECT_TRUE(ctx.prompts.saveQuestions.empty());
    EXPECT_EQ(entries(out.path()), (QStringList{"DSC2 (7).jpg", "IMG_0001 (123).jpg"}));
    EXPECT_EQ(readAll(out.file("DSC2 (7).jpg")), sample);

    Sandbox node;
    RecordSelection pictures(ctx.catalog());
    pictures.selectIds({7, 3, 424242});
    ctx.browse.setNodePictures(&pictures);
    ctx.prompts.folders = {node.path()};
    run("aExportNodeMiniatures", 0);
    EXPECT_EQ(entries(node.path()), (QStringList{"DSC2 (7).jpg", "a (3).jpg"}));

    ctx.browse.setThumbClicked(false);
    ctx.commands.updateStates();
    EXPECT_FALSE(ctx.commands.action("aExportMiniature")->isEnabled());
}

TEST_F(FileActions, AFailedExportSaysWhichFileAndWhy) {
    ASSERT_TRUE(writeAll(out.file("plain"), "a file, not a folder"));
    selected = {123, 7};
    ctx.prompts.folders = {out.file("plain")};
    run("aExportMiniature", 123);
    ASSERT_EQ(ctx.prompts.messages.size(), 1u);
    const QString text = ctx.prompts.messages[0].text;
    EXPECT_TRUE(text.startsWith("cannot write " + out.file("plain/IMG_0001 (123).jpg") + ": "))
        << text.toStdString();
    EXPECT_EQ(ctx.prompts.messages[0].icon, Prompts::Icon::Error);
    EXPECT_EQ(entries(out.path()), QStringList{"plain"});
}

// The list goes to the program folder and is handed to the desktop to show.
TEST_F(FileActions, FileListIsWrittenAndOpened) {
    selected = {7, 424242, 123};
    run("aFileList", 7);
    const QString list = QDir(ctx.folder()).filePath("temp_list.txt");
    EXPECT_EQ(readAll(list), "CD Disc(D:)\\Photos\\DSC2.jpg\r\nCD Disc(D:)\\Photos\\IMG_0001.JPG\r\n");
    ASSERT_EQ(desktop.urls.size(), 1);
    EXPECT_EQ(desktop.urls[0].toLocalFile(), list);
}

TEST_F(FileActions, CopyFilePathAndCopySample) {
    selected = {123, 7};
    actions->copyFilePath();
    EXPECT_EQ(QApplication::clipboard()->text(), "D:\\Photos\\IMG_0001.JPG, D:\\Photos\\DSC2.jpg");

    ctx.browse.setCurrentPicture(7);
    actions->copySample();
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(320, 240));
    EXPECT_NEAR(QColor(copied.pixel(160, 120)).green(), 160, 6);
}

// The copies act only with a box active and either its thumbnails in focus after a click or the
// preview window in front.
TEST_F(FileActions, CopiesWaitForTheThumbnailsFocus) {
    auto* grid = new QWidget(&ctx.window);
    grid->setObjectName("ScrollBox1");
    auto* thumb = new QWidget(grid);
    thumb->setFocusPolicy(Qt::StrongFocus);
    auto* other = new QWidget(&ctx.window);
    other->setFocusPolicy(Qt::StrongFocus);
    ctx.window.show();
    ctx.window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &ctx.window; }));
    struct Case {
        QWidget* focus;
        bool clicked;
        BrowseState::Box box;
        bool enabled;
    } const cases[] = {
        {thumb, true, BrowseState::Box::Grid, true},
        {other, true, BrowseState::Box::Grid, false},
        {thumb, false, BrowseState::Box::Grid, false},
        {thumb, true, BrowseState::Box::None, false},
    };
    for (const Case& c : cases) {
        c.focus->setFocus();
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == c.focus; }));
        ctx.browse.setThumbClicked(c.clicked);
        ctx.browse.setActiveBox(c.box);
        ctx.commands.updateStates();
        EXPECT_EQ(ctx.commands.action("aCopy")->isEnabled(), c.enabled);
        EXPECT_EQ(ctx.commands.action("aCopyPath")->isEnabled(), c.enabled);
    }

    // The preview in front: no click needed, but still an active box.
    QWidget preview;
    preview.setObjectName("Form3");
    preview.show();
    preview.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &preview; }));
    for (BrowseState::Box box : {BrowseState::Box::TempList, BrowseState::Box::None}) {
        ctx.browse.setActiveBox(box);
        ctx.browse.setThumbClicked(false);
        ctx.commands.updateStates();
        EXPECT_EQ(ctx.commands.action("aCopy")->isEnabled(), box != BrowseState::Box::None);
    }
}

// Open file and Explore file hand the original file, or its folder, to the desktop; a picture
// whose file or drives record is missing does nothing, without a message.
TEST_F(FileActions, OpenAndExploreTheOriginalFile) {
    const QString original = QDir(files.path()).canonicalPath() + "/Trips/" + kOddName;
    run("aOpenFile", 1);
    ASSERT_EQ(desktop.urls.size(), 1);
    EXPECT_EQ(desktop.urls[0].toLocalFile(), original);
    for (int id : {2, 3, 123}) {
        run("aOpenFile", id);
        run("aExploreFile", id);
    }
    EXPECT_EQ(desktop.urls.size(), 1);
    EXPECT_TRUE(ctx.prompts.messages.empty());

    // Without a file manager on the session bus the folder is opened.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        run("aExploreFile", 1);
        ASSERT_EQ(desktop.urls.size(), 2);
        EXPECT_EQ(desktop.urls[1].toLocalFile(), QDir(files.path()).canonicalPath() + "/Trips/");
    }
}

// The editor gets the original's path as one argument, then its parameters, in its own folder.
TEST_F(FileActions, OpenWithStartsTheEditorOnTheOriginal) {
    const QString editor = files.file("editor");
    ASSERT_TRUE(writeAll(
        editor, "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$0.out\"\n"));
    ASSERT_TRUE(QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ctx.settings().write(keys::EditorPath, editor);
    ctx.settings().write(keys::EditorParam, QStringLiteral("--view \"two words\""));
    run("aFileOpenWith", 1);
    ASSERT_TRUE(waitUntil([&] { return readAll(editor + ".out").endsWith("[two words]\n"); }, 20000));
    const QString original = QDir(files.path()).canonicalPath() + "/Trips/" + kOddName;
    EXPECT_EQ(QString::fromUtf8(readAll(editor + ".out")),
              QDir(files.path()).canonicalPath() + "\n[" + original + "]\n[--view]\n[two words]\n");
    EXPECT_TRUE(ctx.prompts.messages.empty());
}

// An empty editor setting does nothing; a folder or a file that is no program is named in a
// message, and nothing starts.
TEST_F(FileActions, OpenWithNeedsAnExecutableEditor) {
    run("aFileOpenWith", 1);
    EXPECT_TRUE(ctx.prompts.messages.empty());

    ASSERT_TRUE(QDir().mkpath(files.file("tools")));
    ASSERT_TRUE(writeAll(files.file("notes.txt"), "#!/bin/sh\ntouch \"$0.ran\"\n"));
    QFile::setPermissions(files.file("notes.txt"), QFile::ReadOwner | QFile::WriteOwner);
    for (const QString& editor : {files.file("tools"), files.file("notes.txt")}) {
        ctx.prompts.messages.clear();
        ctx.settings().write(keys::EditorPath, editor);
        run("aFileOpenWith", 1);
        ASSERT_EQ(ctx.prompts.messages.size(), 1u) << editor.toStdString();
        EXPECT_TRUE(ctx.prompts.messages[0].text.contains(editor));
        EXPECT_EQ(ctx.prompts.messages[0].icon, Prompts::Icon::Error);
    }
    EXPECT_FALSE(QFile::exists(files.file("notes.txt.ran")));
}

}  // namespace
}  // namespace pelorin::test

#include "fileactionscontroller_test.moc"
