#pragma once
// Geometry and colour types shared by the whole engine. Coordinates are in twips (1/20 pixel)
// unless a name says pixels.

#include <algorithm>
#include <cstdint>

namespace sonavel {

constexpr double kTwipsPerPixel = 20.0;

struct TPoint {
    double X = 0, Y = 0;
};

struct TRect { // twips; an empty rectangle has XMin > XMax
    int32_t XMin = 0, XMax = 0, YMin = 0, YMax = 0;
    int32_t Width() const { return XMax - XMin; }
    int32_t Height() const { return YMax - YMin; }
    bool Empty() const { return XMax <= XMin || YMax <= YMin; }
};

// Bounds in floating point for computed geometry (after transforms).
struct TBounds {
    double XMin = 0, YMin = 0, XMax = -1, YMax = -1;
    bool Valid() const { return XMax >= XMin && YMax >= YMin; }
    void Include(double x, double y) {
        if (!Valid()) {
            XMin = XMax = x;
            YMin = YMax = y;
            return;
        }
        XMin = std::min(XMin, x);
        XMax = std::max(XMax, x);
        YMin = std::min(YMin, y);
        YMax = std::max(YMax, y);
    }
    void Include(const TBounds& other) {
        if (!other.Valid()) return;
        Include(other.XMin, other.YMin);
        Include(other.XMax, other.YMax);
    }
};

// The SWF MATRIX: x' = A*x + C*y + Tx, y' = B*x + D*y + Ty (translation in twips).
struct TMatrix {
    double A = 1, B = 0, C = 0, D = 1, Tx = 0, Ty = 0;

    static TMatrix Translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static TMatrix Scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

    TPoint Apply(TPoint p) const { return {A * p.X + C * p.Y + Tx, B * p.X + D * p.Y + Ty}; }
    TPoint ApplyVector(TPoint p) const { return {A * p.X + C * p.Y, B * p.X + D * p.Y}; }
    // (*this) * other: apply other first, then this.
    TMatrix operator*(const TMatrix& o) const {
        return {A * o.A + C * o.B,       B * o.A + D * o.B,       A * o.C + C * o.D,
                B * o.C + D * o.D,       A * o.Tx + C * o.Ty + Tx, B * o.Tx + D * o.Ty + Ty};
    }
    double Determinant() const { return A * D - B * C; }
    TMatrix Inverted() const {
        double det = Determinant();
        if (det == 0) return {0, 0, 0, 0, -Tx, -Ty};
        double ia = D / det, ib = -B / det, ic = -C / det, id = A / det;
        return {ia, ib, ic, id, -(ia * Tx + ic * Ty), -(ib * Tx + id * Ty)};
    }
    TBounds Apply(const TBounds& b) const {
        TBounds out;
        if (!b.Valid()) return out;
        for (TPoint p : {TPoint{b.XMin, b.YMin}, TPoint{b.XMax, b.YMin}, TPoint{b.XMin, b.YMax},
                         TPoint{b.XMax, b.YMax}}) {
            TPoint q = Apply(p);
            out.Include(q.X, q.Y);
        }
        return out;
    }
    bool operator==(const TMatrix&) const = default;
};

struct TRgba {
    uint8_t R = 0, G = 0, B = 0, A = 255;
    bool operator==(const TRgba&) const = default;
    uint32_t Argb() const { return (uint32_t(A) << 24) | (uint32_t(R) << 16) | (uint32_t(G) << 8) | B; }
};

// The SWF CXFORMWITHALPHA: channel' = clamp(channel * Mult + Add), Mult as a factor (256 = 1.0 in the file).
struct TColorTransform {
    double RMult = 1, GMult = 1, BMult = 1, AMult = 1;
    double RAdd = 0, GAdd = 0, BAdd = 0, AAdd = 0; // in 0..255 units

    bool IsIdentity() const {
        return RMult == 1 && GMult == 1 && BMult == 1 && AMult == 1 && RAdd == 0 && GAdd == 0 && BAdd == 0 &&
               AAdd == 0;
    }
    // (*this) * inner: apply inner first, then this.
    TColorTransform operator*(const TColorTransform& in) const {
        return {RMult * in.RMult, GMult * in.GMult, BMult * in.BMult, AMult * in.AMult,
                RAdd + RMult * in.RAdd, GAdd + GMult * in.GAdd, BAdd + BMult * in.BAdd, AAdd + AMult * in.AAdd};
    }
    TRgba Apply(TRgba c) const {
        auto ch = [](double v, double m, double a) {
            return uint8_t(std::clamp(v * m + a, 0.0, 255.0));
        };
        return {ch(c.R, RMult, RAdd), ch(c.G, GMult, GAdd), ch(c.B, BMult, BAdd), ch(c.A, AMult, AAdd)};
    }
    bool operator==(const TColorTransform&) const = default;
};

// Fixed-point numbers as SWF stores them.
inline double Fixed16(int32_t raw) { return raw / 65536.0; }  // 16.16
inline double Fixed8(int16_t raw) { return raw / 256.0; }     // 8.8

} // namespace sonavel
