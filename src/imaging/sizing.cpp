// The four sizing rules. Every division is done in floating point, in the order the rules write
// it; "round" is to the nearest integer with halves to even (nearbyint in the default rounding
// mode).
#include <QtGlobal>
#include <cmath>
#include <limits>

#include "imaging/imageops.h"

namespace pelorin {

namespace {

// Rounded, or -1 when the value is not a usable size (NaN, infinite, beyond int).
int roundEven(double v) {
    const double r = std::nearbyint(v);
    if (!(r >= 0 && r <= std::numeric_limits<int>::max())) return -1;
    return static_cast<int>(r);
}

QSize result(int w, int h) {
    if (w <= 0 || h <= 0) return {};
    return QSize(w, h);
}

}  // namespace

QSize fitLongSideSize(QSize full, int v) {
    const double w0 = full.width(), h0 = full.height();
    if (full.isEmpty() || v <= 0) return {};
    if (v < h0 || v < w0) {
        if (w0 > h0) return result(v, roundEven(h0 / w0 * v));
        return result(roundEven(w0 / h0 * v), v);
    }
    return full;
}

QSize fillSquareScaledSize(QSize full, int v) {
    const double w0 = full.width(), h0 = full.height();
    if (full.isEmpty() || v <= 0) return {};
    if (v < h0 || v < w0) {
        if (w0 > h0) return result(roundEven(w0 / h0 * v), v);
        return result(v, roundEven(h0 / w0 * v));
    }
    return full;
}

QRect fillSquareCrop(QSize scaled, int v) {
    const int w = scaled.width(), h = scaled.height();
    if (scaled.isEmpty() || v <= 0) return {};
    if (v < w || v < h) {
        if (w > h) return QRect(static_cast<int>(std::nearbyint((w - static_cast<double>(v)) / 2)), 0, v, v);
        return QRect(0, static_cast<int>(std::nearbyint((h - static_cast<double>(v)) / 2)), v, v);
    }
    // The picture fits inside the square: a window reaching beyond it centres it.
    return QRect(static_cast<int>(std::nearbyint((w - static_cast<double>(v)) / 2)),
                 static_cast<int>(std::nearbyint((h - static_cast<double>(v)) / 2)), v, v);
}

QSize fitBoxSize(QSize full, int width, int height) {
    const double w0 = full.width(), h0 = full.height();
    if (full.isEmpty() || width <= 0 || height <= 0) return {};
    int w = full.width(), h = full.height();
    if (height < h || width < w) {
        if (width < w) {
            w = width;
            h = roundEven(h0 / w0 * width);
        }
        if (height < h) {
            h = height;
            w = roundEven(w0 / h0 * height);
        }
    }
    return result(w, h);
}

QSize keepAreaSize(QSize full, int width, int height) {
    const double w0 = full.width(), h0 = full.height();
    if (full.isEmpty() || width <= 0 || height <= 0) return {};
    const double a = static_cast<double>(width) * height;
    const double hv = std::nearbyint(std::sqrt(a / (w0 / h0)));
    const double wv = std::nearbyint(a / hv);  // infinite when hv is 0: then only hv applies
    int w = full.width(), h = full.height();
    if (hv < h || wv < w) {
        if (wv < w) {
            w = roundEven(wv);
            h = roundEven(h0 / w0 * wv);
        }
        if (hv < h) {
            h = roundEven(hv);
            w = roundEven(hv * w0 / h0);
        }
    }
    return result(w, h);
}

QImage FitLongSide(const QImage& image, QSize full, int v, int filter) {
    const QSize s = fitLongSideSize(full, v);
    return s.isEmpty() ? QImage() : resampleTo(image, s.width(), s.height(), filter);
}

QImage FillSquare(const QImage& image, QSize full, int v, int filter) {
    const QSize s = fillSquareScaledSize(full, v);
    if (s.isEmpty()) return {};
    // Only the kept square is computed: a very wide picture scaled to height v would be huge.
    return resampleWindow(image, s.width(), s.height(), fillSquareCrop(s, v), filter);
}

QImage FitBox(const QImage& image, QSize full, int w, int h, int filter) {
    const QSize s = fitBoxSize(full, w, h);
    return s.isEmpty() ? QImage() : resampleTo(image, s.width(), s.height(), filter);
}

QImage KeepArea(const QImage& image, QSize full, int w, int h, int filter) {
    const QSize s = keepAreaSize(full, w, h);
    return s.isEmpty() ? QImage() : resampleTo(image, s.width(), s.height(), filter);
}

}  // namespace pelorin
