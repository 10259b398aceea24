// "Import from XML" without a main window: the file chosen through the prompts, the counts, the
// views told which pictures changed, and a file that is no such file.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QSignalSpy>

#include "annotate/ui/xmlimportcontroller.h"
#include "catalog/pictures/picturepath.h"
#include "export/xmlexport.h"
#include "support/albumbuilder.h"
#include "support/fakecontext.h"
#include "support/sandbox.h"

namespace pelorin::test {
namespace {

// The two pictures are exported to d.xml, in a separate sandbox, while they still hold their first
// subjects. The import then restores those subjects over any changed later.
class XmlImportCommand : public ::testing::Test {
protected:
    void SetUp() override {
        AlbumBuilder album(ctx.albumFolder());
        album.picture(5, "a.jpg", {{"Subject", "Harbour"}, {"RealSize", 1000}});
        album.picture(6, "b.jpg", {{"Subject", "Hill"}, {"RealSize", 2000}});
        ASSERT_TRUE(album.write().isEmpty());
        ASSERT_TRUE(ctx.openTables().isEmpty());
        ASSERT_TRUE(exportXml(ctx.catalog(), {5, 6}, out.file("d.xml")).ok());
        importer = std::make_unique<XmlImportController>(ctx.context);
    }
    QString subjectOf(int id) {
        EXPECT_TRUE(gotoPicture(ctx.catalog().pictureTable(), id));
        return ctx.catalog().pictureTable().field(u"Subject").toText();
    }
    // Edits the current picture record in place: edit, setField, then post to store it.
    void setSubject(int id, const QString& subject) {
        Table& t = ctx.catalog().pictureTable();
        ASSERT_TRUE(gotoPicture(t, id));
        t.edit();
        t.setField(u"Subject", subject);
        t.post();
    }
    // Refreshes command states, then triggers aImportXML as the menu would. The ASSERT stops the
    // helper when no action of that name is registered.
    void run() {
        ctx.commands.updateStates();
        QAction* a = ctx.commands.action(QStringLiteral("aImportXML"));
        ASSERT_NE(a, nullptr);
        a->trigger();
    }

    FakeContext ctx;
    Sandbox out;
    std::unique_ptr<XmlImportController> importer;
};

TEST_F(XmlImportCommand, RestoresTheDescribedFieldsAndTellsTheViews) {
    setSubject(5, "changed");
    QSignalSpy changed(&ctx.events, &CatalogEvents::picturesChanged);
    // The prompts answer the open-file request with d.xml.
    ctx.prompts.openFiles = {out.file("d.xml")};
    run();
    ASSERT_EQ(ctx.prompts.openStarts.size(), 1u);
    EXPECT_EQ(ctx.prompts.texts(), QStringList{"2 description(s) restored, 0 not found, 0 ambiguous"});
    EXPECT_EQ(subjectOf(5), "Harbour");
    ASSERT_EQ(changed.size(), 1);
    // One picturesChanged signal lists both restored pictures, 5 and 6, including 6, whose subject
    // never changed.
    EXPECT_EQ(changed[0][0].value<QList<int>>(), (QList<int>{5, 6}));

    ctx.prompts.messages.clear();
    // The open-file answer was used up, so this run is cancelled: no message and no import.
    run();  // cancelled
    EXPECT_TRUE(ctx.prompts.messages.empty());
}

TEST_F(XmlImportCommand, AFileOfAnotherKindChangesNothing) {
    QFile f(out.file("bad.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // An Image element that is never closed. The import shows an error, keeps "kept", and sends no
    // picturesChanged.
    f.write("<Image><FileName>a.jpg</FileName><RealSize>1000</RealSize><Subject>X</Subject>");  // cut short
    f.close();
    setSubject(5, "kept");
    QSignalSpy changed(&ctx.events, &CatalogEvents::picturesChanged);
    ctx.prompts.openFiles = {out.file("bad.xml")};
    run();
    ASSERT_EQ(ctx.prompts.messages.size(), 1u);
    EXPECT_EQ(ctx.prompts.messages[0].icon, Prompts::Icon::Error);
    EXPECT_EQ(subjectOf(5), "kept");
    EXPECT_TRUE(changed.isEmpty());
}

}  // namespace
}  // namespace pelorin::test
