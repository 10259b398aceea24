// The export commands without a main window: the HTML export through its dialog, the XML export
// through the save dialog and its message, and the samples handed to a stand-in mail program.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>

#include "export/outbox.h"
#include "export/ui/exportcontroller.h"
#include "export/ui/htmlexportdialog.h"
#include "support/albumbuilder.h"
#include "support/fakecontext.h"
#include "support/sandbox.h"

namespace pelorin::test {

// Stands in for the desktop's file opener. setUrlHandler calls the slot by name, which is why the
// class needs Q_OBJECT and the .moc include at the end.
class PageCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

namespace {

// Pictures 17 ("IMG_1.JPG", subject "<b>Sea</b>") and 42 ("IMG_2.JPG"), sharing one sample.
class ExportControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        AlbumBuilder album(ctx.albumFolder());
        album.sharedPieces(QSize(100, 75), QSize(320, 240));
        album.picture(17, "IMG_1.JPG", {{"Subject", "<b>Sea</b>"}});
        album.picture(42, "IMG_2.JPG");
        ASSERT_TRUE(album.write().isEmpty());
        ASSERT_TRUE(ctx.openTables().isEmpty());
        // The lambda reads `selected` when it is called, so a test can change the selection before
        // running a command.
        ctx.browse.setSelectionSource([this] { return selected; });
        ctx.browse.setActiveBox(BrowseState::Box::Grid);
        ctx.browse.setThumbClicked(true);
        exports = std::make_unique<ExportController>(ctx.context);
        // Every file URL handed to QDesktopServices goes to pages.open instead of a real program.
        QDesktopServices::setUrlHandler("file", &pages, "open");
    }
    void TearDown() override {
        // The handler must be unregistered before `pages` is destroyed. The variable is cleared
        // because the mail test sets it for the whole process.
        QDesktopServices::unsetUrlHandler("file");
        qunsetenv(kMailProgramVariable);
    }
    void run(const char* id) {
        // updateStates runs first so the enabled state reflects the current browse state;
        // QAction::trigger does nothing on a disabled action, and the ASSERT makes that a failure.
        ctx.commands.updateStates();
        QAction* a = ctx.commands.action(QLatin1String(id));
        ASSERT_NE(a, nullptr) << id;
        ASSERT_TRUE(a->isEnabled()) << id;
        a->trigger();
    }
    QString writeTemplate() {
        const QString path = out.file("t.tml");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // RecordInfo marks a block repeated per record; inside it, the link uses SampleFilePath
        // and Subject.
        f.write(
            "<h1>[[FolderName]]</h1>[[RecordInfo]]<p>[[01]]<a href=\"[[SampleFilePath]]\">[[Subject]]</a>"
            "[[/01]]</p>[[/RecordInfo]]");
        return path;
    }

    FakeContext ctx;
    Sandbox out;
    PageCatcher pages;
    QList<int> selected{17, 42};
    std::unique_ptr<ExportController> exports;
};

TEST_F(ExportControllerTest, HtmlExportRunsTheDialogsChoicesAndOpensThePage) {
    // The backslash survives into the title and the heading unchanged.
    ctx.browse.setNodePath(QStringLiteral("Trips\\2004"));
    const QString tml = writeTemplate();
    QString title;
    // run blocks in the dialog's modal loop, and a zero-delay timer fires once that loop is
    // running, so the scripted clicks land on the open dialog.
    QTimer::singleShot(0, [&] {
        HtmlExportDialog& d = *exports->htmlDialog();
        title = d.titleEdit()->text();
        d.templateEdit()->setText(tml);
        d.saveAsEdit()->setText(out.file("web/index.html"));
        d.okButton()->click();
    });
    run("aExportToHtml");
    EXPECT_EQ(title, "Trips\\2004");
    const QString page = QString::fromUtf8(readAll(out.file("web/index.html")));
    EXPECT_TRUE(page.contains("<h1>Trips\\2004</h1>")) << page.toStdString();
    // Subject "<b>Sea</b>" comes out as entities, not markup.
    EXPECT_TRUE(page.contains("&lt;b&gt;Sea&lt;/b&gt;")) << "values are escaped";
    EXPECT_TRUE(page.contains("Images/17.jpg"));
    EXPECT_TRUE(QFile::exists(out.file("web/Images/icon_42.jpg")));
    // Exactly one URL, the written page, was handed to the desktop.
    EXPECT_EQ(pages.urls, QList<QUrl>{QUrl::fromLocalFile(out.file("web/index.html"))});
    EXPECT_EQ(ctx.settings().readText("HTML", "LastHTMLTemplate"), tml) << "OK keeps the template";

    // Cancel exports nothing; no node chosen gives the title "Selected images".
    ctx.browse.setNodePath(std::nullopt);
    QTimer::singleShot(0, [&] {
        title = exports->htmlDialog()->titleEdit()->text();
        exports->htmlDialog()->reject();
    });
    // Removing the earlier page means the exists check below shows that this cancelled run wrote
    // nothing.
    QFile::remove(out.file("web/index.html"));
    run("aExportToHtml");
    EXPECT_EQ(title, "Selected images");
    EXPECT_FALSE(QFile::exists(out.file("web/index.html")));
}

