#pragma once

#include <QString>
#include <optional>

namespace pelorin {

class Table;

// The album password is kept as a salted Argon2id hash in the reserved drives record, encoded to
// fit its 64-character name field. It guards the program's view of an album, not its files.
QString hashPassword(const QString& typed);
bool verifyPassword(const QString& typed, const QString& stored);

enum class Protection { None, On, Off };
Protection protectionState(Table& drives);

inline constexpr int kMaxPasswordLength = 32;

enum class SetPasswordResult { Empty, TooLong, Mismatch, Stored };
// "Set new password": on success the password is stored and protection is on.
SetPasswordResult setNewPassword(Table& drives, const QString& first, const QString& retyped);
// The Options dialog's OK: moves the stored password between protection on and off.
void applyProtection(Table& drives, bool enabled);
// The check at album opening. `typed` is empty when the user cancelled the prompt.
bool passwordAccepted(Table& drives, const std::optional<QString>& typed);

}  // namespace pelorin
