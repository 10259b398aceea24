// Our resampler for the filter numbers. Separable: the weights of every output column and row
// are computed once, then one pass runs along the rows and one down the columns, in 14-bit fixed
// point. On x86 both passes use SIMD (AVX2 down the columns, SSSE3 along the rows) with the plain
// loops below as the fallback; the horizontal pass is the dearer one, so the order that gives it
// fewer rows is chosen.
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "imaging/decoders_p.h"
#include "imaging/imageops.h"

namespace pelorin {

namespace {

// The plain horizontal pass, which does the columns the SIMD one leaves, is built twice, for AVX2
// and for plain x86-64, and the loader picks one.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define PELORIN_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PELORIN_CLONES
#endif

constexpr int kBits = 14;
constexpr int kOne = 1 << kBits;
constexpr int kHalf = 1 << (kBits - 1);
constexpr int64_t kMaxOutputPixels = int64_t{1} << 28;

enum class Kind { Stretch, Nearest, Tent, BSpline, CatmullRom };

Kind kindOf(int filter) {
    switch (filter) {
        case 1:
        case 8:
        case 10:
            return Kind::Tent;
        case 4:
            return Kind::BSpline;
        case 7:
            return Kind::Nearest;
        case 11:
            return Kind::CatmullRom;
        default:
            return Kind::Stretch;
    }
}

double support(Kind kind) {
    return kind == Kind::Tent ? 1.0 : 2.0;
}

double kernel(Kind kind, double x) {
    x = std::fabs(x);
    switch (kind) {
        case Kind::Tent:
            return x < 1 ? 1 - x : 0;
        case Kind::BSpline:
            if (x < 1) return (4 - 6 * x * x + 3 * x * x * x) / 6;
            if (x < 2) return (2 - x) * (2 - x) * (2 - x) / 6;
            return 0;
        case Kind::CatmullRom:  // Keys' cubic with a = -0.5
            if (x < 1) return 1.5 * x * x * x - 2.5 * x * x + 1;
            if (x < 2) return -0.5 * x * x * x + 2.5 * x * x - 4 * x + 2;
            return 0;
        default:
            return 0;
    }
}

inline uint8_t clamp8(int v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Fixed-point weights of the source pixels that make each output coordinate of a range.
struct Taps {
    std::vector<int> start, count;
    std::vector<int16_t> weights;  // `stride` per output coordinate
    int stride = 0;
    int maxCount = 0;
    bool uniform = false;  // every count equals maxCount
    [[nodiscard]] int size() const { return static_cast<int>(start.size()); }
    [[nodiscard]] const int16_t* weight(int i) const {
        return weights.data() + static_cast<size_t>(i) * stride;
    }
};

// Gives every coordinate the same number of taps (zero weights added, within the source), so
// that the horizontal pass can run a loop of fixed length the compiler unrolls.
void padTaps(Taps& t, int inLen) {
    const int n = t.maxCount;
    if (n > inLen || n > t.stride) return;
    for (int j = 0; j < t.size(); ++j) {
        const int c = t.count[j];
        if (c == n) continue;
        const int s = std::min(t.start[j], inLen - n);
        int16_t* w = t.weights.data() + static_cast<size_t>(j) * t.stride;
        const int shift = t.start[j] - s;
        std::memmove(w + shift, w, static_cast<size_t>(c) * sizeof(int16_t));
        std::fill(w, w + shift, int16_t{0});
        std::fill(w + shift + c, w + n, int16_t{0});
        t.start[j] = s;
        t.count[j] = n;
    }
    t.uniform = true;
}

// Output coordinates first .. first + n - 1 of an output `outLen` long made from `inLen` source
// pixels. Pixel i covers [i, i + 1); taps beyond the edges are dropped and the rest renormalised.
Taps makeTaps(Kind kind, int inLen, int outLen, int first, int n) {
    const double scale = static_cast<double>(inLen) / outLen;
    const double filterScale = std::max(1.0, scale);
    const double reach = support(kind) * filterScale;
    Taps t;
    t.stride = static_cast<int>(std::ceil(reach)) * 2 + 2;
    t.start.resize(n);
    t.count.resize(n);
    t.weights.assign(static_cast<size_t>(n) * t.stride, 0);
    std::vector<double> w(t.stride);
    for (int j = 0; j < n; ++j) {
        const double centre = (first + j + 0.5) * scale;
        int lo = std::max(0, static_cast<int>(std::floor(centre - reach)));
        const int hi = std::min(inLen, static_cast<int>(std::ceil(centre + reach)));
        int count = 0;
        double sum = 0;
        for (int i = lo; i < hi && count < t.stride; ++i) {
            const double v = kernel(kind, (i + 0.5 - centre) / filterScale);
            if (count == 0 && v == 0) {
                ++lo;  // leading zero weight
                continue;
            }
            w[count++] = v;
            sum += v;
        }
        while (count > 0 && w[count - 1] == 0) --count;
        int16_t* q = t.weights.data() + static_cast<size_t>(j) * t.stride;
        if (count == 0 || sum <= 0) {  // cannot happen for these kernels; nearest pixel then
            lo = std::clamp(static_cast<int>(centre), 0, inLen - 1);
            count = 1;
            q[0] = kOne;
        } else {
            int total = 0, largest = 0;
            for (int k = 0; k < count; ++k) {
                q[k] = static_cast<int16_t>(std::lround(w[k] / sum * kOne));
                total += q[k];
                if (q[k] > q[largest]) largest = k;
            }
            // Exactly one in all, so that a flat colour stays flat.
            q[largest] = static_cast<int16_t>(q[largest] + (kOne - total));
        }
        t.start[j] = lo;
        t.count[j] = count;
        t.maxCount = std::max(t.maxCount, count);
    }
    padTaps(t, inLen);
    return t;
}

// Rows of `rowBytes` bytes: output row j (j0 <= j < j1, written from dst's first row on) = the
// sum over its taps of source rows.
void verticalPass(const uint8_t* src, qsizetype srcBpl, int rowBytes, const Taps& t, int j0, int j1,
                  uint8_t* dst, qsizetype dstBpl) {
    constexpr int kChunk = 1536;
    alignas(32) int32_t acc[kChunk];
    for (int j = j0; j < j1; ++j) {
        const int16_t* w = t.weight(j);
        const uint8_t* first = src + static_cast<qsizetype>(t.start[j]) * srcBpl;
        uint8_t* out = dst + (j - j0) * dstBpl;
        for (int x0 = 0; x0 < rowBytes; x0 += kChunk) {
            const int n = std::min(kChunk, rowBytes - x0);
            for (int i = 0; i < n; ++i) acc[i] = kHalf;
            for (int k = 0; k < t.count[j]; ++k) {
                const uint8_t* row = first + k * srcBpl + x0;
                const int32_t wk = w[k];
                for (int i = 0; i < n; ++i) acc[i] += row[i] * wk;
            }
            for (int i = 0; i < n; ++i) out[x0 + i] = clamp8(acc[i] >> kBits);
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define PELORIN_X86_PASSES 1

// The vertical pass two source rows at a time: their bytes widened and interleaved into 16-bit
// pairs, one multiply-add per pair of taps gives eight sums. The unpacking works within each
// 128-bit lane, and the packing at the end undoes it in the same lanes, so bytes keep their order.
__attribute__((target("avx2"))) void verticalAvx2(const uint8_t* src, qsizetype srcBpl, int rowBytes,
                                                  const Taps& t, int j0, int j1, uint8_t* dst,
                                                  qsizetype dstBpl) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i half = _mm256_set1_epi32(kHalf);
    for (int j = j0; j < j1; ++j) {
        const int16_t* w = t.weight(j);
        const int count = t.count[j];
        const uint8_t* first = src + static_cast<qsizetype>(t.start[j]) * srcBpl;
        uint8_t* out = dst + (j - j0) * dstBpl;
        int x = 0;
        for (; x + 32 <= rowBytes; x += 32) {
            __m256i a0 = half, a1 = half, a2 = half, a3 = half;
            for (int k = 0; k < count; k += 2) {
                const bool pair = k + 1 < count;
                const __m256i r0 =
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + k * srcBpl + x));
                const __m256i r1 =
                    pair ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + (k + 1) * srcBpl + x))
                         : zero;
                const __m256i wk = _mm256_set1_epi32(static_cast<int>(static_cast<uint16_t>(w[k])) |
                                                     (pair ? static_cast<int>(w[k + 1]) * 65536 : 0));
                const __m256i lo0 = _mm256_unpacklo_epi8(r0, zero), lo1 = _mm256_unpacklo_epi8(r1, zero);
                const __m256i hi0 = _mm256_unpackhi_epi8(r0, zero), hi1 = _mm256_unpackhi_epi8(r1, zero);
                a0 = _mm256_add_epi32(a0, _mm256_madd_epi16(_mm256_unpacklo_epi16(lo0, lo1), wk));
                a1 = _mm256_add_epi32(a1, _mm256_madd_epi16(_mm256_unpackhi_epi16(lo0, lo1), wk));
                a2 = _mm256_add_epi32(a2, _mm256_madd_epi16(_mm256_unpacklo_epi16(hi0, hi1), wk));
                a3 = _mm256_add_epi32(a3, _mm256_madd_epi16(_mm256_unpackhi_epi16(hi0, hi1), wk));
            }
            const __m256i lo = _mm256_packs_epi32(_mm256_srai_epi32(a0, kBits), _mm256_srai_epi32(a1, kBits));
            const __m256i hi = _mm256_packs_epi32(_mm256_srai_epi32(a2, kBits), _mm256_srai_epi32(a3, kBits));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(lo, hi));
        }
        for (; x < rowBytes; ++x) {
            int acc = kHalf;
            for (int k = 0; k < count; ++k) acc += first[k * srcBpl + x] * w[k];
            out[x] = clamp8(acc >> kBits);
        }
    }
}

