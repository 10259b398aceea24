#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace pelorin {

// The classic sectioned settings text: "[Section]" lines and "Key=Value" lines. Sections and keys
// are found without regard to case; lines it does not understand, comments and the order of keys
// stay as they are. Values are kept as written: backslashes and non-ASCII text (UTF-8) unchanged.
// Every write reaches the file at once, replacing it in one step.
class IniFile {
public:
    explicit IniFile(QString path);

    [[nodiscard]] const QString& path() const { return mPath; }
    // Reads the file again; a missing file is an empty one.
    void reload();

    [[nodiscard]] bool contains(const QString& section, const QString& key) const;
    [[nodiscard]] QString readText(const QString& section, const QString& key, const QString& def = {}) const;
    // The default when the key is missing or its value is not a whole decimal number.
    [[nodiscard]] int readInt(const QString& section, const QString& key, int def) const;
    // Stored as 1 and 0; any other number is true; not a number gives the default.
    [[nodiscard]] bool readBool(const QString& section, const QString& key, bool def) const;

    // False when the file cannot be written (the value is still kept for this run).
    bool writeText(const QString& section, const QString& key, const QString& value);
    bool writeInt(const QString& section, const QString& key, int value);
    bool writeBool(const QString& section, const QString& key, bool value);

    [[nodiscard]] QString lastError() const { return mError; }

private:
    struct Line {
        QString text;     // the line as in the file
        QString section;  // for a section header
        QString key;      // for a key line
        QString value;
        enum class Kind { Other, Section, Key } kind = Kind::Other;
    };
    int findKey(const QString& section, const QString& key) const;
    bool save();

    QString mPath;
    std::vector<Line> mLines;
    QString mError;
};

}  // namespace pelorin
