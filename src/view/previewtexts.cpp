/*
 * Turns the pictures table's current record into the preview's panel texts, and works out the
 * sizes the preview uses. previewTexts only reads the record, except that it moves the day-event
 * table's index and current record while looking up the day. previewGeometry frames the window on
 * the work area; stretchedSize and fittedSize size the picture for the stretch and shrink fits.
 */
#include "view/previewtexts.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "catalog/pictures/picturepath.h"
#include "catalog/pictures/thumbgeometry.h"
#include "catalog/tables.h"
#include "common/datetime.h"

namespace pelorin {

PreviewTexts previewTexts(Catalog& catalog, int position, int count, const QLocale& locale) {
    PreviewTexts t;
    Table& pictures = catalog.pictureTable();
    // With record number 0 every text stays empty and every flag false.
    if (pictures.recNo() == 0) return t;

    // Indicator: the place in the list, then the marks.
    QString marks;
    // Each mark ends in a space so the closing bracket follows one: CatNum 2 and Rate 4 give "C2
    // R4 ", then "[ C2 R4 ]". The numbers show only above 0, while a Rate shows whenever it is not
    // null, 0 included.
    if (const int64_t n = pictures.field(u"CatNum").toInt(); n > 0) marks += QStringLiteral("C%1 ").arg(n);
    if (const int64_t n = pictures.field(u"PersNum").toInt(); n > 0) marks += QStringLiteral("P%1 ").arg(n);
    if (const Value rate = pictures.field(u"Rate"); !rate.isNull())
        marks += QStringLiteral("R%1 ").arg(rate.toInt());
    if (pictures.field(u"Private").toBool()) marks += QStringLiteral("p ");
    if (!marks.isEmpty()) t.indicator = QStringLiteral("[ ") + marks + QStringLiteral("]");
    // Count 0 leaves the place out; position 5 of 120 puts "[ 5/120 ] " before the marks.
    if (count > 0) t.indicator = QStringLiteral("[ %1/%2 ] ").arg(position).arg(count) + t.indicator;

    const QString subject = pictures.field(u"Subject").toText();
    QString comment = pictures.field(u"Comment").toText();
    // Presence is judged on the raw texts, and only CR LF pairs become spaces, so a lone line feed
    // stays. An empty subject with comment "x" gives " (x)".
    t.subjectPresent = !subject.isEmpty() || !comment.isEmpty();
    comment.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    t.subject = t.subjectPresent ? subject + QStringLiteral(" (") + comment + QStringLiteral(")")
                                 : QStringLiteral("No subject or comments");

    t.size = QStringLiteral("%1*%2 (%3*%4)")
                 .arg(pictures.field(u"RealWidth").toInt())
                 .arg(pictures.field(u"RealHeight").toInt())
                 .arg(pictures.field(u"SampleWidth").toInt())
                 .arg(pictures.field(u"SampleHeight").toInt());
    const QString path =
        pictures.field(u"Path").toText() + QLatin1Char('\\') + pictures.field(u"FileName").toText();
    // The volume name is read from the drive table only after gotoPictureDrive returns true;
    // otherwise the location is the path alone.
    t.location = gotoPictureDrive(catalog)
                     ? catalog.driveTable().field(u"VolumeName").toText() + QStringLiteral(":\\") + path
                     : path;

    const int year = static_cast<int>(pictures.field(u"Year").toInt());
    const int month = static_cast<int>(pictures.field(u"Month").toInt());
    const int day = static_cast<int>(pictures.field(u"Day").toInt());
    const QTime time = fromCatalogDate(pictures.field(u"DateTime").toDateTime()).time();
    // The date comes from the Year, Month and Day fields and the time from DateTime; a month
    // outside 1 to 12 gives no name, so the text then starts with the space.
    t.fullDate = (month >= 1 && month <= 12 ? locale.monthName(month, QLocale::LongFormat) : QString()) +
                 QStringLiteral(" %1, %2. ").arg(day).arg(year) + locale.toString(time, QLocale::LongFormat);
    Table& events = catalog.dayEventTable();
    events.setIndex(u"ByID");
    // The key packs the date into one number: 5 March 2004 is 2004 * 10000 + 3 * 100 + 5 =
    // 20040305.
    const bool found = events.findKey({Value(year * 10000 + month * 100 + day)});
    t.dayEventPresent = found;
    t.dayEvent = found ? events.field(u"Datename").toText() : QStringLiteral("No day event");

    t.exif = pictures.field(u"EXIF_Exists").toBool();
    if (t.exif) {
        const double photo = pictures.field(u"EXIF_PhotoDate").toDateTime();
        // A photo date of 0 or less counts as none.
        t.photoDate = photo > 0 ? locale.toString(fromCatalogDate(photo).date(), QLocale::ShortFormat) +
                                      QLatin1Char(' ') +
                                      locale.toString(fromCatalogDate(photo).time(), QLocale::LongFormat)
                                : QStringLiteral("None");
        t.flash = pictures.field(u"EXIF_Flash").toBool();
        t.iso = QStringLiteral("ISO ") + QString::number(pictures.field(u"EXIF_ISO").toInt());
        t.aperture = pictures.field(u"EXIF_FNumber").toText();
        t.exposure = QStringLiteral("E ") + pictures.field(u"EXIF_Exposure").toText();
        t.focalLength = QStringLiteral("FL ") + pictures.field(u"EXIF_FocalLength").toText();
    }
    return t;
}

QRect previewGeometry(int pictureWidth, int pictureHeight, int panelsHeight, const QRect& workArea) {
    // Each side is at least 1 and at most the work area's, with the panels added to the height: a
    // 640*480 picture with 60 of panels on a 1280*800 area gives a 640*540 frame.
    const int w = std::min(std::max(pictureWidth, 1), workArea.width());
    const int h = std::min(std::max(pictureHeight + panelsHeight, 1), workArea.height());
    return {workArea.left() + centredOffset(workArea.width(), w),
            workArea.top() + centredOffset(workArea.height(), h), w, h};
}

// For 4000*3000 in 1280*800, by width is 1280*960, too tall, so by height gives round(4000 / 3000
// * 800) = 1067 by 800. A square picture takes the height branch.
QSize stretchedSize(QSize picture, QSize area) {
    if (picture.isEmpty() || area.isEmpty()) return {};
    const QSize byWidth(area.width(),
                        roundHalfEven(double(picture.height()) / picture.width() * area.width()));
    const QSize byHeight(roundHalfEven(double(picture.width()) / picture.height() * area.height()),
                         area.height());
    // The longer side fills the area unless the other side would then overflow it (a 4:3
    // picture on a 16:10 screen): the picture is never cut.
    if (picture.width() > picture.height()) return byWidth.height() <= area.height() ? byWidth : byHeight;
    return byHeight.width() <= area.width() ? byHeight : byWidth;
}

QSize fittedSize(QSize picture, QSize area) {
    if (picture.isEmpty() || area.isEmpty()) return picture;
    if (picture.width() <= area.width() && picture.height() <= area.height()) return picture;
    // The smaller ratio makes both sides fit: 1000*333 in 500*500 has scale 0.5, giving 500 by
    // ceil(166.5) = 167. Each side is then kept between 1 and the area's side.
    const double scale =
        std::min(double(area.width()) / picture.width(), double(area.height()) / picture.height());
    // A hair below the exact product, so 0.5 * 800 stays 400 instead of rounding up to 401.
    auto side = [scale](int v) { return std::max(1, static_cast<int>(std::ceil(v * scale - 1e-9))); };
    return {std::min(side(picture.width()), area.width()), std::min(side(picture.height()), area.height())};
}

}  // namespace pelorin
