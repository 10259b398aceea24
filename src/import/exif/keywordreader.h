#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace pelorin {

// The keywords, persons, rating and captions that other programs wrote into a file (XMP, IPTC)
// or beside it (XMP sidecars), in the album's terms. Nothing here touches a table.
struct FileKeywords {
    QStringList categories;  // full names, "\" between levels, each once
    QStringList persons;     // full names, each once
    int rate = 0;            // 1 to 5; 0 when none was given, or the picture was rejected
    QString subject;         // cut to the subject's width
    QString comment;         // cut to the comment's width
    QStringList logLines;    // texts that were cut, XMP or sidecars that could not be read
    [[nodiscard]] bool isEmpty() const {
        return categories.isEmpty() && persons.isEmpty() && rate == 0 && subject.isEmpty() &&
               comment.isEmpty();
    }
};

// Real packets nest a dozen elements deep; far deeper ones are refused before any parser sees them.
inline constexpr int kMaxXmpDepth = 256;
// The deepest nesting of elements in an XML text, by a scan of its tags (no parse): comments,
// declarations and processing instructions do not count.
int xmlNestingDepth(QByteArrayView text);

// Whether files of this kind (upper-case extension) are asked for their own XMP and IPTC.
bool readsEmbeddedKeywords(const QString& extension);

// Reads what the file at `nativePath` holds (from `fileBytes` when the caller has the whole file,
// else from the file itself when its kind holds XMP), then its sidecars "name.ext.xmp" and
// "name.xmp". A sidecar wins over the file's own data, and "name.ext.xmp" over "name.xmp", for
// the rating and the captions; keywords and persons of all of them are taken. Bad data (not XML,
// nested too deep, a sidecar that is a folder or unreadable) gives a log line, never a crash.
// Thread-safe: the Exiv2 calls are serialised with the EXIF reader's.
FileKeywords readKeywords(const QByteArray& nativePath, const QString& extension, QByteArrayView fileBytes);

// The same for one XMP text alone; `origin` names it in the log lines.
FileKeywords keywordsOfXmp(const QByteArray& packet, const QString& origin);

}  // namespace pelorin
