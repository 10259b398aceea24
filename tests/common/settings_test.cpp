/*
 * Tests Settings against an ini file inside a fresh Sandbox per test, so no file carries over
 * between tests. The tests cover defaults for missing keys, reads that survive malformed lines and
 * numbers, writes that reach the file at once and leave other lines alone, failure reporting for a
 * path that cannot be written, and how filter codes map to captions. Files are written with
 * writeAll or by Settings and read back with readAll or a second Settings on the same path.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "common/settings.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

using test::readAll;
using test::Sandbox;
using test::writeAll;

TEST(Settings, MissingKeysGiveTheirDefaults) {
    Sandbox box;
    // The file is never created beforehand, so every read below comes from the key's default.
    Settings s(box.file("pelorin.ini"));
    EXPECT_EQ(s.read(keys::CurAlbum), "Main");
    EXPECT_EQ(s.read(keys::DBVersion), "");
    EXPECT_EQ(s.read(keys::Height), 700);
    EXPECT_EQ(s.read(keys::Width), 788);
    EXPECT_TRUE(s.read(keys::Clip));
    EXPECT_TRUE(s.read(keys::CategoriesNested));
    EXPECT_EQ(s.read(keys::ThumbSize), 100);
    EXPECT_EQ(s.read(keys::SampleCompressQuality), "70");
    // 30 is NumPerPage's own default, since nothing is stored for either key yet.
    EXPECT_EQ(s.lastNumPerPage(), 30);
    s.write(keys::NumPerPage, 12);
    EXPECT_EQ(s.lastNumPerPage(), 12);  // follows NumPerPage until written itself
}

TEST(Settings, GarbageLinesAndNonNumbersAreSurvived) {
    Sandbox box;
    // The text mixes a line with no '=', a line with an empty key, unparsable and too-large
    // numbers, a quoted text, bytes that are not UTF-8, an unclosed section header and a section
    // name in lower case.
    const QByteArray text =
        "garbage without equals\n"
        "=value without key\n"
        "[Interface]\n"
        "Height=abc\n"
        "Width = 900 \n"
        "WindowState=2.5\n"
        "NavPanToolsInBar=99999999999\n"
        "[basic]\n"
        "Clip=2\n"
        "Index=-1\n"
        "SectionShow=0x10\n"
        "CurAlbum=\"Family\"\n"
        "\xff\xfe binary junk\n"
        "[Thumbnail\n"
        "Size=\n";
    ASSERT_TRUE(writeAll(box.file("pelorin.ini"), text));
    Settings s(box.file("pelorin.ini"));
    // "abc" cannot be read as a number, so Height keeps its default of 700, while Width shows that
    // blanks around " 900 " are trimmed.
    EXPECT_EQ(s.read(keys::Height), 700);
    EXPECT_EQ(s.read(keys::Width), 900);
    // These expectations pin down what odd numbers turn into: "2.5" reads 0, the value beyond int
    // range reads 3, and "0x10" reads 0.
    EXPECT_EQ(s.read(keys::WindowState), 0);
    EXPECT_EQ(s.read(keys::NavPanToolsInBar), 3);
    EXPECT_TRUE(s.read(keys::Clip));  // any number but 0 is true
    EXPECT_EQ(s.read(keys::Index), -1);
    EXPECT_EQ(s.read(keys::SectionShow), 0);
    // The surrounding double quotes are not part of the value.
    EXPECT_EQ(s.read(keys::CurAlbum), "Family");
    // The empty "Size=" under the unclosed "[Thumbnail" header leaves ThumbSize at its default of
    // 100.
    EXPECT_EQ(s.read(keys::ThumbSize), 100);
    // a write keeps every line it did not change
    ASSERT_TRUE(s.write(keys::Height, 640));
    const QByteArray after = readAll(box.file("pelorin.ini"));
    // Both junk lines stay at the top, and Height is rewritten in place inside [Interface] rather
    // than appended.
    EXPECT_TRUE(after.startsWith("garbage without equals\n=value without key\n[Interface]\nHeight=640\n"));
    EXPECT_TRUE(after.contains("Clip=2\n"));
}

TEST(Settings, WritesReachTheFileAtOnceAndKeepTextAsTyped) {
    Sandbox box;
    // The path is kept so a second Settings can reread the file after the first one is destroyed
    // at the closing brace.
    const QString path = box.file("pelorin.ini");
    {
        Settings s(path);
        ASSERT_TRUE(s.write(keys::DBVersion, "1.1"));
        ASSERT_TRUE(s.write(keys::EditorPath, "C:\\Program Files\\ed\\n.exe"));
        ASSERT_TRUE(s.write(keys::CurAlbum, "F\u00e9rias \u5bb6"));
        ASSERT_TRUE(s.write(keys::Height, 500));
        // The expected file shows this newline written as a space, so each key keeps a single
        // line.
        ASSERT_TRUE(s.write(keys::EditorParam, "line1\nline2"));
        ASSERT_TRUE(s.write(keys::Clip, false));
        // Rewriting DBVersion leaves it first in [Basic]; it is not moved to the end.
        ASSERT_TRUE(s.write(keys::DBVersion, "1.1"));  // an update stays in place
        ASSERT_TRUE(s.write(keys::EditorPath, " C:\\ed.exe "));
        // The last write wins: the blanks written just before leave no trace in the file.
        ASSERT_TRUE(s.write(keys::EditorPath, "C:\\Program Files\\ed\\n.exe"));
        // writeText names its own section; the expected file shows the value's inner quotes
        // doubled.
        ASSERT_TRUE(s.writeText("HTML", keys::LastHTMLTemplate, "\"quoted\""));
    }
    // Sections appear in the order they were first written, each followed by a blank line.
    EXPECT_EQ(QString::fromUtf8(readAll(path)),
              "[Basic]\nDBVersion=1.1\nEditorPath=C:\\Program Files\\ed\\n.exe\nCurAlbum=F\u00e9rias \u5bb6\n"
              "EditorParam=line1 "
              "line2\nClip=0\n\n[Interface]\nHeight=500\n\n[HTML]\nLastHTMLTemplate=\"\"quoted\"\"\n");
    Settings again(path);
    EXPECT_EQ(again.read(keys::EditorPath), "C:\\Program Files\\ed\\n.exe");
    // Section and key lookups ignore case: "BASIC" and "curalbum" find CurAlbum under [Basic].
    EXPECT_EQ(again.readText("BASIC", "curalbum"), "F\u00e9rias \u5bb6");
    EXPECT_FALSE(again.read(keys::Clip));
    EXPECT_EQ(again.readText("HTML", keys::LastHTMLTemplate), "\"quoted\"");
}

TEST(Settings, OuterBlanksOfATextSurvive) {
    Sandbox box;
    Settings s(box.file("pelorin.ini"));
    // Unlike Width's trimmed " 900 ", a text written through write keeps its outer blanks when the
    // file is read again.
    ASSERT_TRUE(s.write(keys::CurAlbum, " spaced "));
    EXPECT_EQ(Settings(box.file("pelorin.ini")).read(keys::CurAlbum), " spaced ");
}

TEST(Settings, AFileThatCannotBeWrittenIsReported) {
    Sandbox box;
    const QString path = box.file("pelorin.ini");
    // A folder takes the file's path, so opening the file for writing fails.
    ASSERT_TRUE(QDir().mkpath(path));  // a folder where the file should be
    Settings s(path);
    EXPECT_FALSE(s.write(keys::Height, 1));
    EXPECT_FALSE(s.lastError().isEmpty());
    // The failed write still changes the value held in memory.
    EXPECT_EQ(s.read(keys::Height), 1);  // kept for this run
}

TEST(Settings, FilterCodesShowByTheirLowSevenBits) {
    // 136 has low seven bits 8 and shows "Linear"; 11 keeps all its bits; 99 and -1 both land on
    // "Simple (fastest)".
    EXPECT_STREQ(kFilterChoices[filterChoiceIndex(136)].caption, "Linear");
    EXPECT_STREQ(kFilterChoices[filterChoiceIndex(11)].caption, "Bicubic");
    EXPECT_STREQ(kFilterChoices[filterChoiceIndex(99)].caption, "Simple (fastest)");
    EXPECT_STREQ(kFilterChoices[filterChoiceIndex(-1)].caption, "Simple (fastest)");
}

}  // namespace
}  // namespace pelorin
