// flash.display.BitmapData: pixels kept premultiplied as Flash Player keeps them (so reading back a
// translucent colour loses what Flash loses), bounded in size like Flash Player, and the pixel
// operations scripts use: get and set, fills, copies, channel work, colour transforms, tests.

#include <algorithm>
#include <cmath>
#include <deque>
#include <numeric>

#include "engine/avm1/builtins.h"

namespace sonavel::avm1 {

namespace {

// The pixels, shared with the display objects that show them (attachBitmap), so they outlive the
// script object while shown.
struct TBitmap : IBitmapPixels {
    // Px holds W * H pixels row by row. Dispose sets both to 0, after which Inside is false for
    // every position.
    int W = 0, H = 0;
    // When false, setPixel32, fillRect and floodFill force alpha to 255 before they store a
    // colour.
    bool Transparent = true;
    // Set once by dispose and not cleared again. The object itself lives on while a script object
    // or a clip still shares it, so users have to test this flag.
    bool Disposed = false;
    std::vector<uint32_t> Px; // premultiplied ARGB
    // Raised by Live; see there.
    uint64_t Ver = 0;

    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < W && y < H; }
    // Does no bounds check: callers test Inside or loop over an area already cut to the bitmap.
    uint32_t& At(int x, int y) { return Px[size_t(y) * size_t(W) + size_t(x)]; }
    int Width() const override { return W; }
    int Height() const override { return H; }
    // Points into Px, so it is good only until the pixels are replaced or disposed of.
    const uint32_t* Argb() const override { return Disposed || Px.empty() ? nullptr : Px.data(); }
    uint64_t Version() const override { return Ver; }
};

// Hangs the shared pixels on a script object's Data. The dynamic_cast to this type is how a
// BitmapData is told from other objects.
struct TBitmapHolder : TNativeData {
    std::shared_ptr<TBitmap> Bitmap;
};

// Scales each colour channel by alpha, rounding to the nearest: 0x80FF0000 is stored as
// 0x80800000. At alpha 0 the colour is lost altogether.
uint32_t Premultiply(uint32_t argb) {
    uint32_t a = argb >> 24;
    if (a == 255) return argb;
    auto ch = [&](int s) { return ((argb >> s & 0xff) * a + 127) / 255 << s; };
    return a << 24 | ch(16) | ch(8) | ch(0);
}
// Takes the colour back out of a stored pixel. The steps are coarse at low alpha: 100 at alpha 16
// is stored as 6 and reads back as 96.
uint32_t Unmultiply(uint32_t p) {
    uint32_t a = p >> 24;
    if (a == 255) return p;
    if (a == 0) return 0;
    // Flash Player rounds up from 0.4 of a step on, not from the half: 115 at alpha 168 (174.55)
    // reads 174, 16 at alpha 18 (226.67) reads 227.
    auto ch = [&](int s) { return std::min<uint32_t>(255, ((p >> s & 0xff) * 255 * 5 + 2 * a) / (5 * a)) << s; };
    return a << 24 | ch(16) | ch(8) | ch(0);
}

// Null when the value is not a BitmapData. It neither tests Disposed nor raises the version, so it
// suits bitmaps that are only read, and callers must test Disposed themselves.
TBitmap* BitmapOf(const TValue& v) {
    TObject* o = v.Object();
    auto* h = o ? dynamic_cast<TBitmapHolder*>(o->Data.get()) : nullptr;
    return h ? h->Bitmap.get() : nullptr;
}
// The entry check for the bitmap a method is called on: null means it is not a BitmapData or was
// disposed of. Plain reads such as getPixel raise the version as well, which can only cost the
// display a needless refresh.
TBitmap* Live(TObject* self) {
    TBitmap* b = BitmapOf(self);
    // Any operation may change the pixels; the display compares versions to know.
    if (b && !b->Disposed) ++b->Ver;
    return b && !b->Disposed ? b : nullptr;
}

// Out-of-range numbers stop at the limits instead of wrapping: 1e12 becomes 1073741824.
int Int(TVm& vm, const TValue& v) { return ClampToInt32(vm.ToNumber(v), -0x40000000, 0x40000000); }
double Num(TVm& vm, TObject* o, const char* name) { return vm.ToNumber(vm.GetMember(o, name)); }

// A rectangle as the script gave it, which may have a negative size or lie outside the bitmap
// until Clip has cut it.
struct TArea {
    int X = 0, Y = 0, W = 0, H = 0;
};
TArea AreaOf(TVm& vm, TObject* rect) {
    if (!rect) return {};
    auto i = [&](const char* n) { return ClampToInt32(Num(vm, rect, n), -0x40000000, 0x40000000); };
    return {i("x"), i("y"), i("width"), i("height")};
}
// `r` cut to the bitmap.
TArea Clip(TArea r, const TBitmap& b) {
    // For x -5 and width 20 on a bitmap 10 wide the edges become 0 and 10, so the width left is
    // 10.
    int x0 = std::max(r.X, 0), y0 = std::max(r.Y, 0);
    int x1 = std::min(r.X + r.W, b.W), y1 = std::min(r.Y + r.H, b.H);
    // A rectangle wholly outside would give a negative size; 0 makes the callers' loops do
    // nothing.
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Flash Player's checks on arguments: a rectangle needs all four numbers, a point both.
bool IsRect(TVm& vm, const TValue& v) {
    TObject* o = v.Object();
    if (!o) return false;
    for (const char* n : {"x", "y", "width", "height"})
        if (vm.GetMember(o, n).IsUndefined()) return false;
    return true;
}
bool IsPoint(TVm& vm, const TValue& v) {
    TObject* o = v.Object();
    return o && !vm.GetMember(o, "x").IsUndefined() && !vm.GetMember(o, "y").IsUndefined();
}

// Walks flash.<package>.<class>.prototype through script-visible members on each call and answers
// null as soon as one step is missing.
TObject* ProtoOf(TVm& vm, const char* pkgName, const char* name) {
    TObject* flash = vm.GetMember(vm.Global, "flash").Object();
    TObject* pkg = flash ? vm.GetMember(flash, pkgName).Object() : nullptr;
    TObject* c = pkg ? vm.GetMember(pkg, name).Object() : nullptr;
    return c ? vm.GetMember(c, "prototype").Object() : nullptr;
}
TObject* NewRect(TVm& vm, double x, double y, double w, double h) {
    TObject* r = vm.NewObject(ProtoOf(vm, "geom", "Rectangle"));
    vm.SetMember(r, "x", x);
    vm.SetMember(r, "y", y);
    vm.SetMember(r, "width", w);
    vm.SetMember(r, "height", h);
    return r;
}

// Flash Player 9 and movies before SWF 10: 2880 pixels a side; later 8191 a side and at most
// 16,777,215 pixels.
bool SizeAllowed(TVm& vm, int w, int h) {
    if (w <= 0 || h <= 0) return false;
    if (vm.Version() <= 9) return w <= 2880 && h <= 2880;
    // The sides alone do not decide: 8191 x 2048 is 16,775,168 pixels and passes, 8191 x 2049 is
    // 16,783,359 and does not.
    return w <= 8191 && h <= 8191 && int64_t(w) * h <= 16777215;
}

// Makes a script object with cleared pixels. It does not check the size, so that is up to the
// caller, and a caller that replaces Px must keep it at w * h entries.
TObject* NewBitmap(TVm& vm, TObject* proto, int w, int h, bool transparent) {
    TObject* o = vm.NewObject(proto);
    auto holder = std::make_unique<TBitmapHolder>();
    holder->Bitmap = std::make_shared<TBitmap>();
    TBitmap& b = *holder->Bitmap;
    b.W = w, b.H = h, b.Transparent = transparent;
    b.Px.assign(size_t(w) * size_t(h), 0);
    o->Data = std::move(holder);
    return o;
}

// A refused size answers null before any pixels are attached, so methods called on such an object
// find no bitmap and answer -1.
NATIVE(BmdConstruct) {
    if (!self || a.size() < 2) return TValue::Null();
    int w = Int(vm, a[0]), h = Int(vm, a[1]);
    if (!SizeAllowed(vm, w, h)) return TValue::Null();
    bool transparent = a.size() > 2 ? vm.ToBoolean(a[2]) : true;
    // Without a fill argument the bitmap starts opaque white.
    uint32_t fill = a.size() > 3 ? ToUint32(vm.ToNumber(a[3])) : 0xFFFFFFFFu;
    // Must come before Premultiply: a fill of 0xFF0000 has alpha 0 and would otherwise be stored
    // as black instead of red.
    if (!transparent) fill |= 0xFF000000u;
    auto holder = std::make_unique<TBitmapHolder>();
    holder->Bitmap = std::make_shared<TBitmap>();
    TBitmap& b = *holder->Bitmap;
    b.W = w, b.H = h, b.Transparent = transparent;
    b.Px.assign(size_t(w) * size_t(h), Premultiply(fill));
    self->Data = std::move(holder);
    return TValue();
}

// The property getters answer -1 for a disposed bitmap, which no real size can be.
NATIVE(BmdWidth) {
    TBitmap* b = Live(self);
    return b ? double(b->W) : -1.0;
}
NATIVE(BmdHeight) {
    TBitmap* b = Live(self);
    return b ? double(b->H) : -1.0;
}
NATIVE(BmdTransparent) {
    TBitmap* b = Live(self);
    return b ? TValue(b->Transparent) : TValue(-1.0);
}
// Builds a new Rectangle on each read, so a script that changes it does not touch the bitmap.
NATIVE(BmdRectangle) {
    TBitmap* b = Live(self);
    return b ? TValue(NewRect(vm, 0, 0, b->W, b->H)) : TValue(-1.0);
}

NATIVE(BmdGetPixel) {
    TBitmap* b = Live(self);
    if (!b || a.size() < 2) return -1.0;
    int x = Int(vm, a[0]), y = Int(vm, a[1]);
    // Outside the bitmap the answer is 0, while -1 is kept for a missing bitmap or missing
    // arguments.
    if (!b->Inside(x, y)) return 0.0;
    return double(Unmultiply(b->At(x, y)) & 0xFFFFFF);
}
NATIVE(BmdGetPixel32) {
    TBitmap* b = Live(self);
    if (!b || a.size() < 2) return -1.0;
    int x = Int(vm, a[0]), y = Int(vm, a[1]);
    if (!b->Inside(x, y)) return 0.0;
    // The colour is returned as a signed number: opaque red, 0xFFFF0000, reads -65536.
    return double(int32_t(Unmultiply(b->At(x, y))));
}
NATIVE(BmdSetPixel) {
    TBitmap* b = Live(self);
    if (!b || a.size() < 3) return -1.0;
    int x = Int(vm, a[0]), y = Int(vm, a[1]);
    if (!b->Inside(x, y)) return 0.0;
    uint32_t old = Unmultiply(b->At(x, y));
    // Only the colour is replaced; the pixel keeps its alpha. On a fully transparent pixel nothing
    // is kept of the new colour, since it is scaled by 0.
    b->At(x, y) = Premultiply((old & 0xFF000000u) | (ToUint32(vm.ToNumber(a[2])) & 0xFFFFFF));
    return 0.0;
}
NATIVE(BmdSetPixel32) {
    TBitmap* b = Live(self);
    if (!b || a.size() < 3) return -1.0;
    int x = Int(vm, a[0]), y = Int(vm, a[1]);
    if (!b->Inside(x, y)) return 0.0;
    uint32_t c = ToUint32(vm.ToNumber(a[2]));
    if (!b->Transparent) c |= 0xFF000000u;
    b->At(x, y) = Premultiply(c);
    return 0.0;
}

NATIVE(BmdFillRect) {
    TBitmap* b = Live(self);
    if (!b || a.size() < 2) return -1.0;
    TObject* r = a[0].Object();
    if (!IsRect(vm, a[0])) return -1.0;
    uint32_t c = ToUint32(vm.ToNumber(a[1]));
    if (!b->Transparent) c |= 0xFF000000u;
    // Converted once before the loop; the fill replaces pixels, alpha included, and does not
    // blend.
    c = Premultiply(c);
    // The size has to be turned positive before the cut, since Clip makes a negative one empty: x
    // 10 with width -4 becomes x 6 with width 4.
    TArea raw = AreaOf(vm, r);
    // A negative size reaches back from the corner given.
    if (raw.W < 0) raw.X += raw.W, raw.W = -raw.W;
    if (raw.H < 0) raw.Y += raw.H, raw.H = -raw.H;
    TArea area = Clip(raw, *b);
    for (int y = area.Y; y < area.Y + area.H; ++y)
        for (int x = area.X; x < area.X + area.W; ++x) b->At(x, y) = c;
    return 0.0;
}

// Passes on this object's own prototype, so the copy belongs to the same class, and copies the
// pixels, so the two change independently from then on.
NATIVE(BmdClone) {
    TBitmap* b = Live(self);
    if (!b) return -1.0;
    TObject* o = NewBitmap(vm, self->Proto(), b->W, b->H, b->Transparent);
    BitmapOf(o)->Px = b->Px;
    return o;
}

NATIVE(BmdDispose) {
    if (!Live(self)) return -1.0;
    if (TBitmap* b = Live(self)) {
        // Clips that show this bitmap still hold it through their shared pointer; from here on
        // Argb gives them null instead of freed memory.
        b->Disposed = true;
        b->Px.clear();
        b->Px.shrink_to_fit();
        b->W = b->H = 0;
    }
    return TValue();
}

// Source-over in premultiplied form; Flash Player drops the fraction of what shows through.
uint32_t Over(uint32_t src, uint32_t dst) {
    // The two shortcuts give what the formula would: an opaque source hides what is below, and a
    // source without alpha leaves it alone.
    uint32_t sa = src >> 24;
    if (sa == 255) return src;
    if (sa == 0) return dst;
    uint32_t out = 0;
    // Alpha, at shift 24, goes through the same formula as the colours. 0x80800000 over opaque
    // white gives 0xFFFF7F7F: red is 128 + 127, green and blue are 0 + 127.
    for (int s = 0; s < 32; s += 8) {
        uint32_t sc = src >> s & 0xff, dc = dst >> s & 0xff;
        out |= std::min<uint32_t>(255, sc + dc * (255 - sa) / 255) << s;
    }
    return out;
}

NATIVE(BmdCopyPixels) {
    TBitmap* d = Live(self);
    TBitmap* s = BitmapOf(TVm::Arg(a, 0));
    TObject* srcRect = TVm::Arg(a, 1).Object();
    TObject* destPoint = TVm::Arg(a, 2).Object();
    if (!d || !s || s->Disposed || !srcRect || !destPoint) return -1.0;
    // An opaque alpha bitmap changes nothing (not even where it ends); a transparent one scales
    // the source's alpha by its own and copies nothing beyond it.
    TBitmap* alpha = BitmapOf(TVm::Arg(a, 3));
    if (alpha && (alpha->Disposed || !alpha->Transparent)) alpha = nullptr;
    TObject* alphaPoint = TVm::Arg(a, 4).Object();
    bool merge = vm.ToBoolean(TVm::Arg(a, 5));
    TArea r = AreaOf(vm, srcRect);
    int dx = ClampToInt32(Num(vm, destPoint, "x"), -0x40000000, 0x40000000);
    int dy = ClampToInt32(Num(vm, destPoint, "y"), -0x40000000, 0x40000000);
    int ax = alphaPoint ? ClampToInt32(Num(vm, alphaPoint, "x"), -0x40000000, 0x40000000) : 0;
    int ay = alphaPoint ? ClampToInt32(Num(vm, alphaPoint, "y"), -0x40000000, 0x40000000) : 0;
    // Copy through a snapshot, so copying a bitmap onto itself reads the old pixels.
    std::vector<uint32_t> src = s->Px;
    for (int y = 0; y < r.H; ++y) {
        int sy = r.Y + y, ty = dy + y;
        // Clipping is done pixel by pixel, so the source corner stays matched to the destination
        // point: with a rectangle starting at x -2 the first two columns are skipped and source
        // column 0 lands at dx + 2.
        if (sy < 0 || sy >= s->H || ty < 0 || ty >= d->H) continue;
        for (int x = 0; x < r.W; ++x) {
            int sx = r.X + x, tx = dx + x;
            if (sx < 0 || sx >= s->W || tx < 0 || tx >= d->W) continue;
            uint32_t p = src[size_t(sy) * size_t(s->W) + size_t(sx)];
            if (!s->Transparent) p |= 0xFF000000u;
            if (alpha) {
                // The alpha point matches the corner of the source rectangle, so the mask is read
                // at the same offset from its own corner.
                int px = ax + x, py = ay + y;
                if (!alpha->Inside(px, py)) continue;
                // The source's alpha scales by the mask's (an opaque source takes the mask's, a
                // translucent one the product over 256); its colour, taken out of premultiplied
                // form rounding halves up (unlike getPixel), goes back in at the new alpha.
                uint32_t m = alpha->At(px, py) >> 24, sa = p >> 24;
                uint32_t u = 0;
                if (sa == 255) {
                    u = p & 0xFFFFFF;
                } else if (sa) {
                    for (int sh = 0; sh < 24; sh += 8)
                        u |= std::min<uint32_t>(255, ((p >> sh & 0xff) * 255 + sa / 2) / sa) << sh;
                }
                // With a mask of 128 an opaque source ends at alpha 128, and one of alpha 128 at
                // 128 * 128 / 256 = 64.
                p = Premultiply(u | (sa == 255 ? m : sa * m >> 8) << 24);
            }
            uint32_t& t = d->At(tx, ty);
            // Without merge a transparent destination takes the pixel as it is, alpha included, so
            // transparent source pixels erase. An opaque destination cannot hold alpha and is
            // blended in either case.
            if (merge || !d->Transparent) t = Over(p, t);
            else t = p;
            if (!d->Transparent) t |= 0xFF000000u;
        }
    }
    return TValue();
}

// Spreads to the four direct neighbours whose stored value equals the start pixel's exactly.
// Answers 1 when something was painted and 0 when the start lies outside or already has the
// colour.
NATIVE(BmdFloodFill) {
    TBitmap* b = Live(self);
    if (!b || a.size() < 3) return -1.0;
    int x0 = Int(vm, a[0]), y0 = Int(vm, a[1]);
    if (!b->Inside(x0, y0)) return 0.0;
    uint32_t c = ToUint32(vm.ToNumber(a[2]));
    if (!b->Transparent) c |= 0xFF000000u;
    c = Premultiply(c);
    uint32_t from = b->At(x0, y0);
    // Without this exit painted pixels would still match `from`, be queued again and keep the loop
    // running for ever.
    if (from == c) return 0.0;
    std::deque<std::pair<int, int>> work{{x0, y0}};
    while (!work.empty()) {
        auto [x, y] = work.front();
        work.pop_front();
        // Neighbours are queued unchecked, so those outside, of another colour or already painted
        // through another path are dropped here.
        if (!b->Inside(x, y) || b->At(x, y) != from) continue;
        b->At(x, y) = c;
        work.emplace_back(x + 1, y);
        work.emplace_back(x - 1, y);
        work.emplace_back(x, y + 1);
        work.emplace_back(x, y - 1);
    }
    return 1.0;
}

NATIVE(BmdColorTransform) {
    TBitmap* b = Live(self);
    if (!b || a.size() < 2) return -1.0;
    TObject* r = a[0].Object();
    TObject* ct = a[1].Object();
    // The codes tell the causes apart: -2 for a bad rectangle, -3 for something that is not a
    // ColorTransform. A transform that was carried out answers -1.
    if (!IsRect(vm, a[0])) return -2.0;
    TObject* flash = vm.GetMember(vm.Global, "flash").Object();
    TObject* geom = flash ? vm.GetMember(flash, "geom").Object() : nullptr;
    TObject* ctClass = geom ? vm.GetMember(geom, "ColorTransform").Object() : nullptr;
    // A plain object with the same eight members is refused; it has to be an instance of the class
    // now found at flash.geom.ColorTransform.
    if (!ct || !ctClass || !vm.InstanceOf(ct, ctClass)) return -3.0;
    const char* names[] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                           "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset"};
    double m[8];
    for (int i = 0; i < 8; ++i) m[i] = Num(vm, ct, names[i]);
    TArea area = Clip(AreaOf(vm, r), *b);
    // The alpha multiplier, m[3], is left out on purpose: it is the one value that may differ
    // here.
    bool alphaOnly = m[0] == 1 && m[1] == 1 && m[2] == 1 && m[4] == 0 && m[5] == 0 && m[6] == 0 && m[7] == 0;
    for (int y = area.Y; y < area.Y + area.H; ++y)
        for (int x = area.X; x < area.X + area.W; ++x) {
            uint32_t u = Unmultiply(b->At(x, y));
            uint32_t ch[4] = {u >> 16 & 0xff, u >> 8 & 0xff, u & 0xff, u >> 24};
            uint32_t out[4];
            for (int i = 0; i < 4; ++i) {
                // Works on the unmultiplied channels, rounding down: 200 * 0.5 + 30 gives 130.
                double v = std::floor(ch[i] * m[i] + m[i + 4]);
                // v != v is true only for NaN, which becomes 0; casting it straight to an integer
                // would be undefined.
                out[i] = uint32_t(v != v ? 0 : std::clamp(v, 0.0, 255.0));
            }
            if (!b->Transparent) out[3] = 255;
            // A transform of alpha alone that makes a pixel more opaque keeps the colour it had
            // premultiplied: Flash Player does not brighten what was translucent then.
            uint32_t keep = alphaOnly ? std::min(out[3], ch[3]) : out[3];
            // For a pixel of alpha 100 and a multiplier of 2, the colour is scaled by 100 while
            // the next line stores alpha 200.
            uint32_t p = Premultiply(keep << 24 | out[0] << 16 | out[1] << 8 | out[2]);
            b->At(x, y) = (p & 0xFFFFFF) | out[3] << 24;
        }
    return -1.0;
}

NATIVE(BmdGetColorBoundsRect) {
    TBitmap* b = Live(self);
    if (!b || a.size() < 2) return -1.0;
    uint32_t mask = ToUint32(vm.ToNumber(a[0])), color = ToUint32(vm.ToNumber(a[1]));
    bool find = a.size() > 2 ? vm.ToBoolean(a[2]) : true;
    // The near corner starts beyond the bitmap so that the first hit sets it whatever its
    // position.
    int x0 = b->W, y0 = b->H, x1 = 0, y1 = 0;
    for (int y = 0; y < b->H; ++y)
        for (int x = 0; x < b->W; ++x) {
            // Flash Player compares the stored (premultiplied) pixel; in an opaque bitmap alpha
            // always takes part, in both mask and colour, and the colour is compared unmasked.
            bool eq = b->Transparent ? (b->At(x, y) & mask) == (color & mask)
                                     : (b->At(x, y) & (mask | 0xFF000000u)) == (color | 0xFF000000u);
            // With `find` false the box encloses the pixels that do not match.
            if (eq != find) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    // Flash Player's far corner starts at the origin, and a corner still there counts as
    // nothing found: a match in the first pixel alone gives an empty rectangle.
    if (x1 == 0 && y1 == 0) return NewRect(vm, 0, 0, 0, 0);
    // The far corner is itself a hit, hence the + 1: a single match at (3, 4) gives 3, 4, 1, 1.
    return NewRect(vm, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

NATIVE(BmdScroll) {
    TBitmap* b = Live(self);
    if (!b || a.size() < 2) return -1.0;
    int dx = Int(vm, a[0]), dy = Int(vm, a[1]);
    // Old and new positions overlap, so reading from the live pixels would spread values already
    // moved.
    std::vector<uint32_t> old = b->Px;
    for (int y = 0; y < b->H; ++y)
        for (int x = 0; x < b->W; ++x) {
            int sx = x - dx, sy = y - dy;
            // Pixels whose source would lie outside keep what they had: after a scroll by (2, 0)
            // columns 0 and 1 are unchanged.
            if (sx >= 0 && sy >= 0 && sx < b->W && sy < b->H) b->At(x, y) = old[size_t(sy) * size_t(b->W) + size_t(sx)];
        }
    return TValue();
}

// Maps a channel bit to its place in an ARGB pixel; the bits are the constants InstallBitmapData
// sets on the constructor. Combined bits such as 3 name no single channel and give -1.
int ChannelShift(uint32_t channel) {
    switch (channel) {
    case 1: return 16;
    case 2: return 8;
    case 4: return 0;
    case 8: return 24;
    default: return -1;
    }
}

NATIVE(BmdCopyChannel) {
    TBitmap* d = Live(self);
    TBitmap* s = BitmapOf(TVm::Arg(a, 0));
    TObject* srcRect = TVm::Arg(a, 1).Object();
    TObject* destPoint = TVm::Arg(a, 2).Object();
    // Checked in this order, a missing source answers -2, a disposed one -3 and a bad rectangle
    // -4; -1 also stands for a finished copy.
    if (!d || a.size() < 5) return -1.0;
    if (!s) return -2.0;
    if (s->Disposed) return -3.0;
    if (!IsRect(vm, a[1])) return -4.0;
    int ss = ChannelShift(ToUint32(vm.ToNumber(a[3]))), ds = ChannelShift(ToUint32(vm.ToNumber(a[4])));
    // An unknown source channel copies zeros; an unknown destination changes nothing.
    if (ds < 0) return -1.0;
    // An opaque bitmap has no alpha to write, so the call ends without a change.
    if (ds == 24 && !d->Transparent) return -1.0;
    TArea r = AreaOf(vm, srcRect);
    int dx = destPoint ? Int(vm, vm.GetMember(destPoint, "x")) : 0, dy = destPoint ? Int(vm, vm.GetMember(destPoint, "y")) : 0;
    // The source may be this same bitmap, so the loop reads from a copy taken before the first
    // write.
    std::vector<uint32_t> src = s->Px;
    for (int y = 0; y < r.H; ++y) {
        int sy = r.Y + y, ty = dy + y;
        if (sy < 0 || sy >= s->H || ty < 0 || ty >= d->H) continue;
        for (int x = 0; x < r.W; ++x) {
            int sx = r.X + x, tx = dx + x;
            if (sx < 0 || sx >= s->W || tx < 0 || tx >= d->W) continue;
            uint32_t sp = Unmultiply(src[size_t(sy) * size_t(s->W) + size_t(sx)]);
            if (!s->Transparent) sp |= 0xFF000000u;
            uint32_t v = ss < 0 ? 0 : sp >> ss & 0xff;
            uint32_t dp = Unmultiply(d->At(tx, ty));
            // Clears the destination channel and puts the value in: 0x99 into green turns
            // 0xFF102030 into 0xFF109930. This is done on unmultiplied pixels, so a new alpha does
            // not distort the other channels.
            dp = (dp & ~(0xffu << ds)) | v << ds;
            d->At(tx, ty) = Premultiply(dp);
        }
    }
    return -1.0;
}

NATIVE(BmdMerge) {
    TBitmap* d = Live(self);
    TBitmap* s = BitmapOf(TVm::Arg(a, 0));
    TObject* srcRect = TVm::Arg(a, 1).Object();
    TObject* destPoint = TVm::Arg(a, 2).Object();
    if (!d || a.size() < 6) return -1.0;
    if (!s) return -2.0;
    if (s->Disposed) return -3.0;
    if (!IsRect(vm, a[1])) return -4.0;
    // Multipliers run 0..256; a missing alpha multiplier takes the source's alpha whole.
    uint32_t mul[4];
    for (size_t i = 0; i < 4; ++i) {
        // At least six arguments are present by now, so only the fourth multiplier, the one for
        // alpha, can be missing.
        double m = i + 3 < a.size() ? vm.ToNumber(a[i + 3]) : 256;
        mul[i] = uint32_t(std::clamp(m != m ? 0.0 : m, 0.0, 256.0));
    }
    TArea r = AreaOf(vm, srcRect);
    int dx = destPoint ? Int(vm, vm.GetMember(destPoint, "x")) : 0, dy = destPoint ? Int(vm, vm.GetMember(destPoint, "y")) : 0;
    std::vector<uint32_t> src = s->Px;
    const int shifts[4] = {16, 8, 0, 24};
    for (int y = 0; y < r.H; ++y) {
        int sy = r.Y + y, ty = dy + y;
        if (sy < 0 || sy >= s->H || ty < 0 || ty >= d->H) continue;
        for (int x = 0; x < r.W; ++x) {
            int sx = r.X + x, tx = dx + x;
            if (sx < 0 || sx >= s->W || tx < 0 || tx >= d->W) continue;
            uint32_t sp = Unmultiply(src[size_t(sy) * size_t(s->W) + size_t(sx)]);
            uint32_t dp = Unmultiply(d->At(tx, ty));
            uint32_t out = 0;
            for (int i = 0; i < 4; ++i) {
                uint32_t m = mul[i];
                uint32_t sc = sp >> shifts[i] & 0xff, dc = dp >> shifts[i] & 0xff;
                // A weighted mean of source and destination: 200 over 100 with multiplier 128
                // gives (25600 + 12800) / 256 = 150. At 256 the source replaces the channel, at 0
                // the destination stays.
                out |= ((sc * m + dc * (256 - m)) / 256 & 0xff) << shifts[i];
            }
            if (!d->Transparent) out |= 0xFF000000u;
            d->At(tx, ty) = Premultiply(out);
        }
    }
    return -1.0;
}

// Compares as unsigned, so a value with the alpha bits set ranks above one without.
bool ThresholdTest(const std::string& op, uint32_t v, uint32_t t) {
    if (op == "<") return v < t;
    if (op == "<=") return v <= t;
    if (op == ">") return v > t;
    if (op == ">=") return v >= t;
    if (op == "==") return v == t;
    if (op == "!=") return v != t;
    return false;
}

NATIVE(BmdThreshold) {
    TBitmap* d = Live(self);
    TBitmap* s = BitmapOf(TVm::Arg(a, 0));
    TObject* srcRect = TVm::Arg(a, 1).Object();
    TObject* destPoint = TVm::Arg(a, 2).Object();
    if (!d || !s || s->Disposed || !srcRect || a.size() < 5) return -1.0;
    std::string op = ArgString(vm, a, 3);
    // An unknown operator is turned away before the loop; otherwise each pixel would fail the test
    // and could still be copied by copySource.
    if (op != "<" && op != "<=" && op != ">" && op != ">=" && op != "==" && op != "!=") return 0.0;
    uint32_t thr = ToUint32(vm.ToNumber(a[4]));
    uint32_t color = a.size() > 5 ? ToUint32(vm.ToNumber(a[5])) : 0;
    uint32_t mask = a.size() > 6 ? ToUint32(vm.ToNumber(a[6])) : 0xFFFFFFFFu;
    bool copySource = a.size() > 7 && vm.ToBoolean(a[7]);
    if (!d->Transparent) color |= 0xFF000000u;
    TArea r = AreaOf(vm, srcRect);
    int dx = destPoint ? Int(vm, vm.GetMember(destPoint, "x")) : 0, dy = destPoint ? Int(vm, vm.GetMember(destPoint, "y")) : 0;
    std::vector<uint32_t> src = s->Px;
    int count = 0;
    for (int y = 0; y < r.H; ++y) {
        int sy = r.Y + y, ty = dy + y;
        if (sy < 0 || sy >= s->H || ty < 0 || ty >= d->H) continue;
        for (int x = 0; x < r.W; ++x) {
            int sx = r.X + x, tx = dx + x;
            if (sx < 0 || sx >= s->W || tx < 0 || tx >= d->W) continue;
            uint32_t sp = Unmultiply(src[size_t(sy) * size_t(s->W) + size_t(sx)]);
            // The mask is applied to both sides. With mask 0xFF000000, threshold 0x80000000 and
            // "<", the pixels with alpha below 128 are picked, whatever their colour.
            if (ThresholdTest(op, sp & mask, thr & mask)) {
                d->At(tx, ty) = Premultiply(color);
                ++count;
            } else if (copySource) {
                d->At(tx, ty) = Premultiply(sp);
            }
        }
    }
    // Counts only the pixels that passed the test, not those copied through copySource.
    return double(count);
}

// Answers 0 when the pictures are equal, a negative code when they cannot be compared, and
// otherwise a new bitmap that shows the differences.
NATIVE(BmdCompare) {
    TBitmap* b = Live(self);
    if (!b) return -1.0;
    TBitmap* o = BitmapOf(TVm::Arg(a, 0));
    if (!o || o->Disposed) return -2.0;
    // The same pixels are equal by definition, which saves the walk over them.
    if (o == b) return 0.0;
    if (b->W != o->W) return -3.0;
    if (b->H != o->H) return -4.0;
    bool same = true;
    std::vector<uint32_t> diff(b->Px.size(), 0);
    for (size_t i = 0; i < b->Px.size(); ++i) {
        uint32_t p = Unmultiply(b->Px[i]), q = Unmultiply(o->Px[i]);
        if (!b->Transparent) p |= 0xFF000000u;
        if (!o->Transparent) q |= 0xFF000000u;
        if (p == q) continue;
        same = false;
        if ((p & 0xFFFFFF) != (q & 0xFFFFFF)) {
            uint32_t c = 0;
            // Each channel difference wraps at 256: 0x10 against 0x20 gives 0xF0.
            for (int s = 0; s < 24; s += 8) c |= (((p >> s & 0xff) - (q >> s & 0xff)) & 0xff) << s;
            diff[i] = 0xFF000000u | c;
        } else {
            // When only alpha differs, the pixel is white with the wrapped difference as its
            // alpha: 0x80 against 0x7F gives alpha 1.
            diff[i] = (((p >> 24) - (q >> 24)) & 0xff) << 24 | 0xFFFFFF;
        }
    }
    if (same) return 0.0;
    // Made transparent whatever the two inputs are, because differences in alpha are reported in
    // the alpha channel.
    TObject* r = NewBitmap(vm, self->Proto(), b->W, b->H, true);
    TBitmap* rb = BitmapOf(r);
    for (size_t i = 0; i < diff.size(); ++i) rb->Px[i] = Premultiply(diff[i]);
    return r;
}

NATIVE(BmdHitTest) {
    TBitmap* b = Live(self);
    if (!b) return -1.0;
    if (a.size() < 3) return -1.0;
    TObject* firstPoint = a[0].Object();
    if (!IsPoint(vm, a[0])) return -2.0;
    // The first point says where this bitmap's top left corner lies; taking it away turns outside
    // coordinates into positions in the bitmap.
    int fx = Int(vm, vm.GetMember(firstPoint, "x")), fy = Int(vm, vm.GetMember(firstPoint, "y"));
    int64_t threshold = ToInt32(vm.ToNumber(a[1]));
    TObject* second = a[2].Object();
    if (!second) return -3.0;
    // Positions outside never hit, even with a threshold of 0, which each pixel inside meets.
    auto opaque = [&](int x, int y) { return b->Inside(x, y) && int64_t(b->At(x, y) >> 24) >= threshold; };
    if (TBitmap* o = BitmapOf(second)) {
        if (o->Disposed) return -3.0;
        if (a.size() > 3 && !IsPoint(vm, a[3])) return -4.0;
        TObject* sp = TVm::Arg(a, 3).Object();
        int sx = sp ? Int(vm, vm.GetMember(sp, "x")) : 0, sy = sp ? Int(vm, vm.GetMember(sp, "y")) : 0;
        int64_t t2 = a.size() > 4 ? ToInt32(vm.ToNumber(a[4])) : 1;
        // Walks the other bitmap's pixels and moves each into this one's coordinates. With this
        // bitmap at (10, 10) and the other at (12, 10), the other's pixel (0, 0) is tested against
        // (2, 0) here.
        for (int y = 0; y < o->H; ++y)
            for (int x = 0; x < o->W; ++x)
                if (int64_t(o->At(x, y) >> 24) >= t2 && opaque(sx + x - fx, sy + y - fy)) return true;
        return false;
    }
    // A rectangle has x and y too and would pass as a point, so it has to be tried first.
    if (IsRect(vm, a[2])) {
        TArea r = AreaOf(vm, second);
        for (int y = r.Y; y < r.Y + r.H; ++y)
            for (int x = r.X; x < r.X + r.W; ++x)
                if (opaque(x - fx, y - fy)) return true;
        return false;
    }
    if (!IsPoint(vm, a[2])) return -3.0;
    int x = Int(vm, vm.GetMember(second, "x")), y = Int(vm, vm.GetMember(second, "y"));
    return opaque(x - fx, y - fy);
}

NATIVE(BmdLoadBitmap) {
    int w = 0, h = 0;
    std::vector<uint32_t> argb;
    if (a.empty() || !vm.Host().LibraryBitmap(ArgString(vm, a, 0), w, h, argb)) return TValue();
    // At trusts Px to hold w * h entries, so a picture whose pixel count does not match its size
    // is refused.
    if (!SizeAllowed(vm, w, h) || argb.size() != size_t(w) * size_t(h)) return TValue();
    // loadBitmap is called on the class itself, so `self` is the constructor and its prototype is
    // used for the new object.
    TObject* o = NewBitmap(vm, self ? vm.GetMember(self, "prototype").Object() : nullptr, w, h, true);
    // The pixels are stored as they come, without Premultiply, so LibraryBitmap has to deliver
    // premultiplied ARGB.
    BitmapOf(o)->Px = std::move(argb);
    return o;
}
// pixelDissolve(source, sourceRect, destPoint, randomSeed, numPixels, fillColor): the area the
// rectangle and the point give, cut to both bitmaps, is walked in a fixed scattered order that
// visits each of its pixels once per cycle. A call writes the pixel at the seed's place and
// numPixels more, and returns the place it ended at: the next call's seed. Pixels take the
// source's colour, or the fill colour when the source is this bitmap.
NATIVE(BmdPixelDissolve) {
    TBitmap* d = Live(self);
    TBitmap* s = BitmapOf(TVm::Arg(a, 0));
    if (!d || !s || s->Disposed) return -1.0;
    if (!IsRect(vm, TVm::Arg(a, 1))) return -4.0;
    TObject* pt = TVm::Arg(a, 2).Object();
    TArea r = AreaOf(vm, TVm::Arg(a, 1).Object());
    int px = pt ? Int(vm, vm.GetMember(pt, "x")) : 0, py = pt ? Int(vm, vm.GetMember(pt, "y")) : 0;
    int32_t seed = a.size() > 3 ? ToInt32(vm.ToNumber(a[3])) : 0;
    int64_t count = a.size() > 4 ? Int(vm, a[4]) : 0;
    uint32_t fill = a.size() > 5 ? ToUint32(vm.ToNumber(a[5])) : 0;
    if (r.W <= 0 || r.H <= 0) return 0.0;
    // The source columns and rows whose pixels land inside both bitmaps.
    int64_t x0 = std::max<int64_t>({r.X, 0, int64_t(r.X) - px}), y0 = std::max<int64_t>({r.Y, 0, int64_t(r.Y) - py});
    // The third bound is the destination's edge expressed in source columns. With r.X 0, px -3, a
    // source 10 wide and a destination 5 wide, columns 3 to 7 remain and land on 0 to 4.
    int64_t x1 = std::min<int64_t>({int64_t(r.X) + r.W, s->W, int64_t(r.X) + d->W - px});
    int64_t y1 = std::min<int64_t>({int64_t(r.Y) + r.H, s->H, int64_t(r.Y) + d->H - py});
    if (x1 <= x0 || y1 <= y0) return 0.0;
    // Pixels are numbered row by row from 0 to total - 1. An area of 10 x 10 gets the stride 61,
    // so from seed 0 the walk goes 0, 61, 22, 83 and reaches all hundred places before one
    // repeats.
    int64_t w = x1 - x0, total = w * (y1 - y0);
    // A stride near the golden section that shares no factor with the area's size.
    int64_t stride = std::max<int64_t>(1, int64_t(double(total) * 0.6180339887));
    while (std::gcd(stride, total) != 1) ++stride;
    // Brings any seed into the area, negative ones too: -1 with 100 pixels becomes 99.
    int64_t at = ((int64_t(seed) % total) + total) % total;
    // `total` steps make a full round that ends at the starting place, so more would only repeat
    // pixels.
    count = std::clamp<int64_t>(count, 0, total);
    std::vector<uint32_t> from = s == d ? std::vector<uint32_t>() : s->Px;
    uint32_t fillPixel = Premultiply(fill);
    auto put = [&](int64_t index) {
        int64_t sx = x0 + index % w, sy = y0 + index / w;
        uint32_t v = s == d ? fillPixel : from[size_t(sy) * size_t(s->W) + size_t(sx)];
        if (!s->Transparent && s != d) v |= 0xFF000000u;
        uint32_t& t = d->At(int(sx - r.X + px), int(sy - r.Y + py));
        // An opaque bitmap takes what is written over what it has.
        t = d->Transparent ? v : Over(v, t) | 0xFF000000u;
    };
    // Written even when numPixels is 0. As the result is the last place written, the next call
    // starts by writing that pixel again.
    put(at);
    for (int64_t i = 0; i < count; ++i) {
        at = (at + stride) % total;
        put(at);
    }
    return double(at);
}

// Operations this player does not draw yet: on a disposed bitmap they answer -1 like the rest.
NATIVE(BmdNoop) { return Live(self) ? TValue() : TValue(-1.0); }

// draw of a display object: the player draws it offscreen at this bitmap's size and the picture
// is laid over the pixels inside clipRect (normal blending).
void DrawDisplayObject(TVm& vm, TBitmap& d, IClip* source, const std::vector<TValue>& a) {
    double m[6] = {1, 0, 0, 1, 0, 0};
    if (TObject* mo = TVm::Arg(a, 1).Object()) {
        const char* names[] = {"a", "b", "c", "d", "tx", "ty"};
        for (int i = 0; i < 6; ++i) m[i] = Num(vm, mo, names[i]);
    }
    // A NaN or infinite entry in the matrix means nothing is drawn.
    for (double v : m)
        if (!std::isfinite(v)) return;
    double ct[8] = {1, 1, 1, 1, 0, 0, 0, 0};
    bool transformed = false;
    if (TObject* co = TVm::Arg(a, 2).Object()) {
        const char* names[] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                               "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset"};
        for (int i = 0; i < 8; ++i) {
            double v = Num(vm, co, names[i]);
            // An unusable entry falls back to the value that changes nothing: 1 for a multiplier,
            // 0 for an offset.
            ct[i] = std::isfinite(v) ? v : (i < 4 ? 1 : 0);
        }
        transformed = true;
    }
    TArea area{0, 0, d.W, d.H};
    // Something that is not a full rectangle is ignored, and the whole bitmap is drawn on.
    if (TObject* clip = TVm::Arg(a, 4).Object(); clip && IsRect(vm, TVm::Arg(a, 4))) area = Clip(AreaOf(vm, clip), d);
    if (area.W <= 0 || area.H <= 0) return;
    std::vector<uint32_t> picture;
    if (!vm.Host().DrawClip(source, d.W, d.H, m, transformed ? ct : nullptr, picture)) return;
    // The loop indexes `picture` like this bitmap's own pixels, so the sizes must match exactly.
    if (picture.size() != d.Px.size()) return;
    for (int y = area.Y; y < area.Y + area.H; ++y)
        for (int x = area.X; x < area.X + area.W; ++x) {
            uint32_t& t = d.At(x, y);
            t = Over(picture[size_t(y) * size_t(d.W) + size_t(x)], t);
            if (!d.Transparent) t |= 0xFF000000u;
        }
}

// draw(source, matrix, colorTransform, blendMode, clipRect, smoothing) of another BitmapData:
// each pixel of this bitmap inside clipRect takes the source pixel its centre falls on through
// the matrix, colour-transformed, laid over what it has (normal blending, no smoothing).
NATIVE(BmdDraw) {
    TBitmap* d = Live(self);
    if (!d) return -1.0;
    TBitmap* s = BitmapOf(TVm::Arg(a, 0));
    if (!s) {
        // A source that is no bitmap may be a display object; a clip already removed draws
        // nothing.
        IClip* source = TVm::AsClip(TVm::Arg(a, 0));
        if (source && !source->IsRemoved()) DrawDisplayObject(vm, *d, source, a);
        return TValue();
    }
    if (s->Disposed || s->Px.empty()) return TValue();
    double m[6] = {1, 0, 0, 1, 0, 0};
    if (TObject* mo = TVm::Arg(a, 1).Object()) {
        const char* names[] = {"a", "b", "c", "d", "tx", "ty"};
        for (int i = 0; i < 6; ++i) m[i] = Num(vm, mo, names[i]);
    }
    for (double v : m)
        if (!std::isfinite(v)) return TValue();
    double det = m[0] * m[3] - m[1] * m[2];
    // Such a matrix flattens the source to a line or a point, and it has no inverse for the steps
    // below.
    if (det == 0) return TValue();
    // The inverse maps this bitmap's pixel centres back into the source.
    double ia = m[3] / det, ib = -m[1] / det, ic = -m[2] / det, id = m[0] / det;
    // With scale 2 and tx 10, ia is 0.5 and itx is -5. Pixel 12 has its centre at 12.5, which maps
    // to 1.25, so it takes source column 1.
    double itx = -(ia * m[4] + ic * m[5]), ity = -(ib * m[4] + id * m[5]);
    double ct[8] = {1, 1, 1, 1, 0, 0, 0, 0};
    bool transformed = false;
    if (TObject* co = TVm::Arg(a, 2).Object()) {
        const char* names[] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                               "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset"};
        for (int i = 0; i < 8; ++i) {
            double v = Num(vm, co, names[i]);
            ct[i] = v == v ? v : (i < 4 ? 1 : 0);
        }
        transformed = true;
    }
    TArea area{0, 0, d->W, d->H};
    if (TObject* clip = TVm::Arg(a, 4).Object(); clip && IsRect(vm, TVm::Arg(a, 4))) area = Clip(AreaOf(vm, clip), *d);
    for (int y = area.Y; y < area.Y + area.H; ++y)
        for (int x = area.X; x < area.X + area.W; ++x) {
            double cx = x + 0.5, cy = y + 0.5;
            double fx = std::floor(ia * cx + ic * cy + itx), fy = std::floor(ib * cx + id * cy + ity);
            // Compared while still doubles, so a position too large for int is skipped before the
            // casts.
            if (fx < 0 || fy < 0 || fx >= s->W || fy >= s->H) continue;
            uint32_t p = s->At(int(fx), int(fy));
            if (!s->Transparent) p |= 0xFF000000u;
            if (transformed) {
                // Multipliers and offsets apply to the plain colour, so the pixel is taken out of
                // premultiplied form and put back at its new alpha.
                uint32_t u = Unmultiply(p), out = 0;
                const int shifts[4] = {16, 8, 0, 24};
                for (int i = 0; i < 4; ++i) {
                    double v = std::floor((u >> shifts[i] & 0xff) * ct[i] + ct[i + 4]);
                    out |= uint32_t(std::clamp(v, 0.0, 255.0)) << shifts[i];
                }
                p = Premultiply(out);
            }
            uint32_t& t = d->At(x, y);
            t = Over(p, t);
            if (!d->Transparent) t |= 0xFF000000u;
        }
    return TValue();
}

// noise(seed, low, high, channelOptions, grayScale): random channel values in [low, high].
NATIVE(BmdNoise) {
    TBitmap* b = Live(self);
    if (!b || a.empty()) return -1.0;
    uint32_t seed = ToUint32(vm.ToNumber(a[0]));
    int low = a.size() > 1 ? std::clamp(Int(vm, a[1]), 0, 255) : 0;
    int high = a.size() > 2 ? std::clamp(Int(vm, a[2]), 0, 255) : 255;
    uint32_t channels = a.size() > 3 ? ToUint32(vm.ToNumber(a[3])) : 7;
    bool gray = a.size() > 4 && vm.ToBoolean(a[4]);
    // The minimal standard generator (16807 modulo 2^31 - 1), which gives Flash Player's pictures.
    int32_t signedSeed = int32_t(seed);
    // Seeds of 0 and below are turned positive: 0 becomes 1 and -5 becomes 6. The 64-bit
    // arithmetic keeps the lowest int32_t from overflowing.
    uint64_t state = signedSeed <= 0 ? uint64_t(1 - int64_t(signedSeed)) : uint64_t(signedSeed);
    state %= 2147483647u;
    // A state of 0 would stay 0 at each step; the seed 2147483647 would lead there.
    if (state == 0) state = 1;
    auto next = [&] {
        // The state is below 2^31, so the product fits easily in 64 bits. Seed 1 gives 16807
        // first, and with the range 0 to 255 that is 16807 % 256 = 167.
        state = state * 16807 % 2147483647u;
        // An empty range (high below low) gives low everywhere.
        return high < low ? low : low + int(state % uint64_t(high - low + 1));
    };
    // The order of the draws fixes the picture: red, green, blue, then alpha, pixel by pixel. A
    // channel that is not chosen takes no number, so an extra or missing draw would shift
    // everything after it.
    for (uint32_t& px : b->Px) {
        uint32_t r = 0, g = 0, bl = 0, al = 255;
        if (gray) {
            // Gray takes one number for all three colours and ignores their channel bits.
            r = g = bl = uint32_t(next());
        } else {
            if (channels & 1) r = uint32_t(next());
            if (channels & 2) g = uint32_t(next());
            if (channels & 4) bl = uint32_t(next());
        }
        // An opaque bitmap draws no alpha from the sequence.
        if ((channels & 8) && b->Transparent) al = uint32_t(next());
        // Noise scales its channels by alpha with a shift ((c * a + 128) >> 8), not the exact
        // division the other operations use.
        auto scaled = [&](uint32_t c) { return al == 255 ? c : (c * al + 128) >> 8; };
        px = al << 24 | scaled(r) << 16 | scaled(g) << 8 | scaled(bl);
    }
    return 0.0;
}

// MovieClip.attachBitmap(bitmap, depth, pixelSnapping, smoothing)
NATIVE(ClipAttachBitmap) {
    IClip* c = self ? self->Clip : nullptr;
    auto* h = TVm::Arg(a, 0).Object() ? dynamic_cast<TBitmapHolder*>(TVm::Arg(a, 0).Object()->Data.get()) : nullptr;
    // The depth is required, and a disposed bitmap is not attached.
    if (!c || !h || h->Bitmap->Disposed || a.size() < 2) return TValue();
    // The clip gets the shared pixels, not a copy, so later drawing on the bitmap reaches it too.
    // The third argument is not read.
    c->AttachBitmap(h->Bitmap, ClampToInt32(vm.ToNumber(a[1]), -16384, 0x7EFFFFFF), vm.ToBoolean(TVm::Arg(a, 3)));
    return TValue();
}

// MovieClip.beginBitmapFill(bitmap, matrix, repeat = true, smoothing = false)
NATIVE(ClipBeginBitmapFill) {
    IClip* c = self ? self->Clip : nullptr;
    auto* h = TVm::Arg(a, 0).Object() ? dynamic_cast<TBitmapHolder*>(TVm::Arg(a, 0).Object()->Data.get()) : nullptr;
    if (!c || !h || h->Bitmap->Disposed) return TValue();
    double m[6] = {1, 0, 0, 1, 0, 0};
    if (TObject* mo = TVm::Arg(a, 1).Object()) {
        const char* names[] = {"a", "b", "c", "d", "tx", "ty"};
        for (int i = 0; i < 6; ++i) {
            double v = vm.ToNumber(vm.GetMember(mo, names[i]));
            // Unlike draw, which gives up, a bad entry here is replaced on its own by the identity
            // matrix's value.
            m[i] = std::isfinite(v) ? v : (i == 0 || i == 3 ? 1 : 0);
        }
    }
    bool repeat = a.size() > 2 ? vm.ToBoolean(a[2]) : true;
    c->BeginBitmapFill(h->Bitmap, m, repeat, vm.ToBoolean(TVm::Arg(a, 3)));
    return TValue();
}

// Defines a property whose reads call `get`; no setter function is attached here.
void Getter(TVm& vm, TObject* on, const char* name, TNativeFn get) {
    TProperty& p = on->SetOwn(name, TValue(), 0);
    p.Virtual = true;
    p.Getter = vm.NewFunction(get);
}

} // namespace

// Uses the flash and flash.display objects if they exist, so classes already installed in them are
// kept. flash.geom is looked up only when a method needs it and need not exist yet.
void InstallBitmapData(TVm& vm) {
    TObject* flash = vm.GetMember(vm.Global, "flash").Object();
    if (!flash) {
        flash = vm.NewObject();
        vm.Global->Define("flash", flash);
    }
    TObject* display = vm.GetMember(flash, "display").Object();
    if (!display) {
        display = vm.NewObject();
        flash->Define("display", display);
    }
    TObject* ctor = MakeClass(vm, display, "BitmapData", BmdConstruct, BmdConstruct);
    TObject* p = vm.GetMember(ctor, "prototype").Object();
    Getter(vm, p, "width", BmdWidth);
    Getter(vm, p, "height", BmdHeight);
    Getter(vm, p, "transparent", BmdTransparent);
    Getter(vm, p, "rectangle", BmdRectangle);
    vm.DefineNative(p, "getPixel", BmdGetPixel);
    vm.DefineNative(p, "getPixel32", BmdGetPixel32);
    vm.DefineNative(p, "setPixel", BmdSetPixel);
    vm.DefineNative(p, "setPixel32", BmdSetPixel32);
    vm.DefineNative(p, "fillRect", BmdFillRect);
    vm.DefineNative(p, "clone", BmdClone);
    vm.DefineNative(p, "dispose", BmdDispose);
    vm.DefineNative(p, "copyPixels", BmdCopyPixels);
    vm.DefineNative(p, "floodFill", BmdFloodFill);
    vm.DefineNative(p, "colorTransform", BmdColorTransform);
    vm.DefineNative(p, "getColorBoundsRect", BmdGetColorBoundsRect);
    vm.DefineNative(p, "scroll", BmdScroll);
    vm.DefineNative(p, "copyChannel", BmdCopyChannel);
    vm.DefineNative(p, "merge", BmdMerge);
    vm.DefineNative(p, "threshold", BmdThreshold);
    vm.DefineNative(p, "compare", BmdCompare);
    vm.DefineNative(p, "hitTest", BmdHitTest);
    vm.DefineNative(p, "draw", BmdDraw);
    vm.DefineNative(p, "applyFilter", BmdNoop);
    vm.DefineNative(p, "noise", BmdNoise);
    vm.DefineNative(p, "generateFilterRect", BmdNoop);
    vm.DefineNative(p, "perlinNoise", BmdNoop);
    vm.DefineNative(p, "paletteMap", BmdNoop);
    vm.DefineNative(p, "pixelDissolve", BmdPixelDissolve);
    vm.DefineNative(ctor, "loadBitmap", BmdLoadBitmap);
    // The two clip methods are added only when the MovieClip prototype exists, so that has to be
    // installed before this.
    if (vm.MovieClipProto) vm.DefineNative(vm.MovieClipProto, "attachBitmap", ClipAttachBitmap);
    if (vm.MovieClipProto) vm.DefineNative(vm.MovieClipProto, "beginBitmapFill", ClipBeginBitmapFill);
    // These values are the channel bits that ChannelShift decodes and noise tests, so they must
    // change together.
    ctor->SetOwn("RED_CHANNEL", 1.0);
    ctor->SetOwn("GREEN_CHANNEL", 2.0);
    ctor->SetOwn("BLUE_CHANNEL", 4.0);
    ctor->SetOwn("ALPHA_CHANNEL", 8.0);
}

} // namespace sonavel::avm1