bool haveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

bool haveSsse3() {
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}
#endif

void verticalRows(const uint8_t* src, qsizetype srcBpl, int rowBytes, const Taps& t, int j0, int j1,
                  uint8_t* dst, qsizetype dstBpl) {
#ifdef PELORIN_X86_PASSES
    if (haveAvx2()) return verticalAvx2(src, srcBpl, rowBytes, t, j0, j1, dst, dstBpl);
#endif
    verticalPass(src, srcBpl, rowBytes, t, j0, j1, dst, dstBpl);
}

// RGB pixels along each of `rows` rows, output columns x0 .. x1 - 1; N > 0: every coordinate
// has N taps.
template <int N>
PELORIN_CLONES void horizontalRows(const uint8_t* src, qsizetype srcBpl, int rows, const Taps& t,
                                   uint8_t* dst, qsizetype dstBpl, int x0, int x1) {
    // Locals, since stores through uint8_t pointers would otherwise reload the vectors' data.
    const int* starts = t.start.data();
    const int* counts = t.count.data();
    const int16_t* weights = t.weights.data();
    const int stride = t.stride;
    // Two rows at a time share the weights and give the processor independent sums to overlap.
    int y = 0;
    for (; y + 1 < rows; y += 2) {
        const uint8_t* in0 = src + y * srcBpl;
        const uint8_t* in1 = in0 + srcBpl;
        uint8_t* out0 = dst + y * dstBpl + x0 * 3;
        uint8_t* out1 = out0 + dstBpl;
        for (int x = x0; x < x1; ++x, out0 += 3, out1 += 3) {
            const int16_t* w = weights + static_cast<size_t>(x) * stride;
            const int at = starts[x] * 3;
            const uint8_t* p = in0 + at;
            const uint8_t* q = in1 + at;
            int r0 = kHalf, g0 = kHalf, b0 = kHalf, r1 = kHalf, g1 = kHalf, b1 = kHalf;
            const int count = N > 0 ? N : counts[x];
            for (int k = 0; k < count; ++k, p += 3, q += 3) {
                const int wk = w[k];
                r0 += p[0] * wk;
                g0 += p[1] * wk;
                b0 += p[2] * wk;
                r1 += q[0] * wk;
                g1 += q[1] * wk;
                b1 += q[2] * wk;
            }
            out0[0] = clamp8(r0 >> kBits);
            out0[1] = clamp8(g0 >> kBits);
            out0[2] = clamp8(b0 >> kBits);
            out1[0] = clamp8(r1 >> kBits);
            out1[1] = clamp8(g1 >> kBits);
            out1[2] = clamp8(b1 >> kBits);
        }
    }
    for (; y < rows; ++y) {
        const uint8_t* in = src + y * srcBpl;
        uint8_t* out = dst + y * dstBpl + x0 * 3;
        for (int x = x0; x < x1; ++x, out += 3) {
            const int16_t* w = weights + static_cast<size_t>(x) * stride;
            const uint8_t* p = in + starts[x] * 3;
            int r = kHalf, g = kHalf, b = kHalf;
            const int count = N > 0 ? N : counts[x];
            for (int k = 0; k < count; ++k, p += 3) {
                r += p[0] * w[k];
                g += p[1] * w[k];
                b += p[2] * w[k];
            }
            out[0] = clamp8(r >> kBits);
            out[1] = clamp8(g >> kBits);
            out[2] = clamp8(b >> kBits);
        }
    }
}

