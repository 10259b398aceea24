#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "catalog/engine/record.h"
#include "catalog/engine/value.h"

namespace pelorin {
namespace {

// Every kind of field, with the shared texts among the numbers and a plain text last.
Schema everyKind() {
    Schema s;
    s.name = QStringLiteral("Kinds");
    s.fields = {{QStringLiteral("Folder"), FieldType::Text, 40, true},
                {QStringLiteral("Small"), FieldType::Int16},
                {QStringLiteral("Count"), FieldType::Word},
                {QStringLiteral("Id"), FieldType::Int32},
                {QStringLiteral("Bytes"), FieldType::Int64},
                {QStringLiteral("Flag"), FieldType::Bool},
                {QStringLiteral("When"), FieldType::DateTime},
                {QStringLiteral("Model"), FieldType::Text, 10, true},
                {QStringLiteral("Other"), FieldType::Bool},
                {QStringLiteral("Name"), FieldType::Text, 20}};
    return s;
}

enum F { kFolder, kSmall, kCount, kId, kBytes, kFlag, kWhen, kModel, kOther, kName };

// Numbers take as few bytes as hold them: each value at the edges of each width must come back,
// whatever the widths of the fields packed before and after it.
TEST(Record, EveryValueComesBackAtEveryWidth) {
    const RecordLayout layout(everyKind());
    RecordBuilder b(layout);
    const std::vector<int64_t> ints = {0,
                                       1,
                                       -1,
                                       127,
                                       128,
                                       -128,
                                       -129,
                                       32767,
                                       32768,
                                       -32768,
                                       -32769,
                                       std::numeric_limits<int32_t>::max(),
                                       std::numeric_limits<int32_t>::min(),
                                       int64_t{1} << 31,
                                       -(int64_t{1} << 31) - 1,
                                       std::numeric_limits<int64_t>::max(),
                                       std::numeric_limits<int64_t>::min()};
    const std::vector<double> dates = {
        0.0, -0.0, 1.0, 45123.5432, -700000.25, 1e300, std::numeric_limits<double>::quiet_NaN()};
    std::mt19937 random(3);
    for (size_t round = 0; round < ints.size() * dates.size(); ++round) {
        const int64_t v = ints[round % ints.size()];
        const int64_t w = ints[random() % ints.size()];
        const double d = dates[round % dates.size()];
        b.clear();
        b.setText(kFolder, round % 3 == 0 ? QByteArrayView() : QByteArrayView("Pictures\\2004"));
        b.setInt(kSmall, w);
        b.setInt(kCount, v);
        b.setInt(kId, w);
        b.setInt(kBytes, v);
        b.setInt(kFlag, round % 2);
        b.setDate(kWhen, d);
        if (round % 4 != 0) b.setText(kModel, "Canon EOS 5D");
        b.setInt(kOther, v);
        b.setText(kName, "IMG_0001.JPG");
        const RecordPtr rec = b.pack(77);
        const uint8_t* r = rec.get();
        SCOPED_TRACE(testing::Message() << "v " << v << " w " << w << " d " << d);
        ASSERT_TRUE(layout.wellFormed(r, RecordLayout::length(r)));
        EXPECT_EQ(RecordLayout::rowId(r), 77u);
        EXPECT_EQ(layout.intAt(r, kSmall), static_cast<int16_t>(w));
        EXPECT_EQ(layout.intAt(r, kCount), static_cast<uint16_t>(v));
        EXPECT_EQ(layout.intAt(r, kId), static_cast<int32_t>(w));
        EXPECT_EQ(layout.intAt(r, kBytes), v);
        EXPECT_EQ(layout.intAt(r, kFlag), static_cast<int64_t>(round % 2));
        EXPECT_EQ(layout.intAt(r, kOther), v != 0 ? 1 : 0);
        const double back = layout.dateAt(r, kWhen);
        if (std::isnan(d))
            EXPECT_TRUE(std::isnan(back));
        else
            EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0);  // -0 stays -0
        EXPECT_EQ(layout.textAt(r, kFolder),
                  round % 3 == 0 ? QByteArrayView() : QByteArrayView("Pictures\\2004"));
        EXPECT_EQ(layout.isNull(r, kModel), round % 4 == 0);
        EXPECT_EQ(layout.textAt(r, kModel), round % 4 == 0
                                                ? QByteArrayView()
                                                : QByteArrayView("Canon EOS "));  // cut to its 10 characters
        EXPECT_EQ(layout.textAt(r, kName), QByteArrayView("IMG_0001.JPG"));

        // A copy made field by field is the same record, byte for byte.
        RecordBuilder copy(layout);
        copy.setFrom(r);
        const RecordPtr again = copy.pack(77);
        ASSERT_EQ(RecordLayout::length(again.get()), RecordLayout::length(r));
        EXPECT_EQ(std::memcmp(again.get(), r, RecordLayout::length(r)), 0);
    }
}

// Null and zero, null and empty are different values, and a record of nothing but nulls still
// reads back.
TEST(Record, NullsZerosAndEmptyTextsStayApart) {
    const RecordLayout layout(everyKind());
    RecordBuilder b(layout);
    const RecordPtr nulls = b.pack(1);
    for (int f = 0; f < layout.fieldCount(); ++f) EXPECT_TRUE(layout.isNull(nulls.get(), f)) << f;
    EXPECT_TRUE(layout.wellFormed(nulls.get(), RecordLayout::length(nulls.get())));

    b.clear();
    for (int f : {kSmall, kCount, kId, kBytes, kFlag, kOther}) b.setInt(f, 0);
    b.setDate(kWhen, 0);
    for (int f : {kFolder, kModel, kName}) b.setText(f, "");
    const RecordPtr zeros = b.pack(2);
    for (int f = 0; f < layout.fieldCount(); ++f) {
        EXPECT_FALSE(layout.isNull(zeros.get(), f)) << f;
        EXPECT_EQ(layout.compareField(nulls.get(), zeros.get(), f), -1) << f;
        EXPECT_TRUE(layout.value(zeros.get(), f) == layout.normalize(f, layout.value(zeros.get(), f))) << f;
    }
}

// Shared texts are kept once and compare by their bytes, not by the order they came in.
TEST(Record, SharedTextsAreKeptOnceAndCompareByTheirBytes) {
    const RecordLayout layout(everyKind());
    RecordBuilder b(layout);
    std::vector<RecordPtr> recs;
    for (const char* folder : {"b", "a", "b", "c", "a"}) {
        b.clear();
        b.setText(kFolder, folder);
        recs.push_back(b.pack(static_cast<uint32_t>(recs.size() + 1)));
    }
    EXPECT_EQ(layout.pool().size(), 4u);  // "", "b", "a", "c"
    EXPECT_EQ(layout.sharedAt(recs[0].get(), kFolder), layout.sharedAt(recs[2].get(), kFolder));
    EXPECT_EQ(layout.compareField(recs[0].get(), recs[1].get(), kFolder), 1);
    EXPECT_EQ(layout.compareField(recs[1].get(), recs[3].get(), kFolder), -1);
    EXPECT_EQ(layout.compareField(recs[1].get(), recs[4].get(), kFolder), 0);
}

// What a damaged snapshot could hold: each of these is refused before a field of it is read.
TEST(Record, WellFormedRefusesRecordsThatDoNotHoldTogether) {
    const RecordLayout layout(everyKind());
    RecordBuilder b(layout);
    b.setText(kFolder, "Pictures");
    b.setInt(kBytes, 5000000000);
    b.setInt(kId, 70000);
    b.setText(kName, "IMG_0001.JPG");
    const RecordPtr good = b.pack(9);
    const size_t len = RecordLayout::length(good.get());
    ASSERT_TRUE(layout.wellFormed(good.get(), len));

    // The codes and pool numbers sit at known places: find them by changing one field.
    std::vector<uint8_t> bytes(good.get(), good.get() + len);
    const auto refused = [&](const char* what, auto change) {
        std::vector<uint8_t> bad = bytes;
        change(bad);
        EXPECT_FALSE(layout.wellFormed(bad.data(), bad.size())) << what;
    };
    refused("length field larger than the record", [](std::vector<uint8_t>& r) { r[4] += 1; });
    refused("one byte short", [](std::vector<uint8_t>& r) {
        r.pop_back();
        r[4] -= 1;
    });
    refused("a byte appended", [](std::vector<uint8_t>& r) {
        r.push_back(0);
        r[4] += 1;
    });
    // Widen the shared text's code (the first number) from 1 to 2 bytes: the numbers no longer fit.
    int codesAt = -1;
    for (size_t i = 6; i < len && codesAt < 0; ++i) {
        std::vector<uint8_t> r = bytes;
        r[i] ^= 0x03;
        if ((bytes[i] & 0x03) == 0x01 && !layout.wellFormed(r.data(), r.size()))
            codesAt = static_cast<int>(i);
    }
    ASSERT_GE(codesAt, 0);
    refused("a wider code", [&](std::vector<uint8_t>& r) { r[codesAt] = (r[codesAt] & ~0x03) | 0x02; });

    // A pool number beyond the pool.
    RecordBuilder other(layout);
    other.setText(kFolder, "Elsewhere");
    const RecordPtr far = other.pack(10);
    const TextPool& pool = layout.pool();
    ASSERT_EQ(pool.size(), 3u);
    std::vector<uint8_t> beyond(far.get(), far.get() + RecordLayout::length(far.get()));
    for (uint8_t& byte : beyond)
        if (byte == 2) {  // the number of "Elsewhere", the only byte holding 2 in that record
            byte = 3;
            break;
        }
    EXPECT_FALSE(layout.wellFormed(beyond.data(), beyond.size()));
}

// A text compared with a number field reads as Qt reads a base-10 integer: the same numbers,
// and 0 for whatever it refuses, at the edges of the range too.
TEST(Value, TextReadsAsAnIntegerAsQtReadsIt) {
    const char16_t* const cases[] = {u"2004",
                                     u" 2004 ",
                                     u"\t-17\n",
                                     u"+5",
                                     u"-0",
                                     u"007",
                                     u"0",
                                     u"",
                                     u" ",
                                     u"+",
                                     u"-",
                                     u"--1",
                                     u"+-1",
                                     u"12a",
                                     u"a12",
                                     u"1 2",
                                     u"1,234",
                                     u"1.5",
                                     u"1e3",
                                     u"0x10",
                                     u"\u0662\u0660",
                                     u"\uff11",
                                     u"9223372036854775807",
                                     u"-9223372036854775808",
                                     u"9223372036854775808",
                                     u"-9223372036854775809",
                                     u"99999999999999999999",
                                     u"00000000000000000000000042"};
    for (const char16_t* text : cases) {
        const QString s = QString::fromUtf16(text);
        bool ok = false;
        const qlonglong expected = s.trimmed().toLongLong(&ok);
        EXPECT_EQ(Value(s).toInt(), ok ? expected : 0) << s.toStdString();
    }
}

}  // namespace
}  // namespace pelorin
