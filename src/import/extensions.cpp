/*
 * Names the extensions that count as pictures and as camera RAW files, upper-cased and without the
 * dot. The picture list is sorted on each call; the RAW list keeps its written order.
 */
#include "import/extensions.h"

namespace pelorin {

QStringList pictureExtensions() {
    QStringList list = {QStringLiteral("BMP"), QStringLiteral("GIF"), QStringLiteral("JPE"), QStringLiteral("JPEG"),
                        QStringLiteral("JPG"), QStringLiteral("PNG"), QStringLiteral("TIF"), QStringLiteral("TIFF")};
    list.sort();
    return list;
}

QStringList rawExtensions() {
    return {QStringLiteral("CRW"), QStringLiteral("DCR"), QStringLiteral("DIR"), QStringLiteral("MRW"),
            QStringLiteral("NEF"), QStringLiteral("ORF"), QStringLiteral("SRF"), QStringLiteral("RAF"),
            QStringLiteral("X3F")};
}

}  // namespace pelorin