void horizontalScalar(const uint8_t* src, qsizetype srcBpl, int rows, const Taps& t, uint8_t* dst,
                      qsizetype dstBpl, int x0, int x1) {
    switch (t.uniform ? t.maxCount : 0) {
        case 1:
            return horizontalRows<1>(src, srcBpl, rows, t, dst, dstBpl, x0, x1);
        case 2:
            return horizontalRows<2>(src, srcBpl, rows, t, dst, dstBpl, x0, x1);
        case 3:
            return horizontalRows<3>(src, srcBpl, rows, t, dst, dstBpl, x0, x1);
        case 4:
            return horizontalRows<4>(src, srcBpl, rows, t, dst, dstBpl, x0, x1);
        case 5:
            return horizontalRows<5>(src, srcBpl, rows, t, dst, dstBpl, x0, x1);
        case 6:
            return horizontalRows<6>(src, srcBpl, rows, t, dst, dstBpl, x0, x1);
        case 7:
            return horizontalRows<7>(src, srcBpl, rows, t, dst, dstBpl, x0, x1);
        case 8:
            return horizontalRows<8>(src, srcBpl, rows, t, dst, dstBpl, x0, x1);
        default:
            return horizontalRows<0>(src, srcBpl, rows, t, dst, dstBpl, x0, x1);
    }
}

