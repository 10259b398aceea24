#pragma once

#include <QStringList>

namespace pelorin {

// Extensions of the picture formats the image loaders read, upper-cased and sorted.
QStringList pictureExtensions();
// Camera RAW extensions, in their fixed order.
QStringList rawExtensions();

}  // namespace pelorin
