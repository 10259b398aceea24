/*
 * Implements the command-line commands that run on an opened AppSession and return the exit code:
 * 0 on success, 1 on failure and 2 on bad arguments where the code says so. info prints each
 * table's record count, list and drives print records as JSON lines, and tree prints a section
 * tree. add runs an import with the stored settings, which options can override, and saves every
 * table afterwards. blob copies a picture's sample, thumbnail or EXIF bytes from the image store
 * to a file.
 */
#include "app/cli/commands.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <cstdio>

#include "app/appsession.h"
#include "catalog/sections/sectiontree.h"
#include "catalog/store/imagestore.h"
#include "common/datetime.h"
#include "common/stoprequest.h"
#include "import/importrun.h"

namespace pelorin::cli {

namespace {

void err(const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); }

// Prints what the progress window would show: the log lines, and problems on standard error.
class ConsoleObserver : public ImportObserver {
public:
    // Flushed after each line, so progress shows at once even when the output goes to a pipe.
    void logLine(const QString& line) override {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    }
    void problem(const QString& message) override { err(message); }
};

// Null becomes JSON null, and a date becomes ISO text with milliseconds after fromCatalogDate. Any
// type other than text, bool and date is written as an integer.
QJsonValue jsonOf(const Value& v, FieldType type) {
    if (v.isNull()) return QJsonValue::Null;
    switch (type) {
        case FieldType::Text: return v.toText();
        case FieldType::Bool: return v.toBool();
        case FieldType::DateTime: return fromCatalogDate(v.toDateTime()).toString(Qt::ISODateWithMs);
        default: return static_cast<qint64>(v.toInt());
    }
}

// Writes one compact JSON object per record, keyed by the schema's field names. It leaves the
// table's current record at the end.
int printTable(Table& t) {
    QTextStream out(stdout);
    const Schema& s = t.schema();
    for (t.first(); !t.eof(); t.next()) {
        QJsonObject o;
        for (size_t f = 0; f < s.fields.size(); ++f)
            o.insert(s.fields[f].name, jsonOf(t.field(static_cast<int>(f)), s.fields[f].type));
        out << QJsonDocument(o).toJson(QJsonDocument::Compact) << '\n';
    }
    return 0;
}

}  // namespace

int info(AppSession& shell, QStringList&) {
    QTextStream out(stdout);
    out << "album\t" << QDir::toNativeSeparators(shell.albumFolder()) << '\n';
    for (BoundTable* t : shell.catalog().saveOrder()) out << t->fileName << '\t' << t->table.recordCount() << '\n';
    return 0;
}