TEST_F(ExportControllerTest, AFailedHtmlExportSaysWhy) {
    QTimer::singleShot(0, [&] {
        HtmlExportDialog& d = *exports->htmlDialog();
        d.templateEdit()->setText(out.file("missing.tml"));
        d.saveAsEdit()->setText(out.file("web/index.html"));
        d.okButton()->click();
    });
    run("aExportToHtml");
    // A missing template yields exactly one message naming it, and no page is opened.
    ASSERT_EQ(ctx.prompts.messages.size(), 1u);
    EXPECT_TRUE(ctx.prompts.messages[0].text.contains("missing.tml"))
        << ctx.prompts.messages[0].text.toStdString();
    EXPECT_TRUE(pages.urls.isEmpty());
}

TEST_F(ExportControllerTest, XmlExportAsksForTheFileAndCounts) {
    // saveFiles queues dialog answers. The second run finds the queue empty, which acts as a
    // cancel.
    ctx.prompts.saveFiles = {out.file("images.xml")};
    run("aExportToXML");
    ASSERT_EQ(ctx.prompts.saveQuestions.size(), 1u);
    EXPECT_EQ(ctx.prompts.saveQuestions[0].proposed, "images.xml");
    EXPECT_EQ(ctx.prompts.texts(), QStringList{"2 description(s) successfully exported"});
    // The file holds exactly two CRLF sequences.
    EXPECT_EQ(readAll(out.file("images.xml")).count("\r\n"), 2);
    EXPECT_TRUE(ctx.status.text().isEmpty());

    ctx.prompts.messages.clear();
    run("aExportToXML");  // cancelled
    EXPECT_TRUE(ctx.prompts.messages.empty());
}

TEST_F(ExportControllerTest, SamplesGoToTheMailProgramWithoutHoldingTheWindow) {
    const QString record = out.file("args.txt");
    const QString standIn = out.file("mailer.sh");
    {
        // The inner block closes the QFile, so the script is flushed before it is made executable
        // and run.
        QFile f(standIn);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1'\n").arg(record).toUtf8());
    }
    QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv(kMailProgramVariable, standIn.toUtf8());
    // mailDone is emitted when the mail step ends. Its first argument is the error text, empty on
    // success.
    QSignalSpy done(exports.get(), &ExportController::mailDone);
    run("aMailto");
    // The wait lets the event loop run while the mail program works outside the window's thread of
    // control.
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(done[0][0].toString(), QString());
    const QString outbox = QDir(ctx.folder()).filePath("Outbox");
    EXPECT_EQ(QString::fromUtf8(readAll(record)).split('\n', Qt::SkipEmptyParts),
              (QStringList{"--subject", "My images", "--body", "See attachments", "--attach",
                           QDir(outbox).filePath("IMG_1 (17).jpg"), "--attach",
                           QDir(outbox).filePath("IMG_2 (42).jpg")}));
    EXPECT_TRUE(ctx.prompts.messages.empty());

    // A mail program that fails: the message names the folder, the samples stay.
    qputenv(kMailProgramVariable, out.file("no-such-mailer").toUtf8());
    run("aMailto");
    ASSERT_TRUE(done.wait(10000));
    ASSERT_EQ(ctx.prompts.messages.size(), 1u);
    EXPECT_TRUE(ctx.prompts.messages[0].text.contains(outbox));
    EXPECT_TRUE(QFile::exists(QDir(outbox).filePath("IMG_2 (42).jpg")));
}

}  // namespace
}  // namespace pelorin::test

#include "exportcontroller_test.moc"
