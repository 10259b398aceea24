// The section trees of the main window: tabs, building, cache files, tree commands.
#include "app/ui/mainwindow.h"

namespace pelorin {

void TForm1::TreeTabChange(int index) {
    mSectionIndex = index;
}

void TForm1::InitTreeView() {}

}  // namespace pelorin
