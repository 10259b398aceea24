// Measures reading back "Export to XML" files: the read of a file of N descriptions, the same read
// of a quarter of them (the two must scale alike), and the whole import of the file into an album
// of N pictures (one save per picture and the table write); beside the anchor, a plain
// QXmlStreamReader pass over the same bytes. Prints one "name value" line per figure for
// bench/xml_import_bench.sh.
//
//   xml_import_bench FOLDER [--pictures N] [--runs N]
//
// FOLDER is made (and emptied) for the album. Each description carries a 200-character comment,
// so that 200,000 of them make a file of about 60 MB.

#include <QByteArray>
#include <QDir>
#include <QXmlStreamReader>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "annotate/xmlimport.h"
#include "benchtime.h"
#include "catalog/tables.h"
#include "export/xmlexport.h"

using namespace pelorin;
using bench::Clock;
using bench::median;
using bench::msSince;

namespace {
QByteArray descriptions(int count) {
    XmlWriter writer(QStringLiteral("Image"));
    const QString comment = QString(190, QLatin1Char('c'));
    for (int i = 0; i < count; ++i)
        writer.addItem({{"FileName", QStringLiteral("IMG_%1.JPG").arg(i, 7, 10, QLatin1Char('0'))},
                        {"RealSize", QString::number(1000 + i)},
                        {"Subject", QStringLiteral("Subject %1").arg(i)},
                        {"Comment", comment + QString::number(i)},
                        {"DateTime", QStringLiteral("14/07/2004 15:30")},
                        {"Rate", QString::number(i % 6)},
                        {"Private", i % 2 ? QStringLiteral("-1") : QStringLiteral("0")}});
    return writer.text();
}

// The anchor: every token of the same text, nothing kept.
int plainRead(const QByteArray& text) {
    QXmlStreamReader r;
    r.addData(QByteArrayLiteral("<r>"));
    r.addData(text);
    r.addData(QByteArrayLiteral("</r>"));
    int elements = 0;
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement) ++elements;
    return r.hasError() ? -1 : elements;
}

template <class Run>
double medianMs(int runs, Run run) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        if (!run()) std::exit(1);
        times.push_back(msSince(t0));
    }
    return median(times);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: xml_import_bench FOLDER [--pictures N] [--runs N]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    int pictures = 200000, runs = 5;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--pictures")
            pictures = std::max(4, std::atoi(argv[i + 1]));
        else if (opt == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    Catalog catalog;
    const QStringList errors = catalog.openAlbum(folder);
    for (const QString& e : errors) std::fprintf(stderr, "%s\n", qPrintable(e));
    if (!errors.isEmpty()) return 1;
    Table& p = catalog.pictureTable();
    for (int i = 0; i < pictures; ++i) {
        p.append();
        p.setField(u"FileID", i + 1);
        p.setField(u"FileName", QStringLiteral("IMG_%1.JPG").arg(i, 7, 10, QLatin1Char('0')));
        p.setField(u"RealSize", 1000 + i);
        p.post();
    }
    if (!catalog.writeChanged().isEmpty()) return 1;

    const QByteArray whole = descriptions(pictures);
    const QByteArray quarter = descriptions(pictures / 4);
    const QString file = QDir(folder).filePath(QStringLiteral("images.xml"));
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(whole) != whole.size()) return 1;
    }
    QList<XmlDescription> read;
    QString why;
    const double anchorMs = medianMs(runs, [&] { return plainRead(whole) == 1 + 8 * pictures; });
    const double readMs =
        medianMs(runs, [&] { return readXmlDescriptions(whole, &read, &why) && read.size() == pictures; });
    const double quarterMs = medianMs(
        runs, [&] { return readXmlDescriptions(quarter, &read, &why) && read.size() == pictures / 4; });
    read.clear();
    const double importMs = medianMs(1, [&] {
        const XmlImported done = importXml(catalog, folder, file);
        return done.error.isEmpty() && done.errors.isEmpty() && done.restored == pictures;
    });
    std::printf("pictures %d\nfile_mb %.1f\nanchor_ms %.1f\nread_ms %.1f\nquarter_ms %.1f\nimport_ms %.1f\n",
                pictures, whole.size() / 1e6, anchorMs, readMs, quarterMs, importMs);
    return 0;
}
