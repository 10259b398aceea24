#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <QFile>
#include <algorithm>

#include "common/platform/nativefs.h"
#include "support/sandbox.h"

namespace pelorin {
namespace {

TEST(NativeNames, TextFormIsLosslessForEveryByteString) {
    const QByteArray cases[] = {
        "plain.jpg",
        "caf\xc3\xa9.jpg",         // UTF-8
        "caf\xe9.jpg",             // Latin-1: not UTF-8
        "\x80\xff\xfe",            // lone continuation and bytes never in UTF-8
        "\xc3",                    // a sequence cut short
        "\xe0\x80\xaf",            // overlong "/"
        "\xed\xa0\x80",            // an encoded surrogate
        "\xf4\x90\x80\x80",        // past U+10FFFF
        "\xf4\x8f\xbe\x80",        // U+10FF80 itself, the first escape character
        "\xf0\x9f\x98\x80 smile",  // outside the basic plane
    };
    for (const QByteArray& native : cases) {
        const QString text = textFromNative(native);
        EXPECT_EQ(nativeFromText(text), native) << native.toHex().constData();
    }
    // valid UTF-8 reads as the characters it encodes
    EXPECT_EQ(textFromNative("caf\xc3\xa9"), QString::fromUtf8("caf\xc3\xa9"));
    // an escaped name differs from the text of a lookalike valid name, so both stay apart
    EXPECT_NE(textFromNative("caf\xe9"), textFromNative("caf\xc3\xa9"));
    // and the escaped text survives a trip through UTF-8 (as table files store it)
    const QString escaped = textFromNative("caf\xe9-\xff.jpg");
    EXPECT_EQ(nativeFromText(QString::fromUtf8(escaped.toUtf8())), QByteArray("caf\xe9-\xff.jpg"));
}

TEST(NativeNames, AFileWithANonUtf8NameIsListedAndOpened) {
    test::Sandbox box;
    const QByteArray folder = QFile::encodeName(box.path());
    const QByteArray name("photo-\xe9\xff.jpg");
    const int fd = ::open((folder + '/' + name).constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);

    std::vector<FolderEntry> entries;
    QString error;
    ASSERT_TRUE(listFolder(folder, &entries, &error)) << error.toStdString();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, name);
    // the name as text leads back to the same file
    const QByteArray back = nativeFromText(textFromNative(folder + '/' + entries[0].name));
    QFile f;
    ASSERT_TRUE(openNative(f, back, &error)) << error.toStdString();
    EXPECT_EQ(f.readAll(), "abc");
    // where Qt's own decoding would have lost it
    EXPECT_FALSE(QFile::exists(QFile::decodeName(folder + '/' + name)));
    // QTemporaryDir cannot remove what Qt cannot name
    EXPECT_EQ(::unlink(back.constData()), 0);
}

TEST(NativeNames, ListingAndLookingAtWhatIsNotThere) {
    test::Sandbox box;
    const QByteArray missing = QFile::encodeName(box.file("missing"));
    std::vector<FolderEntry> entries{{"stale", EntryKind::File}};
    QString error;
    EXPECT_FALSE(listFolder(missing, &entries, &error));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(statNative(missing).error, ENOENT);
    EXPECT_TRUE(canonicalNative(missing).isEmpty());
    QFile f;
    EXPECT_FALSE(openNative(f, missing, &error));
    EXPECT_FALSE(f.isOpen());
}

}  // namespace
}  // namespace pelorin
