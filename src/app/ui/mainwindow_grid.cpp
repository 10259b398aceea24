// The record selection and the thumbnail grid of the main window.
#include "app/ui/mainwindow.h"

namespace pelorin {

void TForm1::TreeViewChange(QTreeWidgetItem* node) {
    (void)node;
}

}  // namespace pelorin
