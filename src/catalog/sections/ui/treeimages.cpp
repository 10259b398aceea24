/*
 * Paints the tree's 16 x 16 images in code, one picture per treeimage index, and hands them out as
 * pixmaps or as icons. drawImage makes a fresh transparent pixmap and passes it to one small
 * drawing helper per picture. treeImage keeps each index's result in a static array, so each
 * picture is painted only once, and treeIcon pairs two of those images.
 */
#include "catalog/sections/ui/treeimages.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>

#include "catalog/sections/sectiontree.h"

namespace pelorin {

namespace {

// Width and height of every image, in pixels; the drawing helpers' coordinates assume this size.
constexpr int kSide = 16;

// Open: two facing pages meeting at x = 8, each with ruled lines at y = 6, 8 and 10. Closed: a
// cover with a darker spine at the left and a light label.
void drawBook(QPainter& p, bool open) {
    if (open) {
        p.setPen(QColor(90, 60, 30));
        p.setBrush(QColor(250, 246, 230));
        p.drawPolygon(QPolygon({{1, 4}, {7, 3}, {8, 4}, {8, 14}, {7, 13}, {1, 14}}));
        p.drawPolygon(QPolygon({{8, 4}, {9, 3}, {14, 4}, {14, 14}, {9, 13}, {8, 14}}));
        p.setPen(QColor(160, 150, 130));
        for (int y = 6; y <= 11; y += 2) {
            p.drawLine(3, y, 6, y);
            p.drawLine(10, y, 13, y);
        }
        return;
    }
    p.setPen(QColor(70, 35, 15));
    p.setBrush(QColor(160, 70, 40));
    p.drawRect(3, 1, 10, 13);
    p.fillRect(4, 2, 2, 12, QColor(110, 45, 20));
    p.fillRect(7, 4, 5, 2, QColor(240, 220, 170));
}

void drawDisc(QPainter& p) {
    QRadialGradient g(8, 8, 7);
    g.setColorAt(0, QColor(250, 250, 255));
    g.setColorAt(0.6, QColor(190, 200, 220));
    g.setColorAt(1, QColor(150, 170, 200));
    p.setPen(QColor(100, 110, 130));
    p.setBrush(g);
    p.drawEllipse(1, 1, 14, 14);
    p.setBrush(Qt::white);
    p.drawEllipse(6, 6, 4, 4);
}

void drawDrive(QPainter& p, const QColor& body, const QColor& led) {
    p.setPen(QColor(60, 60, 60));
    p.setBrush(body);
    p.drawRoundedRect(1, 5, 14, 7, 1, 1);
    p.fillRect(3, 9, 6, 1, QColor(80, 80, 80));
    p.fillRect(12, 9, 2, 1, led);
}

void drawFolder(QPainter& p, bool open) {
    p.setPen(QColor(150, 110, 20));
    p.setBrush(QColor(235, 190, 70));
    p.drawPolygon(QPolygon({{1, 3}, {6, 3}, {7, 5}, {14, 5}, {14, 13}, {1, 13}}));
    if (open) {
        p.setBrush(QColor(250, 215, 110));
        p.drawPolygon(QPolygon({{3, 7}, {15, 7}, {13, 13}, {1, 13}}));
    }
}

// One figure whose box starts at (x, y): a 5-pixel head at x + 2 and a curved body 9 pixels wide
// ending at y + 11. For SinglePerson at (3, 3) that spans x 3 to 12 and y 3 to 14, centred in the
// image.
void drawPerson(QPainter& p, int x, int y, const QColor& shirt) {
    p.setPen(QColor(90, 60, 40));
    p.setBrush(QColor(240, 200, 160));
    p.drawEllipse(x + 2, y, 5, 5);
    p.setPen(shirt.darker(140));
    p.setBrush(shirt);
    QPainterPath body;
    body.moveTo(x, y + 11);
    body.quadTo(x + 4.5, y + 3, x + 9, y + 11);
    body.closeSubpath();
    p.drawPath(body);
}

void drawCalendar(QPainter& p) {
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(200, 40, 40));
    p.setPen(QColor(120, 120, 120));
    for (int y = 8; y <= 12; y += 2)
        for (int x = 3; x <= 12; x += 3) p.drawPoint(x, y);
}

void drawRoot(QPainter& p) {
    p.setPen(QColor(30, 80, 140));
    p.setBrush(QColor(90, 150, 220));
    p.drawEllipse(1, 1, 13, 13);
    p.setPen(QColor(220, 235, 250));
    p.drawLine(2, 8, 14, 8);
    p.drawEllipse(5, 2, 5, 12);
}

QPixmap drawImage(int index) {
    QPixmap pix(kSide, kSide);
    // A new QPixmap's content is undefined, so it is cleared first; an index with no case returns
    // it like this, with nothing drawn.
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing, true);
    switch (index) {
        case treeimage::Root:
            drawRoot(p);
            break;
        case treeimage::BookClosed:
            drawBook(p, false);
            break;
        case treeimage::BookOpen:
            drawBook(p, true);
            break;
        case treeimage::Cdrom:
            drawDisc(p);
            break;
        case treeimage::Removable:
            drawDrive(p, QColor(120, 140, 190), QColor(240, 170, 40));
            break;
        case treeimage::FixedDisk:
            drawDrive(p, QColor(190, 190, 190), QColor(60, 200, 60));
            break;
        case treeimage::Network:
            // Network is the fixed disk picture with a cable and a bar drawn below it.
            drawDrive(p, QColor(190, 190, 190), QColor(60, 200, 60));
            p.setPen(QColor(40, 90, 160));
            p.drawLine(8, 12, 8, 15);
            p.drawLine(3, 15, 13, 15);
            break;
        case treeimage::FolderClosed:
            drawFolder(p, false);
            break;
        case treeimage::FolderOpen:
            drawFolder(p, true);
            break;
        case treeimage::PersonGroup:
            // The figure behind is drawn first, so the front one covers it where they overlap.
            drawPerson(p, 6, 2, QColor(90, 140, 90));
            drawPerson(p, 0, 4, QColor(70, 110, 190));
            break;
        case treeimage::SinglePerson:
            drawPerson(p, 3, 3, QColor(70, 110, 190));
            break;
        case treeimage::Calendar:
            drawCalendar(p);
            break;
        default:
            break;
    }
    return pix;
}

}  // namespace

// An index outside 0 to Count - 1 gets a new empty image that is not cached. Index 7, which no
// constant names, is in range, so it caches an empty image.
QPixmap treeImage(int index) {
    static std::array<QPixmap, treeimage::Count> cache;
    if (index < 0 || index >= treeimage::Count) return drawImage(-1);
    QPixmap& pix = cache[static_cast<size_t>(index)];
    // A null entry means the picture is not painted yet; a drawn pixmap is never null, so each
    // index is painted at most once.
    if (pix.isNull()) pix = drawImage(index);
    return pix;
}

// Each mode gets its own pixmap, so the view shows selectedImage while the node is selected and
// image otherwise.
QIcon treeIcon(int image, int selectedImage) {
    QIcon icon;
    icon.addPixmap(treeImage(image), QIcon::Normal);
    icon.addPixmap(treeImage(selectedImage), QIcon::Selected);
    return icon;
}

}  // namespace pelorin
