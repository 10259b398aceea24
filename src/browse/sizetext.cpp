/*
 * Formats a byte count as truncated whole megabytes or kilobytes for a summary.
 */
#include "browse/sizetext.h"

namespace pelorin {

QString sizeText(int64_t bytes) {
    if (bytes > 0xFFFFF) return QString::number(bytes / 1048576) + QStringLiteral(" MB");
    return QString::number(bytes > 0 ? bytes / 1024 : 0) + QStringLiteral(" KB");
}

}  // namespace pelorin
