// Stand-ins for linking pictures to a category or person and moving a category or person,
// until that work joins this branch. They report what reached them and change nothing.
#include "app/ui/mainwindow.h"

namespace pelorin {

void TForm1::LinkImagesToNode(QTreeWidgetItem* target) {
    if (linkImagesToNodeCalled) linkImagesToNodeCalled(target);
}

void TForm1::MoveNode(QTreeWidgetItem* node, QTreeWidgetItem* target) {
    if (moveNodeCalled) moveNodeCalled(node, target);
}

}  // namespace pelorin
