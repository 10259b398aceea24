// checkJpeg: a whole JPEG passes without its pixels being decoded; anything else is refused.
#include <gtest/gtest.h>

#include <QImage>

#include "imaging/imageops.h"

namespace pelorin {
namespace {

TEST(CheckJpeg, AWholeJpegPassesAndDamagedOnesDoNot) {
    QImage picture(120, 80, QImage::Format_RGB888);
    picture.fill(QColor(10, 120, 200));
    const QByteArray good = encodeJpeg(picture, 80);
    ASSERT_FALSE(good.isEmpty());
    QByteArray noFrame = good;
    noFrame.remove(2, 200);  // the tables and the frame header are gone, the end marker stays
    struct Case {
        const char* name;
        QByteArray bytes;
        bool ok;
    } const cases[] = {
        {"whole", good, true},
        {"zero padding after the end", good + QByteArray(7, '\0'), true},
        {"cut short", good.left(good.size() - 10), false},
        {"half", good.left(good.size() / 2), false},
        {"no frame", noFrame, false},
        {"not a JPEG", QByteArray("GIF89a and then some bytes\xff\xd9"), false},
        {"empty", QByteArray(), false},
        {"markers only", QByteArray("\xff\xd8\xff\xd9", 4), false},
    };
    for (const Case& c : cases) {
        const QString problem = checkJpeg(c.bytes.constData(), static_cast<size_t>(c.bytes.size()));
        EXPECT_EQ(problem.isEmpty(), c.ok) << c.name << ": " << problem.toStdString();
    }
}

}  // namespace
}  // namespace pelorin