#ifdef PELORIN_X86_PASSES
__attribute__((target("ssse3"))) inline __m128i spreadPair(const uint8_t* p, __m128i spread) {
    return _mm_shuffle_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), spread);
}

__attribute__((target("ssse3"))) inline void pack(__m128i acc, uint8_t* out) {
    acc = _mm_srai_epi32(acc, kBits);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(acc, acc), acc);
    const uint32_t v = static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
    std::memcpy(out, &v, 3);
}
#endif

// The horizontal pass for one set of taps, prepared once and run on any number of rows.
class HorizontalPass {
public:
    HorizontalPass(const Taps& t, int srcWidth) : t_(t) {
#ifdef PELORIN_X86_PASSES
        if (!t.uniform || t.maxCount > 32 || !haveSsse3()) return;
        // Each coordinate's weights as pairs (w0 w1 w0 w1 w0 w1 0 0); only the columns whose 8-byte
        // loads stay inside the row go the fast way, so that no read passes the end of a buffer.
        pairs_ = (t.maxCount + 1) / 2;
        pw_.assign(static_cast<size_t>(t.size()) * pairs_ * 8, 0);
        for (int x = 0; x < t.size(); ++x) {
            const int16_t* w = t.weight(x);
            int16_t* q = pw_.data() + static_cast<size_t>(x) * pairs_ * 8;
            for (int k = 0; k < t.maxCount; ++k)
                for (int c = 0; c < 3; ++c) q[(k / 2) * 8 + c * 2 + (k % 2)] = w[k];
            if ((t.start[x] + 2 * (pairs_ - 1)) * 3 + 8 <= srcWidth * 3) safe_ = x + 1;
        }
#else
        (void)srcWidth;
#endif
    }

