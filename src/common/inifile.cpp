/*
 * Keeps an INI file as its list of lines, each tagged as a section header, a key line or other
 * text, so comments, blank lines and unknown lines survive a rewrite unchanged. reload parses the
 * file, and the constructor calls it; a file that cannot be opened reads as empty. Lookups go
 * through findKey, which matches section and key without regard to case and takes the first
 * matching line. Each write that changes something rewrites the whole file through save.
 */
#include "common/inifile.h"

#include <QFile>
#include <QSaveFile>

namespace pelorin {

IniFile::IniFile(QString path) : mPath(std::move(path)) {
    reload();
}

void IniFile::reload() {
    mLines.clear();
    QFile f(mPath);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QByteArray data = f.readAll();
    QString current;
    for (QByteArray raw : data.split('\n')) {
        if (raw.endsWith('\r')) raw.chop(1);
        Line line;
        line.text = QString::fromUtf8(raw);
        const QString t = line.text.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            line.kind = Line::Kind::Section;
            // Keys before any header get the empty section; each later key takes the name of the
            // last header seen.
            line.section = current = t.mid(1, t.size() - 2).trimmed();
        } else if (!t.startsWith(QLatin1Char(';')) && t.contains(QLatin1Char('='))) {
            const qsizetype eq = t.indexOf(QLatin1Char('='));
            line.kind = Line::Kind::Key;
            line.section = current;
            line.key = t.left(eq).trimmed();
            line.value = t.mid(eq + 1).trimmed();
            if (line.value.size() >= 2 && line.value.startsWith(QLatin1Char('"')) &&
                line.value.endsWith(QLatin1Char('"')))
                line.value = line.value.mid(1, line.value.size() - 2);
            // A line such as "=x" has no key and is kept as plain text.
            if (line.key.isEmpty()) line.kind = Line::Kind::Other;
        }
        mLines.push_back(std::move(line));
    }
    // split() leaves one empty piece after the last line break
    if (!mLines.empty() && mLines.back().kind == Line::Kind::Other && mLines.back().text.isEmpty())
        mLines.pop_back();
}

int IniFile::findKey(const QString& section, const QString& key) const {
    for (size_t i = 0; i < mLines.size(); ++i) {
        const Line& l = mLines[i];
        if (l.kind == Line::Kind::Key && l.section.compare(section, Qt::CaseInsensitive) == 0 &&
            l.key.compare(key, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

bool IniFile::contains(const QString& section, const QString& key) const {
    return findKey(section, key) >= 0;
}

QString IniFile::readText(const QString& section, const QString& key, const QString& def) const {
    const int i = findKey(section, key);
    return i < 0 ? def : mLines[i].value;
}

int IniFile::readInt(const QString& section, const QString& key, int def) const {
    const int i = findKey(section, key);
    if (i < 0) return def;
    bool ok = false;
    // Base 10 only: a value such as "yes" or "0x10" fails and def is returned.
    const int v = mLines[i].value.toInt(&ok, 10);
    return ok ? v : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    // Any nonzero integer reads as true; a value that is not a number yields def.
    return readInt(section, key, def ? 1 : 0) != 0;
}

bool IniFile::writeText(const QString& section, const QString& key, const QString& value) {
    // A line break would end the value and start a line of its own.
    QString v = value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Reading trims the value and drops one pair of enclosing quotes, so quote a value that
    // would lose its outer blanks or quotes.
    QString written = v;
    // Example: the value " a" is written with quotes around it, and reading trims the line and
    // drops the quotes, giving " a" back.
    if (v != v.trimmed() || (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))))
        written = QLatin1Char('"') + v + QLatin1Char('"');
    const int i = findKey(section, key);
    if (i >= 0) {
        Line& l = mLines[i];
        // A value and line that are already the same skip the rewrite; an existing key keeps the
        // spelling it has in the file.
        if (l.value == v && l.text == l.key + QLatin1Char('=') + written) return true;
        l.value = v;
        l.text = l.key + QLatin1Char('=') + written;
        return save();
    }
    Line line;
    line.kind = Line::Kind::Key;
    line.section = section;
    line.key = key;
    line.value = v;
    line.text = key + QLatin1Char('=') + written;
    // After the last line of the section, or in a new section at the end.
    int last = -1;
    for (size_t j = 0; j < mLines.size(); ++j) {
        const Line& l = mLines[j];
        // The new key goes after the section's last header or key line, so comments and blanks
        // that follow that line stay after it.
        if ((l.kind == Line::Kind::Section || l.kind == Line::Kind::Key) &&
            l.section.compare(section, Qt::CaseInsensitive) == 0)
            last = static_cast<int>(j);
    }
    if (last < 0) {
        // A blank line separates the new section from a non-blank last line.
        if (!mLines.empty() && !mLines.back().text.trimmed().isEmpty()) mLines.push_back(Line{});
        Line header;
        header.kind = Line::Kind::Section;
        header.section = section;
        header.text = QLatin1Char('[') + section + QLatin1Char(']');
        mLines.push_back(std::move(header));
        mLines.push_back(std::move(line));
    } else {
        mLines.insert(mLines.begin() + last + 1, std::move(line));
    }
    return save();
}

bool IniFile::writeInt(const QString& section, const QString& key, int value) {
    return writeText(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value) {
    return writeText(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::save() {
    QByteArray out;
    for (const Line& l : mLines) {
        out += l.text.toUtf8();
        out += '\n';
    }
    QSaveFile f(mPath);
    // QSaveFile replaces the file only on commit, so a failed write leaves the old file in place.
    // Lines are written with LF endings even if they were read with CRLF.
    if (f.open(QIODevice::WriteOnly) && f.write(out) == out.size() && f.commit()) {
        mError.clear();
        return true;
    }
    mError = QStringLiteral("%1: %2").arg(mPath, f.errorString());
    return false;
}

}  // namespace pelorin
