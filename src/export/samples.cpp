#include "export/samples.h"

#include "catalog/pictures/picturepath.h"
#include "catalog/pictures/pieces.h"
#include "catalog/store/imagestore.h"
#include "catalog/tables.h"
#include "common/platform/filesync.h"
#include "common/platform/nativefs.h"
#include "imaging/imageops.h"

namespace pelorin {

namespace {
// The extension starts at the last dot of the name's last part; a leading dot (".hidden") is
// part of the name.
qsizetype extensionDot(const QString& path) {
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > nameStart ? dot : -1;
}
}  // namespace

QString sampleFileName(const QString& fileName, int fileId) {
    const qsizetype dot = extensionDot(fileName);
    const QString base = dot < 0 ? fileName : fileName.left(dot);
    return base + QStringLiteral(" (") + QString::number(fileId) + QStringLiteral(").jpg");
}

QString withJpegExtension(const QString& path) {
    const qsizetype dot = extensionDot(path);
    return (dot < 0 ? path : path.left(dot)) + QStringLiteral(".jpg");
}

SavedSample saveSample(Table& pictures, ImageStore& store, const QString& target, int listLength) {
    SavedSample result;
    const QString name = pictures.field(u"FileName").toText();
    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    const bool namesFile = slash + 1 < target.size();
    result.path = listLength <= 1 && namesFile
                      ? target
                      : target.left(slash + 1) +
                            sampleFileName(name, static_cast<int>(pictures.field(u"FileID").toInt()));
    QByteArray bytes;
    QString why;
    if (!readPiece(pictures, store, "StartPos", "Size", &bytes, &why) ||
        !(why = checkJpeg(bytes.constData(), static_cast<size_t>(bytes.size()))).isEmpty()) {
        result.error = QStringLiteral("The sample of \"%1\" is damaged: %2").arg(name, why);
        return result;
    }
    // The names are the catalogue's text form: a file name whose bytes are not UTF-8 is written
    // with its own bytes.
    if (!writeFileReplacing(nativeFromText(result.path), bytes, &why))
        result.error = QStringLiteral("cannot write %1: %2").arg(result.path, why);
    return result;
}

QString exportSamples(Catalog& catalog, const QString& albumFolder, const QList<int>& fileIds,
                      const QString& target, SampleExport& run) {
    run.written = 0;
    ImageStore store;
    QString why;
    if (!store.open(albumFolder, ImageStore::Mode::ReadOnly, &why))
        return QStringLiteral("The image store cannot be read: ") + why;
    Table& pictures = catalog.pictureTable();
    for (qsizetype i = 0; i < fileIds.size(); ++i) {
        if (!gotoPicture(pictures, fileIds[i])) {
            if (run.missing) run.missing(fileIds[i]);
        } else {
            const SavedSample saved = saveSample(pictures, store, target, static_cast<int>(fileIds.size()));
            if (!saved.ok()) return saved.error;
            ++run.written;
        }
        if (run.progress && !run.progress(static_cast<int>(i + 1))) break;
    }
    return {};
}

}  // namespace pelorin
