// TClipAdapter: a display object's properties, timeline, children and geometry for scripts.

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/base/diagnostics.h"
#include "engine/movie/button_object.h"
#include "engine/movie/edit_text_object.h"
#include "engine/movie/movie_clip.h"
#include "engine/movie/stage.h"
#include "engine/player/avm1_bridge.h"
#include "engine/player/avm1_input.h"

namespace sonavel::player {

using avm1::IClip;
using avm1::TValue;

namespace {
constexpr double kTwips = 20.0;
// Script depths are the file's depths minus this (timeline objects sit below 0).
constexpr int32_t kDepthOffset = 16384;

// A script depth on the timeline's scale, held within the integer range.
int32_t TimelineDepth(int32_t scriptDepth) {
    return int32_t(std::clamp<int64_t>(int64_t(scriptDepth) + kDepthOffset, INT32_MIN, INT32_MAX));
}
constexpr double kPi = 3.14159265358979323846;
} // namespace

TClipAdapter::TClipAdapter(TAvm1Bridge& bridge, movie::TDisplayObject& object)
    : FBridge(bridge), FWeak(object.weak_from_this()) {}

movie::TDisplayObject* TClipAdapter::Get() const {
    auto p = FWeak.lock();
    return p.get();
}

movie::TMovieClip* TClipAdapter::Clip() const {
    auto* o = Get();
    return o ? o->AsMovieClip() : nullptr;
}

bool TClipAdapter::IsRemoved() const {
    auto* o = Get();
    return !o || o->Removed();
}

bool TClipAdapter::IsMovieClip() const {
    auto* o = Get();
    return o && o->Kind() == movie::TDisplayKind::dkMovieClip;
}

int TClipAdapter::SwfVersion() const {
    auto* o = Get();
    // A clip showing a loaded image holds no movie: Flash Player answers -1.
    if (movie::TMovieClip* c = o ? o->AsMovieClip() : nullptr; c && c->HoldsLoadedImage()) return -1;
    return o ? o->OwnerMovie().Version() : FBridge.Stage().Movie().Version();
}

double TClipAdapter::BytesTotal() const {
    // Clips a script made empty hold no bytes of the file.
    auto* o = FWeak.lock().get();
    if (o && o->Parent() && o->Kind() == movie::TDisplayKind::dkMovieClip && o->CharacterId() == 0 && !o->LoadedMovie()) return 0;
    // A compressed file counts as it came; a plain one no further than its header says.
    const movie::TMovieDefinition& m = o ? o->OwnerMovie() : FBridge.Stage().Movie();
    size_t length = m.Header.DeclaredLength;
    if (m.FileLength && m.FileLength < length) length = m.FileLength;
    return double(length);
}

namespace {
// Buttons of SWF 5 movies are no objects for scripts: reaching one, a script finds the clip
// that holds it.
bool ButtonWithoutObject(const movie::TDisplayObject& o) {
    return o.Kind() == movie::TDisplayKind::dkButton && o.OwnerMovie().Version() < 6;
}
} // namespace

IClip* TClipAdapter::Parent() {
    auto* o = Get();
    // Objects inside a button's states answer the button.
    movie::TDisplayObject* up = o ? o->Container() : nullptr;
    if (up && ButtonWithoutObject(*up)) up = up->Container();
    return up ? FBridge.Adapter(*up) : nullptr;
}

IClip* TClipAdapter::PathParent() {
    auto* o = Get();
    movie::TDisplayObject* up = o ? o->Container() : nullptr;
    return up ? FBridge.Adapter(*up) : nullptr;
}

IClip* TClipAdapter::Root() {
    auto* o = Get();
    if (!o) return FBridge.Adapter(FBridge.Stage().Root());
    movie::TDisplayObject& level = FBridge.LevelRoot(*o);
    // The nearest clip that locks its root, up to the level's root.
    for (movie::TDisplayObject* p = o; p && p != &level; p = p->Container())
        if (movie::TMovieClip* c = p->AsMovieClip(); c && c->LockRoot()) return FBridge.Adapter(*c);
    return FBridge.Adapter(level);
}

bool TClipAdapter::LockRoot() const {
    movie::TMovieClip* c = Clip();
    return c && c->LockRoot();
}

void TClipAdapter::SetLockRoot(bool lock) {
    if (movie::TMovieClip* c = Clip()) c->SetLockRoot(lock);
}

IClip* TClipAdapter::ChildByName(std::string_view name, bool caseSensitive) {
    auto* o = Get();
    if (!o || name.empty()) return nullptr;
    movie::TDisplayObject* child = nullptr;
    if (auto* c = o->AsMovieClip()) child = c->ChildByName(name, caseSensitive);
    else if (o->Kind() == movie::TDisplayKind::dkButton)
        child = static_cast<movie::TButtonObject*>(o)->ChildByName(name, caseSensitive);
    if (!child) return nullptr;
    return ScriptView(*child);
}

IClip* TClipAdapter::ScriptView(movie::TDisplayObject& child) {
    // Shapes, bitmaps and static text have no object of their own for scripts: reached by name
    // or depth, they stand for the clip that holds them.
    switch (child.Kind()) {
    case movie::TDisplayKind::dkShape:
    case movie::TDisplayKind::dkMorphShape:
    case movie::TDisplayKind::dkBitmap:
    case movie::TDisplayKind::dkText:
        return child.Container() ? FBridge.Adapter(*child.Container()) : nullptr;
    case movie::TDisplayKind::dkButton:
        if (ButtonWithoutObject(child)) return child.Container() ? FBridge.Adapter(*child.Container()) : nullptr;
        return FBridge.Adapter(child);
    default: return FBridge.Adapter(child);
    }
}

int TClipAdapter::Level() const {
    auto* o = Get();
    return o ? FBridge.LevelOf(*o) : -1;
}

std::string TClipAdapter::Name() const {
    auto* o = Get();
    return o ? o->Name() : std::string();
}

void TClipAdapter::SetName(const std::string& name) {
    if (auto* o = Get()) o->SetName(name);
}

TValue TClipAdapter::GetProperty(avm1::TClipProperty p) {
    movie::TDisplayObject* o = Get();
    if (!o || o->Removed()) return TValue();
    const TMatrix& m = o->Matrix();
    movie::TMovieClip* clip = o->AsMovieClip();
    switch (p) {
    case avm1::cpX: return m.Tx / kTwips;
    case avm1::cpY: return m.Ty / kTwips;
    case avm1::cpXScale: return FCachedTransform ? FXScale : std::sqrt(m.A * m.A + m.B * m.B) * 100;
    case avm1::cpYScale: return FCachedTransform ? FYScale : std::sqrt(m.C * m.C + m.D * m.D) * 100;
    case avm1::cpRotation: {
        if (FCachedTransform) return FRotation;
        double r = std::atan2(m.B, m.A) * 180 / kPi;
        return r;
    }
    case avm1::cpCurrentFrame: return clip ? double(clip->Unloaded() ? 0 : clip->CurrentFrame()) : 1.0;
    case avm1::cpTotalFrames: return clip ? double(clip->Unloaded() ? 0 : clip->TotalFrames()) : 1.0;
    case avm1::cpFramesLoaded: return clip ? double(clip->Unloaded() ? 0 : clip->FramesLoaded()) : 1.0;
    // Flash Player keeps the multiplier in 256ths, cut toward zero.
    case avm1::cpAlpha: return std::trunc(o->ColorTransform().AMult * 256) / 256 * 100;
    case avm1::cpVisible: return o->Visible();
    case avm1::cpWidth: {
        TBounds b = o->BoundsUnder(o->Matrix());
        return b.Valid() ? (b.XMax - b.XMin) / kTwips : 0.0;
    }
    case avm1::cpHeight: {
        TBounds b = o->BoundsUnder(o->Matrix());
        return b.Valid() ? (b.YMax - b.YMin) / kTwips : 0.0;
    }
    case avm1::cpName: return o->Name();
    case avm1::cpTarget: return FBridge.Vm().TargetPathOf(this, false);
    case avm1::cpDropTarget: return DropTargetPath(FBridge, *o);
    case avm1::cpUrl: {
        const std::string& path = o->OwnerMovie().Path;
        return path.empty() ? std::string() : "file://" + path;
    }
    case avm1::cpHighQuality: return 1.0;
    case avm1::cpFocusRect: return FocusRectProperty(FBridge, *o);
    case avm1::cpSoundBufTime: return 5.0;
    case avm1::cpQuality: return "HIGH";
    case avm1::cpXMouse:
    case avm1::cpYMouse: {
        TPoint mouse = FBridge.Stage().MousePosition();
        TPoint local = o->ConcatenatedMatrix().Inverted().Apply(mouse);
        return (p == avm1::cpXMouse ? local.X : local.Y) / kTwips;
    }
    default: return TValue();
    }
}

void TClipAdapter::SetProperty(avm1::TClipProperty p, double v, const TValue& raw) {
    movie::TDisplayObject* o = Get();
    if (!o) return;
    TMatrix m = o->Matrix();
    auto setMatrix = [&](const TMatrix& nm) {
        o->SetMatrix(nm);
        o->SetTransformedByScript(true);
    };
    auto ensureCache = [&] {
        if (FCachedTransform) return;
        FXScale = std::sqrt(m.A * m.A + m.B * m.B) * 100;
        FYScale = std::sqrt(m.C * m.C + m.D * m.D) * 100;
        FRotation = std::atan2(m.B, m.A) * 180 / kPi;
        FCachedTransform = true;
    };
    auto rebuild = [&] {
        double r = FRotation * kPi / 180;
        auto held = [](double scale) { return std::clamp(scale / 100, -32768.0, 32767.0); };
        double sx = held(FXScale), sy = held(FYScale);
        m.A = sx * std::cos(r);
        m.B = sx * std::sin(r);
        m.C = -sy * std::sin(r);
        m.D = sy * std::cos(r);
        setMatrix(m);
    };
    switch (p) {
    case avm1::cpX:
    case avm1::cpY: {
        // Undefined and null change nothing in any version, nor does NaN.
        if (std::isnan(v) || raw.IsNullish()) return;
        // Whole twips, cut toward zero as Flash Player does; what a 32-bit twips value cannot
        // hold (infinities too) becomes its lowest value.
        double t = std::trunc(v * kTwips);
        if (!(t >= -2147483648.0 && t <= 2147483647.0)) t = -2147483648.0;
        (p == avm1::cpX ? m.Tx : m.Ty) = t;
        setMatrix(m);
        break;
    }
    case avm1::cpXScale:
    case avm1::cpYScale:
        // NaN, undefined and null change nothing; an infinite scale is kept as scripts read it
        // back, while the matrix holds the most fixed point can.
        if (std::isnan(v) || raw.IsNullish()) return;
        ensureCache();
        (p == avm1::cpXScale ? FXScale : FYScale) = v;
        rebuild();
        break;
    case avm1::cpRotation: {
        if (std::isnan(v) || raw.IsNullish()) return;
        ensureCache();
        double r = std::fmod(v, 360);
        if (r > 180) r -= 360;
        else if (r < -180) r += 360;
        FRotation = r;
        // An infinite angle reads back as NaN; the matrix keeps its last real rotation.
        if (std::isfinite(r)) rebuild();
        break;
    }
    case avm1::cpAlpha: {
        if (std::isnan(v) || raw.IsNullish()) return;
        TColorTransform c = o->ColorTransform();
        // Infinities hold nothing (scripts read the value back in 256ths, see GetProperty).
        c.AMult = std::isfinite(v) ? v / 100 : 0.0;
        o->SetColorTransform(c);
        o->SetTransformedByScript(true);
        break;
    }
    case avm1::cpVisible:
        // Taken as a number: what is no number (NaN, undefined, null) changes nothing.
        if (std::isnan(v) || raw.IsNullish()) return;
        o->SetVisible(v != 0);
        break;
    case avm1::cpWidth:
    case avm1::cpHeight: {
        if (!std::isfinite(v) || v < 0) return;
        if (o->Kind() == movie::TDisplayKind::dkEditText) {
            auto* field = static_cast<movie::TEditTextObject*>(o);
            TBounds lb = o->LocalBounds();
            double w = lb.Valid() ? lb.XMax - lb.XMin : 0, h = lb.Valid() ? lb.YMax - lb.YMin : 0;
            if (p == avm1::cpWidth) w = v * kTwips;
            else h = v * kTwips;
            field->SetFieldSize(w, h);
            return;
        }
        TBounds local = o->LocalBounds();
        if (!local.Valid()) return;
        ensureCache();
        double extent = p == avm1::cpWidth ? (local.XMax - local.XMin) : (local.YMax - local.YMin);
        if (extent <= 0) return;
        double scale = v * kTwips / extent * 100;
        if (p == avm1::cpWidth) FXScale = scale;
        else FYScale = scale;
        rebuild();
        break;
    }
    case avm1::cpFocusRect: SetFocusRectFromScript(FBridge, *o, raw); break;
    case avm1::cpQuality:
    case avm1::cpHighQuality:
    case avm1::cpSoundBufTime:
    default: break;
    }
}

// ---------------------------------------------------------------- timeline

void TClipAdapter::GotoFrame(int32_t frame, bool play) {
    auto* c = Clip();
    if (!c) return;
    // Frame numbers count from 1 and wrap as 32-bit integers: 0 and below change nothing (the
    // play state neither); past the last frame is the last frame.
    int32_t index = int32_t(uint32_t(frame) - 1u);
    if (index < 0) return;
    c->GotoFrame(uint16_t(std::min<int64_t>(int64_t(index) + 1, 65535)), play);
}

bool TClipAdapter::GotoLabel(const std::string& label, bool play) {
    auto* c = Clip();
    if (!c) return false;
    return c->GotoLabel(label, play);
}

void TClipAdapter::Play() {
    if (auto* c = Clip()) c->Play();
}
void TClipAdapter::Stop() {
    if (auto* c = Clip()) c->Stop();
}
void TClipAdapter::NextFrame() {
    if (auto* c = Clip()) c->NextFrame();
}
void TClipAdapter::PrevFrame() {
    if (auto* c = Clip()) c->PrevFrame();
}
int32_t TClipAdapter::FramesLoaded() {
    auto* c = Clip();
    return c ? c->FramesLoaded() : 1;
}

int32_t TClipAdapter::FrameOfLabel(const std::string& label) {
    auto* c = Clip();
    if (!c) return 0;
    auto f = c->Timeline().FindLabel(label, FBridge.Vm().CaseSensitive());
    return f ? int32_t(*f) : 0;
}

void TClipAdapter::CallFrame(const TValue& frame) {
    auto* c = Clip();
    if (!c) return;
    int32_t n = 0;
    if (frame.IsString()) {
        double d = avm1::StringToNumber(frame.String(), 10);
        n = std::isnan(d) ? FrameOfLabel(frame.String()) : avm1::ClampToInt32(d);
    } else {
        n = avm1::ClampToInt32(FBridge.Vm().ToNumber(frame));
    }
    if (n < 1 || n > c->TotalFrames()) return;
    auto bytes = c->OwnerMovie().Bytes;
    if (!bytes) return;
    for (const movie::TFrameTag& tag : c->Timeline().Frames[size_t(n - 1)].Actions)
        FBridge.Vm().RunBlock(bytes, size_t(tag.Body.data() - bytes->data()), tag.Body.size(), FObject, SwfVersion());
}

// ---------------------------------------------------------------- children

IClip* TClipAdapter::Place(std::shared_ptr<movie::TDisplayObject> object, const std::string& name, int32_t depth,
                           avm1::TObject* init) {
    auto* parent = Clip();
    if (!parent || !object) return nullptr;
    // Script depths run from -16384; past the top of the range nothing is made.
    if (depth < -kDepthOffset || int64_t(depth) + kDepthOffset > 2130706428) return nullptr;
    object->SetName(name);
    parent->AddChild(depth + kDepthOffset, object);
    if (object->Parent() != parent) return nullptr; // refused (nested too deep)
    TClipAdapter* a = FBridge.Adapter(*object);
    if (init) {
        avm1::TVm& vm = FBridge.Vm();
        // Copied in the order the properties were made (oldest first), setters included.
        std::vector<std::string> names = init->OwnNames(false);
        for (auto it = names.rbegin(); it != names.rend(); ++it) vm.SetMember(a->Object(), *it, vm.GetMember(init, *it));
    }
    FBridge.ObjectPlaced(*object, nullptr);
    // onConstruct (usually on MovieClip.prototype) runs as the clip is made; what it throws is
    // reported and goes no further.
    if (object->Kind() == movie::TDisplayKind::dkMovieClip && a->Object()) {
        avm1::TVm& vm = FBridge.Vm();
        TValue fn = vm.GetMember(a->Object(), "onConstruct");
        if (fn.IsObject()) vm.CallFunctionFromHost(fn, TValue(a->Object()), {});
    }
    return a;
}

IClip* TClipAdapter::AttachMovie(const std::string& id, const std::string& name, int32_t depth, avm1::TObject* init) {
    auto& stage = FBridge.Stage();
    auto charId = stage.Library().FindExport(id);
    if (!charId) return nullptr;
    auto character = stage.Library().Get(*charId);
    if (!character) return nullptr;
    return Place(character->Instantiate(stage), name, depth, init);
}

IClip* TClipAdapter::CreateEmptyMovieClip(const std::string& name, int32_t depth) {
    auto clip = std::make_shared<movie::TMovieClip>(FBridge.Stage(), nullptr, FBridge.EmptyTimeline());
    clip->SetDeferFirstFrame(true); // reads frame 0 until its first frame runs
    return Place(clip, name, depth, nullptr);
}

IClip* TClipAdapter::Duplicate(const std::string& name, int32_t depth, avm1::TObject* init) {
    movie::TDisplayObject* o = Get();
    if (!o || !o->Parent()) return nullptr;
    std::shared_ptr<movie::TDisplayObject> copy;
    auto& stage = FBridge.Stage();
    if (o->CharacterId()) {
        auto character = stage.Library().Get(o->CharacterId());
        if (character) copy = character->Instantiate(stage);
    } else if (o->Kind() == movie::TDisplayKind::dkMovieClip) {
        copy = std::make_shared<movie::TMovieClip>(stage, nullptr, FBridge.EmptyTimeline());
    } else if (o->Kind() == movie::TDisplayKind::dkEditText) {
        copy = static_cast<movie::TEditTextObject*>(o)->DuplicateCreated();
    }
    if (!copy) return nullptr;
    copy->SetMatrix(o->Matrix());
    copy->SetColorTransform(o->ColorTransform());
    copy->SetVisible(o->Visible());
    copy->SetClipDepth(o->ClipDepth());
    // What the original's drawing methods drew comes along (its script-made children do not).
    movie::TMovieClip* from = o->AsMovieClip();
    movie::TMovieClip* to = copy->AsMovieClip();
    if (from && to && from->DrawingIfAny()) to->SetDrawing(*from->DrawingIfAny());
    TClipAdapter* parent = FBridge.Adapter(*o->Parent());
    TClipAdapter* made = FBridge.Adapter(*copy);
    // The copy has the original's clip events from the start, so its load event fires too.
    made->ClipActions = ClipActions;
    made->FXScale = FXScale, made->FYScale = FYScale, made->FRotation = FRotation;
    made->FCachedTransform = FCachedTransform;
    return parent->Place(copy, name, depth, init);
}

void TClipAdapter::Remove() {
    movie::TDisplayObject* o = Get();
    if (!o || !o->Parent()) return;
    int32_t depth = o->Depth() - kDepthOffset;
    // Timeline objects stay, and so do objects at the very top of the depth range.
    if (depth < 0 || int64_t(o->Depth()) >= 2130706416) return;
    o->Parent()->RemoveChild(o->Depth());
}

int32_t TClipAdapter::Depth() {
    movie::TDisplayObject* o = Get();
    return o ? o->Depth() - kDepthOffset : 0;
}

void TClipAdapter::SwapDepths(IClip* other, int32_t depth, bool byDepth) {
    movie::TDisplayObject* o = Get();
    if (!o || !o->Parent()) return;
    int32_t target;
    if (byDepth) {
        if (depth < -kDepthOffset || int64_t(depth) + kDepthOffset > 2130706428) return;
        target = TimelineDepth(depth);
    } else {
        auto* oa = static_cast<TClipAdapter*>(other);
        movie::TDisplayObject* od = oa ? oa->Get() : nullptr;
        if (!od || od->Parent() != o->Parent()) return;
        target = od->Depth();
    }
    o->Parent()->SwapDepths(o->Depth(), target);
    o->SetTransformedByScript(true);
}

IClip* TClipAdapter::InstanceAtDepth(int32_t depth) {
    auto* c = Clip();
    if (!c) return nullptr;
    movie::TDisplayObject* child = c->ChildAtDepth(TimelineDepth(depth));
    return child ? ScriptView(*child) : nullptr;
}

int32_t TClipAdapter::NextHighestDepth() {
    auto* c = Clip();
    if (!c || c->Children().empty()) return 0;
    int32_t top = c->Children().rbegin()->first - kDepthOffset;
    return std::max(0, top + 1);
}

std::vector<IClip*> TClipAdapter::Children() {
    std::vector<IClip*> out;
    auto* o = Get();
    if (o && o->Kind() == movie::TDisplayKind::dkButton) {
        for (auto& [depth, child] : static_cast<movie::TButtonObject*>(o)->ShownChildren())
            if (!child->Name().empty()) out.push_back(FBridge.Adapter(*child));
        return out;
    }
    auto* c = Clip();
    if (!c) return out;
    // Every named child, whatever its kind: scripts enumerate shapes, text and bitmaps by name
    // too (reaching them, they find the clip that holds them).
    for (auto& [depth, child] : c->Children())
        if (!child->Name().empty()) out.push_back(FBridge.Adapter(*child));
    return out;
}

// ---------------------------------------------------------------- geometry

avm1::TClipBounds TClipAdapter::Bounds(IClip* space) {
    movie::TDisplayObject* o = Get();
    avm1::TClipBounds out;
    if (!o) return out;
    auto* sa = static_cast<TClipAdapter*>(space);
    movie::TDisplayObject* so = sa ? sa->Get() : o;
    // Asked from a movie of SWF 8 or later, Flash Player widens empty bounds carried into
    // another space by a twip from then on, for every movie it plays.
    if (FBridge.Vm().RunVersion() >= 8) FBridge.WideEmptyBounds = true;
    // The clip's own bounds, their corners carried to the stage (whole twips) and from there
    // into the other space, through matrices kept as Flash Player keeps them.
    TBounds b = o->LocalBounds();
    if (so && so != o && b.Valid()) {
        TMatrix toStage = o->FixedConcatenatedMatrix();
        TMatrix fromStage = movie::FixedPointMatrix(so->FixedConcatenatedMatrix().Inverted());
        TBounds out;
        for (TPoint corner : {TPoint{b.XMin, b.YMin}, TPoint{b.XMax, b.YMin}, TPoint{b.XMin, b.YMax}, TPoint{b.XMax, b.YMax}}) {
            TPoint g = toStage.Apply(corner);
            TPoint t = fromStage.Apply(TPoint{std::round(g.X), std::round(g.Y)});
            out.Include(t.X, t.Y);
        }
        b = out;
    }
    if (!b.Valid()) {
        // Empty bounds are the largest twips value.
        out.XMin = out.YMin = out.XMax = out.YMax = so != o && FBridge.WideEmptyBounds ? 6710886.4 : 6710886.35;
        return out;
    }
    // Bounds are whole twips.
    out.XMin = std::round(b.XMin) / kTwips;
    out.YMin = std::round(b.YMin) / kTwips;
    out.XMax = std::round(b.XMax) / kTwips;
    out.YMax = std::round(b.YMax) / kTwips;
    return out;
}

bool TClipAdapter::HitTestPoint(double x, double y, bool shapeFlag) {
    movie::TDisplayObject* o = Get();
    if (!o) return false;
    // The point is in the coordinates of the clip's root, and is tested on the stage: against
    // the box around the clip's bounds there, or against its shapes.
    const movie::TDisplayObject* root = o;
    while (root->Parent()) root = root->Parent();
    TPoint stagePoint = root->ConcatenatedMatrix().Apply(TPoint{x * kTwips, y * kTwips});
    TMatrix toStage = o->ConcatenatedMatrix();
    if (!shapeFlag) {
        TBounds b = toStage.Apply(o->LocalBounds());
        return b.Valid() && stagePoint.X >= b.XMin && stagePoint.X <= b.XMax && stagePoint.Y >= b.YMin &&
               stagePoint.Y <= b.YMax;
    }
    if (toStage.Determinant() == 0) return false;
    // A mask set by script hides the rest of the object from the test too.
    if (const movie::TDisplayObject* mask = o->ScriptMask()) {
        TMatrix maskToStage = mask->ConcatenatedMatrix();
        if (maskToStage.Determinant() == 0 || !mask->HitTestLocal(maskToStage.Inverted().Apply(stagePoint), true))
            return false;
    }
    return o->HitTestLocal(toStage.Inverted().Apply(stagePoint), true);
}

bool TClipAdapter::HitTestClip(IClip* other) {
    movie::TDisplayObject* o = Get();
    auto* oa = static_cast<TClipAdapter*>(other);
    movie::TDisplayObject* od = oa ? oa->Get() : nullptr;
    if (!o || !od) return false;
    TBounds a = o->ConcatenatedMatrix().Apply(o->LocalBounds());
    TBounds b = od->ConcatenatedMatrix().Apply(od->LocalBounds());
    if (!a.Valid() || !b.Valid()) return false;
    return a.XMin <= b.XMax && b.XMin <= a.XMax && a.YMin <= b.YMax && b.YMin <= a.YMax;
}

// Points go through the matrices as Flash Player keeps them, in whole twips.
void TClipAdapter::LocalToGlobal(double& x, double& y) {
    movie::TDisplayObject* o = Get();
    if (!o) return;
    TPoint p = o->FixedConcatenatedMatrix().Apply(TPoint{std::round(x * kTwips), std::round(y * kTwips)});
    x = std::round(p.X) / kTwips;
    y = std::round(p.Y) / kTwips;
}

void TClipAdapter::GlobalToLocal(double& x, double& y) {
    movie::TDisplayObject* o = Get();
    if (!o) return;
    TMatrix toStage = o->FixedConcatenatedMatrix();
    if (toStage.Determinant() == 0) return; // nothing maps back: the point stays
    TMatrix toLocal = movie::FixedPointMatrix(toStage.Inverted());
    TPoint p = toLocal.Apply(TPoint{std::round(x * kTwips), std::round(y * kTwips)});
    x = std::round(p.X) / kTwips;
    y = std::round(p.Y) / kTwips;
}

void TClipAdapter::SetMask(IClip* mask) {
    movie::TDisplayObject* o = Get();
    if (!o) return;
    auto* ma = static_cast<TClipAdapter*>(mask);
    movie::TDisplayObject* m = ma ? ma->Get() : nullptr;
    o->SetScriptMask(m);
    if (m) {
        // Neither of the two masks by clip depth any longer.
        m->SetClipDepth(0);
        o->SetClipDepth(0);
    }
}

// ---------------------------------------------------------------- drawing

namespace {
// A drawing coordinate in whole twips, as Flash Player keeps them.
double DrawTwips(double pixels) {
    if (std::isnan(pixels)) return 0;
    return std::round(std::clamp(pixels, -107374182.4, 107374182.35) * kTwips);
}
TPoint DrawPoint(double x, double y) { return {DrawTwips(x), DrawTwips(y)}; }
} // namespace

void TClipAdapter::Clear() {
    if (auto* c = Clip()) c->Drawing().Clear();
}
void TClipAdapter::LineStyle(const swf::TLineStyle* style) {
    if (auto* c = Clip()) c->Drawing().SetLineStyle(style ? std::optional(*style) : std::nullopt);
}
void TClipAdapter::LineFill(const swf::TFillStyle& fill) {
    if (auto* c = Clip()) c->Drawing().SetLineFill(fill);
}
void TClipAdapter::BeginFill(const swf::TFillStyle* fill) {
    if (auto* c = Clip()) c->Drawing().BeginFill(fill ? std::optional(*fill) : std::nullopt);
}
void TClipAdapter::BeginBitmapFill(std::shared_ptr<avm1::IBitmapPixels> pixels, const double* m6, bool repeat,
                                   bool smooth) {
    movie::TMovieClip* c = Clip();
    if (!c || !pixels) return;
    // One bitmap pixel is one twip of the fill's space: the script's matrix in pixels, scaled.
    TMatrix m{m6[0] * kTwips, m6[1] * kTwips, m6[2] * kTwips, m6[3] * kTwips, DrawTwips(m6[4]), DrawTwips(m6[5])};
    c->Drawing().BeginBitmapFill(std::move(pixels), m, repeat, smooth);
}
void TClipAdapter::EndFill() {
    if (auto* c = Clip()) c->Drawing().EndFill();
}
void TClipAdapter::MoveTo(double x, double y) {
    if (auto* c = Clip()) c->Drawing().MoveTo(DrawPoint(x, y));
}
void TClipAdapter::LineTo(double x, double y) {
    if (auto* c = Clip()) c->Drawing().LineTo(DrawPoint(x, y));
}
void TClipAdapter::CurveTo(double cx, double cy, double x, double y) {
    if (auto* c = Clip()) c->Drawing().CurveTo(DrawPoint(cx, cy), DrawPoint(x, y));
}

void TClipAdapter::StartDrag(bool lockCenter, const avm1::TClipBounds* constraint) {
    if (movie::TDisplayObject* o = Get()) StartDragFromScript(FBridge, *o, lockCenter, constraint);
}
void TClipAdapter::StopDrag() { FBridge.Stage().StopDrag(); }

void TClipAdapter::GetColorTransform(double* mult, double* add) {
    movie::TDisplayObject* o = Get();
    TColorTransform c = o ? o->ColorTransform() : TColorTransform{};
    mult[0] = c.RMult, mult[1] = c.GMult, mult[2] = c.BMult, mult[3] = c.AMult;
    add[0] = c.RAdd, add[1] = c.GAdd, add[2] = c.BAdd, add[3] = c.AAdd;
}

void TClipAdapter::SetColorTransform(const double* mult, const double* add) {
    movie::TDisplayObject* o = Get();
    if (!o) return;
    TColorTransform c{mult[0], mult[1], mult[2], mult[3], add[0], add[1], add[2], add[3]};
    o->SetColorTransform(c);
    o->SetTransformedByScript(true);
}

void TClipAdapter::GetMatrix(double* m6) {
    movie::TDisplayObject* o = Get();
    TMatrix m = o ? o->Matrix() : TMatrix{};
    m6[0] = m.A, m6[1] = m.B, m6[2] = m.C, m6[3] = m.D, m6[4] = m.Tx / kTwips, m6[5] = m.Ty / kTwips;
}

void TClipAdapter::SetMatrix(const double* m6) {
    movie::TDisplayObject* o = Get();
    if (!o) return;
    FCachedTransform = false;
    o->SetMatrix(TMatrix{m6[0], m6[1], m6[2], m6[3], m6[4] * kTwips, m6[5] * kTwips});
    o->SetTransformedByScript(true);
}

bool TClipAdapter::LoadMovie(const std::string& url) {
    movie::TMovieClip* c = Clip();
    return c && !url.empty() && FBridge.LoadInto(*c, url);
}

void TClipAdapter::UnloadMovie() {
    if (movie::TMovieClip* c = Clip()) FBridge.LoadInto(*c, "");
}

void TClipAdapter::LoadVariables(const std::string& url) {
    std::string text;
    if (!FBridge.ReadLocalFile(url, text)) return;
    // name=value&name=value, URL-encoded.
    avm1::TVm& vm = FBridge.Vm();
    size_t start = 0;
    auto decode = [](const std::string& s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '+') out += ' ';
            else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit((unsigned char)s[i + 1]) &&
                     std::isxdigit((unsigned char)s[i + 2])) {
                auto hex = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
                out += char(hex(s[i + 1]) << 4 | hex(s[i + 2]));
                i += 2;
            } else out += s[i];
        }
        return out;
    };
    while (start < text.size()) {
        size_t amp = text.find('&', start);
        if (amp == std::string::npos) amp = text.size();
        std::string pair = text.substr(start, amp - start);
        size_t eq = pair.find('=');
        if (eq != std::string::npos && FObject) {
            vm.SetMember(FObject, decode(pair.substr(0, eq)), decode(pair.substr(eq + 1)));
        }
        start = amp + 1;
    }
}

} // namespace sonavel::player
