/*
 * Checks the import option helpers: turning an item text such as "JPEG images (*.jpg, *.jpeg)"
 * into uppercase masks, reading and writing the saved process.lst checklist and the addit.lst list
 * of extra masks, building a run's mask list from checked items, and filling sample settings from
 * text fields. The item list is checked by count and by position, so adding or moving a kind
 * changes these numbers.
 */
#include <gtest/gtest.h>

#include "imaging/imageops.h"
#include "import/importoptions.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

using test::Sandbox;
using test::writeAll;

TEST(ImportOptions, ItemTextsGiveOneMaskPerExtension) {
    struct Case {
        const char* item;
        QStringList masks;
    };
    // The extensions inside the parentheses may be split by commas or semicolons; each becomes
    // "*." plus its upper case, a blank after the parenthesis changes nothing, and an item with no
    // parentheses gives no mask.
    const Case cases[] = {
        {"JPEG images (*.jpg, *.jpeg)", {"*.JPG", "*.JPEG"}},
        {"Truevision images (*.tga; *.vst, *.icb, *.vda, *.win)",
         {"*.TGA", "*.VST", "*.ICB", "*.VDA", "*.WIN"}},
        {"Kodak RAW DCR (*.dcr, *.dir) ", {"*.DCR", "*.DIR"}},
        {"SGI images (*.bw, *.rgb, *.rgba, *.sgi)", {"*.BW", "*.RGB", "*.RGBA", "*.SGI"}},
        {"no parentheses", {}},
        {"WebP (*.webp)", {"*.WEBP"}},
        {"JPEG XL (*.jxl)", {"*.JXL"}},
        {"Canon RAW CR2, CR3 (*.cr2, *.cr3)", {"*.CR2", "*.CR3"}},
        {"Hasselblad RAW (*.3fr)", {"*.3FR"}},
        {"HEIF images (*.heic; *.heif)", {"*.HEIC", "*.HEIF"}},
        {"AVIF (*.avif)", {"*.AVIF"}},
        {"Videos (*.mp4; *.mov; *.m4v; *.3gp; *.mkv; *.avi; *.mts; *.m2ts; *.webm; *.mpg)",
         {"*.MP4", "*.MOV", "*.M4V", "*.3GP", "*.MKV", "*.AVI", "*.MTS", "*.M2TS", "*.WEBM", "*.MPG"}},
    };
    for (const Case& c : cases) EXPECT_EQ(masksOfItem(c.item), c.masks) << c.item;
    // 39 items giving 66 masks in all; adding a kind or an extension changes these totals.
    EXPECT_EQ(processedItemTexts().size(), 39);
    QStringList all;
    for (const QString& item : processedItemTexts()) all << masksOfItem(item);
    EXPECT_EQ(all.size(), 66);
}

// The RAW kinds of current cameras are items of their own: the texts a saved "process.lst" holds
// still check the older kinds, blanks and all.
TEST(ImportOptions, ASavedListKeepsItsRawKindsBesideTheNewOnes) {
    Sandbox box;
    // One line ends with CRLF, the other with LF, and the Nikon text keeps its trailing blank.
    ASSERT_TRUE(writeAll(box.file("process.lst"), "Nikon RAW (*.nef) \r\nCanon RAW (*.crw)\n"));
    const std::vector<bool> checked = readProcessList(box.file("process.lst"));
    const QStringList& items = processedItemTexts();
    QStringList on;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (checked[i]) on << items[i];
    // The checked items come out in the order of processedItemTexts, not of the file.
    EXPECT_EQ(on, (QStringList{"Canon RAW (*.crw)", "Nikon RAW (*.nef) "}));
    // All items are passed here, so the check shows that the newer RAW extensions have items of
    // their own.
    const QStringList fresh = processMasks(items, AdditType::None, {});
    for (const char* mask : {"*.CR2", "*.CR3", "*.NEF", "*.NRW", "*.ARW", "*.SR2", "*.DNG", "*.RAF", "*.ORF",
                             "*.RW2", "*.PEF", "*.SRW", "*.3FR", "*.IIQ"})
        EXPECT_TRUE(fresh.contains(QString::fromLatin1(mask))) << mask;
}

// The newer kinds are offered, checked when no list was saved, and reach their decoders.
TEST(ImportOptions, WebpAndJpegXlAreOfferedAndCheckedByDefault) {
    Sandbox box;
    // No file exists in the fresh sandbox, so this is the state of a new user.
    const std::vector<bool> checked = readProcessList(box.file("process.lst"));
    for (const char* kind :
         {"WebP (*.webp)", "JPEG XL (*.jxl)", "HEIF images (*.heic; *.heif)", "AVIF (*.avif)"}) {
        const qsizetype at = processedItemTexts().indexOf(QString::fromLatin1(kind));
        ASSERT_GE(at, 0) << kind;
        EXPECT_TRUE(checked[at]) << kind;
    }
    QStringList items;
    for (qsizetype i = 0; i < processedItemTexts().size(); ++i)
        if (checked[i]) items << processedItemTexts()[i];
    const QStringList masks = processMasks(items, AdditType::None, {});
    EXPECT_TRUE(masks.contains("*.WEBP"));
    EXPECT_TRUE(masks.contains("*.JXL"));
    for (const char* mask : {"*.HEIC", "*.HEIF", "*.AVIF"}) EXPECT_TRUE(masks.contains(mask)) << mask;
    EXPECT_TRUE(isPictureExtension("WEBP"));
    EXPECT_TRUE(isPictureExtension("JXL"));
    // Lowercase "heic" is accepted as well as the uppercase forms.
    for (const char* ext : {"HEIC", "HEIF", "AVIF", "heic"}) EXPECT_TRUE(isPictureExtension(ext)) << ext;
}

