#pragma once

class QIcon;
class QPixmap;

namespace pelorin {

// The 16 x 16 image list of the trees, `TreeImages`: index 0 root, 1 and 2 closed and open book,
// 3 CD, 4 removable, 5 fixed disk, 6 network, 8 and 9 closed and open folder, 10 person group,
// 11 single person, 12 calendar. Other indices are blank. Needs a running QGuiApplication.
QPixmap treeImage(int index);
// An icon showing `image` normally and `selectedImage` while selected.
QIcon treeIcon(int image, int selectedImage);

}  // namespace pelorin
