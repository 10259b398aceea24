/*
 * Tests the thumbnail cache of one picture record. TestIconCache compares the record's stored
 * thumbnail with the ThumbSettings and, when they differ, appends a new thumbnail to the image
 * store and points the record at it. GetThumb builds what a grid control shows. Each fixture test
 * starts from a store created in SetUp, and addPicture appends a JPEG sample, and optionally a
 * thumbnail, before posting the record. Checks compare the store's bytes or size before and after
 * a call, so a remake must only append and an in-step record must write nothing.
 */
#include <gtest/gtest.h>
#include <QLocale>

#include "catalog/pictures/pieces.h"
#include "catalog/pictures/thumbcache.h"
#include "catalog/store/imagestore.h"
#include "catalog/tables.h"
#include "common/datetime.h"
#include "imaging/imageops.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

using test::readAll;
using test::Sandbox;

// A 640 x 480 sample with a diagonal gradient, so that a scaled copy is not a flat colour.
QImage samplePicture() {
    // Red follows x and green follows y, from 0 up to 254 each (639 * 255 / 640 = 254), and blue
    // stays at 128.
    QImage img(640, 480, QImage::Format_RGB888);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x * 255 / 640, y * 255 / 480, 128));
    return img;
}

class ThumbCache : public ::testing::Test {
protected:
    // A fatal failure here means the test body is not run, so no test works on a store that failed
    // to open.
    void SetUp() override { ASSERT_TRUE(store.open(box.path(), ImageStore::Mode::Create)); }

    // Reads the whole store file, so tests can compare exact bytes rather than just sizes.
    QByteArray storeBytes() { return readAll(box.file(QString::fromLatin1(ImageStore::kFileName))); }

    // Appends a picture record whose sample (and, when iconMax is given, a thumbnail of that size
    // made in the given fill mode) lie in the store.
    void addPicture(std::optional<int> iconMax, int iconType, bool iconFullFill) {
        const QByteArray sample = encodeJpeg(samplePicture(), 70);
        ASSERT_FALSE(sample.isEmpty());
        // Append returns where the bytes start, and that position becomes StartPos. A negative
        // position fails the helper's assertion.
        const int64_t samplePos = store.append(sample);
        ASSERT_GE(samplePos, 0);
        t.append();
        t.setField(u"FileName", "pic.jpg");
        t.setField(u"FileID", 7);
        t.setField(u"SampleWidth", 640);
        t.setField(u"SampleHeight", 480);
        t.setField(u"StartPos", Value(static_cast<long long>(samplePos)));
        t.setField(u"Size", Value(static_cast<long long>(sample.size())));
        t.setField(u"IconType", iconType);
        t.setField(u"IconFullFill", iconFullFill);
        // IconPos and IconSize start at 0 and IconMax stays unset, so without iconMax the record
        // has no stored thumbnail.
        t.setField(u"IconPos", 0);
        t.setField(u"IconSize", 0);
        if (iconMax) {
            const QByteArray thumb =
                encodeJpeg(makeThumbnail(samplePicture(), *iconMax, iconFullFill, 8), 60);
            const int64_t pos = store.append(thumb);
            ASSERT_GE(pos, 0);
            t.setField(u"IconMax", *iconMax);
            t.setField(u"IconPos", Value(static_cast<long long>(pos)));
            t.setField(u"IconSize", Value(static_cast<long long>(thumb.size())));
        }
        t.post();
    }

    Sandbox box;
    Catalog catalog;
    // Bound while the fixture is constructed, which works only because catalog is declared, and so
    // built, before this member.
    Table& t = catalog.pictureTable();
    ImageStore store;
};

// The thumbnail was made for 100 and the settings ask for 150, so the first call must remake it
// and the second must find it in step.
TEST_F(ThumbCache, AfterAThumbnailSizeChangeTheCacheRemakesOnceAndNotAgain) {
    addPicture(100, 0, false);
    ThumbSettings s;
    s.size = 150;
    const QByteArray before = storeBytes();

    QString err;
    ASSERT_EQ(TestIconCache(t, store, s, &err), IconCacheResult::Remade) << err.toStdString();
    EXPECT_EQ(t.field(u"IconMax").toInt(), 150);
    // The new thumbnail starts where the old store ended, so it was appended rather than written
    // over the old one.
    EXPECT_EQ(t.field(u"IconPos").toInt(), before.size());
    const QByteArray after = storeBytes();
    // Longer by exactly the new thumbnail, and no byte before the old end changed.
    EXPECT_EQ(after.size(), before.size() + t.field(u"IconSize").toInt());
    EXPECT_EQ(after.left(before.size()), before);
    // 480 / 640 x 150 = 112.5, which comes out as 112 rows.
    EXPECT_EQ(readThumbnail(t, store).size(), QSize(150, 112));

    // Neither this check nor GetThumb may write, which the size comparison after them proves.
    EXPECT_EQ(TestIconCache(t, store, s), IconCacheResult::InStep);
    const ThumbView v = GetThumb(t, store, s);
    EXPECT_EQ(v.image.size(), QSize(150, 112));
    EXPECT_EQ(storeBytes().size(), after.size()) << "an in-step thumbnail was made again";
}