    void run(const uint8_t* src, qsizetype srcBpl, int rows, uint8_t* dst, qsizetype dstBpl) const {
#ifdef PELORIN_X86_PASSES
        if (safe_ > 0) ssse3(src, srcBpl, rows, dst, dstBpl);
#endif
        if (safe_ < t_.size()) horizontalScalar(src, srcBpl, rows, t_, dst, dstBpl, safe_, t_.size());
    }

private:
#ifdef PELORIN_X86_PASSES
    // The same sums as horizontalRows, two taps at a time: the pixels k and k + 1 of an 8-byte
    // load are spread to 16-bit lanes (r r g g b b 0 0), and one multiply-add per pair gives r, g
    // and b.
    __attribute__((target("ssse3"))) void ssse3(const uint8_t* src, qsizetype srcBpl, int rows, uint8_t* dst,
                                                qsizetype dstBpl) const {
        const int* starts = t_.start.data();
        const int16_t* weights = pw_.data();
        const int pairs = pairs_;
        const int safe = safe_;
        const __m128i spread = _mm_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1);
        const __m128i half = _mm_set1_epi32(kHalf);
        int y = 0;
        for (; y + 1 < rows; y += 2) {
            const uint8_t* in0 = src + y * srcBpl;
            const uint8_t* in1 = in0 + srcBpl;
            uint8_t* out0 = dst + y * dstBpl;
            uint8_t* out1 = out0 + dstBpl;
            for (int x = 0; x < safe; ++x) {
                const int16_t* w = weights + static_cast<size_t>(x) * pairs * 8;
                const uint8_t* p = in0 + starts[x] * 3;
                const uint8_t* q = in1 + starts[x] * 3;
                __m128i a0 = half, a1 = half;
                for (int k = 0; k < pairs; ++k) {
                    const __m128i wk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + k * 8));
                    a0 = _mm_add_epi32(a0, _mm_madd_epi16(spreadPair(p + k * 6, spread), wk));
                    a1 = _mm_add_epi32(a1, _mm_madd_epi16(spreadPair(q + k * 6, spread), wk));
                }
                pack(a0, out0 + x * 3);
                pack(a1, out1 + x * 3);
            }
        }
        for (; y < rows; ++y) {
            const uint8_t* in = src + y * srcBpl;
            uint8_t* out = dst + y * dstBpl;
            for (int x = 0; x < safe; ++x) {
                const int16_t* w = weights + static_cast<size_t>(x) * pairs * 8;
                const uint8_t* p = in + starts[x] * 3;
                __m128i a = half;
                for (int k = 0; k < pairs; ++k)
                    a = _mm_add_epi32(
                        a, _mm_madd_epi16(spreadPair(p + k * 6, spread),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + k * 8))));
                pack(a, out + x * 3);
            }
        }
    }
#endif

    const Taps& t_;
    std::vector<int16_t> pw_;
    int pairs_ = 0;
    int safe_ = 0;
};

// Source index of each output coordinate for the two unfiltered kinds.
std::vector<int> indexMap(Kind kind, int inLen, int outLen, int first, int n) {
    std::vector<int> map(n);
    for (int j = 0; j < n; ++j) {
        const int64_t o = first + j;
        const int64_t i =
            kind == Kind::Nearest ? ((2 * o + 1) * inLen) / (2 * int64_t{outLen}) : (o * inLen) / outLen;
        map[j] = static_cast<int>(std::min<int64_t>(i, inLen - 1));
    }
    return map;
}

