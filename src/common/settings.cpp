/*
 * Maps each typed key to IniFile's text, int and bool readers and writers by section, key name and
 * default, and turns a stored resampling code into its position in the filter list. lastNumPerPage
 * reads a key whose default is another key's current value.
 */
#include "common/settings.h"

namespace pelorin {

namespace {
// All the section, key and default literals in settings.h are plain ASCII, which Latin-1 converts
// unchanged.
QString s(const char* t) {
    return QString::fromLatin1(t);
}
}  // namespace

QString Settings::read(const TextKey& k) const {
    return readText(s(k.section), s(k.key), s(k.def));
}
int Settings::read(const IntKey& k) const {
    return readInt(s(k.section), s(k.key), k.def);
}
bool Settings::read(const BoolKey& k) const {
    return readBool(s(k.section), s(k.key), k.def);
}
bool Settings::write(const TextKey& k, const QString& v) {
    return writeText(s(k.section), s(k.key), v);
}
bool Settings::write(const IntKey& k, int v) {
    return writeInt(s(k.section), s(k.key), v);
}
bool Settings::write(const BoolKey& k, bool v) {
    return writeBool(s(k.section), s(k.key), v);
}

// LastNumPerPage has no key struct because its default is not fixed: it falls back to the current
// Thumbnail/NumPerPage value, 30 when that too is unset.
int Settings::lastNumPerPage() const {
    return readInt(QStringLiteral("Interface"), s(keys::LastNumPerPage), read(keys::NumPerPage));
}

int filterChoiceIndex(int code) {
    // Bits above the low seven are dropped before the lookup, e.g. code 0x88 becomes 8, which
    // gives index 1 ("Linear").
    const int low = code & 0x7F;
    for (int i = 0; i < static_cast<int>(std::size(kFilterChoices)); ++i)
        if (kFilterChoices[i].code == low) return i;
    return 0;
}

}  // namespace pelorin