// storedFullFill is the fill mode the record's thumbnail was made in, and globalFullFill is the
// setting. The last three fields are what TestIconCache must report and leave in the record.
struct FillCase {
    const char* name;
    std::optional<int> iconMax;
    int iconType;
    bool storedFullFill;
    bool globalFullFill;
    bool remade;
    bool fullFillAfter;
    QSize sizeAfter;
};

TEST_F(ThumbCache, FillModeFollowsIconTypeAndTheGlobalSetting) {
    // By these rows, IconType 0 follows the global setting, 1 always fits the whole sample (100 x
    // 75), and 2 always fills (100 x 100). A record with no thumbnail is always remade.
    const FillCase cases[] = {
        {"default type, in step", 100, 0, false, false, false, false, {100, 75}},
        {"default type, global turned on", 100, 0, false, true, true, true, {100, 100}},
        {"fit-whole type ignores global", 100, 1, false, true, false, false, {100, 75}},
        {"fit-whole type, stored filled", 100, 1, true, false, true, false, {100, 75}},
        {"full-filled type with global off", 100, 2, false, false, true, true, {100, 100}},
        {"full-filled type, in step", 100, 2, true, false, false, true, {100, 100}},
        {"never stored", std::nullopt, 0, false, false, true, false, {100, 75}},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the table so each case has one record. The store keeps growing across cases,
        // which is why growth is measured from its size just before the call.
        t.empty();
        addPicture(c.iconMax, c.iconType, c.storedFullFill);
        ThumbSettings s;
        s.fullFill = c.globalFullFill;
        const int64_t before = store.size();
        QString err;
        EXPECT_EQ(TestIconCache(t, store, s, &err),
                  c.remade ? IconCacheResult::Remade : IconCacheResult::InStep)
            << err.toStdString();
        EXPECT_EQ(store.size() > before, c.remade);
        EXPECT_EQ(t.field(u"IconFullFill").toBool(), c.fullFillAfter);
        EXPECT_EQ(readThumbnail(t, store).size(), c.sizeAfter);
        // A second call must now be in step, so the remade record matches the settings.
        EXPECT_EQ(TestIconCache(t, store, s), IconCacheResult::InStep);
    }
}

TEST_F(ThumbCache, ADamagedSampleFailsAndLeavesTheRecordAsItWas) {
    struct Damage {
        const char* name;
        int64_t startPos;  // -1: keep
        int64_t size;      // -1: keep
        bool garbage;      // point at bytes that are no JPEG
    };
    // Each case damages the sample's position or size, or points it at bytes that do not decode. A
    // size of 120 forces a remake that has to read the sample.
    const Damage cases[] = {
        {"sample past the end of the store", 1 << 30, -1, false},
        {"huge sample size", -1, int64_t{1} << 40, false},
        {"negative sample size", -1, -5, false},
        {"bytes that are no JPEG", -1, -1, true},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        t.empty();
        addPicture(100, 0, false);
        // The damage is posted into the record, so TestIconCache reads it as stored.
        t.edit();
        if (d.startPos >= 0) t.setField(u"StartPos", Value(static_cast<long long>(d.startPos)));
        if (d.size != -1) t.setField(u"Size", Value(static_cast<long long>(d.size)));
        if (d.garbage) {
            const QByteArray junk(4000, '\x5a');
            // The junk is really in the store, so the read succeeds and only decoding fails.
            t.setField(u"StartPos", Value(static_cast<long long>(store.append(junk))));
            t.setField(u"Size", Value(static_cast<long long>(junk.size())));
        }
        t.post();
        // Taken after the damage, so the checks below cover only what TestIconCache changes.
        const int64_t iconPos = t.field(u"IconPos").toInt();
        const int64_t storeSize = store.size();
        ThumbSettings s;
        s.size = 120;
        QString err;
        EXPECT_EQ(TestIconCache(t, store, s, &err), IconCacheResult::Failed);
        EXPECT_FALSE(err.isEmpty());
        EXPECT_EQ(t.field(u"IconMax").toInt(), 100);
        EXPECT_EQ(t.field(u"IconPos").toInt(), iconPos);
        EXPECT_EQ(store.size(), storeSize);
        // A failed remake must leave no edit open on the table.
        EXPECT_EQ(t.state(), Table::State::Browse);
        // The grid still gets its control, with the old thumbnail and the reason.
        const ThumbView v = GetThumb(t, store, s);
        EXPECT_FALSE(v.error.isEmpty());
        // GetThumb still shows the old 100 x 75 thumbnail next to the error.
        EXPECT_EQ(v.image.size(), QSize(100, 75));
    }
}

