/*
 * Tests the password helpers: hashing and checking, storing a new password in a drive table, and
 * switching protection off and on. The drive table holds all the state. setNewPassword writes the
 * hash into it, protectionState and passwordAccepted read it back, and applyProtection turns
 * protection on or off without asking for the password again. Each test builds its own table from
 * driveSchema, so no state carries over between tests.
 */
#include <gtest/gtest.h>

#include "app/password.h"
#include "catalog/tables.h"

namespace pelorin {
namespace {

// Two hashes of the same password differ yet both verify, so each hash carries its own salt. The
// stored text must stay within 64 characters and must not contain the password. Every malformed
// stored string fails, including ones that start with the expected prefix.
TEST(Password, HashesAreSaltedFitTheNameFieldAndMatchOnlyThemselves) {
    const QString a = hashPassword("Secret");
    const QString b = hashPassword("Secret");
    EXPECT_NE(a, b);
    EXPECT_LE(a.size(), 64);
    EXPECT_FALSE(a.contains("Secret"));
    EXPECT_TRUE(verifyPassword("Secret", a));
    EXPECT_TRUE(verifyPassword("Secret", b));
    EXPECT_FALSE(verifyPassword("secret", a));  // case counts
    EXPECT_FALSE(verifyPassword("Secret ", a));
    EXPECT_FALSE(verifyPassword("", a));
    for (const char* stored : {"", "A2id1$", "A2id1$abc$def", "plain text", "A2id1$!!!!$????"})
        EXPECT_FALSE(verifyPassword("Secret", stored)) << stored;
}

// A blank-only password counts as empty, 33 characters is too long and 32 is stored. A retype that
// differs in one letter is a mismatch. None of the refused calls turns protection on. std::nullopt
// stands for a cancelled prompt, and an empty QString for an empty answer; both are refused once
// protection is on.
TEST(Password, SettingChecksLengthEmptinessAndRetype) {
    Table drives(driveSchema());
    const QString p32(32, QChar('p')), p33(33, QChar('p'));
    EXPECT_EQ(setNewPassword(drives, "   ", "   "), SetPasswordResult::Empty);
    EXPECT_EQ(setNewPassword(drives, p33, p33), SetPasswordResult::TooLong);
    EXPECT_EQ(setNewPassword(drives, "abc", "abd"), SetPasswordResult::Mismatch);
    EXPECT_EQ(protectionState(drives), Protection::None);
    EXPECT_EQ(setNewPassword(drives, p32, p32), SetPasswordResult::Stored);
    EXPECT_EQ(protectionState(drives), Protection::On);
    EXPECT_EQ(drives.recordCount(), 1);
    EXPECT_TRUE(passwordAccepted(drives, p32));
    EXPECT_FALSE(passwordAccepted(drives, std::nullopt));  // Cancel
    EXPECT_FALSE(passwordAccepted(drives, QString()));
    EXPECT_FALSE(passwordAccepted(drives, p33));
}

TEST(Password, ProtectionSwitchesOffAndBackWithoutRetyping) {
    Table drives(driveSchema());
    drives.append();
    drives.setField(u"Serial", "12345");
    drives.setField(u"VolumeName", "Disc");
    drives.post();
    // The spaces around and inside the password are kept as typed, so the trimmed form is refused
    // later.
    ASSERT_EQ(setNewPassword(drives, " two words ", " two words "), SetPasswordResult::Stored);
    applyProtection(drives, false);
    EXPECT_EQ(protectionState(drives), Protection::Off);
    EXPECT_TRUE(passwordAccepted(drives, std::nullopt));  // no prompt while off
    applyProtection(drives, true);
    EXPECT_EQ(protectionState(drives), Protection::On);
    EXPECT_TRUE(passwordAccepted(drives, " two words "));
    EXPECT_FALSE(passwordAccepted(drives, "two words"));
    // a new password replaces the record instead of adding one
    ASSERT_EQ(setNewPassword(drives, "new", "new"), SetPasswordResult::Stored);
    // The count stays at two: the drive record appended above plus a single password record.
    EXPECT_EQ(drives.recordCount(), 2);
    EXPECT_TRUE(passwordAccepted(drives, "new"));
}

}  // namespace
}  // namespace pelorin
