#include "import/exif/heifexif.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace pelorin {

namespace {

// No EXIF comes near this; a damaged length must not make us copy the whole file.
constexpr uint64_t kMaxExifBytes = uint64_t{16} << 20;

constexpr uint32_t fourCc(const char (&s)[5]) {
    return uint32_t{static_cast<uint8_t>(s[0])} << 24 | uint32_t{static_cast<uint8_t>(s[1])} << 16 |
           uint32_t{static_cast<uint8_t>(s[2])} << 8 | uint32_t{static_cast<uint8_t>(s[3])};
}

// Big-endian numbers from a range of the file; a read past the range's end fails and stays failed.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    uint64_t read(unsigned bytes) {
        if (bytes > mSize - mAt) {
            mFailed = true;
            mAt = mSize;
            return 0;
        }
        uint64_t v = 0;
        for (unsigned i = 0; i < bytes; ++i) v = v << 8 | mData[mAt + i];
        mAt += bytes;
        return v;
    }
    [[nodiscard]] bool failed() const { return mFailed; }
    [[nodiscard]] size_t at() const { return mAt; }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
    bool mFailed = false;
};

struct Box {
    uint32_t type = 0;
    size_t body = 0;  // from the start of the file
    size_t size = 0;  // of the body
};

// The boxes one after another inside [from, to). A box that claims more than the range holds ends
// the walk: past it nothing can be trusted.
class Boxes {
public:
    Boxes(const uint8_t* data, size_t from, size_t to) : mData(data), mAt(from), mEnd(to) {}
    bool next(Box& box) {
        if (mEnd - mAt < 8) return false;
        Reader r(mData + mAt, mEnd - mAt);
        uint64_t size = r.read(4);
        box.type = static_cast<uint32_t>(r.read(4));
        if (size == 1)
            size = r.read(8);  // 64-bit size
        else if (size == 0)
            size = mEnd - mAt;  // to the end
        if (r.failed() || size < r.at() || size > mEnd - mAt) return false;
        box.body = mAt + r.at();
        box.size = static_cast<size_t>(size) - r.at();
        mAt += static_cast<size_t>(size);
        return true;
    }

private:
    const uint8_t* mData;
    size_t mAt;
    size_t mEnd;
};

std::optional<Box> child(const uint8_t* data, const Box& parent, size_t skip, uint32_t type) {
    if (skip > parent.size) return std::nullopt;
    Boxes boxes(data, parent.body + skip, parent.body + parent.size);
    for (Box b; boxes.next(b);)
        if (b.type == type) return b;
    return std::nullopt;
}

// The id of the first item of type "Exif" in the item information box.
std::optional<uint32_t> exifItemId(const uint8_t* data, const Box& iinf) {
    Reader r(data + iinf.body, iinf.size);
    const uint64_t version = r.read(4) >> 24;
    r.read(version == 0 ? 2 : 4);  // entry count: the boxes themselves are walked
    if (r.failed()) return std::nullopt;
    Boxes entries(data, iinf.body + r.at(), iinf.body + iinf.size);
    for (Box infe; entries.next(infe);) {
        if (infe.type != fourCc("infe")) continue;
        Reader e(data + infe.body, infe.size);
        const uint64_t v = e.read(4) >> 24;
        if (v < 2) continue;  // no item type before version 2
        const auto id = static_cast<uint32_t>(e.read(v == 2 ? 2 : 4));
        e.read(2);  // protection index
        const auto type = static_cast<uint32_t>(e.read(4));
        if (!e.failed() && type == fourCc("Exif")) return id;
    }
    return std::nullopt;
}

