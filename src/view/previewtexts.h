#pragma once

#include <QLocale>
#include <QRect>
#include <QSize>
#include <QString>

namespace pelorin {

class Catalog;

// The texts of the preview's four information panels for the pictures table's current record.
// A `present` flag false means the text is a placeholder, shown in gray.
struct PreviewTexts {
    QString indicator;  // "[ 5/120 ] [ C2 R4 ]"
    QString subject;    // subject and comment, or "No subject or comments"
    bool subjectPresent = false;
    QString size;      // "4000*3000 (640*480)"
    QString location;  // volume name, path and file name
    QString fullDate;  // "March 5, 2004. 10:30:00"
    QString dayEvent;  // the day's event, or "No day event"
    bool dayEventPresent = false;
    bool exif = false;  // the record has EXIF data: the EXIF panel may show
    QString photoDate;  // "None" when there is no photo date
    bool flash = false;
    QString iso, aperture, exposure, focalLength;
};

// `position` (from 1) and `count` place the current thumbnail in its list; count 0 when there
// is no current thumbnail.
PreviewTexts previewTexts(Catalog& catalog, int position, int count, const QLocale& locale = QLocale());

// The window's frame for a picture height `pictureHeight` and width `pictureWidth` plus the
// visible panels' height below it: no larger than the work area, and centred on it (halves to the
// even neighbour).
QRect previewGeometry(int pictureWidth, int pictureHeight, int panelsHeight, const QRect& workArea);

// The size of a stretched picture in the picture area: the longer side fills the area's, the other
// in proportion, rounded half to even; when that other side would overflow the area, it fills the
// area instead and the longer side follows in proportion.
QSize stretchedSize(QSize picture, QSize area);

// An original in the picture area: as it is when it fits, else shrunk in proportion until both
// sides fit (each side rounded up, so a scaled decode at least this large fills the area).
QSize fittedSize(QSize picture, QSize area);

}  // namespace pelorin
