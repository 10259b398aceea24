// A thumbnail's face painted into an image: the caption is laid out once and kept, so each
// change of what it was laid out for must lay it out anew.
#include <gtest/gtest.h>
#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <functional>

#include "catalog/pictures/ui/thumbface.h"
#include "support/testsupport.h"

namespace pelorin::test {
namespace {

QImage captionOf(const ThumbFace& face, const QFont& font) {
    QImage img(thumbControlSize(ThumbStyle::Simple, face.cellSize()), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPalette pal;
    pal.setColor(QPalette::WindowText, Qt::black);
    QPainter p(&img);
    face.paintCaption(p, font, pal, false);
    return img;
}

TEST(ThumbFace, CaptionIsLaidOutAgainForANewFontCellOrText) {
    const QString captions[] = {
        QStringLiteral("IMG_0001.JPG"),                                    // plain ASCII: glyph run
        QStringLiteral("Ärger über Öl.jpg"),                               // general layout
        QStringLiteral("a caption far too long for any cell at all.jpg"),  // shortened
    };
    using Change = std::function<void(ThumbFace&, QFont&)>;
    const struct {
        const char* name;
        Change change;
    } rows[] = {
        {"larger font", [](ThumbFace&, QFont& f) { f.setPointSize(f.pointSize() + 5); }},
        {"bold font", [](ThumbFace&, QFont& f) { f.setBold(true); }},
        {"smaller cell", [](ThumbFace& t, QFont&) { t.setCellSize(40); }},
        {"larger cell", [](ThumbFace& t, QFont&) { t.setCellSize(200); }},
        {"other text", [](ThumbFace& t, QFont&) { t.setCaption(QStringLiteral("WWW other WWW.jpg")); }},
    };
    for (const QString& caption : captions) {
        for (const auto& r : rows) {
            SCOPED_TRACE(testing::Message() << caption.toStdString() << ": " << r.name);
            ThumbFace face;
            face.setCellSize(100);
            face.setCaption(caption);
            QFont font = QApplication::font();
            (void)captionOf(face, font);  // lays the caption out and keeps it
            r.change(face, font);
            ThumbFace fresh;
            fresh.setCellSize(face.cellSize());
            fresh.setCaption(face.caption());
            EXPECT_EQ(captionOf(face, font), captionOf(fresh, font));
        }
    }
}

}  // namespace
}  // namespace pelorin::test