// A new user gets the videos checked; a saved list is read as saved, so a user who saved one
// before the kind existed checks it in the dialog. MOV, a QuickTime movie and a video, is one mask.
TEST(ImportOptions, VideosAreCheckedForANewUser) {
    Sandbox box;
    const QString videos = "Videos (*.mp4; *.mov; *.m4v; *.3gp; *.mkv; *.avi; *.mts; *.m2ts; *.webm; *.mpg)";
    const qsizetype at = processedItemTexts().indexOf(videos);
    ASSERT_GE(at, 0);
    EXPECT_TRUE(readProcessList(box.file("process.lst"))[at]);
    writeAll(box.file("process.lst"), "JPEG images (*.jpg, *.jpeg)\nQuickTime movie (*.mov)\n");
    // A saved list without the Videos item leaves it unchecked, even though it names "*.mov".
    EXPECT_FALSE(readProcessList(box.file("process.lst"))[at]);
    ASSERT_TRUE(writeProcessList(box.file("process.lst"), {videos}));
    EXPECT_TRUE(readProcessList(box.file("process.lst"))[at]);
    const QStringList masks = processMasks({"QuickTime movie (*.mov)", videos}, AdditType::None, {});
    // ".mov" is in both items but appears once; the ten video masks make the whole list.
    EXPECT_EQ(masks.count("*.MOV"), 1);
    EXPECT_EQ(masks.size(), 10);
}

TEST(ImportOptions, RunMasksAddRowsOnlyWhenSelectedByMask) {
    const QStringList items = {"CompuServe images (*.gif)", "JPEG images (*.jpg, *.jpeg)"};
    // With None the run's own masks are dropped; the result is sorted, so JPEG comes before JPG.
    EXPECT_EQ(processMasks(items, AdditType::None, {"*.TXT"}), (QStringList{"*.GIF", "*.JPEG", "*.JPG"}));
    EXPECT_EQ(processMasks(items, AdditType::SelectedByMask, {"*.TXT", "A*"}),
              (QStringList{"*.GIF", "*.JPEG", "*.JPG", "*.TXT", "A*"}));
    EXPECT_EQ(processMasks({}, AdditType::SelectedByMask, {}), QStringList{});
}

TEST(ImportOptions, ListFilesRoundTrip) {
    Sandbox box;
    const QString process = box.file("process.lst");
    const size_t kinds = static_cast<size_t>(processedItemTexts().size());
    EXPECT_EQ(readProcessList(process), std::vector<bool>(kinds, true));  // missing: all checked
    // An empty file counts as no file: every kind is checked.
    writeAll(process, "");
    EXPECT_EQ(readProcessList(process), std::vector<bool>(kinds, true));
    // The first line matches although its case differs; "unknown" matches no item and is ignored.
    writeAll(process, "jpeg images (*.jpg, *.jpeg)\r\nKodak RAW DCR (*.dcr, *.dir) \nunknown\n");
    std::vector<bool> want(kinds, false);
    // The JPEG item sits at index 0 and the Kodak item at index 19.
    want[0] = want[19] = true;
    EXPECT_EQ(readProcessList(process), want);
    ASSERT_TRUE(writeProcessList(process, {processedItemTexts()[3]}));
    EXPECT_TRUE(readProcessList(process)[3]);
    EXPECT_FALSE(readProcessList(process)[0]);

    const QString addit = box.file("addit.lst");
    // Each entry is a mask and its description; reading back gives only the masks, in the order
    // written.
    ASSERT_TRUE(writeAdditList(addit, {{"*.TXT", "Text file"}, {"A?[0-9]*", "Undefined"}}));
    EXPECT_EQ(readAdditMasks(addit), (QStringList{"*.TXT", "A?[0-9]*"}));
}

TEST(ImportOptions, SampleSettingsFallBackOnNonNumbers) {
    // "800" is read as the long side; quality 85 and filter 11 pass through unchanged.
    ImportSettings s = sampleSettings(0, "800", "x", "y", "", "", 85, 11);
    EXPECT_EQ(s.sizeType, 0);
    EXPECT_EQ(s.longSide, 800);
    EXPECT_EQ(s.quality, 85);
    EXPECT_EQ(s.filter, 11);
    s = sampleSettings(1, "abc", "w", "h", "1", "1", 70, 8);
    // "abc" falls back to 640 and the box to 640 by 480, as "1" is not taken.
    EXPECT_EQ(s.longSide, 640);
    EXPECT_EQ(s.boxWidth, 640);
    EXPECT_EQ(s.boxHeight, 480);
    s = sampleSettings(2, "640", "1", "1", "1024", "-5", 70, 8);
    EXPECT_EQ(s.boxWidth, 1024);
    // "1024" is taken while "-5" falls back to 480, so each side is judged on its own.
    EXPECT_EQ(s.boxHeight, 480);
}

}  // namespace
}  // namespace pelorin