int add(AppSession& shell, QStringList& args) {
    Settings& st = shell.settings();
    ImportJob job;
    job.replacePath = st.read(keys::ReplacePath);
    job.rescanAll = st.read(keys::RescanImages);
    // The stored value is clamped to 0..2, so an out-of-range setting still maps to one of the
    // three import modes.
    job.mode = static_cast<AdditType>(std::clamp(st.read(keys::AdditType), 0, 2));
    int sizeType = st.read(keys::SampleSizeType);
    QString size = st.read(keys::SampleSize), boxW, boxH;
    int quality = numberOr(st.read(keys::SampleCompressQuality), 70);
    int filter = st.read(keys::SampleResample);
    bool readKeywords = savedReadKeywords(st);
    // Options must come before the folder, because parsing stops at the first argument that does
    // not start with "--".
    while (!args.isEmpty() && args.front().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--rescan")) { job.rescanAll = true; continue; }
        if (opt == QLatin1String("--no-replace")) { job.replacePath = false; continue; }
        if (opt == QLatin1String("--keywords")) {
            readKeywords = true;
            continue;
        }
        // An option that needs a value but comes last is a usage error.
        if (args.isEmpty()) return 2;
        const QString v = args.takeFirst();
        if (opt == QLatin1String("--mode")) {
            // Any --mode value other than "all" or "masks" gives AdditType::None.
            job.mode = v == QLatin1String("all") ? AdditType::AllFiles
                       : v == QLatin1String("masks") ? AdditType::SelectedByMask : AdditType::None;
        } else if (opt == QLatin1String("--size-type")) {
            sizeType = v.toInt();
        } else if (opt == QLatin1String("--size")) {
            size = v;
        } else if (opt == QLatin1String("--box")) {
            // "--box 800x600" gives "800" and "600"; "--box 800" leaves the height empty.
            boxW = v.section(QLatin1Char('x'), 0, 0);
            boxH = v.section(QLatin1Char('x'), 1, 1);
        } else if (opt == QLatin1String("--quality")) {
            quality = v.toInt();
        } else if (opt == QLatin1String("--filter")) {
            filter = v.toInt();
        } else if (opt == QLatin1String("--workers")) {
            job.workers = v.toInt();
        } else {
            err(QStringLiteral("unknown option ") + opt);
            return 2;
        }
    }
    if (args.size() != 1) return 2;
    // The box is read from the settings only when --box was not given; size type 1 picks the fixed
    // sizes, any other the flexible ones.
    if (boxW.isEmpty()) {
        boxW = st.read(sizeType == 1 ? keys::SampleFixedWidth : keys::SampleFlexWidth);
        boxH = st.read(sizeType == 1 ? keys::SampleFixedHeight : keys::SampleFlexHeight);
    }
    job.settings = sampleSettings(sizeType, size, boxW, boxH, boxW, boxH, quality, filter);
    job.settings.thumbSize = st.read(keys::ThumbSize);
    job.settings.thumbFilter = st.read(keys::ThumbResample);
    job.settings.thumbStore = st.read(keys::ThumbStore);
    job.settings.fullFill = st.read(keys::FullFill);
    job.settings.useRawPreview = st.read(keys::UseRawPreview);
    job.settings.readKeywords = readKeywords;
    QString folder = args.takeFirst();
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    job.folder = QDir(folder).absolutePath();
    if (!QFileInfo(job.folder).isDir()) {
        err(QStringLiteral("This path does not exists"));
        return 1;
    }
    const std::vector<bool> checked =
        readProcessList(QDir(shell.folder()).filePath(QLatin1String(kProcessListFileName)));
    QStringList items;
    for (qsizetype i = 0; i < processedItemTexts().size(); ++i)
        if (checked[i]) items << processedItemTexts()[i];
    job.masks = processMasks(items, job.mode,
                             readAdditMasks(QDir(shell.folder()).filePath(QLatin1String(kAdditListFileName))));

    StopRequest stop;
    ConsoleObserver observer;
    const ImportOutcome outcome = runImport(shell.catalog(), shell.albumFolder(), job, stop, observer);
    // A store failure or any save error makes the exit code 1, but the report is still printed.
    int rc = outcome.storeFailed ? 1 : 0;
    for (const QString& e : shell.saveDatabases()) err(e), rc = 1;
    // The cached section trees are dropped after the save, because the import changed the pictures
    // they were built from.
    dropPictureTreeCaches(shell.albumFolder());
    std::printf("%s\n", qPrintable(importReport(outcome)));
    return rc;
}

int list(AppSession& shell, QStringList&) {
    return printTable(shell.catalog().pictureTable());
}

int drives(AppSession& shell, QStringList&) {
    return printTable(shell.catalog().driveTable());
}

// The cached tree when its files are trustworthy; else built and cached, as opening the section does.
int tree(AppSession& shell, QStringList& args) {
    // The order of the names gives the Section number, so "date" is section 1.
    static const char* const names[] = {"location", "date", "categories", "persons"};
    int section = -1;
    // Only a single argument that exactly matches a name is accepted.
    for (int i = 0; i < kSectionCount && args.size() == 1; ++i)
        if (args[0] == QLatin1String(names[i])) section = i;
    if (section < 0) {
        err(QStringLiteral("usage: tree location|date|categories|persons"));
        return 2;
    }
    SectionTree t;
    openSectionTree(shell.catalog(), shell.albumFolder(), static_cast<Section>(section), t);
    const QByteArray text = treeText(t);
    return std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout) == static_cast<size_t>(text.size()) ? 0 : 1;
}

int blob(AppSession& shell, QStringList& args) {
    if (args.size() != 3) return 2;
    const QString kind = args[0];
    const char *pos, *len;
    // Each kind names the picture fields that hold the position and length of its bytes in the
    // store.
    if (kind == QLatin1String("sample")) pos = "StartPos", len = "Size";
    else if (kind == QLatin1String("thumb")) pos = "IconPos", len = "IconSize";
    else if (kind == QLatin1String("exif")) pos = "EXIF_DescPosition", len = "EXIF_DescSize";
    else return 2;
    Table& pics = shell.catalog().pictureTable();
    // FileID is looked up through the ByID index.
    pics.setIndex(u"ByID");
    if (!pics.findKey({args[1].toLongLong()})) {
        err(QStringLiteral("no picture with FileID ") + args[1]);
        return 1;
    }
    ImageStore store;
    QString why;
    QByteArray bytes;
    if (!store.open(shell.albumFolder(), ImageStore::Mode::ReadOnly, &why) ||
        !store.read(pics.field(QString::fromLatin1(pos)).toInt(), pics.field(QString::fromLatin1(len)).toInt(), &bytes, &why)) {
        err(why);
        return 1;
    }
    QFile out(args[2]);
    // A short write counts as a failure like a failed open.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        err(args[2] + QStringLiteral(": ") + out.errorString());
        return 1;
    }
    return 0;
}

}  // namespace pelorin::cli
