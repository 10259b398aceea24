/*
 * Stores and checks the album password in the drives table, using libsodium for Argon2id hashing,
 * random salts and base64. The stored text is the scheme prefix, then the base64 salt, a dollar
 * sign and the base64 hash. Verification parses that text back, rehashes the typed password with
 * the stored salt and compares the results with sodium_memcmp. In the reserved drives record, the
 * Serial field tells whether protection is on or off and the VolumeName field holds the hash.
 * setNewPassword, applyProtection and passwordAccepted each start by locating that record.
 */
#include "app/password.h"

#include <sodium.h>

#include "catalog/tables.h"

namespace pelorin {

namespace {
// "A2id1" names the scheme: Argon2id with libsodium's interactive limits, 16-byte salt, 24-byte hash.
const QByteArray kScheme = "A2id1$";
constexpr size_t kSaltBytes = 16;
// Without padding, 16 salt bytes give 22 characters and 24 hash bytes give 32, so the whole text
// is 6 + 22 + 1 + 32 = 61 characters.
constexpr size_t kHashBytes = 24;

bool ensureSodium() {
    // sodium_init runs once, on the first call; later calls reuse its result, and a value of 1
    // (already initialised) still counts as success.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

QByteArray toBase64(const unsigned char* bin, size_t len) {
    // The encoded-length macro counts the terminating NUL, so the buffer is trimmed to the
    // string's length afterwards.
    QByteArray out(static_cast<qsizetype>(sodium_base64_ENCODED_LEN(len, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)), 0);
    sodium_bin2base64(out.data(), out.size(), bin, len, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    out.truncate(static_cast<qsizetype>(qstrlen(out.constData())));
    return out;
}

bool fromBase64(const QByteArray& text, unsigned char* bin, size_t len) {
    size_t got = 0;
    // Decoding must yield exactly len bytes, so text of any other decoded length is rejected.
    return sodium_base642bin(bin, len, text.constData(), text.size(), nullptr, &got, nullptr,
                             sodium_base64_VARIANT_ORIGINAL_NO_PADDING) == 0 &&
           got == len;
}

bool derive(const QByteArray& password, const unsigned char* salt, unsigned char* out) {
    return crypto_pwhash(out, kHashBytes, password.constData(), password.size(), salt,
                         crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                         crypto_pwhash_ALG_ARGON2ID13) == 0;
}

bool findSerial(Table& drives, const QString& serial) {
    // Callers edit the record or read its fields right after a true result.
    return drives.locate(QStringLiteral("Serial"), {Value(serial)});
}
}  // namespace

QString hashPassword(const QString& typed) {
    if (!ensureSodium()) return {};
    unsigned char salt[kSaltBytes];
    unsigned char hash[kHashBytes];
    // A fresh random salt each time means hashing the same password twice gives different texts.
    randombytes_buf(salt, sizeof salt);
    if (!derive(typed.toUtf8(), salt, hash)) return {};
    return QString::fromLatin1(kScheme + toBase64(salt, sizeof salt) + '$' + toBase64(hash, sizeof hash));
}

bool verifyPassword(const QString& typed, const QString& stored) {
    if (!ensureSodium()) return false;
    const QByteArray s = stored.toLatin1();
    if (!s.startsWith(kScheme)) return false;
    const QList<QByteArray> parts = s.mid(kScheme.size()).split('$');
    unsigned char salt[kSaltBytes], want[kHashBytes], got[kHashBytes];
    // Exactly two parts must follow the prefix, each decoding to its full byte count.
    if (parts.size() != 2 || !fromBase64(parts[0], salt, sizeof salt) || !fromBase64(parts[1], want, sizeof want))
        return false;
    return derive(typed.toUtf8(), salt, got) && sodium_memcmp(got, want, sizeof got) == 0;
}

Protection protectionState(Table& drives) {
    // With no record in either state, no password was ever set.
    if (findSerial(drives, kPasswordOnSerial)) return Protection::On;
    if (findSerial(drives, kPasswordOffSerial)) return Protection::Off;
    return Protection::None;
}

SetPasswordResult setNewPassword(Table& drives, const QString& first, const QString& retyped) {
    // A password of only spaces counts as empty; the length is counted in code points, so a
    // character outside the BMP counts once.
    if (first.trimmed().isEmpty()) return SetPasswordResult::Empty;
    if (first.toUcs4().size() > kMaxPasswordLength) return SetPasswordResult::TooLong;
    if (first != retyped) return SetPasswordResult::Mismatch;
    const QString hash = hashPassword(first);
    if (hash.isEmpty()) return SetPasswordResult::Empty;
    // An existing record, whether on or off, is overwritten, so a new password always turns
    // protection on; without one a record is appended.
    if (findSerial(drives, kPasswordOnSerial) || findSerial(drives, kPasswordOffSerial)) drives.edit();
    else drives.append();
    drives.setField(u"Serial", kPasswordOnSerial);
    drives.setField(u"VolumeName", hash);
    drives.post();
    return SetPasswordResult::Stored;
}

void applyProtection(Table& drives, bool enabled) {
    // Only a record in the opposite state is changed; when the state already matches or no
    // password exists, nothing happens.
    const QString from = enabled ? kPasswordOffSerial : kPasswordOnSerial;
    if (!findSerial(drives, from)) return;
    drives.edit();
    drives.setField(u"Serial", enabled ? kPasswordOnSerial : kPasswordOffSerial);
    drives.post();
}

bool passwordAccepted(Table& drives, const std::optional<QString>& typed) {
    // With no protected record every opening passes, whatever was typed; with one, a cancelled or
    // empty entry fails without hashing.
    if (!findSerial(drives, kPasswordOnSerial)) return true;
    if (!typed || typed->isEmpty()) return false;
    return verifyPassword(*typed, drives.field(u"VolumeName").toText());
}

}  // namespace pelorin
