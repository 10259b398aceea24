// "Full EXIF info...": the properties page's button reaches the EXIF window through the command
// registry, and the window shows the stored text whatever its bytes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <functional>
#include <optional>

#include "annotate/ui/propertiescontroller.h"
#include "annotate/ui/propertiespage.h"
#include "support/albumbuilder.h"
#include "support/fakecontext.h"
#include "view/ui/exifinfocontroller.h"
#include "view/ui/exifinfodialog.h"

namespace pelorin::test {
namespace {

// Picture 1's EXIF text holds bytes that are not UTF-8; picture 2 has no EXIF data.
class ExifInfo : public ::testing::Test {
protected:
    void SetUp() override {
        AlbumBuilder album(ctx.albumFolder());
        album.sharedPieces(QSize(100, 75), QSize(120, 90));
        const QByteArray text = "Make = Caf\xe9 Cam\r\nNote = \xff\xfe\x80 end\r\n";
        const long long at = album.storeBytes(text);
        album.picture(1, "one.jpg",
                      {{"EXIF_Exists", true},
                       {"EXIF_DescPosition", at},
                       {"EXIF_DescSize", static_cast<long long>(text.size())}});
        album.picture(2, "two.jpg");
        ASSERT_TRUE(album.write().isEmpty());
        ASSERT_TRUE(ctx.openTables().isEmpty());
        exif = std::make_unique<ExifInfoController>(ctx.context);
        properties = std::make_unique<PropertiesController>(ctx.context, &area, [] { return true; });
    }
    // Clicks the page's button for the picture; what the window showed, if it opened.
    std::optional<QString> clickFullExif(int fileId) {
        ctx.browse.setCurrentPicture(fileId);
        return shownBy([this] { properties->page()->fullExifButton()->click(); });
    }
    std::optional<QString> shownBy(const std::function<void()>& act) {
        std::optional<QString> shown;
        QTimer::singleShot(0, [&] {
            ExifInfoDialog* d = exif->dialog();
            if (!d->isVisible()) return;
            shown = d->text()->toPlainText();
            d->okButton()->click();
        });
        act();
        QCoreApplication::processEvents();  // the timer, when no window took it
        return shown;
    }

    FakeContext ctx;
    QWidget area;
    std::unique_ptr<ExifInfoController> exif;
    std::unique_ptr<PropertiesController> properties;
};

TEST_F(ExifInfo, TheButtonShowsTheWholeTextEveryByteAsACharacter) {
    const std::optional<QString> shown = clickFullExif(1);
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, QString::fromLatin1("Make = Caf\xe9 Cam\nNote = \xff\xfe\x80 end"));
    EXPECT_FALSE(exif->dialog()->isVisible());  // "OK" closed it

    ExifInfoDialog* d = exif->dialog();
    EXPECT_EQ(d->windowTitle(), "EXIF information");
    EXPECT_EQ(d->size(), QSize(429, 418));
    EXPECT_TRUE(d->isModal());
    EXPECT_TRUE(d->text()->isReadOnly());
    EXPECT_EQ(d->text()->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(d->text()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(d->text()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

// No EXIF data: the button is disabled, and the command itself shows nothing.
TEST_F(ExifInfo, NothingForAPictureWithoutExif) {
    EXPECT_FALSE(clickFullExif(2));
    EXPECT_FALSE(properties->page()->fullExifButton()->isEnabled());
    EXPECT_FALSE(shownBy([this] { ctx.commands.action("aFullExifInfo")->trigger(); }));
    EXPECT_TRUE(ctx.prompts.messages.empty());

    ctx.browse.setCurrentPicture(1);
    EXPECT_TRUE(properties->page()->fullExifButton()->isEnabled());
}

}  // namespace
}  // namespace pelorin::test