// Fills `out` (at pixel offset dx, dy) with the visible window `vis` of src resampled to w x h;
// false when memory runs out.
bool resampleInto(const QImage& src, int w, int h, const QRect& vis, Kind kind, QImage& out, int dx, int dy) {
    const int sw = src.width(), sh = src.height();
    uint8_t* outBits = out.bits() + dy * out.bytesPerLine() + dx * 3;
    const qsizetype outBpl = out.bytesPerLine();
    if (kind == Kind::Stretch || kind == Kind::Nearest || (sw == w && sh == h)) {
        // Same size: every kind maps pixel i to pixel i.
        const Kind k = (sw == w && sh == h) ? Kind::Stretch : kind;
        const std::vector<int> xs = indexMap(k, sw, w, vis.x(), vis.width());
        const std::vector<int> ys = indexMap(k, sh, h, vis.y(), vis.height());
        for (int j = 0; j < vis.height(); ++j) {
            uint8_t* row = outBits + j * outBpl;
            if (j > 0 && ys[j] == ys[j - 1]) {
                std::memcpy(row, row - outBpl, static_cast<size_t>(vis.width()) * 3);
                continue;
            }
            const uint8_t* in = src.constScanLine(ys[j]);
            for (int i = 0; i < vis.width(); ++i) std::memcpy(row + i * 3, in + xs[i] * 3, 3);
        }
        return true;
    }
    const Taps cols = makeTaps(kind, sw, w, vis.x(), vis.width());
    const Taps rows = makeTaps(kind, sh, h, vis.y(), vis.height());
    const int firstRow = rows.start.front();
    int lastRow = firstRow;
    for (int j = 0; j < rows.size(); ++j) lastRow = std::max(lastRow, rows.start[j] + rows.count[j]);
    const int64_t srcRows = lastRow - firstRow;
    // The per-pixel horizontal pass is the dearer one: give it the fewer rows. The order depends
    // on the whole output's height only, so that a window equals the same part of the whole.
    const HorizontalPass horizontal(cols, sw);
    if (h <= sh) {
        // A strip of rows at a time, so that the rows between the passes stay in the cache.
        constexpr int kStrip = 16;
        const qsizetype midBpl = qsizetype{sw} * 3;
        const std::unique_ptr<uint8_t[]> mid(new (std::nothrow)
                                                 uint8_t[static_cast<size_t>(midBpl) * kStrip]);
        if (!mid) return false;
        for (int j0 = 0; j0 < vis.height(); j0 += kStrip) {
            const int j1 = std::min(vis.height(), j0 + kStrip);
            verticalRows(src.constBits(), src.bytesPerLine(), sw * 3, rows, j0, j1, mid.get(), midBpl);
            horizontal.run(mid.get(), midBpl, j1 - j0, outBits + j0 * outBpl, outBpl);
        }
    } else {
        const qsizetype midBpl = qsizetype{vis.width()} * 3;
        const std::unique_ptr<uint8_t[]> mid(new (std::nothrow)
                                                 uint8_t[static_cast<size_t>(midBpl) * srcRows]);
        if (!mid) return false;
        horizontal.run(src.constScanLine(firstRow), src.bytesPerLine(), static_cast<int>(srcRows), mid.get(),
                       midBpl);
        Taps shifted = rows;
        for (int& s : shifted.start) s -= firstRow;
        verticalRows(mid.get(), midBpl, vis.width() * 3, shifted, 0, shifted.size(), outBits, outBpl);
    }
    return true;
}

}  // namespace

QImage resampleWindow(const QImage& image, int w, int h, const QRect& part, int filter) {
    if (image.isNull() || w < 1 || h < 1 || part.isEmpty()) return {};
    if (int64_t{part.width()} * part.height() > kMaxOutputPixels) return {};
    const QImage src = to24Bits(image);
    QImage out = imaging::newBitmap(part.width(), part.height());
    if (src.isNull() || out.isNull()) return {};
    const QRect vis = part.intersected(QRect(0, 0, w, h));
    if (vis != part) out.fill(Qt::white);
    if (!vis.isEmpty() &&
        !resampleInto(src, w, h, vis, kindOf(filter), out, vis.x() - part.x(), vis.y() - part.y()))
        return {};
    return out;
}

QImage resampleTo(const QImage& image, int w, int h, int filter) {
    if (image.isNull() || w < 1 || h < 1 || int64_t{w} * h > kMaxOutputPixels) return {};
    if (image.size() == QSize(w, h)) return to24Bits(image);
    return resampleWindow(image, w, h, QRect(0, 0, w, h), filter);
}

QImage stretch(const QImage& image, int w, int h) {
    return resampleTo(image, w, h, 0);
}

}  // namespace pelorin
