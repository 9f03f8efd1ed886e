#pragma once
// Plain value types the writer encodes: colours, fixed-point matrices, colour transforms and
// rectangles, all in the units the file stores (twips, 16.16 and 8.8 fixed point), so a test can
// state exact bytes.

#include <cmath>
#include <cstdint>

namespace sonavel::swfwriter {

constexpr int32_t kTwips = 20; // twips per pixel

inline int32_t Px(double pixels) {
    return int32_t(std::lround(pixels * kTwips));
}
inline int32_t Fixed16(double v) {
    return int32_t(std::lround(v * 65536.0));
}
inline int16_t Fixed8(double v) {
    return int16_t(std::lround(v * 256.0));
}

struct TColor {
    uint8_t R = 0, G = 0, B = 0, A = 255;
    static TColor Rgb(uint32_t rgb) { return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255}; }
    static TColor Rgba(uint32_t rgba) {
        return {uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)};
    }
    bool operator==(const TColor&) const = default;
};

// RECT in twips.
struct TSwfRect {
    int32_t XMin = 0, XMax = 0, YMin = 0, YMax = 0;
    static TSwfRect Pixels(double x, double y, double w, double h) {
        return {Px(x), Px(x + w), Px(y), Px(y + h)};
    }
    bool operator==(const TSwfRect&) const = default;
};

// MATRIX as stored: x' = ScaleX*x + Rotate1*y + TranslateX, y' = Rotate0*x + ScaleY*y + TranslateY.
// Scale and rotate terms are 16.16 fixed point, translation in twips.
struct TSwfMatrix {
    int32_t ScaleX = 65536, ScaleY = 65536;
    int32_t Rotate0 = 0, Rotate1 = 0;
    int32_t TranslateX = 0, TranslateY = 0;

    static TSwfMatrix Translate(int32_t tx, int32_t ty) { return {65536, 65536, 0, 0, tx, ty}; }
    static TSwfMatrix Scale(double sx, double sy, int32_t tx = 0, int32_t ty = 0) {
        return {Fixed16(sx), Fixed16(sy), 0, 0, tx, ty};
    }
    // a, b, c, d as in x' = a*x + c*y + tx, y' = b*x + d*y + ty.
    static TSwfMatrix From(double a, double b, double c, double d, int32_t tx, int32_t ty) {
        return {Fixed16(a), Fixed16(d), Fixed16(b), Fixed16(c), tx, ty};
    }
    // Scale, then rotate by `radians` (clockwise on screen, y down), then translate.
    static TSwfMatrix Rotate(double radians, double sx = 1, double sy = 1, int32_t tx = 0, int32_t ty = 0) {
        double c = std::cos(radians), s = std::sin(radians);
        return From(sx * c, sx * s, -sy * s, sy * c, tx, ty);
    }
    // The gradient square (-16384..16384 twips) mapped onto a box in twips, rotated about its centre.
    static TSwfMatrix GradientBox(int32_t x, int32_t y, int32_t w, int32_t h, double radians = 0) {
        return Rotate(radians, w / 32768.0, h / 32768.0, x + w / 2, y + h / 2);
    }
    // Bitmap pixels to twips at `scale` pixels per bitmap pixel, placed at (x, y) twips.
    static TSwfMatrix BitmapAt(int32_t x, int32_t y, double scale = 1) {
        return Scale(kTwips * scale, kTwips * scale, x, y);
    }
    bool HasScale() const { return ScaleX != 65536 || ScaleY != 65536; }
    bool HasRotate() const { return Rotate0 != 0 || Rotate1 != 0; }
    bool operator==(const TSwfMatrix&) const = default;
};

// CXFORM / CXFORMWITHALPHA: multiply terms 8.8 fixed (256 = 1.0), add terms -255..255 in colour units.
struct TCxform {
    int16_t RedMul = 256, GreenMul = 256, BlueMul = 256, AlphaMul = 256;
    int16_t RedAdd = 0, GreenAdd = 0, BlueAdd = 0, AlphaAdd = 0;
    static TCxform Alpha(double alpha) {
        TCxform c;
        c.AlphaMul = Fixed8(alpha);
        return c;
    }
    static TCxform Multiply(double r, double g, double b, double a = 1) {
        return {Fixed8(r), Fixed8(g), Fixed8(b), Fixed8(a), 0, 0, 0, 0};
    }
    static TCxform Add(int16_t r, int16_t g, int16_t b, int16_t a = 0) {
        return {256, 256, 256, 256, r, g, b, a};
    }
    bool HasMult(bool withAlpha) const {
        return RedMul != 256 || GreenMul != 256 || BlueMul != 256 || (withAlpha && AlphaMul != 256);
    }
    bool HasAdd(bool withAlpha) const {
        return RedAdd != 0 || GreenAdd != 0 || BlueAdd != 0 || (withAlpha && AlphaAdd != 0);
    }
    bool operator==(const TCxform&) const = default;
};

} // namespace sonavel::swfwriter
