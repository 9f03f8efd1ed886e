// MovieClip and Button prototypes over the host's IClip handles.

#include <algorithm>
#include <cmath>

#include "engine/avm1/builtins.h"

namespace sonavel::avm1 {

namespace {

// Turns script calls on movie clips into calls on the host's IClip. Self takes the clip out of the
// script object and gives null for another kind of object; the methods then leave the host alone,
// apart from getURL, which needs no clip. Arguments are converted through the VM first, which can
// run script code, and then passed on as plain numbers, strings or style structs. Paths go through
// TVm::ResolveTarget, and gradients for fills and lines share GradientArgs. InstallMovieClip puts
// the methods on the prototypes.
IClip* Self(TObject* self) { return self && self->Class() == TObjectClass::ocClip ? self->Clip : nullptr; }

// A clip argument: a clip object or a target path string from `self`.
IClip* ClipArg(TVm& vm, TObject* self, const TValue& v) {
    // A clip object is taken as it is; only a string is looked up as a path. AsClip runs on the
    // result too, since a path can lead to an object that is no clip.
    if (IClip* c = TVm::AsClip(v)) return c;
    if (v.IsString()) {
        TObject* o = vm.ResolveTarget(self, v.String());
        return TVm::AsClip(o);
    }
    // Numbers, undefined and objects that are no clip name nothing here, whereas getBounds and
    // setMask convert them to a path.
    return nullptr;
}

// Shared by gotoAndPlay and gotoAndStop, which differ only in `play`. An object is turned into a
// string and passed through once more, so the recursion ends at the second call.
void Goto(TVm& vm, IClip* c, const TValue& frame, bool play) {
    if (!c) return;
    if (frame.IsString()) {
        // Text that reads as a number is a frame number, so "5" goes to frame 5 and a label
        // spelled "5" is not looked up. Out-of-range text is clamped, while a plain number further
        // down wraps.
        double n = StringToNumber(frame.String(), vm.Version());
        if (std::isnan(n)) c->GotoLabel(frame.String(), play);
        else c->GotoFrame(ClampToInt32(n), play);
        return;
    }
    if (frame.IsObject()) {
        // An object names its frame by its string value, a label or a number.
        Goto(vm, c, TValue(vm.ToString(frame)), play);
        return;
    }
    // For example 2.5 leaves the clip where it is, and 4294967298 (2^32 + 2) wraps to frame 2.
    double n = vm.ToNumber(frame);
    // Only whole numbers jump; they wrap as 32-bit integers.
    if (std::isfinite(n) && std::trunc(n) == n) c->GotoFrame(ToInt32(n), play);
}

NATIVE(McGotoAndPlay) {
    Goto(vm, Self(self), TVm::Arg(a, 0), true);
    return TValue();
}
NATIVE(McGotoAndStop) {
    Goto(vm, Self(self), TVm::Arg(a, 0), false);
    return TValue();
}
NATIVE(McPlay) {
    if (IClip* c = Self(self)) c->Play();
    return TValue();
}
NATIVE(McStop) {
    if (IClip* c = Self(self)) c->Stop();
    return TValue();
}
NATIVE(McNextFrame) {
    if (IClip* c = Self(self)) c->NextFrame();
    return TValue();
}
NATIVE(McPrevFrame) {
    if (IClip* c = Self(self)) c->PrevFrame();
    return TValue();
}

// The first three arguments are required. The fourth is the optional init object, and a value that
// is no object reaches the host as null. The answer is undefined both for missing arguments and
// when the host makes no clip.
NATIVE(McAttachMovie) {
    IClip* c = Self(self);
    if (!c || a.size() < 3) return TValue();
    IClip* made = c->AttachMovie(vm.ToString(a[0]), vm.ToString(a[1]), vm.ToInt(a[2]), TVm::Arg(a, 3).Object());
    return made ? TValue(made->Object()) : TValue();
}

NATIVE(McCreateEmptyMovieClip) {
    IClip* c = Self(self);
    if (!c || a.size() < 2) return TValue();
    IClip* made = c->CreateEmptyMovieClip(vm.ToString(a[0]), vm.ToInt(a[1]));
    return made ? TValue(made->Object()) : TValue();
}

NATIVE(McCreateTextField) {
    IClip* c = Self(self);
    if (!c || a.size() < 6) return TValue();
    IClip* made = c->CreateTextField(vm.ToString(a[0]), vm.ToInt(a[1]), vm.ToNumber(a[2]), vm.ToNumber(a[3]),
                                     vm.ToNumber(a[4]), vm.ToNumber(a[5]));
    // The field has been created in either case; only the answer depends on the version, so movies
    // below 8 must reach the new field by its name.
    if (vm.Version() >= 8) return made ? TValue(made->Object()) : TValue();
    return TValue();
}

// Name and depth are converted in separate statements because C++ leaves the order of call
// arguments open, and a conversion can run the script's own toString or valueOf.
NATIVE(McDuplicateMovieClip) {
    IClip* c = Self(self);
    if (!c || a.size() < 2) return TValue();
    std::string name = vm.ToString(a[0]); // the name is converted before the depth
    int32_t depth = vm.ToInt(a[1]);
    IClip* made = c->Duplicate(name, depth, TVm::Arg(a, 2).Object());
    return made ? TValue(made->Object()) : TValue();
}

NATIVE(McRemoveMovieClip) {
    if (IClip* c = Self(self)) c->Remove();
    return TValue();
}

// The argument is tried as a clip, then as a path, then as a depth. A string that names no clip
// falls through to the number case: "5" means depth 5 unless the path "5" leads to a clip. The
// last parameter of SwapDepths tells the host whether to use the depth (true) or the clip (false).
NATIVE(McSwapDepths) {
    IClip* c = Self(self);
    if (!c || a.empty()) return TValue();
    if (IClip* other = TVm::AsClip(a[0])) c->SwapDepths(other, 0, false);
    else if (IClip* o2 = a[0].IsString() ? ClipArg(vm, self, a[0]) : nullptr) c->SwapDepths(o2, 0, false);
    else if (!a[0].IsUndefined()) c->SwapDepths(nullptr, ToInt32(vm.ToNumber(a[0])), true); // wraps; NaN is 0
    return TValue();
}

NATIVE(McGetDepth) {
    IClip* c = Self(self);
    return c ? TValue(double(c->Depth())) : TValue();
}
NATIVE(McGetNextHighestDepth) {
    IClip* c = Self(self);
    return c ? TValue(double(c->NextHighestDepth())) : TValue();
}
NATIVE(McGetInstanceAtDepth) {
    IClip* c = Self(self);
    if (!c || a.empty()) return TValue();
    IClip* found = c->InstanceAtDepth(vm.ToInt(a[0]));
    return found ? TValue(found->Object()) : TValue();
}

// Also registered as getRect, so a change here alters both. Without an argument the bounds are in
// the clip's own space.
NATIVE(McGetBounds) {
    IClip* c = Self(self);
    if (!c) return TValue();
    // Any value names the target space as a path from this clip ("undefined" too); an empty
    // path names nothing.
    IClip* space = c;
    if (!a.empty()) {
        space = TVm::AsClip(a[0]);
        if (!space) {
            std::string path = vm.ToString(a[0]);
            space = path.empty() ? nullptr : TVm::AsClip(vm.ResolveTarget(self, path));
        }
        if (!space) return TValue();
    }
    TClipBounds b = c->Bounds(space);
    TObject* o = vm.NewObject();
    vm.SetMember(o, "xMin", b.XMin);
    vm.SetMember(o, "xMax", b.XMax);
    vm.SetMember(o, "yMin", b.YMin);
    vm.SetMember(o, "yMax", b.YMax);
    return o;
}

// The number of arguments picks the form: two or more test a point, one tests a clip. A clip
// followed by a second argument is therefore converted to a number as x, not tested as a clip. The
// shape flag counts only as the third argument.
NATIVE(McHitTest) {
    IClip* c = Self(self);
    if (!c || a.empty()) return false;
    if (a.size() >= 2) {
        double x = vm.ToNumber(a[0]), y = vm.ToNumber(a[1]);
        if (std::isnan(x) || std::isnan(y)) return false;
        return c->HitTestPoint(x, y, a.size() > 2 && vm.ToBoolean(a[2]));
    }
    // An empty path names nothing.
    if (a[0].IsString() && a[0].String().empty()) return false;
    // A path starts at this clip, unlike setMask, which starts at the running script's timeline.
    IClip* other = ClipArg(vm, self, a[0]);
    return other ? c->HitTestClip(other) : false;
}

// Changes the script's point object in place, so the two methods below answer undefined. Both
// coordinates are checked before either is written, so a point is never left half converted.
void PointConvert(TVm& vm, IClip* c, const TValue& pt, bool toGlobal) {
    TObject* p = pt.Object();
    // The point's own x and y, both numbers; inherited ones do not count.
    if (!c || !p || !p->FindOwn("x") || !p->FindOwn("y")) return;
    TValue xv = vm.GetMember(p, "x"), yv = vm.GetMember(p, "y");
    // No conversion is made: a point whose x is the string "10" stays as it was.
    if (!xv.IsNumber() || !yv.IsNumber()) return;
    double x = xv.Number(), y = yv.Number();
    if (toGlobal) c->LocalToGlobal(x, y);
    else c->GlobalToLocal(x, y);
    vm.SetMember(p, "x", x);
    vm.SetMember(p, "y", y);
}

NATIVE(McLocalToGlobal) {
    PointConvert(vm, Self(self), TVm::Arg(a, 0), true);
    return TValue();
}
NATIVE(McGlobalToLocal) {
    PointConvert(vm, Self(self), TVm::Arg(a, 0), false);
    return TValue();
}

// The limits count only when all four are given. With two to four arguments in total the drag
// starts without limits and the extra values are not converted.
NATIVE(McStartDrag) {
    IClip* c = Self(self);
    if (!c) return TValue();
    bool lock = vm.ToBoolean(TVm::Arg(a, 0));
    if (a.size() >= 5) {
        // The values fill TClipBounds by position, so reordering its fields would change which
        // limit goes where. The struct lives only until this block ends, so a host that needs the
        // limits during the drag has to copy them.
        TClipBounds b{vm.ToNumber(a[1]), vm.ToNumber(a[2]), vm.ToNumber(a[3]), vm.ToNumber(a[4])};
        c->StartDrag(lock, &b);
    } else {
        c->StartDrag(lock, nullptr);
    }
    return TValue();
}
NATIVE(McStopDrag) {
    if (IClip* c = Self(self)) c->StopDrag();
    return TValue();
}
// setMask(mask): null or undefined removes the mask; a clip, or a path from the running
// script's timeline, sets it (false, and nothing changes, when the path names no clip).
NATIVE(McSetMask) {
    IClip* c = Self(self);
    if (!c || a.empty()) return TValue();
    // Removal has to come before the path case, where null or undefined would be turned into text
    // and looked up as a name.
    if (a[0].IsNullish()) {
        c->SetMask(nullptr);
        return true;
    }
    IClip* mask = TVm::AsClip(a[0]);
    if (!mask) {
        std::string path = vm.ToString(a[0]);
        // Without a running timeline the path starts at this clip instead.
        TObject* base = vm.CurrentTarget();
        mask = path.empty() ? nullptr : TVm::AsClip(vm.ResolveTarget(base ? base : self, path));
    }
    if (!mask) return false;
    c->SetMask(mask);
    return true;
}

NATIVE(McClear) {
    if (IClip* c = Self(self)) c->Clear();
    return TValue();
}
// An alpha of 0..100 as a byte, as Flash Player cuts it.
uint8_t AlphaByte(double alpha) {
    // NaN has to be caught first: clamp lets it through, and casting it to a byte is undefined.
    // The cast drops the fraction, so 50 gives 127.5 and then 127; 150 is held at 100 and gives
    // 255.
    if (std::isnan(alpha)) alpha = 100;
    return uint8_t(std::clamp(alpha, 0.0, 100.0) * 255 / 100);
}

// Bits above the lowest 24 are ignored, since alpha comes separately: 0xFF8040 gives red 255,
// green 128 and blue 64.
TRgba RgbColor(uint32_t rgb, uint8_t alpha) {
    return TRgba{uint8_t(rgb >> 16 & 0xff), uint8_t(rgb >> 8 & 0xff), uint8_t(rgb & 0xff), alpha};
}

// A gradient's matrix object: a..ty (pixels), or matrixType "box" with x, y, w, h and r.
TMatrix GradientMatrix(TVm& vm, TObject* m) {
    auto num = [&](const char* name) { return vm.ToNumber(vm.GetMember(m, name)); };
    if (vm.ToString(vm.GetMember(m, "matrixType")) == "box") {
        double x = num("x"), y = num("y"), w = num("w"), h = num("h"), r = num("r");
        // The gradient square is 1638.4 pixels a side, centred on the origin.
        double sx = w / 1638.4, sy = h / 1638.4;
        // The box is scaled from the gradient square, turned by r radians about its own middle and
        // moved there; the translation is in twentieths of a pixel. With x = y = 0, w = 200, h =
        // 100 and r = 0, the scales are about 0.122 and 0.061 and the translation is 2000, 1000.
        return TMatrix{sx * std::cos(r), sx * std::sin(r), -sy * std::sin(r), sy * std::cos(r), (x + w / 2) * 20,
                       (y + h / 2) * 20};
    }
    // Only the translation is turned from pixels into twentieths; a to d are passed on as given.
    return TMatrix{num("a"), num("b"), num("c"), num("d"), num("tx") * 20, num("ty") * 20};
}

// beginGradientFill and lineGradientStyle: (type, colors, alphas, ratios, matrix[, spread,
// interpolation, focalPointRatio]). False when the arguments make no gradient.
bool GradientArgs(TVm& vm, std::vector<TValue>& a, swf::TFillStyle& out) {
    // A false answer can leave `out` partly filled, since a bad ratio is found only while the
    // stops are being added. Callers must use `out` only after true, as both do.
    if (a.size() < 5 || a.size() > 8) return false;
    std::string type = vm.ToString(a[0]);
    TObject* colors = a[1].Object();
    TObject* alphas = a[2].Object();
    TObject* ratios = a[3].Object();
    TObject* matrix = a[4].Object();
    if ((type != "linear" && type != "radial") || !colors || !alphas || !ratios || !matrix) return false;
    uint32_t n = LengthOf(vm, colors);
    // The lengths are compared before the cut to 15: three lists of 20 give a gradient of 15
    // stops, but 20 colors with 15 alphas give none.
    if (n == 0 || LengthOf(vm, alphas) != n || LengthOf(vm, ratios) != n) return false;
    n = std::min<uint32_t>(n, 15); // the most a gradient record holds
    // Starts from the defaults, so an unknown spread or interpolation name below simply leaves the
    // default in place.
    out = {};
    out.Kind = type == "linear" ? swf::TFillKind::fkLinearGradient : swf::TFillKind::fkRadialGradient;
    out.Matrix = GradientMatrix(vm, matrix);
    for (uint32_t i = 0; i < n; ++i) {
        swf::TGradientStop stop;
        // A ratio outside 0..255 (after dropping its fraction) spoils the whole gradient.
        int32_t ratio = ToInt32(vm.ToNumber(ElementOf(vm, ratios, i)));
        if (ratio < 0 || ratio > 255) return false;
        stop.Ratio = uint8_t(ratio);
        stop.Color = RgbColor(ToUint32(vm.ToNumber(ElementOf(vm, colors, i))), AlphaByte(vm.ToNumber(ElementOf(vm, alphas, i))));
        out.Gradient.Stops.push_back(stop);
    }
    if (a.size() > 5) {
        std::string spread = vm.ToString(a[5]);
        if (spread == "reflect") out.Gradient.Spread = swf::TSpreadMode::smReflect;
        else if (spread == "repeat") out.Gradient.Spread = swf::TSpreadMode::smRepeat;
    }
    if (a.size() > 6 && vm.ToString(a[6]) == "linearRGB") out.Gradient.Interpolation = swf::TInterpolation::inLinearRgb;
    // A linear gradient ignores the focal point, and 0 or NaN keeps a radial one plain. Otherwise
    // 0.3 becomes 76.8 / 256, cut to 76 / 256 = 0.296875.
    if (a.size() > 7 && out.Kind == swf::TFillKind::fkRadialGradient) {
        double focal = vm.ToNumber(a[7]);
        if (!std::isnan(focal) && focal != 0) {
            out.Kind = swf::TFillKind::fkFocalGradient;
            // Kept as the file keeps it: 8.8 fixed point.
            out.Gradient.FocalPoint = std::trunc(std::clamp(focal, -1.0, 1.0) * 256) / 256;
        }
    }
    return true;
}

// lineStyle(thickness, rgb, alpha, pixelHinting, noScale, capsStyle, jointStyle, miterLimit)
NATIVE(McLineStyle) {
    IClip* c = Self(self);
    if (!c) return TValue();
    if (a.empty() || a[0].IsUndefined()) {
        c->LineStyle(nullptr);
        return TValue();
    }
    swf::TLineStyle style;
    double width = vm.ToNumber(a[0]);
    // Pixels become twentieths: 1.5 gives 30, and the limit of 255 gives 5100, which fits the
    // 16-bit field. NaN is replaced before clamp, which would let it through to the cast.
    style.Width = uint16_t(std::round((std::isnan(width) ? 0 : std::clamp(width, 0.0, 255.0)) * 20));
    style.Color = RgbColor(ToUint32(vm.ToNumber(TVm::Arg(a, 1))), a.size() > 2 ? AlphaByte(vm.ToNumber(a[2])) : 255);
    style.PixelHinting = vm.ToBoolean(TVm::Arg(a, 3));
    if (a.size() > 4) {
        // The word names the direction in which the width does not scale. Other text, "normal"
        // included, leaves both flags at their defaults.
        std::string scale = vm.ToString(a[4]);
        if (scale == "none") style.NoHScale = style.NoVScale = true;
        else if (scale == "vertical") style.NoVScale = true;
        else if (scale == "horizontal") style.NoHScale = true;
    }
    if (a.size() > 5) {
        // Caps and joins work alike: a word not listed, "round" included, keeps the default of
        // TLineStyle.
        std::string caps = vm.ToString(a[5]);
        if (caps == "none") style.StartCap = style.EndCap = swf::TCapStyle::csNone;
        else if (caps == "square") style.StartCap = style.EndCap = swf::TCapStyle::csSquare;
    }
    if (a.size() > 6) {
        std::string join = vm.ToString(a[6]);
        if (join == "miter") style.Join = swf::TJoinStyle::jsMiter;
        else if (join == "bevel") style.Join = swf::TJoinStyle::jsBevel;
    }
    if (a.size() > 7) {
        double limit = vm.ToNumber(a[7]);
        // A limit that is no number becomes 3; others are held within 1..255, so 0 becomes 1.
        style.MiterLimit = std::isnan(limit) ? 3 : std::clamp(limit, 1.0, 255.0);
    }
    c->LineStyle(&style);
    return TValue();
}
// Arguments that make no gradient leave the line as it was, and unlike beginGradientFill a call
// without arguments does not reach the host either.
NATIVE(McLineGradientStyle) {
    IClip* c = Self(self);
    swf::TFillStyle fill;
    if (c && GradientArgs(vm, a, fill)) c->LineFill(fill);
    return TValue();
}
NATIVE(McBeginFill) {
    IClip* c = Self(self);
    if (!c) return TValue();
    if (a.empty() || a[0].IsUndefined()) {
        c->BeginFill(nullptr);
        return TValue();
    }
    swf::TFillStyle fill;
    // Only the color is set, so this relies on a fresh TFillStyle being a solid fill. A missing
    // alpha means opaque.
    fill.Color = RgbColor(ToUint32(vm.ToNumber(a[0])), a.size() > 1 ? AlphaByte(vm.ToNumber(a[1])) : 255);
    c->BeginFill(&fill);
    return TValue();
}
NATIVE(McBeginGradientFill) {
    IClip* c = Self(self);
    if (!c) return TValue();
    // No type ends the fill; arguments that make no gradient change nothing.
    swf::TFillStyle fill;
    if (a.empty() || a[0].IsUndefined()) c->BeginFill(nullptr);
    else if (GradientArgs(vm, a, fill)) c->BeginFill(&fill);
    return TValue();
}
NATIVE(McEndFill) {
    if (IClip* c = Self(self)) c->EndFill();
    return TValue();
}
// The drawing calls moveTo, lineTo and curveTo are dropped whole when an argument is missing; no
// missing coordinate is filled in with 0.
NATIVE(McMoveTo) {
    IClip* c = Self(self);
    if (c && a.size() >= 2) c->MoveTo(vm.ToNumber(a[0]), vm.ToNumber(a[1]));
    return TValue();
}
NATIVE(McLineTo) {
    IClip* c = Self(self);
    if (c && a.size() >= 2) c->LineTo(vm.ToNumber(a[0]), vm.ToNumber(a[1]));
    return TValue();
}
NATIVE(McCurveTo) {
    IClip* c = Self(self);
    if (c && a.size() >= 4) c->CurveTo(vm.ToNumber(a[0]), vm.ToNumber(a[1]), vm.ToNumber(a[2]), vm.ToNumber(a[3]));
    return TValue();
}

NATIVE(McGetLockRoot) {
    IClip* c = Self(self);
    return c ? TValue(c->LockRoot()) : TValue();
}
NATIVE(McSetLockRoot) {
    if (IClip* c = Self(self)) c->SetLockRoot(vm.ToBoolean(TVm::Arg(a, 0)));
    return TValue();
}

// Only the address reaches the host; further arguments, such as a send method, are ignored.
// loadVariables does the same.
NATIVE(McLoadMovie) {
    if (IClip* c = Self(self)) c->LoadMovie(ArgString(vm, a, 0));
    return TValue();
}
NATIVE(McUnloadMovie) {
    if (IClip* c = Self(self)) c->UnloadMovie();
    return TValue();
}
NATIVE(McLoadVariables) {
    if (IClip* c = Self(self)) c->LoadVariables(ArgString(vm, a, 0));
    return TValue();
}
// Goes straight to the host with the address and window, so it works whatever object it is called
// on.
NATIVE(McGetUrl) {
    vm.Host().GetUrl(ArgString(vm, a, 0), ArgString(vm, a, 1));
    return TValue();
}
// Serves both getBytesLoaded and getBytesTotal, so a clip reports itself as fully loaded whenever
// a script compares the two.
NATIVE(McGetBytes) {
    IClip* c = Self(self);
    return c ? TValue(c->BytesTotal()) : TValue();
}
// Where the other getters answer undefined for an object that is no clip, this one answers -1.
NATIVE(McGetSwfVersion) {
    IClip* c = Self(self);
    return c ? TValue(double(c->SwfVersion())) : TValue(-1.0);
}

} // namespace

// Walks the path one segment at a time and gives null as soon as a step leads nowhere. An empty
// path gives back `base` itself, which is why getBounds, hitTest and setMask test for one first.
// The result may be an object that is no clip, so callers pass it through AsClip. From a clip,
// "/menu/item" goes to the root, then to its member menu, then to item.
TObject* TVm::ResolveTarget(TObject* base, const std::string& path) {
    // Slash or dot paths from `base` (a clip), with _root, _parent, _levelN, "..", "/".
    TObject* cur = base;
    size_t i = 0;
    // A leading slash starts at the root of the base clip, or at the VM's root clip when `base` is
    // no clip.
    if (!path.empty() && path[0] == '/') {
        IClip* c = AsClip(cur);
        IClip* root = c ? c->Root() : RootClip();
        cur = root ? root->Object() : nullptr;
        i = 1;
    }
    while (i < path.size() && cur) {
        // Has to come before the segment scan, which treats a dot as a separator and would skip
        // ".." as two empty names. For "../panel" this steps to the parent and past the slash, and
        // the next round looks up panel.
        if (path.compare(i, 2, "..") == 0) {
            IClip* c = AsClip(cur);
            IClip* p = c ? c->Parent() : nullptr;
            cur = p ? p->Object() : nullptr;
            i += 2;
            if (i < path.size() && (path[i] == '/' || path[i] == '.')) i++;
            continue;
        }
        // Slash, dot and colon all separate names and may be mixed: "a.b/c:d" is four lookups.
        size_t j = i;
        while (j < path.size() && path[j] != '/' && path[j] != '.' && path[j] != ':') j++;
        std::string seg = path.substr(i, j - i);
        i = j < path.size() ? j + 1 : j;
        // Doubled separators make empty segments, so "a//b" equals "a/b".
        if (seg.empty()) continue;
        if (seg == "this") continue;
        // Names such as _root and _parent get no special case here and are left to GetMember. A
        // member that is no object becomes null and ends the loop.
        cur = GetMember(cur, seg).Object();
    }
    return cur;
}

void InstallMovieClip(TVm& vm) {
    vm.MovieClipProto = vm.NewObject();
    TObject* mp = vm.MovieClipProto;
    struct {
        const char* Name;
        TNativeFn Fn;
    } fns[] = {
        {"gotoAndPlay", McGotoAndPlay},
        {"gotoAndStop", McGotoAndStop},
        {"play", McPlay},
        {"stop", McStop},
        {"nextFrame", McNextFrame},
        {"prevFrame", McPrevFrame},
        {"attachMovie", McAttachMovie},
        {"createEmptyMovieClip", McCreateEmptyMovieClip},
        {"createTextField", McCreateTextField},
        {"duplicateMovieClip", McDuplicateMovieClip},
        {"removeMovieClip", McRemoveMovieClip},
        {"swapDepths", McSwapDepths},
        {"getDepth", McGetDepth},
        {"getNextHighestDepth", McGetNextHighestDepth},
        {"getInstanceAtDepth", McGetInstanceAtDepth},
        {"getBounds", McGetBounds},
        {"getRect", McGetBounds},
        {"hitTest", McHitTest},
        {"localToGlobal", McLocalToGlobal},
        {"globalToLocal", McGlobalToLocal},
        {"startDrag", McStartDrag},
        {"stopDrag", McStopDrag},
        {"setMask", McSetMask},
        {"clear", McClear},
        {"lineStyle", McLineStyle},
        {"beginFill", McBeginFill},
        {"beginGradientFill", McBeginGradientFill},
        {"lineGradientStyle", McLineGradientStyle},
        {"endFill", McEndFill},
        {"moveTo", McMoveTo},
        {"lineTo", McLineTo},
        {"curveTo", McCurveTo},
        {"loadMovie", McLoadMovie},
        {"unloadMovie", McUnloadMovie},
        {"loadVariables", McLoadVariables},
        {"getURL", McGetUrl},
        {"getBytesLoaded", McGetBytes},
        {"getBytesTotal", McGetBytes},
        {"getSWFVersion", McGetSwfVersion},
    };
    for (auto& f : fns) vm.DefineNative(mp, f.Name, f.Fn);
    // The property is virtual: reads and writes go through the getter and setter to the clip, so
    // the undefined given here is only a placeholder.
    TProperty& lockRoot = mp->SetOwn("_lockroot", TValue(), pfDontEnum | pfDontDelete);
    lockRoot.Virtual = true;
    lockRoot.Getter = vm.NewFunction(McGetLockRoot);
    lockRoot.Setter = vm.NewFunction(McSetLockRoot);
    // Calling MovieClip as a function does nothing and answers undefined; clips come from the
    // host, through attachMovie and the like.
    MakeClass(vm, vm.Global, "MovieClip", nullptr, nullptr, mp)->Native = [](TVm&, TObject*, std::vector<TValue>&, TObject*) {
        return TValue();
    };

    vm.ButtonProto = vm.NewObject();
    // McGetDepth can be shared because it asks only that the object wrap a host clip.
    vm.DefineNative(vm.ButtonProto, "getDepth", McGetDepth);
    MakeClass(vm, vm.Global, "Button", nullptr, nullptr, vm.ButtonProto)->Native =
        [](TVm&, TObject*, std::vector<TValue>&, TObject*) { return TValue(); };
}

} // namespace sonavel::avm1
