// The preview's panel texts from a picture record, and the window's frame for a picture.
#include <gtest/gtest.h>

#include "catalog/tables.h"
#include "common/datetime.h"
#include "support/albumbuilder.h"
#include "support/testsupport.h"
#include "view/previewtexts.h"

namespace pelorin::test {
namespace {

class PreviewTextsTest : public ::testing::Test {
protected:
    // Picture 1: everything set, on drive "7" of a drives record, with a day event on its day.
    // Picture 2: nothing but its name, on a drive without a record.
    void SetUp() override {
        AlbumBuilder album(home.file("album"));
        const double when = toCatalogDate(QDateTime(QDate(2004, 3, 5), QTime(10, 30, 15)));
        album.picture(1, QStringLiteral("a.jpg"),
                      {{"Drive", "7"},
                       {"Path", "\\Trips\\Rome"},
                       {"Subject", "Forum"},
                       {"Comment", "first line\r\nsecond line"},
                       {"DateTime", Value::dateTime(when)},
                       {"CatNum", 2},
                       {"PersNum", 1},
                       {"Rate", 4},
                       {"Private", true},
                       {"RealWidth", 4000},
                       {"RealHeight", 3000},
                       {"SampleWidth", 640},
                       {"SampleHeight", 480},
                       {"EXIF_Exists", true},
                       {"EXIF_PhotoDate", Value::dateTime(0)},
                       {"EXIF_Flash", true},
                       {"EXIF_ISO", 200},
                       {"EXIF_FNumber", "F2.8"},
                       {"EXIF_Exposure", "1/250"},
                       {"EXIF_FocalLength", "35 mm"}});
        album.picture(2, QStringLiteral("b.jpg"), {{"Drive", "9"}, {"Path", "\\Other"}});
        album.drive("7", {{"VolumeName", "Holiday disc"}});
        Table& events = album.catalog().dayEventTable();
        events.append();
        events.setField(u"CatID", 20040305);
        events.setField(u"Datename", QStringLiteral("Arrival"));
        events.post();
        ASSERT_TRUE(album.write().isEmpty());
        ASSERT_TRUE(catalog.openAlbum(home.file("album")).isEmpty());
        catalog.pictureTable().setIndex(u"ByID");
    }
    PreviewTexts textsOf(int fileId, int position, int count) {
        EXPECT_TRUE(catalog.pictureTable().findKey({Value(fileId)}));
        return previewTexts(catalog, position, count, QLocale(QLocale::English, QLocale::UnitedStates));
    }

    TempHome home;
    Catalog catalog;
};

TEST_F(PreviewTextsTest, AFullRecordFillsEveryPanel) {
    const PreviewTexts t = textsOf(1, 5, 120);
    EXPECT_EQ(t.indicator, "[ 5/120 ] [ C2 P1 R4 p ]");
    EXPECT_TRUE(t.subjectPresent);
    EXPECT_EQ(t.subject, "Forum (first line second line)");
    EXPECT_EQ(t.size, "4000*3000 (640*480)");
    EXPECT_EQ(t.location, "Holiday disc:\\\\Trips\\Rome\\a.jpg");
    EXPECT_TRUE(t.fullDate.startsWith("March 5, 2004. 10:30:15")) << t.fullDate.toStdString();
    EXPECT_TRUE(t.dayEventPresent);
    EXPECT_EQ(t.dayEvent, "Arrival");
    EXPECT_TRUE(t.exif);
    EXPECT_EQ(t.photoDate, "None");
    EXPECT_TRUE(t.flash);
    EXPECT_EQ(t.iso, "ISO 200");
    EXPECT_EQ(t.aperture, "F2.8");
    EXPECT_EQ(t.exposure, "E 1/250");
    EXPECT_EQ(t.focalLength, "FL 35 mm");
}

// No marks, third of ten: the place alone, followed by a space; gray placeholders; no EXIF.
TEST_F(PreviewTextsTest, ABareRecordGivesThePlaceholders) {
    const PreviewTexts t = textsOf(2, 3, 10);
    EXPECT_EQ(t.indicator, "[ 3/10 ] ");
    EXPECT_FALSE(t.subjectPresent);
    EXPECT_EQ(t.subject, "No subject or comments");
    EXPECT_EQ(t.location, "\\Other\\b.jpg");  // no drives record: path and name only
    EXPECT_FALSE(t.dayEventPresent);
    EXPECT_EQ(t.dayEvent, "No day event");
    EXPECT_FALSE(t.exif);
    EXPECT_EQ(textsOf(2, 0, 0).indicator, "");  // no current thumbnail: no place either
}

TEST(PreviewGeometry, FitsTheWorkAreaAndCentres) {
    struct Case {
        int w, h, panels;
        QRect work, want;
    };
    const Case cases[] = {
        {500, 375, 48, {0, 0, 1280, 800}, {390, 188, 500, 423}},
        {2000, 1500, 48, {0, 0, 1280, 800}, {0, 0, 1280, 800}},    // larger than the work area
        {501, 375, 0, {10, 20, 1000, 700}, {260, 182, 501, 375}},  // odd halves go to the even side
    };
    for (const Case& c : cases)
        EXPECT_EQ(previewGeometry(c.w, c.h, c.panels, c.work), c.want) << c.w << "x" << c.h;
}

// Stretching goes by the longer side, unless the other side would then overflow the area: a 4:3
// picture on a wide screen is not cut.
TEST(StretchedSize, TheLongerSideFillsTheAreaWithoutCuttingThePicture) {
    struct Case {
        QSize picture, area, want;
    };
    const Case cases[] = {
        {{640, 480}, {1280, 800}, {1067, 800}},  // by the width it would be 960 high
        {{640, 480}, {1280, 1024}, {1280, 960}},
        {{480, 640}, {1280, 800}, {600, 800}},
        {{480, 640}, {400, 800}, {400, 533}},  // by the height it would be 600 wide
        {{500, 500}, {300, 200}, {200, 200}},  // square: the height rules
        {{3, 2}, {5, 5}, {5, 3}},              // 3.33 rounds down
        {{8, 3}, {4, 4}, {4, 2}},              // 1.5 rounds to the even 2
        {{8, 5}, {4, 4}, {4, 2}},              // 2.5 rounds to the even 2
        {{0, 5}, {4, 4}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(stretchedSize(c.picture, c.area), c.want) << c.picture.width();
}

}  // namespace
}  // namespace pelorin::test