// The item's bytes from its extents in the item location box: in the file (construction method
// 0) or in the "idat" box (1). Items built from other items (2) are not EXIF's way.
std::optional<QByteArray> itemBytes(const uint8_t* data, size_t fileSize, const Box& iloc,
                                    const std::optional<Box>& idat, uint32_t wanted) {
    Reader r(data + iloc.body, iloc.size);
    const uint64_t version = r.read(4) >> 24;
    if (version > 2) return std::nullopt;
    const uint64_t sizes = r.read(2);
    const auto offsetSize = static_cast<unsigned>(sizes >> 12 & 15);
    const auto lengthSize = static_cast<unsigned>(sizes >> 8 & 15);
    const auto baseSize = static_cast<unsigned>(sizes >> 4 & 15);
    const auto indexSize = version == 0 ? 0u : static_cast<unsigned>(sizes & 15);
    for (unsigned s : {offsetSize, lengthSize, baseSize, indexSize})
        if (s != 0 && s != 4 && s != 8) return std::nullopt;
    const uint64_t items = r.read(version < 2 ? 2 : 4);
    for (uint64_t i = 0; i < items && !r.failed(); ++i) {
        const uint64_t id = r.read(version < 2 ? 2 : 4);
        const uint64_t method = version == 0 ? 0 : r.read(2) & 15;
        r.read(2);  // data reference index
        const uint64_t base = r.read(baseSize);
        const uint64_t extents = r.read(2);
        QByteArray out;
        for (uint64_t x = 0; x < extents && !r.failed(); ++x) {
            r.read(indexSize);
            const uint64_t offset = r.read(offsetSize);
            const uint64_t length = r.read(lengthSize);
            if (id != wanted) continue;
            if (method > 1 || (method == 1 && !idat)) return std::nullopt;
            // Where the offsets count from, and how far the bytes go.
            const size_t origin = method == 0 ? 0 : idat->body;
            const size_t end = method == 0 ? fileSize : idat->body + idat->size;
            if (base > end - origin || offset > end - origin - base) return std::nullopt;
            const size_t from = origin + static_cast<size_t>(base + offset);
            // Length 0 is the rest; a file cut short keeps what it has.
            const uint64_t available = end - from;
            const uint64_t take = length == 0 ? available : std::min(length, available);
            if (take > kMaxExifBytes - static_cast<uint64_t>(out.size())) return std::nullopt;
            out.append(reinterpret_cast<const char*>(data + from), static_cast<qsizetype>(take));
        }
        if (r.failed()) return std::nullopt;
        if (id == wanted) return out;
    }
    return std::nullopt;
}

}  // namespace

QByteArray heifExif(QByteArrayView file) {
    const auto* data = reinterpret_cast<const uint8_t*>(file.data());
    const auto size = static_cast<size_t>(file.size());
    if (size < 12 || std::memcmp(data + 4, "ftyp", 4) != 0) return {};
    std::optional<Box> meta;
    Boxes top(data, 0, size);
    for (Box b; top.next(b);)
        if (b.type == fourCc("meta")) {
            meta = b;
            break;
        }
    if (!meta) return {};
    // The meta box is a full box: version and flags come before its children.
    const std::optional<Box> iinf = child(data, *meta, 4, fourCc("iinf"));
    const std::optional<Box> iloc = child(data, *meta, 4, fourCc("iloc"));
    if (!iinf || !iloc) return {};
    const std::optional<uint32_t> id = exifItemId(data, *iinf);
    if (!id) return {};
    const std::optional<QByteArray> item =
        itemBytes(data, size, *iloc, child(data, *meta, 4, fourCc("idat")), *id);
    // The item opens with the offset of the TIFF header from the end of that offset.
    if (!item || item->size() < 4) return {};
    const auto offset = static_cast<uint32_t>(static_cast<uint8_t>(item->at(0))) << 24 |
                        static_cast<uint32_t>(static_cast<uint8_t>(item->at(1))) << 16 |
                        static_cast<uint32_t>(static_cast<uint8_t>(item->at(2))) << 8 |
                        static_cast<uint8_t>(item->at(3));
    if (offset > static_cast<uint64_t>(item->size()) - 4) return {};
    QByteArray tiff = item->mid(4 + static_cast<qsizetype>(offset));
    // Some writers leave the JPEG segment's "Exif" prefix before the header.
    if (tiff.startsWith(QByteArrayView("Exif\0\0", 6))) tiff.remove(0, 6);
    return tiff;
}

}  // namespace pelorin
