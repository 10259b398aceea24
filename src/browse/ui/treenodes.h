#pragma once

#include "browse/sectionnode.h"

class QTreeWidgetItem;

namespace pelorin {

// The node record behind a tree item; nullptr for the root "All" and for nullptr.
const TSectionNodeData* nodeData(const QTreeWidgetItem* item);

// True for the root "All" of a section tree.
bool isRootNode(const QTreeWidgetItem* item);

}  // namespace pelorin