TEST_F(ThumbCache, WithoutStoredThumbnailsTheSampleIsScaledAndNothingIsWritten) {
    addPicture(std::nullopt, 2, false);
    t.edit();
    t.setField(u"Subject", "Harbour at dusk");
    t.setField(u"Comment", "windy");
    t.setField(u"CatNum", 2);
    t.setField(u"Private", true);
    t.post();
    ThumbSettings s;
    // With storing off, GetThumb scales the sample on every call and writes neither the store nor
    // IconMax.
    s.store = false;
    const int64_t before = store.size();
    const ThumbView v = GetThumb(t, store, s);
    // The global fill mode counts here, not IconType 2.
    EXPECT_EQ(v.image.size(), QSize(100, 75));
    EXPECT_EQ(store.size(), before);
    EXPECT_TRUE(t.field(u"IconMax").isNull());
    // The caption and the hint both come from Subject while it has text.
    EXPECT_EQ(v.caption, QStringLiteral("Harbour at dusk"));
    EXPECT_EQ(v.hint, QStringLiteral("Harbour at dusk"));
    EXPECT_EQ(v.comment, QStringLiteral("windy"));
    EXPECT_EQ(v.catNum, 2);
    EXPECT_TRUE(v.isPrivate);
    EXPECT_FALSE(v.rate.has_value());
    EXPECT_EQ(v.fileId, 7);

    // With Subject emptied, the caption falls back to FileName and the hint goes empty. A Rate
    // that is now set shows up in the view.
    t.edit();
    t.setField(u"Subject", "");
    t.setField(u"Rate", 4);
    t.post();
    const ThumbView w = GetThumb(t, store, s);
    EXPECT_EQ(w.caption, QStringLiteral("pic.jpg"));
    EXPECT_TRUE(w.hint.isEmpty());
    EXPECT_EQ(w.rate, std::optional<int>(4));
}

// A stored thumbnail that fails to decode is not treated like a damaged sample: the image is null
// but no error is reported.
TEST_F(ThumbCache, AStoredThumbnailThatDoesNotDecodeGivesAnEmptyPictureAndNoError) {
    addPicture(100, 0, false);
    const QByteArray junk(800, '\x11');
    t.edit();
    t.setField(u"IconPos", Value(static_cast<long long>(store.append(junk))));
    t.setField(u"IconSize", Value(static_cast<long long>(junk.size())));
    t.post();
    const ThumbView v = GetThumb(t, store, ThumbSettings{});
    EXPECT_TRUE(v.image.isNull());
    EXPECT_TRUE(v.error.isEmpty());
}

// The date text is the locale's short format of the wall-clock time, the date alone at midnight.
TEST(CatalogDateText, IsTheLocalesShortFormat) {
    // The default locale is used, so the expected text follows whatever locale the test runs
    // under.
    const QLocale locale;
    const QDateTime times[] = {
        QDateTime(QDate(2004, 5, 17), QTime(14, 35, 12)),
        QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)),
    };
    for (const QDateTime& dt : times)
        EXPECT_EQ(catalogDateText(toCatalogDate(dt)), locale.toString(dt, QLocale::ShortFormat))
            << dt.toString(Qt::ISODate).toStdString();
    const QDate day(2010, 7, 4);
    EXPECT_EQ(catalogDateText(toCatalogDate(QDateTime(day, QTime(0, 0)))), locale.toString(day, QLocale::ShortFormat));
    // A date value of zero gives empty text.
    EXPECT_TRUE(catalogDateText(0).isEmpty());
}

}  // namespace
}  // namespace pelorin
